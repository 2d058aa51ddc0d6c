#pragma once
// A simulated Windows PC: its state (estado.hpp) and its folder. The folder holds
//   maquina.json   the state, rewritten atomically after every change
//   maquina.lock   taken (flock) around every read-modify-write, so several processes share a machine
//   disco/C, D     the files of the drives C: and D:
//   mutex/         one lock file per named mutex
// Thread-safe: one mutex per object; across processes the lock file.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "so/erros.hpp"
#include "so/relogio.hpp"
#include "simulado/maquina/relogio_da_maquina.hpp"
#include "simulado/maquina/estado.hpp"

namespace quelmo::so::simulado {

// Exit code of a process ended at a crash point.
inline constexpr int CODIGO_DA_QUEDA = 86;

class Maquina {
 public:
  ~Maquina();
  Maquina(const Maquina&) = delete;
  Maquina& operator=(const Maquina&) = delete;

  const std::string& pasta() const { return pasta_; }
  std::string pasta_do_disco() const;

  // A consistent look at the state, reloaded first when another process has changed it.
  void ler(const std::function<void(const EstadoDaMaquina&)>& f);
  EstadoDaMaquina copia();
  template <class F>
  auto consultar(F&& f) {
    std::optional<decltype(f(std::declval<const EstadoDaMaquina&>()))> r;
    ler([&](const EstadoDaMaquina& e) { r.emplace(f(e)); });
    return std::move(*r);
  }

  // One change to the machine: applied under the machine's lock, written through before returning,
  // and counted for crash points. When `f` fails nothing is written and the state stays as it was.
  // `f` runs with the lock held: it must not call back into this object (the clock is fine).
  ResultadoDoSo<void> mudar(const std::function<ResultadoDoSo<void>(EstadoDaMaquina&)>& f);
  // The same for bookkeeping that Windows would not show as a change (fault counters, logs of
  // message boxes, the process table entry of a starting program): not counted for crash points.
  ResultadoDoSo<void> anotar(const std::function<ResultadoDoSo<void>(EstadoDaMaquina&)>& f);

  // ---- Faults ----
  // The effect of the first rule matching this operation and target, used up atomically.
  std::optional<EfeitoDeFalha> falha_para(std::string_view operacao, std::string_view alvo);
  // Same, with two spellings of the target (a path and its name, a pid and a process name).
  // A tool's start also gives "<tool> <arguments>", which a rule whose target holds a blank matches.
  std::optional<EfeitoDeFalha> falha_para(std::string_view operacao, std::string_view alvo,
                                          std::string_view outro_alvo, std::string_view linha_de_comando = {});
  // A "travar" effect: blocks the calling thread until `liberar_travamentos`.
  void travar();
  void liberar_travamentos();
  // A "segurar" effect: says so on standard error, then holds the calling thread while the file `nome`
  // of the machine's folder exists. It spins: a clock that waits for the program stands still meanwhile.
  void segurar(const std::string& nome);

  // ---- Crash points ----
  // A change made outside `mudar` (a file written on the machine's disk).
  void contar_mudanca();
  // Ends the process (_Exit(CODIGO_DA_QUEDA)) right after its n-th change from now on; 0 turns it off.
  void definir_queda(std::uint64_t n);
  std::uint64_t mudancas() const;

  // ---- Time ----
  // The machine's scaled clock: starts at max(host UTC, the last UTC the machine saw).
  Relogio& relogio() { return *relogio_; }
  std::shared_ptr<Relogio> relogio_compartilhado() { return relogio_; }
  std::int64_t agora_utc_ns();
  // Sleeps `d` on the machine's clock counted as one of this program's busy threads, the load that a
  // clock that waits for the program would otherwise never see.
  void ocupar(Duracao d);
  int threads_ocupadas() const { return ocupadas_.load(); }

  // ---- Presents of this process's own windows ----
  // What the present events show of a window of this process that no frame model stands for (the
  // frame generator's output window): kept in memory only, the newest 4,096 per pid.
  void anotar_apresentacao(std::uint32_t pid, std::int64_t qpc);
  // Those of `pid` in (de_qpc, ate_qpc], oldest first.
  std::vector<std::int64_t> apresentacoes(std::uint32_t pid, std::int64_t de_qpc, std::int64_t ate_qpc);

  // ---- Whole-machine actions ----
  // What a restart of Windows keeps and drops: every process ends (those Windows starts at boot come
  // back with new pids), services go back to their start types, volatile registry keys go, uptime
  // starts again, the boot counter grows. Files, the registry and settings stay.
  ResultadoDoSo<void> reiniciar();

  // Removes the machine folder when the object goes (machines made for one test).
  void apagar_pasta_ao_fechar(bool sim) { apagar_ao_fechar_ = sim; }
  // fsync of every state write (on by default). Without it a killed program still leaves the state
  // before or after a change (the rename is atomic); only a crash of the host itself could lose it.
  // Throwaway machines of tests turn it off.
  void sincronizar_no_disco(bool sim);

  struct Interno;

 private:
  friend Resultado<std::shared_ptr<Maquina>> abrir_maquina(const std::string& pasta);
  explicit Maquina(std::string pasta);
  ResultadoDoSo<void> aplicar(const std::function<ResultadoDoSo<void>(EstadoDaMaquina&)>& f, bool contar);

  std::string pasta_;
  std::shared_ptr<Relogio> relogio_;
  std::unique_ptr<Interno> i_;
  bool apagar_ao_fechar_ = false;
  std::atomic<int> ocupadas_{0};
};

// Opens an existing machine folder, on the clock the folder says (EstadoDaMaquina::tempo).
Resultado<std::shared_ptr<Maquina>> abrir_maquina(const std::string& pasta);

// Makes a new machine in `pasta` (which must not hold one yet) from a template of pcs/, then opens it.
Resultado<std::shared_ptr<Maquina>> criar_maquina(const std::string& pasta, const std::string& modelo);
// The same from a state built in code (templates read with ler_modelo, then changed).
Resultado<std::shared_ptr<Maquina>> criar_maquina(const std::string& pasta, EstadoDaMaquina estado);

// Where the templates are: QUELMO_PCS when set, else the repository's pcs/ folder.
std::string pasta_dos_modelos();
// Template names (file names without .json), sorted.
std::vector<std::string> listar_modelos();

// Ids for pids, tids and window handles, as Windows hands them out (multiples of 4).
std::uint32_t novo_id(EstadoDaMaquina& e);

// Whether a glob ('*' any run, '?' one character; case-insensitive) matches the whole text.
bool casa_glob(std::string_view padrao, std::string_view texto);

}  // namespace quelmo::so::simulado
