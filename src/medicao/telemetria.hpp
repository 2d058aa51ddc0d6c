#pragma once
// One snapshot of the machine's metrics: each named metric with its value, unit, source, how far it
// can be trusted and why, plus the counts by trustworthiness. Written compact in a fixed key order
// (the monitor's answer, baselines.json) and read back from stored baselines.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/resultado.hpp"

namespace quelmo::medicao {

enum class MetricUnit : std::uint8_t {
  percent,
  megahertz,
  hertz,
  celsius,
  gigabytes,
  megabytes_per_second,
  milliseconds,
  fps,
  watts,
  hours,
  count,
  boolean,
};

enum class MetricQuality : std::uint8_t { MEASURED, ESTIMATED, UNKNOWN };

struct Metric {
  std::optional<double> value;
  MetricUnit unit = MetricUnit::count;
  std::string source = "none";
  MetricQuality quality = MetricQuality::UNKNOWN;
  std::optional<std::string> reason;
  std::optional<std::uint64_t> age_ms;
  bool operator==(const Metric&) const = default;
};

struct Summary {
  std::uint64_t measured = 0;
  std::uint64_t estimated = 0;
  std::uint64_t unknown = 0;
  std::uint64_t total = 0;
  bool operator==(const Summary&) const = default;
};

struct Telemetry {
  std::uint32_t schema_version = 1;
  std::uint64_t collected_at = 0;
  std::optional<std::uint64_t> since_previous_ms;
  std::uint64_t collection_duration_ms = 0;
  Summary summary;
  std::map<std::string, Metric> metrics;  // byte order of the keys
  bool operator==(const Telemetry&) const = default;
};

std::string_view serialize_metric_unit(MetricUnit u);
std::string_view serialize_metric_quality(MetricQuality q);

// Counts the metrics by quality.
Summary contar_por_qualidade(const std::map<std::string, Metric>& metrics);

json::JsonOrdenado metrica_para_json(const Metric& m);
json::JsonOrdenado telemetria_para_json(const Telemetry& t);
// The compact text, keys in the record's order.
std::string serializar_telemetria(const Telemetry& t);

}  // namespace quelmo::medicao

namespace quelmo::json {

template <>
struct Leitura<medicao::MetricUnit> {
  static Resultado<medicao::MetricUnit> ler(const Valor& v);
};
template <>
struct Leitura<medicao::MetricQuality> {
  static Resultado<medicao::MetricQuality> ler(const Valor& v);
};
template <>
struct Leitura<medicao::Metric> {
  static Resultado<medicao::Metric> ler(const Valor& v);
};
template <>
struct Leitura<medicao::Summary> {
  static Resultado<medicao::Summary> ler(const Valor& v);
};
template <>
struct Leitura<medicao::Telemetry> {
  static Resultado<medicao::Telemetry> ler(const Valor& v);
};

}  // namespace quelmo::json
