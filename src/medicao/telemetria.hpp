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

QUELMO_VARIANTES(quelmo::medicao::MetricUnit,
    "percent", "megahertz", "hertz", "celsius", "gigabytes", "megabytes_per_second", "milliseconds", "fps", "watts",
    "hours", "count", "boolean");
QUELMO_VARIANTES(quelmo::medicao::MetricQuality, "MEASURED", "ESTIMATED", "UNKNOWN");
QUELMO_DESCRICAO(quelmo::medicao::Metric) {
  static inline const auto campos = std::tuple{
      campo("value", &R::value),   campo("unit", &R::unit),     campo("source", &R::source),
      campo("quality", &R::quality), campo("reason", &R::reason), campo("age_ms", &R::age_ms),
  };
};
QUELMO_DESCRICAO(quelmo::medicao::Summary) {
  static inline const auto campos = std::tuple{
      campo("measured", &R::measured),
      campo("estimated", &R::estimated),
      campo("unknown", &R::unknown),
      campo("total", &R::total),
  };
};
// The metrics by name, read from a JSON map.
template <>
struct quelmo::json::Leitura<std::map<std::string, quelmo::medicao::Metric>> {
  static Resultado<std::map<std::string, medicao::Metric>> ler(const Valor& v);
};
QUELMO_DESCRICAO(quelmo::medicao::Telemetry) {
  static inline const auto campos = std::tuple{
      campo("schema_version", &R::schema_version),
      campo("collected_at", &R::collected_at),
      campo("since_previous_ms", &R::since_previous_ms),
      campo("collection_duration_ms", &R::collection_duration_ms),
      campo("summary", &R::summary),
      campo("metrics", &R::metrics),
  };
};
