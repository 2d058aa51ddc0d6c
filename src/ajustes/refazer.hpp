#pragma once
// Putting one recorded tweak back into force: its entry is undone (the values from before the tweak
// come back and the entry leaves the history) and the tweak is applied again, so fresh previous
// values are recorded. Refusals come first and change nothing.
//
// Callers hold the history lock for the whole call. Blocking: run it where blocking is allowed.
#include <string_view>

#include "base/resultado.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::ajustes {

Resultado<mudancas::OptimizationResult> refazer_mudanca(mudancas::HistoricoCarregado& historico, std::string_view id);

}  // namespace quelmo::ajustes
