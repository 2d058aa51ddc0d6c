/*
 * Builds result records and turns them into compact JSON, driven by the field and variant
 * descriptions in the header; writing errors reach the caller through Resultado.
 */
#include "mudancas/resultado_de_ajuste.hpp"

#include <array>

#include <nlohmann/json.hpp>

namespace quelmo::mudancas {

// "Skipped" is the fallback text, matching the status a new ActionResult starts with.
std::string_view nome_do_status(ActionStatus status) {
  return json::nome_da_variante_ou(status, "Skipped");
}

OptimizationResult novo_resultado_de_ajuste(std::string id, std::string name, std::string message) {
  OptimizationResult r;
  r.id = std::move(id);
  r.name = std::move(name);
  r.message = std::move(message);
  return r;
}

Resultado<std::string> optimization_result_to_json(const OptimizationResult& r) {
  return json::escrever_json_compacto(json::escrever(r));
}

Resultado<std::string> serialize_optimization_results(const std::vector<OptimizationResult>& lista) {
  return json::escrever_json_compacto(json::escrever(lista));
}

}  // namespace quelmo::mudancas
