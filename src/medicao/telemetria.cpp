#include "medicao/telemetria.hpp"

#include <nlohmann/json.hpp>

namespace quelmo::medicao {

std::string_view serialize_metric_unit(MetricUnit u) { return json::nome_da_variante(u); }
std::string_view serialize_metric_quality(MetricQuality q) { return json::nome_da_variante(q); }

Summary contar_por_qualidade(const std::map<std::string, Metric>& metrics) {
  Summary s;
  for (const auto& [chave, m] : metrics) {
    switch (m.quality) {
      case MetricQuality::MEASURED: ++s.measured; break;
      case MetricQuality::ESTIMATED: ++s.estimated; break;
      case MetricQuality::UNKNOWN: ++s.unknown; break;
    }
  }
  s.total = metrics.size();
  return s;
}

std::string serializar_telemetria(const Telemetry& t) { return json::escrever_json_compacto(json::escrever(t)); }

}  // namespace quelmo::medicao

namespace quelmo::json {

Resultado<std::map<std::string, medicao::Metric>> Leitura<std::map<std::string, medicao::Metric>>::ler(const Valor& v) {
  if (!v.e_objeto()) return v.erro_tipo("a map");
  std::map<std::string, medicao::Metric> r;
  for (const auto& [chave, valor] : v.membros()) {
    auto m = Leitura<medicao::Metric>::ler(valor);
    if (!m) return std::unexpected(std::move(m.error()));
    r.emplace(std::string(chave), std::move(*m));
  }
  return r;
}

}  // namespace quelmo::json
