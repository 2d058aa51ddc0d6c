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
#include "base/registro.hpp"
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

// The compact text, keys in the record's order.
std::string serializar_telemetria(const Telemetry& t);

}  // namespace quelmo::medicao

template <>
struct quelmo::json::Variantes<quelmo::medicao::MetricUnit> {
  static constexpr std::array<std::string_view, 12> nomes{"percent", "megahertz",    "hertz", "celsius",
                                                          "gigabytes", "megabytes_per_second", "milliseconds",
                                                          "fps",     "watts",        "hours", "count", "boolean"};
};
template <>
struct quelmo::json::Variantes<quelmo::medicao::MetricQuality> {
  static constexpr std::array<std::string_view, 3> nomes{"MEASURED", "ESTIMATED", "UNKNOWN"};
};
template <>
struct quelmo::json::Descricao<quelmo::medicao::Metric> {
  using M = medicao::Metric;
  static constexpr std::string_view nome = "struct Metric";
  static inline const auto campos = std::tuple{
      campo("value", &M::value),   campo("unit", &M::unit),     campo("source", &M::source),
      campo("quality", &M::quality), campo("reason", &M::reason), campo("age_ms", &M::age_ms),
  };
};
template <>
struct quelmo::json::Descricao<quelmo::medicao::Summary> {
  using S = medicao::Summary;
  static constexpr std::string_view nome = "struct Summary";
  static inline const auto campos = std::tuple{
      campo("measured", &S::measured),
      campo("estimated", &S::estimated),
      campo("unknown", &S::unknown),
      campo("total", &S::total),
  };
};
// The metrics by name, as a JSON map.
template <>
struct quelmo::json::Leitura<std::map<std::string, quelmo::medicao::Metric>> {
  static Resultado<std::map<std::string, medicao::Metric>> ler(const Valor& v);
};
template <>
struct quelmo::json::Escrita<std::map<std::string, quelmo::medicao::Metric>> {
  static JsonOrdenado escrever(const std::map<std::string, medicao::Metric>& m);
};
template <>
struct quelmo::json::Descricao<quelmo::medicao::Telemetry> {
  using T = medicao::Telemetry;
  static constexpr std::string_view nome = "struct Telemetry";
  static inline const auto campos = std::tuple{
      campo("schema_version", &T::schema_version),
      campo("collected_at", &T::collected_at),
      campo("since_previous_ms", &T::since_previous_ms),
      campo("collection_duration_ms", &T::collection_duration_ms),
      campo("summary", &T::summary),
      campo("metrics", &T::metrics),
  };
};
