#include "medicao/telemetria.hpp"

#include <nlohmann/json.hpp>

namespace quelmo::medicao {

namespace {
constexpr std::string_view UNIDADES[] = {"percent", "megahertz",    "hertz", "celsius", "gigabytes", "megabytes_per_second",
                                         "milliseconds", "fps", "watts", "hours", "count", "boolean"};
constexpr std::string_view QUALIDADES[] = {"MEASURED", "ESTIMATED", "UNKNOWN"};

json::JsonOrdenado opcional(const std::optional<double>& v) {
  return v ? json::JsonOrdenado(*v) : json::JsonOrdenado(nullptr);
}
}  // namespace

std::string_view serialize_metric_unit(MetricUnit u) { return UNIDADES[static_cast<std::size_t>(u)]; }
std::string_view serialize_metric_quality(MetricQuality q) { return QUALIDADES[static_cast<std::size_t>(q)]; }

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

json::JsonOrdenado metrica_para_json(const Metric& m) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["value"] = opcional(m.value);
  j["unit"] = serialize_metric_unit(m.unit);
  j["source"] = m.source;
  j["quality"] = serialize_metric_quality(m.quality);
  j["reason"] = m.reason ? json::JsonOrdenado(*m.reason) : json::JsonOrdenado(nullptr);
  j["age_ms"] = m.age_ms ? json::JsonOrdenado(*m.age_ms) : json::JsonOrdenado(nullptr);
  return j;
}

json::JsonOrdenado telemetria_para_json(const Telemetry& t) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["schema_version"] = t.schema_version;
  j["collected_at"] = t.collected_at;
  j["since_previous_ms"] = t.since_previous_ms ? json::JsonOrdenado(*t.since_previous_ms) : json::JsonOrdenado(nullptr);
  j["collection_duration_ms"] = t.collection_duration_ms;
  j["summary"] = {{"measured", t.summary.measured},
                  {"estimated", t.summary.estimated},
                  {"unknown", t.summary.unknown},
                  {"total", t.summary.total}};
  json::JsonOrdenado m = json::JsonOrdenado::object();
  for (const auto& [chave, metrica] : t.metrics) m[chave] = metrica_para_json(metrica);
  j["metrics"] = std::move(m);
  return j;
}

std::string serializar_telemetria(const Telemetry& t) { return json::escrever_json_compacto(telemetria_para_json(t)); }

}  // namespace quelmo::medicao

namespace quelmo::json {

Resultado<medicao::MetricUnit> Leitura<medicao::MetricUnit>::ler(const Valor& v) {
  return ler_enum<medicao::MetricUnit>(v, {"percent", "megahertz", "hertz", "celsius", "gigabytes",
                                           "megabytes_per_second", "milliseconds", "fps", "watts", "hours", "count",
                                           "boolean"});
}

Resultado<medicao::MetricQuality> Leitura<medicao::MetricQuality>::ler(const Valor& v) {
  return ler_enum<medicao::MetricQuality>(v, {"MEASURED", "ESTIMATED", "UNKNOWN"});
}

Resultado<medicao::Metric> Leitura<medicao::Metric>::ler(const Valor& v) {
  LeitorDeObjeto l(v, "struct Metric");
  medicao::Metric m;
  m.value = l.campo<std::optional<double>>("value");
  m.unit = l.campo<medicao::MetricUnit>("unit");
  m.source = l.campo<std::string>("source");
  m.quality = l.campo<medicao::MetricQuality>("quality");
  m.reason = l.campo<std::optional<std::string>>("reason");
  m.age_ms = l.campo<std::optional<std::uint64_t>>("age_ms");
  return l.concluir(std::move(m));
}

Resultado<medicao::Summary> Leitura<medicao::Summary>::ler(const Valor& v) {
  LeitorDeObjeto l(v, "struct Summary");
  medicao::Summary s;
  s.measured = l.campo<std::uint64_t>("measured");
  s.estimated = l.campo<std::uint64_t>("estimated");
  s.unknown = l.campo<std::uint64_t>("unknown");
  s.total = l.campo<std::uint64_t>("total");
  return l.concluir(s);
}

namespace {
Resultado<std::map<std::string, medicao::Metric>> ler_mapa(const Valor& v) {
  if (!v.e_objeto()) return v.erro_tipo("a map");
  std::map<std::string, medicao::Metric> r;
  for (const auto& [chave, valor] : v.membros()) {
    auto m = Leitura<medicao::Metric>::ler(valor);
    if (!m) return std::unexpected(std::move(m.error()));
    r.emplace(std::string(chave), std::move(*m));
  }
  return r;
}
}  // namespace

Resultado<medicao::Telemetry> Leitura<medicao::Telemetry>::ler(const Valor& v) {
  LeitorDeObjeto l(v, "struct Telemetry");
  medicao::Telemetry t;
  t.schema_version = l.campo<std::uint32_t>("schema_version");
  t.collected_at = l.campo<std::uint64_t>("collected_at");
  t.since_previous_ms = l.campo<std::optional<std::uint64_t>>("since_previous_ms");
  t.collection_duration_ms = l.campo<std::uint64_t>("collection_duration_ms");
  t.summary = l.campo<medicao::Summary>("summary");
  t.metrics = l.campo_com<std::map<std::string, medicao::Metric>>("metrics", ler_mapa);
  return l.concluir(std::move(t));
}

}  // namespace quelmo::json
