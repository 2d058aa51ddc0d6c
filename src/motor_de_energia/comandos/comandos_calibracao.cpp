// The calibration of the processor power settings from the console: the run, its cancel, and the
// winner written into the product plan.
#include <algorithm>
#include <cmath>
#include <chrono>
#include <memory>

#include "comandos/execucao.hpp"
#include "ajustes/leituras.hpp"
#include "base/progresso.hpp"
#include "base/textos.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/emissor.hpp"
#include "comandos/tarefas.hpp"
#include "comunidade/envio.hpp"
#include "energia/pasta_de_energia.hpp"
#include "estado/estado.hpp"
#include "hardware/jogo_aberto.hpp"
#include "motor_de_energia/comandos/medicao_de_energia.hpp"
#include "motor_de_energia/comandos/registro.hpp"
#include "motor_de_energia/modo_dinamico.hpp"
#include "motor_de_energia/torneio.hpp"
#include "mudancas/pendencia.hpp"
#include "so/log.hpp"
#include "so/tempo.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;
using mudancas::GuardaDeOperacaoLonga;
using mudancas::OperacaoLonga;
namespace me = motor_de_energia;

// Twelve to fifteen measurements of about 30 s each; this only frees the page from a stuck worker.
constexpr so::Duracao LIMITE_DA_CALIBRACAO = std::chrono::minutes(30);
// Covers a single write of the plan, which involves no measuring, hence the much shorter limit.
constexpr so::Duracao LIMITE_DA_APLICACAO = std::chrono::minutes(2);

// Names the operation that holds the guard. A core test and a proof share one message because both
// swap the plan; any other owner gets the guard's own wording.
std::string recusa_da_calibracao(const GuardaDeOperacaoLonga& g) {
  switch (g.dona()) {
    case OperacaoLonga::Calibracao: return std::string(CALIBRACAO_JA_RODA);
    case OperacaoLonga::TesteDeNucleos:
    case OperacaoLonga::Prova: return std::string(PROVA_TROCA_O_PLANO);
    default: return g.recusa();
  }
}

// Checks the argument, the elevation and the guard before touching any state, then runs the
// tournament on a worker and waits. On success the winner is remembered for the two commands that
// apply or save it.
Resultado<JsonOrdenado> energia_calibrar(ContextoDoComando& c) {
  auto processo = c.argumentos.ler<std::optional<std::string>>("processo");
  if (!processo) return std::unexpected(std::move(processo.error()));
  if (!ajustes::processo_elevado_agora()) return falha("A calibração troca o plano de energia: abra o QUELMO como administrador.");
  // The guard keeps proofs, stutter tests and undo-everything off the plan while candidates are in it.
  auto guarda = std::make_shared<GuardaDeOperacaoLonga>(OperacaoLonga::Calibracao);
  // The guard is shared between this call and the job. If the wait ends early, the job's copy
  // still holds the operation until the tournament is really over, so no second run can start on
  // top of it.
  if (!guarda->tomada()) return falha(recusa_da_calibracao(*guarda));
  // Reset only once the guard is held; done earlier, a refused second call would wipe out a cancel
  // meant for the running calibration.
  me::calibracao_cancelada() = false;
  // Forgetting the old winner first means that a run which fails or is cut short leaves nothing to
  // apply.
  me::gravar_ultima_calibracao(std::nullopt);
  if (auto aberto = console_aberto(); !aberto) return std::unexpected(std::move(aberto.error()));
  // True when the history holds an entry for the product plan; the tournament receives it as its
  // last argument.
  const bool recriar = c.estado.historico.com([](mudancas::HistoricoCarregado& h) {
    return std::any_of(h.entradas.begin(), h.entradas.end(),
                       [](const auto& e) { return e.optimization_id == "plano_quelmo"; });
  });
  // There are two layers to unwrap, the parse result and the optional argument. A missing or blank
  // name both end up as no process.
  std::optional<std::string> nome;
  if (*processo && !base::aparar_ascii(**processo).empty()) nome = std::string(base::aparar_ascii(**processo));
  auto ambiente = me::ambiente_do_torneio(ferramentas_de_medicao_de_energia(), nome, [](const me::PassoDaCalibracao& p) {
    (void)emitir_evento("energia:calibracao", base::passo_de_progresso_para_json(p));
  });
  // The lambda is mutable so that it can release its own copy of the guard, and it owns the
  // environment and the name because it may outlive this call.
  auto r = rodar_bloqueante("energia_calibrar", LIMITE_DA_CALIBRACAO,
                            [guarda, ambiente = std::move(ambiente), nome, recriar]() mutable {
                              auto saida = me::rodar_torneio_de_energia(ambiente, nome, recriar);
                              guarda.reset();  // the pool may keep this job a while after it ran
                              return saida;
                            });
  // The outer result tells whether the job finished within the wait, the inner one whether the
  // tournament itself succeeded. Each needs its own check before the value is read.
  if (!r) return falha("A calibração parou no meio.");
  if (!*r) return std::unexpected(std::move(r->error()));
  const auto& res = **r;
  // A result is shared only if it can be applied, was measured with a game and has a winner. The
  // game must also still be open at this point, since its name is read now.
  if (res.pode_aplicar && res.mediu_com_jogo && res.vencedor)
    if (const auto jogo = hardware::ler_jogo_aberto()) {
      // JSON has no NaN or infinity, so an absent or non-finite gain is sent as null.
      auto numero = [](const std::optional<double>& v) {
        return v && std::isfinite(*v) ? nlohmann::json(*v) : nlohmann::json(nullptr);
      };
      nlohmann::json registro = {{"jogo", jogo->nome},
                                 {"receita", "energia:" + *res.vencedor},
                                 {"ganho_fps_pct", numero(res.fps_pct)},
                                 {"ganho_low_pct", numero(res.low_1_pct)}};
      (void)lancar_tarefa("enviar_calibracao_a_comunidade",
                          [registro = std::move(registro)] { comunidade::enviar_resultado_a_comunidade(registro); });
    }
  // Stored last, after every failure exit, so both follow-up commands see only the parameters of a
  // finished run.
  me::gravar_ultima_calibracao((*r)->parametros);
  return json::escrever(**r);
}

// Only raises the flag and returns at once, without waiting for the calibration to stop. The next
// calibration lowers it again.
Resultado<JsonOrdenado> energia_calibrar_cancelar(ContextoDoComando&) {
  me::calibracao_cancelada().exchange(true);
  return JsonOrdenado(nullptr);
}

Resultado<JsonOrdenado> energia_aplicar_calibrado(ContextoDoComando&) {
  // A write now would land between two candidates of the running calibration.
  if (mudancas::OPERACAO_LONGA.load() == OperacaoLonga::Calibracao) return falha(std::string(CALIBRACAO_JA_RODA));
  // Empty before the first finished calibration and also after one that failed, because each run
  // clears it at the start.
  auto p = me::ler_ultima_calibracao();
  if (!p) return falha("Não há vencedor para aplicar: calibre de novo.");
  // The parameters are copied into the job, so a calibration that starts later cannot change what
  // is being written.
  auto r = rodar_bloqueante("energia_aplicar_calibrado", LIMITE_DA_APLICACAO,
                            [p = *p] { return me::aplicar_parametros_de_energia("escolhido", p); });
  if (!r) return falha("A aplicação parou no meio.");
  if (!*r) return std::unexpected(std::move(r->error()));
  (void)energia::marcar_teste_em_andamento(false);
  const auto& a = **r;
  // From here on partial outcomes are returned as messages, not errors, because values were
  // written. An inactive plan is reported first, and in that case the rejected values are not
  // mentioned.
  if (!a.ativo) return JsonOrdenado("Os valores foram escritos, mas o plano QUELMO não ficou ativo.");
  if (!a.divergentes.empty())
    return JsonOrdenado("Aplicado no plano QUELMO, exceto " + std::to_string(a.divergentes.size()) +
                        " valor(es) que o Windows não aceitou: " + base::juntar(a.divergentes, ", ") + ".");
  return JsonOrdenado("Pronto: o vencedor está no plano QUELMO, conferido relendo do Windows.");
}

Resultado<JsonOrdenado> energia_salvar_calibrado_para_o_jogo(ContextoDoComando& c) {
  auto executavel = c.argumentos.ler_caminho("executavel");
  if (!executavel) return std::unexpected(std::move(executavel.error()));
  // The name is trimmed before the check, so one made of spaces is refused like an empty one.
  const std::string nome(base::aparar_ascii(*executavel));
  if (nome.empty()) return falha("Abra o jogo para guardar o perfil dele.");
  auto p = me::ler_ultima_calibracao();
  if (!p) return falha("Não há vencedor para guardar: calibre de novo, com o jogo aberto.");
  auto lista = me::guardar_perfil_de_jogo(me::PerfilDeJogo{nome, *p, std::nullopt, base::agora_unix()});
  if (!lista) return std::unexpected(std::move(lista.error()));
  // The reply lists the executables of all the profiles returned by the save, not just the new
  // one.
  JsonOrdenado nomes = JsonOrdenado::array();
  for (const auto& x : *lista) nomes.push_back(x.executavel);
  return nomes;
}

// Rounds never overlap: the task waits for each before it sleeps again.
constexpr so::Duracao LIMITE_DA_RODADA_DINAMICA = std::chrono::minutes(2);

// Runs one round on a worker and carries the state over to the next. The job gets a copy of the
// state, so one that overruns its limit cannot alter what a later round is using.
void rodada_do_modo_dinamico_na_tarefa(Execucao& execucao, me::EstadoDoModoDinamico& estado) {
  // The second callback is true while a long operation holds the plan or the program is in safe
  // mode. It captures execucao by reference, so that object must outlive the job.
  auto ambiente = me::ambiente_do_modo_dinamico([] { return ajustes::processo_elevado_agora(); }, [&execucao] {
    return mudancas::OPERACAO_LONGA.load() != OperacaoLonga::Nenhuma || execucao.modo_seguro();
  });
  auto r = rodar_bloqueante("rodar_modo_dinamico", LIMITE_DA_RODADA_DINAMICA,
                            [ambiente = std::move(ambiente), estado] { return me::rodada_do_modo_dinamico(ambiente, estado); });
  // Without a result it is unknown how far the round got, so the next one starts from a fresh
  // state.
  if (!r) {
    estado = {};
    return;
  }
  estado = r->first;
  // A round without an event still updates the state; only one with an event reaches the log and
  // the page.
  if (!r->second) return;
  base::anotar_no_log(base::NivelDoLog::Info, "motor de energia, modo dinâmico: " + me::evento_dinamico_para_log(*r->second));
  (void)emitir_evento("energia:dinamico", json::escrever(*r->second));
}

}  // namespace

void registrar_modo_dinamico(Execucao& execucao) {
  // The state lives on the heap and is owned by the registered task, because it has to survive
  // this function and persist from round to round.
  auto estado = std::make_shared<me::EstadoDoModoDinamico>();
  (void)execucao.registrar_tarefa("rodar_modo_dinamico",
                         [estado](Execucao& ex, const std::shared_ptr<casca::Aplicacao>&) { rodada_do_modo_dinamico_na_tarefa(ex, *estado); });
}

void registrar_comandos_de_calibracao(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, energia_aplicar_calibrado, energia_calibrar, energia_calibrar_cancelar,
                    energia_salvar_calibrado_para_o_jogo);
}

}  // namespace quelmo::app
