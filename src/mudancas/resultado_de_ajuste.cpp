#include "mudancas/resultado_de_ajuste.hpp"

#include <array>

#include <nlohmann/json.hpp>

namespace quelmo::mudancas {

namespace {
constexpr std::array<std::string_view, 9> kNomesDoStatus = {
    "Verified",      "AlreadyOptimized", "Unsupported",      "Failed",  "VerificationFailed",
    "NotConfirmed", "BlockedByPolicy",  "UserOrOemManaged", "Skipped",
};

json::JsonOrdenado texto_ou_nulo(const std::optional<std::string>& t) {
  return t ? json::JsonOrdenado(*t) : json::JsonOrdenado(nullptr);
}
}  // namespace

std::string_view nome_do_status(ActionStatus status) {
  const auto i = static_cast<std::size_t>(status);
  return i < kNomesDoStatus.size() ? kNomesDoStatus[i] : std::string_view("Skipped");
}

OptimizationResult novo_resultado_de_ajuste(std::string id, std::string name, std::string message) {
  OptimizationResult r;
  r.id = std::move(id);
  r.name = std::move(name);
  r.message = std::move(message);
  return r;
}

json::JsonOrdenado action_result_para_json(const ActionResult& a) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["name"] = a.name;
  j["status"] = std::string(nome_do_status(a.status));
  j["message"] = a.message;
  j["before_value"] = texto_ou_nulo(a.before_value);
  j["expected_value"] = texto_ou_nulo(a.expected_value);
  j["after_value"] = texto_ou_nulo(a.after_value);
  j["exit_code"] = a.exit_code ? json::JsonOrdenado(*a.exit_code) : json::JsonOrdenado(nullptr);
  j["stdout"] = a.stdout_;
  j["stderr"] = a.stderr_;
  j["duration_ms"] = a.duration_ms;
  j["unsupported_reason"] = texto_ou_nulo(a.unsupported_reason);
  return j;
}

json::JsonOrdenado optimization_result_para_json(const OptimizationResult& r) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["id"] = r.id;
  j["name"] = r.name;
  j["success"] = r.success;
  j["applied"] = r.applied;
  j["message"] = r.message;
  j["requires_restart"] = r.requires_restart;
  j["requires_logoff"] = r.requires_logoff;
  j["duration_ms"] = r.duration_ms;
  j["changes_count"] = r.changes_count;
  j["changes"] = json::JsonOrdenado::array();
  for (const auto& c : r.changes) j["changes"].push_back(c);
  j["actions"] = json::JsonOrdenado::array();
  for (const auto& a : r.actions) j["actions"].push_back(action_result_para_json(a));
  return j;
}

Resultado<std::string> optimization_result_to_json(const OptimizationResult& r) {
  return json::escrever_json_compacto(optimization_result_para_json(r));
}

Resultado<std::string> serialize_optimization_results(const std::vector<OptimizationResult>& lista) {
  json::JsonOrdenado j = json::JsonOrdenado::array();
  for (const auto& r : lista) j.push_back(optimization_result_para_json(r));
  return json::escrever_json_compacto(j);
}

}  // namespace quelmo::mudancas
