#pragma once
// The processor baseline: one benchmark run kept in baseline.json, and a later run judged against
// it metric by metric, each only beyond what the measurement moves by itself on a PC in use.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "monitor/desempenho_do_processador.hpp"
#include "mudancas/pendencia.hpp"

namespace quelmo::monitor {

enum class MetricVerdict : std::uint8_t { Improved, Worsened, NoMeasurableChange, TooNoisyToJudge };

struct MetricDelta {
  std::string key;
  std::string label;
  std::string unit;
  double before = 0;
  double after = 0;
  double change_percent = 0;
  MetricVerdict verdict = MetricVerdict::TooNoisyToJudge;
  std::string explanation;
  bool operator==(const MetricDelta&) const = default;
};

struct BenchmarkComparison {
  BenchmarkSnapshot before;
  BenchmarkSnapshot after;
  std::vector<MetricDelta> metrics;
  std::string summary;
  bool operator==(const BenchmarkComparison&) const = default;
};

struct RespostaDaLinhaDeBase {
  BenchmarkSnapshot snapshot;
  bool reliable = true;
  std::optional<std::string> warning;
};

// Above this idle processor use a PC is busy and its run proves nothing.
inline constexpr double CPU_OCUPADA_PCT = 25;
inline constexpr std::string_view SEM_LINHA_DE_BASE =
    "Nenhuma medição inicial encontrada. Meça o desempenho antes de vazezevr.";
inline constexpr std::string_view FALHA_NO_BENCHMARK = "Benchmark failed: ";

// The file's text: indented by two spaces, no newline after the closing brace.
std::string snapshot_no_arquivo(const BenchmarkSnapshot& s);
Resultado<BenchmarkSnapshot> snapshot_do_texto(std::string_view texto);

// <data folder>\baseline.json; touches nothing on disk.
std::string baseline_path();
// Nothing when the file is missing or breaks the reading rules; reports nothing, changes nothing.
std::optional<BenchmarkSnapshot> load_baseline();
// Saves atomically; an unreadable file already there is set aside once first. With neither APPDATA
// nor HOME the data folder would be the current folder: nothing is written there.
Resultado<void> salvar_linha_de_base(const BenchmarkSnapshot& s);

// Why a benchmark may not start while `dona` holds the long-operation flag (a proof names itself).
std::string recusa_da_medicao(mudancas::OperacaoLonga dona);

RespostaDaLinhaDeBase avaliar_linha_de_base(const BenchmarkSnapshot& s);
BenchmarkComparison comparar_com_a_linha_de_base(const BenchmarkSnapshot& antes, const BenchmarkSnapshot& depois);

}  // namespace quelmo::monitor

QUELMO_DESCRICAO(quelmo::monitor::BenchmarkSnapshot) {
  static inline const auto campos = std::tuple{
      campo("timestamp", &R::timestamp),
      campo("idle_cpu_percent", &R::idle_cpu_percent),
      campo("idle_ram_gb", &R::idle_ram_gb),
      campo("process_count", &R::process_count),
      campo("cpu_single_thread_mops", &R::cpu_single_thread_mops),
      campo("cpu_multi_thread_mops", &R::cpu_multi_thread_mops),
      campo("cpu_frequency_under_load_mhz", &R::cpu_frequency_under_load_mhz),
      campo("scheduler_p99_delay_ms", &R::scheduler_p99_delay_ms).com_padrao(),
      campo("hitches_per_minute", &R::hitches_per_minute).com_padrao(),
  };
};
QUELMO_VARIANTES_ESPERADO(quelmo::monitor::MetricVerdict, "a verdict name",
    "Improved", "Worsened", "NoMeasurableChange", "TooNoisyToJudge");
QUELMO_DESCRICAO(quelmo::monitor::MetricDelta) {
  static inline const auto campos = std::tuple{
      campo("key", &R::key),       campo("label", &R::label),
      campo("unit", &R::unit),     campo("before", &R::before),
      campo("after", &R::after),   campo("change_percent", &R::change_percent),
      campo("verdict", &R::verdict), campo("explanation", &R::explanation),
  };
};
QUELMO_DESCRICAO(quelmo::monitor::BenchmarkComparison) {
  static inline const auto campos = std::tuple{
      campo("before", &R::before),
      campo("after", &R::after),
      campo("metrics", &R::metrics),
      campo("summary", &R::summary),
  };
};
QUELMO_DESCRICAO(quelmo::monitor::RespostaDaLinhaDeBase) {
  static inline const auto campos = std::tuple{
      campo("snapshot", &R::snapshot),
      campo("reliable", &R::reliable),
      campo("warning", &R::warning),
  };
};
