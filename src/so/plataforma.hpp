#pragma once
// The one aggregate of seam interfaces, built once at start. Tests install their own with a guard.
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "so/arquivos.hpp"
#include "so/carga.hpp"
#include "so/captura_da_tela.hpp"
#include "so/contadores.hpp"
#include "so/controle.hpp"
#include "so/driver_amd.hpp"
#include "so/driver_intel.hpp"
#include "so/driver_nvidia.hpp"
#include "so/entrada.hpp"
#include "so/falhas_fatais.hpp"
#include "so/https.hpp"
#include "so/informacao.hpp"
#include "so/janela_do_gerador.hpp"
#include "so/janelas.hpp"
#include "so/processos.hpp"
#include "so/rastreamento.hpp"
#include "so/rede.hpp"
#include "so/registro_do_windows.hpp"
#include "so/relogio.hpp"
#include "so/sensores_nvidia.hpp"
#include "so/sistema.hpp"
#include "so/telas.hpp"

namespace quelmo::so {

// The objects of the areas above whose life is one run's, such as the task runtime: made on first use,
// gone with the platform, latest first. A copied platform is another run and starts with none.
class PertencesDaExecucao {
 public:
  PertencesDaExecucao();
  PertencesDaExecucao(const PertencesDaExecucao&);
  PertencesDaExecucao& operator=(const PertencesDaExecucao&) { return *this; }
  ~PertencesDaExecucao();

  // The run's one `T`, made by `fazer()` (a shared_ptr<T>) the first time.
  template <class T, class Fabrica>
  T& obter(Fabrica&& fazer) {
    std::lock_guard g(trava_);
    for (auto& [chave, item] : itens_)
      if (chave == &chave_de<T>) return *static_cast<T*>(item.get());
    std::shared_ptr<T> novo = fazer();
    T& ref = *novo;
    itens_.emplace_back(&chave_de<T>, std::move(novo));
    return ref;
  }

 private:
  template <class T>
  static inline const char chave_de = 0;
  std::mutex trava_;
  std::vector<std::pair<const void*, std::shared_ptr<void>>> itens_;
};

struct Plataforma {
  std::shared_ptr<Relogio> relogio;
  std::shared_ptr<RelogioReal> relogio_real;
  std::shared_ptr<Arquivos> arquivos;
  std::shared_ptr<Processos> processos;
  std::shared_ptr<Registro> registro;
  std::shared_ptr<Sistema> sistema;
  std::shared_ptr<InformacaoDoSistema> informacao;
  std::shared_ptr<ControleDeProcessos> controle;
  std::shared_ptr<Rastreamento> rastreamento;
  std::shared_ptr<Telas> telas;
  // The vendor driver libraries; null where the back end has none (the undo then reads "not loaded").
  std::shared_ptr<DriverNvidia> driver_nvidia;
  std::shared_ptr<DriverAmd> driver_amd;
  std::shared_ptr<DriverIntel> driver_intel;
  // Performance counters with the DXGI adapter list, and the NVIDIA sensors; null where the back end
  // has none (every reading is then absent).
  std::shared_ptr<Contadores> contadores;
  std::shared_ptr<SensoresNvidia> sensores_nvidia;
  // Other programs' windows; null where the back end has none (no foreground window, no window).
  std::shared_ptr<Janelas> janelas;
  // ICMP echoes; null where the back end has none (every echo then goes unanswered).
  std::shared_ptr<Rede> rede;
  // HTTPS requests; null where the back end has none (every request then finds no connection).
  std::shared_ptr<ClienteHttps> https;
  // The probe's and the synthetic load's processor work; null: done for real on this host.
  std::shared_ptr<CargaDoProcessador> carga;
  // Desktop duplication; null where the back end has none (the frame generator then cannot capture).
  std::shared_ptr<CapturaDaTela> captura;
  // The frame generator's output window; null where the back end has none (nothing is presented).
  std::shared_ptr<JanelasDoGerador> janela_do_gerador;
  // Raw input; null where the back end has none (the hidden window cannot be created).
  std::shared_ptr<EntradaBruta> entrada;
  // Fatal faults and the stack; null where the back end has none (no crash file for them, no stack).
  std::shared_ptr<FalhasFatais> falhas_fatais;
  PertencesDaExecucao pertences;
};

// The installed platform. Aborts with a clear message when none is installed: that is a wiring fault.
Plataforma& plataforma();
bool ha_plataforma();
void instalar_plataforma(std::shared_ptr<Plataforma> p);

inline Relogio& relogio() { return *plataforma().relogio; }
inline RelogioReal& relogio_real() { return *plataforma().relogio_real; }
inline Arquivos& arquivos() { return *plataforma().arquivos; }
inline Processos& processos() { return *plataforma().processos; }
inline Registro& registro() { return *plataforma().registro; }
inline Sistema& sistema() { return *plataforma().sistema; }
inline InformacaoDoSistema& informacao() { return *plataforma().informacao; }
inline ControleDeProcessos& controle() { return *plataforma().controle; }
inline Rastreamento& rastreamento() { return *plataforma().rastreamento; }
inline Telas& telas() { return *plataforma().telas; }
inline DriverNvidia* driver_nvidia() { return plataforma().driver_nvidia.get(); }
inline DriverAmd* driver_amd() { return plataforma().driver_amd.get(); }
inline DriverIntel* driver_intel() { return plataforma().driver_intel.get(); }
inline Contadores* contadores() { return plataforma().contadores.get(); }
inline SensoresNvidia* sensores_nvidia() { return plataforma().sensores_nvidia.get(); }
inline Janelas* janelas() { return plataforma().janelas.get(); }
inline Rede* rede() { return plataforma().rede.get(); }
inline ClienteHttps* https() { return plataforma().https.get(); }
inline CargaDoProcessador* carga() { return plataforma().carga.get(); }
inline CapturaDaTela* captura() { return plataforma().captura.get(); }
inline JanelasDoGerador* janela_do_gerador() { return plataforma().janela_do_gerador.get(); }
inline EntradaBruta* entrada() { return plataforma().entrada.get(); }

// The platform `plataforma()` answers on this thread: the one it pinned, else the one installed (null
// when none).
std::shared_ptr<Plataforma> plataforma_atual();

// Pins a platform for the calling thread while it lives: `plataforma()` answers it there, whatever is
// installed meanwhile, and it stays alive.
class PlataformaDaThread {
 public:
  explicit PlataformaDaThread(std::shared_ptr<Plataforma> p);
  ~PlataformaDaThread();
  PlataformaDaThread(const PlataformaDaThread&) = delete;
  PlataformaDaThread& operator=(const PlataformaDaThread&) = delete;

 private:
  std::shared_ptr<Plataforma> propria_;
  Plataforma* anterior_;
  const std::shared_ptr<Plataforma>* fixada_antes_;
};

// Wraps work handed to a detached thread so that it runs over the platform installed when it was
// wrapped: work that outlives its command must not meet the next machine a test installs, nor none.
template <class F>
auto na_plataforma_atual(F f) {
  return [p = plataforma_atual(), f = std::move(f)]() mutable {
    PlataformaDaThread fixa(p);
    f();
  };
}

// The end of runs, for a test harness that checks no work outlives its case. Background work pins its
// platform while it runs, so a platform still alive after its case is work still going.
// How many platforms are alive now.
std::size_t plataformas_vivas();
// Waits up to `limite` of real time until at most `quantas` are alive; answers whether that happened.
bool esperar_plataformas_vivas(std::size_t quantas, std::chrono::nanoseconds limite);
// A thread of the run that ended the run itself (the last pin went on it) cannot join itself: it is
// handed here and joined by `juntar_threads_entregues` on another thread.
void entregar_para_juntar(std::thread t);
void juntar_threads_entregues();

// Installs a platform for one scope and puts the previous one back at its end.
class GuardaDePlataforma {
 public:
  explicit GuardaDePlataforma(std::shared_ptr<Plataforma> p);
  ~GuardaDePlataforma();
  GuardaDePlataforma(const GuardaDePlataforma&) = delete;
  GuardaDePlataforma& operator=(const GuardaDePlataforma&) = delete;

 private:
  std::shared_ptr<Plataforma> anterior_;
};

}  // namespace quelmo::so
