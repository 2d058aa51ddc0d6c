/*
 * Declares what scoring takes in and gives out, and how those types are written as JSON.
 * pontuar_candidatos receives the runs as ResultadoDoCandidato and the label of the base, and
 * answers with an Escolha holding one Nota per scored label, the winner if there is one, and the
 * findings. The descriptors at the end tie each member to its key, and send the figures of Nota
 * and Escolha through writers that replace a value that is not a number.
 */
#pragma once
// Measured runs turned into a decision: each run scored against a base (100 = as good as the base),
// hard guards against runs that cost frames, heat or real clock, a tie decided by temperature, the
// user's own plan kept when it is at least as good, a confidence and the findings that explain it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "medicao/amostrador_cpu.hpp"

namespace quelmo::motor_de_energia {

struct RespostaMedida {
  double ate_90_ms = 0;
  double primeira_fatia_pct = 0;
  double sustentado = 0;
  double dispersao_pct = 0;
  std::uint64_t rajadas = 0;
  // The defaulted comparison is exact on the doubles and not a number differs from itself, so a
  // struct holding one does not even equal its own copy.
  bool operator==(const RespostaMedida&) const = default;
};

struct Quadros {
  double fps = 0;
  double low_1 = 0;
  double low_01 = 0;
  double p99_ms = 0;
  bool operator==(const Quadros&) const = default;
};

struct ResultadoDoCandidato {
  // The label a run is found by: a candidate's id, "atual" for the user's plan, or the base's id
  // followed by "#" and a count for a repeat of the base.
  std::string candidato;
  std::optional<RespostaMedida> resposta;
  std::optional<medicao::ResumoCpu> cpu;
  // Empty when the run has no frame figures; drift correction then has nothing to scale here and
  // cannot use the run as a reference point.
  std::optional<Quadros> quadros;
  // One rate per repetition. Drift correction multiplies these by the same factor as quadros, so
  // the two stay comparable.
  std::vector<double> fps_repeticoes;
  std::optional<double> gpu_pct;
  std::optional<double> uso_cpu_pct;
  bool quadros_sinteticos = false;
  bool operator==(const ResultadoDoCandidato&) const = default;
};

struct Nota {
  // Starts at the neutral score, the one that means level with the base.
  double total = 100.0;
  // Each part can be absent independently of the others, which is different from a part that
  // scored zero.
  std::optional<double> low_1, p99, fps, resposta, clock, termica, estabilidade;
  bool operator==(const Nota&) const = default;
};

// The names given to QUELMO_VARIANTES below follow this same order; a new finding needs its
// enumerator, its name there, and a text and tone.
enum class Achado : std::uint8_t {
  FirmwareLimitaPorTemperatura, FirmwareLimitaPorEnergia, ClockReportadoSubiuEfetivoCaiu, SemJogoMedido,
  TemperaturaIndisponivel, LimitesDeFirmwareIndisponiveis, AmostragemFalha, NenhumGanhouComMargem,
  PlanoAtualJaEOMelhor, CandidatoTirariaFps, QuadrosSinteticos, EmpateDesfeitoPelaTemperatura, PoucasRepeticoes,
  MedicaoInstavel
};
std::string_view nome_do_achado(Achado a);
// The sentence and tone the calibration result shows.
std::string_view texto_do_achado(Achado a);
std::string_view tom_do_achado(Achado a);

struct Escolha {
  // Pairs of label and score. The order matters to the calibration report, which keeps it between
  // candidates with equal rounded scores.
  std::vector<std::pair<std::string, Nota>> notas;
  // Empty when nobody won: the calibration then skips the refinement and offers nothing to apply.
  std::optional<std::string> vencedor;
  double confianca_pct = 5;
  std::vector<Achado> achados;
  std::optional<double> fps_pct, low_1_pct, p99_pct, resposta_pct, temperatura_delta_c;
  bool operator==(const Escolha&) const = default;
};

// A total or confidence that is not a number is written as the neutral one (100, 5).
json::JsonOrdenado escrever_total(const double& total);
json::JsonOrdenado escrever_confianca(const double& confianca);
// A measure that is not a number is written null.
json::JsonOrdenado escrever_medida(const double& v);
Resultado<Escolha> ler_escolha(std::string_view texto);

// Nothing when no run carries the base's label.
std::optional<Escolha> pontuar_candidatos(const std::vector<ResultadoDoCandidato>& resultados, std::string_view base_id);

}  // namespace quelmo::motor_de_energia

QUELMO_DESCRICAO(quelmo::motor_de_energia::RespostaMedida) {
  static inline const auto campos = std::tuple{
      campo("ate_90_ms", &R::ate_90_ms),
      campo("primeira_fatia_pct", &R::primeira_fatia_pct),
      campo("sustentado", &R::sustentado),
      campo("dispersao_pct", &R::dispersao_pct),
      campo("rajadas", &R::rajadas),
  };
};
QUELMO_DESCRICAO(quelmo::motor_de_energia::Quadros) {
  static inline const auto campos = std::tuple{
      campo("fps", &R::fps), campo("low_1", &R::low_1), campo("low_01", &R::low_01), campo("p99_ms", &R::p99_ms)};
};
QUELMO_DESCRICAO(quelmo::motor_de_energia::ResultadoDoCandidato) {
  static inline const auto campos = std::tuple{
      campo("candidato", &R::candidato),
      campo("resposta", &R::resposta),
      campo("cpu", &R::cpu),
      campo("quadros", &R::quadros),
      campo("fps_repeticoes", &R::fps_repeticoes),
      campo("gpu_pct", &R::gpu_pct),
      campo("uso_cpu_pct", &R::uso_cpu_pct),
      campo("quadros_sinteticos", &R::quadros_sinteticos).com_padrao(),
  };
};
QUELMO_DESCRICAO(quelmo::motor_de_energia::Nota) {
  // Shared binding for figures that may be absent or not a number. JSON has no literal for the
  // latter, so the writer has to turn it into null.
  static constexpr auto medida = [](std::string_view chave, auto m) {
    return campo(chave, m).com(Leitura<double>::ler, motor_de_energia::escrever_medida);
  };
  // total is a plain double with no empty state, hence its own writer with a neutral number in
  // place of null.
  static inline const auto campos = std::tuple{
      campo("total", &R::total).com(Leitura<double>::ler, motor_de_energia::escrever_total),
      medida("low_1", &R::low_1),
      medida("p99", &R::p99),
      medida("fps", &R::fps),
      medida("resposta", &R::resposta),
      medida("clock", &R::clock),
      medida("termica", &R::termica),
      medida("estabilidade", &R::estabilidade),
  };
};
QUELMO_VARIANTES(quelmo::motor_de_energia::Achado,
    "FirmwareLimitaPorTemperatura", "FirmwareLimitaPorEnergia", "ClockReportadoSubiuEfetivoCaiu", "SemJogoMedido",
    "TemperaturaIndisponivel", "LimitesDeFirmwareIndisponiveis", "AmostragemFalha", "NenhumGanhouComMargem",
    "PlanoAtualJaEOMelhor", "CandidatoTirariaFps", "QuadrosSinteticos", "EmpateDesfeitoPelaTemperatura",
    "PoucasRepeticoes", "MedicaoInstavel");
QUELMO_DESCRICAO(quelmo::motor_de_energia::Escolha) {
  // Borrows the binding from Nota's descriptor, which therefore has to be defined above this one.
  static constexpr auto medida = Descricao<motor_de_energia::Nota>::medida;
  static inline const auto campos = std::tuple{
      campo("notas", &R::notas),
      campo("vencedor", &R::vencedor),
      campo("confianca_pct", &R::confianca_pct).com(Leitura<double>::ler, motor_de_energia::escrever_confianca),
      campo("achados", &R::achados),
      medida("fps_pct", &R::fps_pct),
      medida("low_1_pct", &R::low_1_pct),
      medida("p99_pct", &R::p99_pct),
      medida("resposta_pct", &R::resposta_pct),
      medida("temperatura_delta_c", &R::temperatura_delta_c),
  };
};
