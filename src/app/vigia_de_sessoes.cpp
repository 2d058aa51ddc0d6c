#include "comandos/execucao.hpp"
#include "app/vigia_de_sessoes.hpp"

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "app/inicio.hpp"
#include "app/janela_principal.hpp"
#include "app/registro_de_comandos.hpp"
#include "app/saida.hpp"
#include "casca/casca.hpp"
#include "comandos/emissor.hpp"
#include "comandos/tarefas.hpp"
#include "estado/estado.hpp"
#include "estado/flags.hpp"
#include "jogos/fivem.hpp"
#include "partida/vigia_de_sessoes.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {
namespace {

// Long enough for a hardware probe made of several PowerShell runs and the 60 s wait for FiveM on
// the way out; past it the pass goes on and later passes wait for it to end.
constexpr so::Duracao LIMITE_DA_RODADA_DA_VIGIA = std::chrono::minutes(10);

// The run's managed state, for the watcher's history.
struct EstadoDaVigiaDeSessoes {
  std::atomic<AppState*> estado{nullptr};
};

// The run's work for every pass.
struct TrabalhosDaVigia {
  std::mutex trava;
  std::vector<std::function<void()>> lista;
};

// The main window counts as visible when it is missing or its state cannot be read.
bool console_so_na_bandeja() {
  if (!janela_so_na_bandeja().load()) return false;
  auto aplicacao = app_global();
  if (!aplicacao || !*aplicacao) return false;
  auto janela = (*aplicacao)->janela(casca::JANELA_PRINCIPAL);
  if (!janela) return false;
  auto visivel = janela->visivel();
  return visivel && !*visivel;
}

void sair_depois_do_jogo() {
  auto aplicacao = app_global();
  if (!aplicacao || !*aplicacao) return;
  if (!(*aplicacao)->pedir_saida(0)) sair_direto_com_a_sequencia(**aplicacao, 0);
}

partida::ServicosDaVigia servicos_da_vigia(Execucao& execucao) {
  partida::ServicosDaVigia s;
  {
    auto& t = execucao.de<TrabalhosDaVigia>();
    std::lock_guard g(t.trava);
    s.trabalhos = t.lista;
  }
  s.emitir = emissor_do_console();
  s.modo_seguro = [&execucao] { return execucao.modo_seguro(); };
  s.com_historico = [&execucao](const std::function<void(mudancas::HistoricoCarregado&)>& f) {
    if (AppState* e = execucao.de<EstadoDaVigiaDeSessoes>().estado.load()) e->historico.com(f);
  };
  s.perfil_grafico = execucao.de<jogos::GanchosDoPerfilGrafico>();
  s.turbo = execucao.de<turbo::AmbienteDoTurbo>();
  s.sondar = [](std::optional<hardware::ProcessoDoJogo> anterior) {
    hardware::OpcoesDaSondagem opcoes;
    opcoes.smooth_motion_pelo_driver = ler_flags().smooth_motion_drs;
    return hardware::sondar_jogo_aberto(anterior, opcoes);
  };
  s.so_na_bandeja = console_so_na_bandeja;
  s.sair = sair_depois_do_jogo;
  s.lancar = [](std::string nome, std::function<void()> corpo) {
    (void)lancar_tarefa(std::move(nome), [nome, corpo = std::move(corpo)] {
      (void)rodar_bloqueante(nome, LIMITE_DA_RODADA_DA_VIGIA, corpo);
    });
  };
  return s;
}

}  // namespace

void rodada_da_vigia_de_sessoes(Execucao& execucao) {
  // A game found open at start gets its colours only after the give-back of a killed run's.
  devolver_cores_da_abertura_uma_vez(execucao);
  auto r = rodar_bloqueante("vigiar_sessoes_de_jogo", LIMITE_DA_RODADA_DA_VIGIA,
                            [&execucao] { partida::rodada_da_vigia(servicos_da_vigia(execucao)); });
  if (!r) base::anotar_no_log(base::NivelDoLog::Warn, "vigia de sessões: " + r.error());
}

void acrescentar_a_vigia(Execucao& execucao, std::function<void()> trabalho) {
  if (!trabalho) return;
  auto& t = execucao.de<TrabalhosDaVigia>();
  std::lock_guard g(t.trava);
  t.lista.push_back(std::move(trabalho));
}

std::optional<hardware::ProcessoDoJogo> jogo_conhecido_pela_vigia() { return partida::jogo_vigiado(); }

void registrar_vigia_de_sessoes(Execucao& execucao, AppState* estado) {
  if (estado) execucao.de<EstadoDaVigiaDeSessoes>().estado.store(estado);
  // FiveM's field of view and counter wait for the game to close; each pass carries them out, except
  // in safe mode, where the watcher starts nothing of its own.
  acrescentar_a_vigia(execucao, [&execucao] {
    if (!execucao.modo_seguro()) jogos::aplicar_pendencias_do_fivem();
  });
  (void)execucao.registrar_tarefa("vigiar_sessoes_de_jogo",
                         [](Execucao& ex, const std::shared_ptr<casca::Aplicacao>&) { rodada_da_vigia_de_sessoes(ex); });
}

}  // namespace quelmo::app
