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

struct LinhaDaSessao {
  std::shared_ptr<std::atomic<bool>> parar;
  std::shared_ptr<std::atomic<bool>> terminou;
  std::thread thread;
};

std::mutex trava_da_vaga;
std::optional<LinhaDaSessao> vaga;
// Threads a stop gave up on: a new session waits for them, so a late one never touches what the
// next one owns (the game window, the cursor clip, the hotkey).
std::vector<std::shared_ptr<std::atomic<bool>>> abandonadas;

bool abandonadas_terminaram() {
  std::lock_guard t(trava_da_vaga);
  std::erase_if(abandonadas, [](const auto& f) { return f->load(); });
  return abandonadas.empty();
}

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
  std::optional<LinhaDaSessao> s;
  {
    std::lock_guard t(trava_da_vaga);
    s.swap(vaga);
  }
  if (s) {
    s->parar->store(true);
    const so::Duracao desde = so::relogio().monotonico();
    for (;;) {
      if (s->terminou->load()) {
        if (s->thread.joinable()) s->thread.join();
        break;
      }
      if (so::relogio().monotonico() - desde >= 5s) {
        base::anotar_no_log(base::NivelDoLog::Warn, "gerador: a linha não terminou em 5 s; sigo sem esperar");
        deixar_sem_sessao_corrente();
        if (s->thread.joinable()) app::adotar_thread(std::move(s->thread));
        std::lock_guard t(trava_da_vaga);
        abandonadas.push_back(s->terminou);
        break;
      }
      so::relogio().dormir(20ms);
    }
  }
  escrever_parado();
}

Resultado<EstadoDoGerador> ligar_o_gerador(PedidoDoGerador pedido) {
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
    e.multiplicador = pedido.multiplicador == 1 && pedido.escala && !pedido.automatico
                          ? 1
                          : std::clamp<std::uint8_t>(pedido.multiplicador, 2, 6);
  });

  std::thread linha;
  try {
    linha = std::thread(so::na_plataforma_atual([pedido = std::move(pedido), parar, terminou, numero]() mutable {
      base::nomear_thread("quelmo-gerador-de-quadros");
      marcar_thread_da_sessao(numero);
      try {
        conduzir_o_gerador(pedido, *parar);
      } catch (const std::exception& e) {
        escrever_estado_do_gerador([&](EstadoDoGerador& s) {
          s.situacao = SituacaoDoGerador::Erro;
          s.erro = e.what();
        });
      }
      terminou->store(true);
    }));
  } catch (const std::system_error& e) {
    return falha(e.code().message());
  }
  {
    std::lock_guard t(trava_da_vaga);
    // Whatever was left there is let go without a signal or a wait.
    if (vaga && vaga->thread.joinable()) app::adotar_thread(std::move(vaga->thread));
    vaga = LinhaDaSessao{parar, terminou, std::move(linha)};
  }
  so::relogio().dormir(400ms);
  return estado_do_gerador();
}

}  // namespace quelmo::gerador
