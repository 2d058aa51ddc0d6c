/*
 * Runs at most one current generator session per platform, each on its own thread. Starting first
 * stops the old session, waits for threads given up on earlier, opens a numbered session in the
 * shared status, launches the thread and stores it in the slot. Stopping empties the slot, raises
 * the stop flag and polls the finished flag; a thread that takes too long is handed to another
 * owner and remembered as abandoned. The lock guards the slot and the abandoned list and is not
 * held during the waits.
 */
#include "gerador/ciclo_de_vida.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/textos.hpp"
#include "comandos/tarefas.hpp"
#include "gerador/controlador.hpp"
#include "so/falhas.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::gerador {
namespace {

using namespace std::chrono_literals;

// The flags are shared with the thread, so they stay valid for a thread that outlives this record.
// The stopper writes `parar`; the thread writes `terminou`.
struct LinhaDaSessao {
  std::shared_ptr<std::atomic<bool>> parar;
  std::shared_ptr<std::atomic<bool>> terminou;
  std::thread thread;
};

// The run's session thread and the threads a stop gave up on.
struct SessoesDoPc {
  std::mutex trava;
  std::optional<LinhaDaSessao> vaga;
  // A new session waits for these, so a late one never touches what the next one owns (the game
  // window, the cursor clip, the hotkey).
  std::vector<std::shared_ptr<std::atomic<bool>>> abandonadas;

  SessoesDoPc() = default;
  SessoesDoPc(const SessoesDoPc&) = delete;
  SessoesDoPc& operator=(const SessoesDoPc&) = delete;
  // The thread pins the platform while it runs, so at its end it has left its body: joined, or handed
  // on to be joined when the thread itself let the platform go last.
  ~SessoesDoPc() {
    if (!vaga || !vaga->thread.joinable()) return;
    if (vaga->thread.get_id() == std::this_thread::get_id())
      so::entregar_para_juntar(std::move(vaga->thread));
    else
      vaga->thread.join();
  }
};
SessoesDoPc& sessoes_do_pc() {
  return so::plataforma().pertences.obter<SessoesDoPc>([] { return std::make_shared<SessoesDoPc>(); });
}

// Drops the threads that have finished since the last look, then tells whether none remain.
bool abandonadas_terminaram() {
  auto& pc = sessoes_do_pc();
  std::lock_guard t(pc.trava);
  std::erase_if(pc.abandonadas, [](const auto& f) { return f->load(); });
  return pc.abandonadas.empty();
}

// Only the situation and the two rates change; the other fields keep what the session last wrote.
void escrever_parado() {
  escrever_estado_do_gerador([](EstadoDoGerador& e) {
    e.situacao = SituacaoDoGerador::Parado;
    e.fps_reais = 0;
    e.fps_apresentados = 0;
  });
}

}  // namespace

bool gerador_gerando_agora() {
  const EstadoDoGerador e = estado_do_gerador();
  return e.situacao == SituacaoDoGerador::Gerando && (e.automatico || e.multiplicador > 1);
}

std::uint32_t pid_do_gerador() { return so::processos().pid_proprio(); }

void parar_o_gerador() {
  auto& pc = sessoes_do_pc();
  std::optional<LinhaDaSessao> s;
  {
    std::lock_guard t(pc.trava);
    // Taking the session out under the lock makes this caller its sole owner: a second stop
    // arriving now finds the slot empty and goes straight to marking the status.
    s.swap(pc.vaga);
  }
  if (s) {
    s->parar->store(true);
    const so::Duracao desde = so::relogio().monotonico();
    for (;;) {
      // The flag is tested before the clock, so a thread that ends right at the limit is still
      // joined. The join is short, as the flag is the last thing the thread's body sets.
      if (s->terminou->load()) {
        if (s->thread.joinable()) s->thread.join();
        break;
      }
      if (so::relogio().monotonico() - desde >= 5s) {
        base::anotar_no_log(base::NivelDoLog::Warn, "gerador: a linha não terminou em 5 s; sigo sem esperar");
        deixar_sem_sessao_corrente();
        // Destroying a joinable std::thread ends the program, so the handle must be moved
        // elsewhere before s goes out of scope.
        if (s->thread.joinable()) app::adotar_thread(std::move(s->thread));
        std::lock_guard t(pc.trava);
        // Only the flag is kept; the next start polls it to learn when this thread is gone.
        pc.abandonadas.push_back(s->terminou);
        break;
      }
      so::relogio().dormir(20ms);
    }
  }
  escrever_parado();
}

Resultado<EstadoDoGerador> ligar_o_gerador(PedidoDoGerador pedido) {
  // The stop comes before the name is checked, so a request with a blank name still ends the
  // running session.
  parar_o_gerador();
  if (base::aparar_ascii(pedido.jogo).empty()) return falha(std::string(ERRO_DIGA_O_JOGO));
  const so::Duracao desde = so::relogio().monotonico();
  while (!abandonadas_terminaram()) {
    if (so::relogio().monotonico() - desde >= 5s) return falha(std::string(ERRO_GERADOR_ANTERIOR_TERMINANDO));
    so::relogio().dormir(20ms);
  }

  auto parar = std::make_shared<std::atomic<bool>>(false);
  auto terminou = std::make_shared<std::atomic<bool>>(false);
  const std::uint64_t numero = abrir_sessao_do_gerador([&](EstadoDoGerador& e) {
    e = estado_padrao_do_gerador();
    e.situacao = SituacaoDoGerador::ProcurandoJanela;
    e.processo = pedido.jogo;
    e.automatico = pedido.automatico;
    e.sem_limite = pedido.sem_limite;
    e.leve = pedido.leve;
    e.escala = pedido.escala;
    // A multiplier of 1 survives only for scaling without automatic mode. Everything else is held
    // to 2 through 6: 1 becomes 2 and 9 becomes 6.
    e.multiplicador = pedido.multiplicador == 1 && pedido.escala && !pedido.automatico
                          ? 1
                          : std::clamp<std::uint8_t>(pedido.multiplicador, 2, 6);
  });

  std::thread linha;
  try {
    // The request is moved into the thread here, so it must not be read below this point; the
    // status above was filled from it first.
    linha = std::thread(so::na_plataforma_atual([pedido = std::move(pedido), parar, terminou, numero]() mutable {
      base::nomear_thread("quelmo-gerador-de-quadros");
      marcar_thread_da_sessao(numero);
      try {
        conduzir_o_gerador(pedido, *parar);
      } catch (const std::exception& e) {
        // An exception leaving a thread's function would end the program, so it is turned into an
        // error status instead.
        escrever_estado_do_gerador([&](EstadoDoGerador& s) {
          s.situacao = SituacaoDoGerador::Erro;
          s.erro = e.what();
        });
      }
      // Set last, after any error has been written, because whoever waits takes it to mean the
      // session will touch nothing more.
      terminou->store(true);
    }));
  } catch (const std::system_error& e) {
    return falha(e.code().message());
  }
  {
    auto& pc = sessoes_do_pc();
    std::lock_guard t(pc.trava);
    // Whatever was left there is let go without a signal or a wait.
    if (pc.vaga && pc.vaga->thread.joinable()) app::adotar_thread(std::move(pc.vaga->thread));
    pc.vaga = LinhaDaSessao{parar, terminou, std::move(linha)};
  }
  // A session that fails within this pause already shows its error in the answer.
  so::relogio().dormir(400ms);
  return estado_do_gerador();
}

}  // namespace quelmo::gerador
