#pragma once
// Undoing one history entry by its key, the plan fix-up that runs before it, and the finishing of a
// batch that a kill left half done.
//
// The undo journals first and takes the entry out of the history only once every change went back:
// a kill at any point leaves the entry in changes.json or its changes in a readable journal, and a
// partial undo leaves the entry where it was, whole, so a retry tries everything again.
// Callers hold the history lock for the whole call.
#include <string>
#include <string_view>

#include "base/resultado.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::mudancas {

inline constexpr std::string_view CHAVE_DO_PLANO_QUELMO = "plano_quelmo";

// The hooks of `historico.ganchos` are the ones this undo tells (mudancas/ganchos_do_desfazer.hpp).
// An entry that edited a game's own file while that game runs is not undone: it stays, marked as
// waiting (espera_do_jogo.hpp), and the answer says so with success false.
Resultado<OptimizationResult> desfazer_do_historico(std::string_view id, HistoricoCarregado& historico);

// When the entry `id` switched the power plan before the product plan's entry was recorded, its plan
// change goes to the product plan's entry (saved). Nothing moves when the product plan or the plan
// to return to cannot be found in the plan list.
Resultado<void> revisar_plano_antes_de_desfazer(std::string_view id, HistoricoCarregado& historico);

// Moves the first PowerPlan change of `da` into `para` (over its first PowerPlan change, or at its end).
void passar_troca_de_plano(AppliedOptimization& da, AppliedOptimization& para);

// Finishes an interrupted batch from its journal, whatever it was doing: every change put back,
// the history entry of the journal's id removed, the journal deleted. Refused for a batch still in
// flight in this process. While any change fails, the journal stays.
Resultado<void> terminar_pendencia(HistoricoCarregado& historico);

}  // namespace quelmo::mudancas
