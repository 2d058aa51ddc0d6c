#pragma once
// Undoing one history entry from the page: the change model's undo, then the quality gate stops
// watching what was undone. Callers hold the history lock, so the gate file is rewritten under it.
#include <string_view>

#include "base/resultado.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::ajustes {

Resultado<mudancas::OptimizationResult> desfazer_ajuste(mudancas::HistoricoCarregado& historico, std::string_view id);

}  // namespace quelmo::ajustes
