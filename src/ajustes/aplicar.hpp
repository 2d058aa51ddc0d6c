#pragma once
// Applying one row of the tweak table as one recorded, undoable unit.
//
// The journal is written ahead: before each change the journal on disk already holds every change
// made so far plus the one about to be made, so a kill at any instant leaves what the recovery needs
// to put the machine back. An action that fails puts back everything the apply changed; the journal
// goes only once the history holds the entry, or once that putting back fully worked.
//
// Callers hold the history lock for the whole call. Blocking: the actions run Windows tools one after
// the other; run it where blocking is allowed.
#include <string>
#include <string_view>
#include <vector>

#include "ajustes/ajuste.hpp"
#include "base/resultado.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::ajustes {

Resultado<mudancas::OptimizationResult> aplicar_ajuste_por_id(mudancas::HistoricoCarregado& historico,
                                                              std::string_view id);

// "`<name>` aplicada.", the notes after one blank (joined by blanks), and " Reinicie o PC para o
// efeito valer." for a row that needs a restart.
std::string nota_da_aplicacao(const OptimizationEntry& ajuste, const std::vector<std::string>& notas);

// Any Registry action whose effect shows only after the taskbar restarts or the user signs in again.
bool precisa_entrar_de_novo(const std::vector<OptimizationAction>& acoes);

// The tweak table's part of an undo's hooks (titles, restart flags, reversibility, the engine's backup),
// and every undo reading again the conditions it touched. The undo paths of this area fill their
// history's hooks with it before they undo.
void preencher_ganchos_da_tabela(mudancas::GanchosDoDesfazer& ganchos);

}  // namespace quelmo::ajustes
