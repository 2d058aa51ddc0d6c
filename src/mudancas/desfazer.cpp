/*
 * Puts one recorded optimization back by its history key. The path is: pass on to other entries
 * what this undo would otherwise spoil, find the entry, step aside while a game holds its file,
 * journal the changes, revert them, drop the entry from the history and close the journal. That
 * order lets a stopped undo be retried, or finished by terminar_pendencia, which works from the
 * journal alone. The loaded history is the state shared throughout: the preparation steps edit and
 * save it before the main undo takes its copy of the entry.
 */
#include "mudancas/desfazer.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "acesso/programas.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "base/textos.hpp"
#include "mudancas/drivers.hpp"
#include "mudancas/espera_do_jogo.hpp"
#include "mudancas/executor.hpp"
#include "mudancas/pendencia.hpp"
#include "mudancas/setters.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::mudancas {

namespace {

// Gives an index rather than an iterator or pointer, so that two entries can also be compared by
// age. -1 stands for not found, which is why the type is signed and callers test it before casting
// to size_t.
std::ptrdiff_t posicao(const HistoricoCarregado& h, std::string_view id) {
  const auto it = std::find_if(h.entradas.begin(), h.entradas.end(),
                               [&](const AppliedOptimization& e) { return e.optimization_id == id; });
  return it == h.entradas.end() ? -1 : it - h.entradas.begin();
}

// The pointers reach into e.changes, so they hold only until that vector is edited. The caller is
// done with them before passar_troca_de_plano erases from it.
std::vector<const PowerPlan*> trocas_de_plano(const AppliedOptimization& e) {
  std::vector<const PowerPlan*> saida;
  for (const auto& m : e.changes)
    if (const auto* p = std::get_if<PowerPlan>(&m)) saida.push_back(p);
  return saida;
}

Resultado<OptimizationResult> desfazer(std::string_view id, HistoricoCarregado& h) {
  const GanchosDoDesfazer& ganchos = h.ganchos;
  // Without the hook, or when it does not know the id, the undo still goes on: the title then
  // comes from the history entry and no restart is asked for.
  const auto ajuste = ganchos.consulta_de_ajuste ? ganchos.consulta_de_ajuste(id) : std::nullopt;
  if (ajuste && !ajuste->reversible)
    return falha(fmt::format("{} não pode ser desfeita — os arquivos foram apagados de verdade.", ajuste->titulo));

  // Both steps may move data between entries and save the history, so they come before the entry
  // is looked up and copied. A copy taken earlier would revert a plan switch or delete a driver
  // profile that now belongs to another entry.
  if (auto r = revisar_plano_antes_de_desfazer(id, h); !r) return falha(std::move(r.error()));
  if (auto r = passar_perfil_nvidia_antes_de_desfazer(id, h); !r) return falha(std::move(r.error()));

  const auto pos = posicao(h, id);
  // Undoing what is not in the history counts as success, so a repeated request does no harm. A
  // leftover waiting mark is dropped too, since there is nothing left to wait for.
  if (pos < 0) {
    desmarcar_desfazer_esperando(id);
    auto r = novo_resultado_de_ajuste(std::string(id), ajuste ? ajuste->titulo : std::string(id), "Não estava aplicada.");
    r.success = true;
    return r;
  }

  // A copy: the entry stays in the history until every change is back.
  const AppliedOptimization entrada = h.entradas[static_cast<std::size_t>(pos)];
  const std::string titulo = ajuste ? ajuste->titulo : entrada.name;

  // Written now, the file would be overwritten by the game when it closes: the undo waits for that.
  if (auto jogo = jogo_que_segura(entrada, ganchos)) {
    // Failing to store the wait does not fail the call. The answer is the same one, with a
    // sentence added telling the user to undo again by hand if the program closes first.
    const auto guardada = marcar_desfazer_esperando(id);
    base::anotar_no_log(base::NivelDoLog::Info, fmt::format("desfazer `{}`: esperando o {} fechar",
                                                            base::escapar_controles(id), base::escapar_controles(*jogo)));
    auto r = resultado_de_desfazer_esperando(std::string(id), titulo, *jogo);
    if (!guardada)
      r.message += fmt::format(" Não consegui guardar essa espera ({}): se o QUELMO fechar antes do jogo, desfaça de novo "
                               "depois que ele fechar.",
                               guardada.error());
    return r;
  }
  desmarcar_desfazer_esperando(id);
  // The hook has to succeed before the plan entry is touched. At this point no journal exists and
  // nothing was reverted, so a refusal leaves the entry as it was.
  if (id == CHAVE_DO_PLANO_QUELMO)
    if (auto r = ganchos.antes_do_plano_quelmo ? ganchos.antes_do_plano_quelmo() : Resultado<void>{}; !r)
      return falha(fmt::format("Não desfiz {}: a energia de jogo não voltou antes. {}", titulo, r.error()));

  OptimizationResult resultado = novo_resultado_de_ajuste(std::string(id), titulo, fmt::format("{} foi desfeita.", titulo));
  resultado.success = true;
  resultado.requires_restart = ajuste && ajuste->requires_restart;
  resultado.changes_count = entrada.changes.size();
  for (const auto& m : entrada.changes) resultado.changes.push_back(descrever_mudanca(m));

  Pendencia p;
  p.id = std::string(id);
  p.nome = titulo;
  p.intencao = Intencao::Reverter;
  p.quando = base::agora_unix();
  // The journal carries the full change list, because terminar_pendencia reverts from it without
  // reading the history entry. It is written before the first revert; if it cannot be written,
  // nothing is reverted.
  p.mudancas = entrada.changes;
  auto diario = gravar_diario(p);
  if (!diario) return falha(std::move(diario.error()));

  if (auto r = reverter_mudanca(entrada.changes, ganchos.depois_da_reversao); !r) {
    // The journal is closed even though the revert failed: the entry is still whole in the
    // history, and that is what the next attempt starts from.
    if (auto f = fechar_diario(*diario); !f) return falha(std::move(f.error()));
    return falha(fmt::format("Falha ao reverter {}: {}", titulo, base::juntar(r.error(), "; ")));
  }

  if (auto t = tirar_do_historico(h, id); !t) {
    // Everything is back but the history still lists the entry: undoing it again is harmless, so
    // the batch is over and nothing is left for the recovery.
    (void)fechar_diario(*diario);
    return falha(std::move(t.error()));
  }
  if (auto f = fechar_diario(*diario); !f) return falha(std::move(f.error()));
  // Reached only after the entry is gone and the journal closed. On the earlier failures the
  // backup is left alone, as the plan entry can still be undone again.
  if (id == CHAVE_DO_PLANO_QUELMO && ganchos.esquecer_backup_de_energia) ganchos.esquecer_backup_de_energia();
  return resultado;
}

}  // namespace

Resultado<OptimizationResult> desfazer_do_historico(std::string_view id_pedido, HistoricoCarregado& historico) {
  // The caller may hand a view of the entry's own id, which the undo removes from the history.
  const std::string id(id_pedido);
  const auto inicio = so::relogio().monotonico();
  base::anotar_no_log(base::NivelDoLog::Info, fmt::format("desfazer `{}`: começou", base::escapar_controles(base::citavel(id))));
  auto r = desfazer(id, historico);
  registrar_duracao_no_log("desfazer", id, inicio, r);
  return r;
}

// Example: entry A, recorded first, went from plan X to Y, and the product plan's entry then
// recorded Y as its way back. Undoing A directly would switch to X while the product plan is still
// applied. Instead X becomes the product plan's way back and A loses its switch.
Resultado<void> revisar_plano_antes_de_desfazer(std::string_view id, HistoricoCarregado& h) {
  const auto pe = posicao(h, id);
  const auto pp = posicao(h, CHAVE_DO_PLANO_QUELMO);
  // The list is in recording order; timestamps are whole seconds and cannot order two entries of
  // the same second.
  if (pe < 0 || pp < 0 || pe >= pp) return {};
  AppliedOptimization& e = h.entradas[static_cast<std::size_t>(pe)];
  AppliedOptimization& plano = h.entradas[static_cast<std::size_t>(pp)];
  const auto trocas = trocas_de_plano(e);
  if (trocas.empty()) return {};

  // Without the plan list nothing can be told: moving blindly could hand the product plan's entry
  // an undo that lands on the product plan itself, or on a plan that no longer exists.
  auto saida = acesso::rodar_comando("powercfg", {"/list"}, 60);
  if (!saida) return {};
  const auto planos = acesso::interpretar_lista_de_planos(*saida);
  const auto g = achar_plano_quelmo_na_lista(planos);
  if (!g) return {};
  // If all the recorded switches lead back to the product plan itself, handing one over would make
  // that plan its own way back.
  const bool todas_no_quelmo = std::all_of(trocas.begin(), trocas.end(), [&](const PowerPlan* p) {
    return p->previous_guid.size() == g->size() && base::iguais_sem_caixa_ascii(p->previous_guid, *g);
  });
  if (todas_no_quelmo) return {};
  // The first switch holds the plan in use before this entry changed anything, and it is also the
  // one passar_troca_de_plano moves.
  const std::string& volta = trocas.front()->previous_guid;
  const bool existe = std::any_of(planos.begin(), planos.end(),
                                  [&](const acesso::PlanoDaLista& p) { return base::iguais_sem_caixa_ascii(p.guid, volta); });
  if (!existe) return {};

  passar_troca_de_plano(e, plano);
  return gravar_historico(h);
}

void passar_troca_de_plano(AppliedOptimization& da, AppliedOptimization& para) {
  const auto it = std::find_if(da.changes.begin(), da.changes.end(),
                               [](const ChangeRecord& m) { return std::holds_alternative<PowerPlan>(m); });
  if (it == da.changes.end()) return;
  // Taken out by value before the erase, which would leave a reference into the vector dangling.
  PowerPlan movida = std::get<PowerPlan>(*it);
  da.changes.erase(it);
  for (auto& m : para.changes) {
    if (auto* p = std::get_if<PowerPlan>(&m)) {
      // Only the plan to return to is replaced; the rest of the receiving record still describes
      // its own switch. The older value wins because it comes from before both changes.
      p->previous_guid = std::move(movida.previous_guid);
      return;
    }
  }
  para.changes.emplace_back(std::move(movida));
}

Resultado<void> terminar_pendencia(HistoricoCarregado& historico) {
  // The journal of a batch that is still running looks like an interrupted one; reverting it here
  // would work against that batch.
  if (auto recusa = recusa_por_lote_em_andamento()) return falha(std::move(*recusa));
  auto diario = ler_diario();
  if (!diario) return falha(std::move(diario.error()));
  if (!*diario) return falha("Não há operação pela metade para terminar.");
  const Pendencia& p = **diario;
  if (auto r = reverter_mudanca(p.mudancas, historico.ganchos.depois_da_reversao); !r)
    return falha("não consegui terminar o serviço: " + base::juntar(r.error(), "; "));
  // The journal is deleted after the history is updated. If the program stops between the two, the
  // journal is still there and this call can be repeated from the start.
  if (auto t = tirar_do_historico(historico, p.id); !t) return falha(std::move(t.error()));
  if (auto a = base::apagar_estado(caminho_do_diario()); !a)
    return falha("não consegui descartar a pendência: " + acesso::texto_do_erro_do_so(a.error()));
  return {};
}

}  // namespace quelmo::mudancas
