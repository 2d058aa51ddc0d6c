#pragma once
// The task runtime shared by commands and background work, plain named threads, and the roster of
// background pieces that setup starts.
//
// Workers: a task runs on an idle worker, and a worker is added whenever none is idle, so a task that
// blocks (a synchronous handler, a measurement) never delays another. Timers are not threads: one
// timer thread waits on the seam clock and hands due work to the workers. Blocking work (files,
// PowerShell, driver calls) runs on a second set of workers, with a time limit for the caller.
//
// An exception that leaves a task or thread is a fault of that task: it is recorded as a crash
// (base::registrar_excecao, on a thread named after the task) and ends only that task.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

#include "base/resultado.hpp"
#include "so/relogio.hpp"

namespace quelmo::casca {
class Aplicacao;
}
namespace quelmo::so {
struct Plataforma;
}

namespace quelmo::app {

// ---- Join handles ----

// What a started task hands back. Dropping it does not cancel the task.
class AlcaDaTarefa {
 public:
  struct Estado;
  AlcaDaTarefa() = default;
  explicit AlcaDaTarefa(std::shared_ptr<Estado> e) : estado_(std::move(e)) {}
  bool terminou() const;
  // Waits up to `limite` of the seam clock; answers whether the task ended.
  bool esperar(so::Duracao limite) const;
  // Whether the task ended by an exception (a fault) rather than by returning.
  bool falhou() const;

 private:
  std::shared_ptr<Estado> estado_;
};

// ---- The runtime ----

class RuntimeDeTarefas {
 public:
  // `relogio` null: the installed platform's clock, looked up at each wait.
  explicit RuntimeDeTarefas(std::shared_ptr<so::Relogio> relogio = nullptr);
  // The runtime of a run, owned by that run's platform: its work runs over `dona` while it lives,
  // and whatever is still queued when it goes is dropped.
  RuntimeDeTarefas(std::shared_ptr<so::Relogio> relogio, std::weak_ptr<so::Plataforma> dona);
  // Drops timers not yet due, lets running and queued tasks end, then joins the threads.
  ~RuntimeDeTarefas();
  RuntimeDeTarefas(const RuntimeDeTarefas&) = delete;
  RuntimeDeTarefas& operator=(const RuntimeDeTarefas&) = delete;

  // Starts `corpo` at once on a worker.
  AlcaDaTarefa lancar(std::string nome, std::function<void()> corpo);
  // Starts `corpo` as a task once `atraso` of the clock has passed.
  AlcaDaTarefa lancar_depois(so::Duracao atraso, std::string nome, std::function<void()> corpo);
  // "Pause, then one round", for the life of the runtime: the first round one pause after the
  // start, the next pause from the end of a round, so rounds never overlap. A round that throws ends
  // the loop. `pular`, when given, is read at each round: true skips that round's work.
  AlcaDaTarefa lancar_periodica(std::string nome, so::Duracao pausa, std::function<void()> rodada,
                                std::function<bool()> pular = {});
  // Runs `corpo` on the blocking pool and waits up to `limite`; past it the caller goes on with
  // "<nome> não terminou em <N> s" and the work finishes unobserved.
  Resultado<void> bloquear(std::string nome, so::Duracao limite, std::function<void()> corpo);
  // A plain thread of this run, over the platform current here, joined when the runtime goes (one
  // already ended is joined when the next starts). Throws std::system_error as std::thread does.
  void lancar_thread(std::function<void()> corpo);
  // A thread its starter stops waiting for: joined when the runtime goes.
  void adotar(std::thread t);

  so::Relogio& relogio();

  struct Interno;

 private:
  std::unique_ptr<Interno> i_;
  std::shared_ptr<so::Relogio> relogio_;
};

// The runtime of the current platform's run (the one this thread pinned, else the one installed), made
// on first use and gone with that platform.
RuntimeDeTarefas& runtime();

// Shorthands on the current run's runtime.
AlcaDaTarefa lancar_tarefa(std::string nome, std::function<void()> corpo);
AlcaDaTarefa lancar_tarefa_periodica(std::string nome, so::Duracao pausa, std::function<void()> rodada,
                                     std::function<bool()> pular = {});

// Blocking work with a time limit, returning its value.
template <class F>
auto rodar_bloqueante(RuntimeDeTarefas& rt, std::string nome, so::Duracao limite, F&& f)
    -> Resultado<std::invoke_result_t<F&>> {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    return rt.bloquear(std::move(nome), limite, std::function<void()>(std::forward<F>(f)));
  } else {
    // Shared with the pool: the work may outlive this call when the limit passes.
    auto saida = std::make_shared<std::optional<R>>();
    auto r = rt.bloquear(std::move(nome), limite,
                         [saida, g = std::decay_t<F>(std::forward<F>(f))]() mutable { saida->emplace(g()); });
    if (!r) return std::unexpected(std::move(r.error()));
    return std::move(**saida);
  }
}
template <class F>
auto rodar_bloqueante(std::string nome, so::Duracao limite, F&& f) {
  return rodar_bloqueante(runtime(), std::move(nome), limite, std::forward<F>(f));
}

// Plain threads of the current run, owned by its runtime (see RuntimeDeTarefas::lancar_thread);
// with no platform at all, handed to so::entregar_para_juntar.
void lancar_thread(std::function<void()> corpo);
void adotar_thread(std::thread t);
// Every call into a driver's library, which may never return: a plain thread of the run, counted as a
// so::ChamadaDeFora until `corpo` returns, so a call still inside holds neither its caller (who waits on
// it under a deadline) nor the process's end. `corpo` must own what it touches.
void lancar_chamada_de_driver(std::function<void()> corpo);
// A plain thread of the current run with the platform's default stack, named for crash texts when
// `nome` is given. A thread that cannot be created is fatal (panic).
void iniciar_thread(std::optional<std::string> nome, std::function<void()> corpo);

// ---- The roster of background pieces ----

enum class TipoDePeca : std::uint8_t { Thread, Tarefa };

enum class RitmoDaPeca : std::uint8_t {
  UmaVez,        // runs once
  Continua,      // one call that serves for the life of the process
  Periodica,     // pause, then one round, repeated
  UmaVezDepois,  // once, one pause after its start
};

enum class RegraDoModoSeguro : std::uint8_t {
  NaoConsultado,    // runs the same in safe mode
  RodadaVazia,      // a round does nothing while safe mode is on
  TerminaSemRodar,  // read once when due: ends without running while on
  CorpoConsulta,    // the body itself reads the run's safe mode where its rules say
};

struct PecaDeFundo {
  std::string_view nome;  // the operation it runs
  TipoDePeca tipo = TipoDePeca::Tarefa;
  int numero = 0;  // start order within its kind (T1..T4, tasks 1..13)
  int etapa = 0;   // the setup step that starts it
  std::optional<std::string_view> nome_da_thread;
  bool recebe_aplicacao = false;  // handed a copy of the application handle
  RitmoDaPeca ritmo = RitmoDaPeca::UmaVez;
  so::Duracao pausa{0};
  RegraDoModoSeguro modo_seguro = RegraDoModoSeguro::NaoConsultado;
};

// The seventeen pieces in start order.
std::span<const PecaDeFundo> pecas_de_fundo();
const PecaDeFundo* achar_peca_de_fundo(std::string_view nome);

class Execucao;

// A piece's work: the whole of it, or one round for the periodic ones, handed the run it belongs to.
// The handle is null for a piece that is handed nothing (it reaches the application through
// app_global).
using CorpoDaPeca = std::function<void(Execucao&, const std::shared_ptr<casca::Aplicacao>&)>;

// The bodies registered by the areas, and which pieces have been started.
class RoteiroDeFundo {
 public:
  // False when the name is not a piece of the roster or already has a body. A periodic piece's
  // `abertura` runs once when the piece starts, and its first pause begins only after it.
  bool registrar(std::string_view nome, CorpoDaPeca corpo, CorpoDaPeca abertura = {});
  // Takes a body back out, and lets its piece start again (tests whose state the body captured).
  void esquecer(std::string_view nome);
  // Starts, in roster order, every piece of this setup step that has a body and was not started
  // before. Answers the names started. Pieces without a body are left out (their area comes later).
  // Each started piece holds `execucao` while it runs; the rules on safe mode read its answer.
  std::vector<std::string> iniciar_etapa(int etapa, const std::shared_ptr<casca::Aplicacao>& aplicacao,
                                         RuntimeDeTarefas& rt, const std::shared_ptr<Execucao>& execucao);

  struct Interno;
  RoteiroDeFundo();
  ~RoteiroDeFundo();

 private:
  std::unique_ptr<Interno> i_;
};

}  // namespace quelmo::app
