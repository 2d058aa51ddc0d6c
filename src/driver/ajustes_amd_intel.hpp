#pragma once
// The AMD and Intel driver options the page offers, their panels, and the listing of applied ones.
// Writers take the in-memory history under its lock (the caller holds it); every write is one history
// entry, and a write the history cannot keep is put back.
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/resultado.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::driver {

// The ids of the history entries that start with `prefixo`, in stored order.
std::vector<std::string> ajustes_aplicados_com_prefixo(const mudancas::HistoricoCarregado& historico,
                                                      std::string_view prefixo);

Resultado<mudancas::OptimizationResult> aplicar_opcao_amd(std::string_view opcao, mudancas::HistoricoCarregado& historico);
Resultado<mudancas::OptimizationResult> aplicar_ajuste_intel(std::string_view opcao,
                                                            mudancas::HistoricoCarregado& historico);

// {"estado", "nota", "ajustes", "sensores", "aplicados"}; reads the driver (call on a worker).
json::JsonOrdenado painel_amd(std::vector<std::string> aplicados);
// {"estado", "nota", "ajustes", "aplicados"}.
json::JsonOrdenado painel_intel(std::vector<std::string> aplicados);

}  // namespace quelmo::driver
