/*
 * Runs the actions of one tweak row in table order and ends in a single history entry, or puts the
 * changes back when an action fails. aplicar first refuses what may not start, then keeps three
 * things in step as it loops: the change list `feitas`, the journal `diario` and the result of
 * each action. A failure leaves through desfazer_a_aplicacao, a row that changed nothing and could
 * not fully act through nada_aplicado, and the rest reaches the history. The journal closes after
 * the history write; closing it first would leave a moment with no record of the changes.
 */
#include "ajustes/aplicar.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "acesso/programas.hpp"
#include "ajustes/ajuste_quente.hpp"
#include "ajustes/condicoes.hpp"
#include "ajustes/estado_do_ajuste.hpp"
#include "ajustes/executor.hpp"
#include "ajustes/leituras.hpp"
#include "ajustes/niveis.hpp"
#include "base/textos.hpp"
#include "energia/pasta_de_energia.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/executor.hpp"
#include "mudancas/pendencia.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::ajustes {
namespace {

using mudancas::ActionResult;
using mudancas::ActionStatus;
using mudancas::ChangeRecord;
using mudancas::OptimizationResult;

// An action failed (or the journal could not keep up): everything this apply changed goes back. The
// journal goes only when all of it went back; otherwise it stays for the recovery to finish.
void desfazer_a_aplicacao(std::string_view id, std::size_t i, std::size_t n, std::string_view erro,
                          const std::vector<ChangeRecord>& feitas, mudancas::DiarioDoLote& diario,
                          const mudancas::GanchosDoDesfazer& ganchos) {
  base::log_aviso(fmt::format("aplicar `{}`: ação {}/{} falhou ({}); desfazendo {} mudança(s) já feitas", id, i, n, erro,
                        feitas.size()));
  // Starts true so that a failure before the first change counts as fully put back: with `feitas`
  // empty nothing is undone and the journal is closed.
  bool voltou_tudo = true;
  if (!feitas.empty()) {
    if (auto r = mudancas::reverter_mudanca(feitas, ganchos.depois_da_reversao); !r) {
      voltou_tudo = false;
      base::log_erro(fmt::format("reversão parcial de `{}` falhou: {}", id, base::juntar(r.error(), "; ")));
    }
  }
  if (!diario.caminho) return;
  if (!voltou_tudo) {
    mudancas::largar_diario(*diario.caminho);
    return;
  }
  // A close that fails is only logged: the caller is about to return the error that started the
  // rollback, and this one must not replace it.
  if (auto f = mudancas::fechar_diario(*diario.caminho); !f)
    base::log_aviso(fmt::format("não consegui fechar o diário de `{}`: {}", id, f.error()));
}

// Skipped, Unsupported and UserOrOemManaged pass as success, so a row with one Verified and one
// Unsupported action still succeeds. A status added to the enum later would pass too unless it is
// listed here.
bool status_de_sucesso(ActionStatus s) {
  return s != ActionStatus::Failed && s != ActionStatus::VerificationFailed && s != ActionStatus::BlockedByPolicy;
}

// One such status together with an empty change list sends aplicar to nada_aplicado. A row that
// changed nothing but has none of these statuses goes on to the history as applied.
bool nao_chegou_a_agir(ActionStatus s) {
  return s == ActionStatus::Skipped || s == ActionStatus::Unsupported || s == ActionStatus::UserOrOemManaged;
}

OptimizationResult ja_aplicada(const OptimizationEntry& a) {
  auto r = mudancas::novo_resultado_de_ajuste(std::string(a.id), std::string(a.name), "Vazezevção já estava aplicada.");
  r.success = true;
  r.applied = true;
  return r;
}

// Nothing of the row reached Windows and some of it was skipped or has nothing to act on here.
// Recording it would show it as applied for good and keep it out of every later level.
OptimizationResult nada_aplicado(const OptimizationEntry& a, std::vector<ActionResult> acoes) {
  std::vector<std::string> motivos;
  for (const auto& x : acoes) {
    // A skipped action explains itself in its message, the others in unsupported_reason. Empty
    // reasons are left out and equal texts kept once, so three actions with the same reason show
    // one sentence.
    const std::string motivo = x.status == ActionStatus::Skipped ? x.message : x.unsupported_reason.value_or("");
    if (!motivo.empty() && std::find(motivos.begin(), motivos.end(), motivo) == motivos.end()) motivos.push_back(motivo);
  }
  auto r = mudancas::novo_resultado_de_ajuste(
      std::string(a.id), std::string(a.name),
      fmt::format("{} não foi aplicada: {} Nada foi alterado.", a.name, base::juntar(motivos, " ")));
  r.success = true;
  r.applied = false;
  r.actions = std::move(acoes);
  return r;
}

Resultado<OptimizationResult> aplicar(mudancas::HistoricoCarregado& historico, std::string_view id, so::Duracao inicio) {
  const OptimizationEntry* ajuste = achar_ajuste(id);
  if (!ajuste) return falha(fmt::format("Unknown optimization: {}", base::citavel(id)));
  // Read once for the checks below. An id in the history passes the team switch and the retired
  // test and gets the already-applied answer before the administrator check, so repeating a
  // request needs no elevation.
  const bool no_historico = esta_no_historico(historico.entradas, id);
  if (!no_historico && ajuste_desligado_pela_equipe(id))
    return falha(fmt::format("{} está desligado pela equipe do QUELMO por enquanto: em parte dos PCs ele não se "
                             "comportou bem. Se estiver aplicado, ainda dá para desfazer.",
                             id));
  if (!no_historico && ajuste_retirado(id))
    return falha(fmt::format(
        "{} foi retirado do QUELMO: não mudou FPS nem fluidez em jogo. Se estiver aplicado, ainda dá para desfazer.", id));
  if (no_historico) return ja_aplicada(*ajuste);
  if (ajuste->requires_admin && !processo_elevado_agora())
    return falha(fmt::format("{} exige executar o programa como administrador.", id));

  mudancas::DiarioDoLote diario;
  diario.base.id = std::string(id);
  diario.base.nome = std::string(ajuste->name);
  diario.base.intencao = mudancas::Intencao::Aplicar;
  // The lambda holds `diario` by reference, so `diario` has to be declared first and outlive
  // `feitas`.
  MudancasDoAjuste feitas([&](const std::vector<ChangeRecord>& lista) { return diario.gravar(lista); });

  std::vector<ActionResult> resultados;
  std::vector<std::string> notas;
  const std::size_t n = ajuste->actions.size();
  for (std::size_t i = 0; i < n; ++i) {
    const OptimizationAction& acao = ajuste->actions[i];
    base::log_info(fmt::format("aplicar `{}`: ação {}/{} — {}", id, i + 1, n, forma_de_depuracao(acao)));
    ActionResult a;
    a.name = rotulo_da_acao(acao);
    // Starting value, which executar_acao may replace through `a`. When it returns an error with
    // the status still Verified, the code below makes it Failed; a more specific status is kept.
    a.status = ActionStatus::Verified;
    const so::Duracao antes = so::relogio().monotonico();
    RespostaDaAcao resposta = executar_acao(acao, feitas, a);
    a.duration_ms = base::ms_desde(antes);

    // The journal now holds what was really made: a change announced and then refused drops out.
    std::optional<std::string> erro_do_diario = feitas.erro_do_diario();
    if (!erro_do_diario && diario.caminho)
      if (auto g = diario.gravar(feitas.lista()); !g) erro_do_diario = std::move(g.error());
    if (erro_do_diario) {
      desfazer_a_aplicacao(id, i + 1, n, *erro_do_diario, feitas.lista(), diario, historico.ganchos);
      return falha(std::move(*erro_do_diario));
    }

    // Both rewrites only refine the label: BlockedByPolicy still counts as failure and
    // UserOrOemManaged still as success. They come before explicar_status_gerenciado so that it
    // sees the final status.
    if (a.status == ActionStatus::VerificationFailed && politica_de_grupo_presente()) a.status = ActionStatus::BlockedByPolicy;
    if (a.status == ActionStatus::Unsupported && windows_modificado()) a.status = ActionStatus::UserOrOemManaged;

    if (!resposta) {
      if (a.status == ActionStatus::Verified) a.status = ActionStatus::Failed;
      a.message = a.message.empty() ? resposta.error() : a.message + " " + resposta.error();
      explicar_status_gerenciado(a);
      resultados.push_back(std::move(a));
      desfazer_a_aplicacao(id, i + 1, n, resposta.error(), feitas.lista(), diario, historico.ganchos);
      return falha(fmt::format("{}: {}", ajuste->name, resposta.error()));
    }
    // `resposta` has two layers: the outer one says whether the action worked, the optional inside
    // it whether there is a note. The note goes to the row's message, and to the action's own only
    // when that is still empty.
    if (*resposta) {
      notas.push_back(**resposta);
      if (a.message.empty()) a.message = **resposta;
    }
    explicar_status_gerenciado(a);
    resultados.push_back(std::move(a));
  }

  // Nothing changed and part of the row could not act here: there is nothing to undo, and the row is
  // not in place, so it must not read as applied.
  if (feitas.vazia() &&
      std::any_of(resultados.begin(), resultados.end(), [](const ActionResult& x) { return nao_chegou_a_agir(x.status); })) {
    if (diario.caminho)
      if (auto f = mudancas::fechar_diario(*diario.caminho); !f) return falha(std::move(f.error()));
    auto r = nada_aplicado(*ajuste, std::move(resultados));
    r.duration_ms = base::ms_desde(inicio);
    return r;
  }

  // A reading taken before these writes would still tell the list and "Vazezevr agora" the old story.
  esquecer_condicoes_tocadas(feitas.lista());

  OptimizationResult r;
  r.id = std::string(id);
  r.name = std::string(ajuste->name);
  for (const auto& c : feitas.lista()) r.changes.push_back(mudancas::descrever_mudanca(c));
  r.changes_count = r.changes.size();

  mudancas::AppliedOptimization entrada{std::string(id), std::string(ajuste->name), base::agora_unix(), feitas.lista()};
  if (auto g = mudancas::registrar_no_historico(historico, std::move(entrada)); !g) {
    // The journal stays on disk: the recovery finds it and puts the machine back.
    if (diario.caminho) mudancas::largar_diario(*diario.caminho);
    return falha(std::move(g.error()));
  }
  if (diario.caminho)
    if (auto f = mudancas::fechar_diario(*diario.caminho); !f) return falha(std::move(f.error()));

  // Judged before `resultados` is moved into r.actions, since all_of over an emptied vector would
  // give true. A VerificationFailed that came without an error ends here as success false with
  // applied true, because the row is already in the history.
  r.success = std::all_of(resultados.begin(), resultados.end(), [](const ActionResult& x) { return status_de_sucesso(x.status); });
  r.applied = true;
  r.requires_restart = ajuste->requires_restart;
  r.requires_logoff = precisa_entrar_de_novo(ajuste->actions);
  r.message = nota_da_aplicacao(*ajuste, notas);
  r.actions = std::move(resultados);
  r.duration_ms = base::ms_desde(inicio);
  return r;
}

}  // namespace

std::string nota_da_aplicacao(const OptimizationEntry& ajuste, const std::vector<std::string>& notas) {
  // For a row named X with notes "a" and "b" that needs a restart, the result is "X aplicada. a b
  // Reinicie o PC para o efeito valer."
  std::string r = fmt::format("{} aplicada.", ajuste.name);
  if (!notas.empty()) r += " " + base::juntar(notas, " ");
  if (ajuste.requires_restart) r += " Reinicie o PC para o efeito valer.";
  return r;
}

bool precisa_entrar_de_novo(const std::vector<OptimizationAction>& acoes) {
  return std::any_of(acoes.begin(), acoes.end(), [](const OptimizationAction& a) {
    const auto* r = std::get_if<acao::Registry>(&a);
    // get_if gives null for the other action kinds, which therefore never ask for a new sign-in.
    return r && nota_de_reiniciar_o_explorer(r->hive, r->path, r->name).has_value();
  });
}

Resultado<OptimizationResult> aplicar_ajuste_por_id(mudancas::HistoricoCarregado& historico, std::string_view id) {
  const so::Duracao inicio = so::relogio().monotonico();
  base::log_info(fmt::format("aplicar `{}`: começou", base::citavel(id)));
  auto r = aplicar(historico, id, inicio);
  mudancas::registrar_duracao_no_log("aplicar", id, inicio, r);
  // A row already in place passes this test too, so asking for it again renews the deadline.
  // Applied at Unix second 1000000, the closer watch lasts until 1001800.
  if (r && r->success && r->applied && (id == "placa_no_clock_maximo" || id == "plano_quelmo"))
    guardar_ajuste_quente({r->name, base::agora_unix() + VIGIA_DO_AJUSTE_QUENTE_S});
  return r;
}

void preencher_ganchos_da_tabela(mudancas::GanchosDoDesfazer& ganchos) {
  // desfazer_a_aplicacao hands this same hook to reverter_mudanca, so a rollback inside an apply
  // uses it as well when the caller has filled historico.ganchos.
  ganchos.depois_da_reversao = reler_condicoes_tocadas;
  ganchos.consulta_de_ajuste = [](std::string_view id) -> std::optional<mudancas::InfoDoAjuste> {
    const OptimizationEntry* a = achar_ajuste(id);
    if (!a) return std::nullopt;
    return mudancas::InfoDoAjuste{std::string(a->name), a->requires_restart, a->reversible};
  };
  // The engine's backup and dynamic mode name the plan this undo deletes.
  ganchos.esquecer_backup_de_energia = energia::esquecer_backup_de_energia;
}

}  // namespace quelmo::ajustes
