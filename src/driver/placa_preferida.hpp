#pragma once
// Pins a game's executable to the high-performance card, or gives the choice back to Windows, with
// one history entry per executable whatever the letter case.
#include <string>
#include <string_view>

#include "base/resultado.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::driver {

// The value text with its "GpuPreference" pair set to `numero` and every other pair kept.
std::string texto_com_preferencia(std::string_view anterior, unsigned numero);

// Under the history lock the caller holds.
Resultado<mudancas::OptimizationResult> definir_placa_preferida(mudancas::HistoricoCarregado& historico,
                                                                 std::string_view caminho, bool desempenho);

}  // namespace quelmo::driver
