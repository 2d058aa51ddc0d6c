/*
 * Assembles the application state and connects its collector and history to the running program.
 * The collector gets a way to launch tasks, a ping probe and a reader of the newest measurement;
 * the history gets a page event after each save and the hooks for undoing. Each value is assigned
 * before its callbacks are set, since assigning it afterwards would overwrite them.
 */
#include "app/construcao_do_estado.hpp"

#include "app/ganchos_das_areas.hpp"
#include "comandos/emissor.hpp"
#include "comandos/execucao.hpp"
#include "comandos/tarefas.hpp"
#include "manutencao/inicializacao.hpp"
#include "rede/ping_do_servidor.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {

namespace {

// The game server's ping during play, in the collector's own terms.
void sondar_servidor_do_jogo(const std::shared_ptr<medicao::CacheDaSondaDeRede>& cache) {
  // Fills the cache on every call, also when nothing was measured: the kind of loss tells the
  // cases apart. Ten tries with two lost become PerdaContada{10, 2}.
  const rede::MedidaDoServidor m = rede::pingar_servidor_do_jogo();
  medicao::ResultadoDaSonda r;
  r.alvo = m.servidor;
  r.latencia_ms = m.mediana_ms;
  r.jitter_ms = m.jitter_ms;
  switch (m.situacao.tipo) {
    case rede::TipoDeSituacao::Medida: r.perda = medicao::PerdaContada{m.situacao.tentativas, m.situacao.perdidas}; break;
    case rede::TipoDeSituacao::SemDados: r.perda = medicao::NadaEnviado{}; break;
    case rede::TipoDeSituacao::DescartaPing: r.perda = medicao::DescartaPingAceitaPorta{}; break;
    case rede::TipoDeSituacao::LimitaPing: r.perda = medicao::LimitaPing{}; break;
  }
  // Stamped after the ping returns, so the result's age does not include the time spent measuring,
  // and on the monotonic clock, which a change of the system time does not move.
  r.guardado_em = so::relogio().monotonico();
  cache->guardar(std::move(r));
}

}  // namespace

// execucao must not be null, as it is dereferenced below.
std::unique_ptr<AppState> construir_app_state(std::shared_ptr<Execucao> execucao) {
  auto estado = std::make_unique<AppState>();
  estado->execucao = std::move(execucao);
  estado->coletor.valor = medicao::novo_coletor_de_metricas();
  // Its background refreshes run as tasks of the runtime, never waited for.
  estado->coletor.valor.lancar_em_segundo_plano = [](std::string nome, std::function<void()> trabalho) {
    lancar_tarefa(std::move(nome), std::move(trabalho));
  };
  estado->coletor.valor.sondar_rede = sondar_servidor_do_jogo;
  // The run's reader of the newest measurement, as the match history filled it in.
  estado->coletor.valor.fontes_do_fundo.ultima_medicao = [ex = estado->execucao->weak_from_this()] {
    const auto e = ex.lock();
    if (!e) return std::optional<medicao::UltimaMedicao>();
    const auto& ler = e->de<medicao::FontesDaLeituraDeFundo>().ultima_medicao;
    return ler ? ler() : std::optional<medicao::UltimaMedicao>();
  };
  estado->historico.valor = mudancas::ler_historico_de_mudancas();
  estado->historico.valor.depois_de_gravar = [](std::size_t ativas) {
    emitir_evento(EVENTO_DO_HISTORICO, nlohmann::json{{"ativas", ativas}});
  };
  preencher_ganchos_do_desfazer(estado->historico.valor.ganchos);
  estado->sistema.valor.executaveis_de_inicio = manutencao::collect_startup_executables();
  estado->processadores = contar_processadores();
  return estado;
}

}  // namespace quelmo::app
