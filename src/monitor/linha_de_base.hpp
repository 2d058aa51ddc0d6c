#pragma once
// The processor baseline: one benchmark run kept in baseline.json, and a later run judged against
// it metric by metric, each only beyond what the measurement moves by itself on a PC in use.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/resultado.hpp"
#include "monitor/desempenho_do_processador.hpp"
#include "mudancas/pendencia.hpp"

namespace quelmo::monitor {

enum class MetricVerdict : std::uint8_t { Improved, Worsened, NoMeasurableChange, TooNoisyToJudge };
std::string_view nome_de(MetricVerdict v);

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

json::JsonOrdenado snapshot_para_json(const BenchmarkSnapshot& s);
json::JsonOrdenado delta_para_json(const MetricDelta& d);
json::JsonOrdenado comparacao_para_json(const BenchmarkComparison& c);
json::JsonOrdenado resposta_da_linha_de_base_para_json(const RespostaDaLinhaDeBase& r);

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

namespace quelmo::json {
template <>
struct Leitura<monitor::BenchmarkSnapshot> {
  static Resultado<monitor::BenchmarkSnapshot> ler(const Valor& v);
};
template <>
struct Leitura<monitor::MetricVerdict> {
  static Resultado<monitor::MetricVerdict> ler(const Valor& v);
};
template <>
struct Leitura<monitor::MetricDelta> {
  static Resultado<monitor::MetricDelta> ler(const Valor& v);
};
template <>
struct Leitura<monitor::BenchmarkComparison> {
  static Resultado<monitor::BenchmarkComparison> ler(const Valor& v);
};
}  // namespace quelmo::json
