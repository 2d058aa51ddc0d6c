#include "driver/nvidia_com_prazo.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "comandos/tarefas.hpp"
#include "mudancas/drivers.hpp"
#include "so/plataforma.hpp"

namespace quelmo::driver {

namespace {

// The steps, in order; the text says what did not answer.
enum class EtapaNvidia : int { Gpus, Sessao, Ajustes, Perfil, Leitura, Fim };

const char* texto_da_etapa(EtapaNvidia e) {
  switch (e) {
    case EtapaNvidia::Gpus: return "ao listar as placas";
    case EtapaNvidia::Sessao: return "ao abrir a configuração";
    case EtapaNvidia::Ajustes: return "ao ler a configuração atual";
    case EtapaNvidia::Perfil: return "ao abrir o perfil global";
    default: return "ao ler o perfil global";
  }
}

// Shared by the waiting caller and the thread that talks to the driver: the thread may outlive the wait.
struct ConversaComNvidia {
  std::mutex m;
  std::condition_variable cv;
  EtapaNvidia etapa = EtapaNvidia::Gpus;
  bool pronta = false;
  jogos::LeituraDaNvidia leitura;
};

void conversar(so::DriverNvidia& d, const std::shared_ptr<ConversaComNvidia>& c) {
  auto passo = [&](EtapaNvidia e) {
    {
      std::lock_guard g(c->m);
      c->etapa = e;
    }
    c->cv.notify_all();
  };
  jogos::LeituraDaNvidia r;
  auto fim = [&] {
    {
      std::lock_guard g(c->m);
      c->leitura = r;
      c->etapa = EtapaNvidia::Fim;
      c->pronta = true;
    }
    c->cv.notify_all();
  };
  std::uint32_t gpus = 0;
  if (d.enumerar_gpus(gpus) != so::NVAPI_OK || gpus == 0) return fim();
  r.sem_placa = false;
  passo(EtapaNvidia::Sessao);
  so::SessaoNvidia s = 0;
  if (d.criar_sessao(s) != so::NVAPI_OK) {
    r.lacuna = "Driver NVIDIA: não consegui abrir a configuração do driver da NVIDIA.";
    return fim();
  }
  passo(EtapaNvidia::Ajustes);
  if (d.carregar_ajustes(s) != so::NVAPI_OK) {
    d.destruir_sessao(s);
    r.lacuna = "Driver NVIDIA: não consegui ler a configuração atual do driver da NVIDIA.";
    return fim();
  }
  passo(EtapaNvidia::Perfil);
  so::PerfilNvidiaDoDriver p = 0;
  if (d.perfil_base(s, p) != so::NVAPI_OK) {
    d.destruir_sessao(s);
    r.lacuna = "Driver NVIDIA: não consegui abrir o perfil global do driver da NVIDIA.";
    return fim();
  }
  passo(EtapaNvidia::Leitura);
  so::AjusteLidoNvidia limite, vsync;
  if (d.ler_ajuste_com_origem(s, p, jogos::AJUSTE_LIMITADOR_NVIDIA, limite) == so::NVAPI_OK) r.limite = limite.valor;
  r.vsync_forcado = d.ler_ajuste_com_origem(s, p, jogos::AJUSTE_VSYNC_NVIDIA, vsync) == so::NVAPI_OK &&
                    !vsync.predefinido && jogos::vsync_nvidia_forcado(vsync.valor);
  d.destruir_sessao(s);
  fim();
}

}  // namespace

jogos::LeituraDaNvidia ler_tetos_da_nvidia(std::chrono::nanoseconds prazo) {
  // Shared: the thread that talks to a hung driver keeps the library alive after the platform goes.
  std::shared_ptr<so::DriverNvidia> d = so::ha_plataforma() ? so::plataforma().driver_nvidia : nullptr;
  // The process's one NVIDIA access: loaded once, shared with the settings and their undo.
  if (!d || mudancas::acesso_nvidia().estado != mudancas::EstadoNvidia::Disponivel) return {};
  auto c = std::make_shared<ConversaComNvidia>();
  // A driver that never answers keeps only its own thread (no lock of ours is held meanwhile).
  app::lancar_chamada_de_driver([d, c] {
    try {
      conversar(*d, c);
    } catch (...) {
      // A driver that throws is one that did not answer; its session goes with the library's state.
      {
        std::lock_guard g(c->m);
        c->leitura = {};
        c->leitura.sem_placa = false;
        c->leitura.lacuna = "Driver NVIDIA: o driver da NVIDIA falhou no meio da leitura.";
        c->etapa = EtapaNvidia::Fim;
        c->pronta = true;
      }
      c->cv.notify_all();
    }
  });
  auto& relogio = so::relogio();
  std::unique_lock l(c->m);
  while (!c->pronta) {
    const EtapaNvidia etapa = c->etapa;
    if (!relogio.esperar(c->cv, l, std::chrono::duration_cast<so::Duracao>(prazo),
                         [&] { return c->pronta || c->etapa != etapa; })) {
      jogos::LeituraDaNvidia r;
      // Before the GPU list answers, this may not be an NVIDIA PC at all: say so all the same, the
      // library did load.
      r.sem_placa = false;
      r.lacuna = std::string("Driver NVIDIA: o driver da NVIDIA não respondeu a tempo ") + texto_da_etapa(etapa) + ".";
      return r;
    }
  }
  return c->leitura;
}

jogos::TetosEscondidos procurar_tetos_escondidos() {
  return jogos::procurar_tetos_escondidos([] { return ler_tetos_da_nvidia(); });
}

}  // namespace quelmo::driver
