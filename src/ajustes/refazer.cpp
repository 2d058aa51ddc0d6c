#include "ajustes/refazer.hpp"

#include <algorithm>
#include <string>
#include <variant>

#include "ajustes/aplicar.hpp"
#include "ajustes/condicoes.hpp"
#include "ajustes/leituras.hpp"
#include "ajustes/niveis.hpp"
#include "base/textos.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/pendencia.hpp"
#include "so/log.hpp"

namespace quelmo::ajustes {
Resultado<mudancas::OptimizationResult> refazer_mudanca(mudancas::HistoricoCarregado& historico, std::string_view id) {
  const OptimizationEntry* ajuste = achar_ajuste(id);
  if (!ajuste) return falha(base::citavel(id) + " não é do catálogo");
  const std::string titulo(ajuste->name);
  const bool no_historico = std::any_of(historico.entradas.begin(), historico.entradas.end(),
                                        [&](const mudancas::AppliedOptimization& e) { return e.optimization_id == id; });
  if (!no_historico) return falha(titulo + " não está aplicado; use Vazezevr.");
  if (ajuste_retirado(id))
    return falha(titulo + " foi retirado do QUELMO por não mudar o jogo: desfaça em vez de refazer.");
  if (cria_o_plano_quelmo(*ajuste)) return falha("O plano QUELMO tem conferência própria, na área Sistema.");
  if (mudancas::PROVA_RODANDO.load()) return falha("A prova do Vazezevr está rodando. Espere ela terminar.");
  if (ajuste->requires_admin && !processo_elevado_agora())
    return falha(titulo + " exige executar o programa como administrador.");
  // Only a stored reading known not to hold refuses. Read now, with the tweak in force, the condition
  // of a tweak that switches the fact itself off would never hold.
  const ClasseDoAjuste classe = classe_do_ajuste(id);
  if (classe_com_condicao(classe) && condicao_em_cache(classe) == LeituraDaCondicao::Nao)
    return falha("A condição que fazia " + titulo + " valer neste PC não vale mais. Desfaça em vez de refazer.");

  preencher_ganchos_da_tabela(historico.ganchos);
  auto desfeito = mudancas::desfazer_do_historico(id, historico);
  if (!desfeito) return std::unexpected(std::move(desfeito.error()));
  // An undo that did not finish (its game still open) leaves the entry in force: applying over it
  // would record a second entry on top of values that were never given back.
  if (!desfeito->success)
    return falha("Não refiz " + titulo + ": o desfazer não terminou, e nada foi aplicado de novo. " +
                 desfeito->message);
  auto r = aplicar_ajuste_por_id(historico, id);
  if (!r) return r;
  base::anotar_no_log(base::NivelDoLog::Info,
                      "guardião: refazer `" + std::string(id) + "`: " + (r->success ? "true" : "false"));
  r->message = r->success ? titulo + " voltou a valer."
                          : titulo + " foi desfeito (voltou ao valor de antes do QUELMO), mas aplicar de novo falhou: " +
                                r->message;
  return r;
}

}  // namespace quelmo::ajustes
