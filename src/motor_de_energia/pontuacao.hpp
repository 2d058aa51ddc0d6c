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
  std::string candidato;
  std::optional<RespostaMedida> resposta;
  std::optional<medicao::ResumoCpu> cpu;
  std::optional<Quadros> quadros;
  std::vector<double> fps_repeticoes;
  std::optional<double> gpu_pct;
  std::optional<double> uso_cpu_pct;
  bool quadros_sinteticos = false;
  bool operator==(const ResultadoDoCandidato&) const = default;
};

struct Nota {
  double total = 100.0;
  std::optional<double> low_1, p99, fps, resposta, clock, termica, estabilidade;
  bool operator==(const Nota&) const = default;
};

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
  std::vector<std::pair<std::string, Nota>> notas;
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

template <>
struct quelmo::json::Descricao<quelmo::motor_de_energia::RespostaMedida> {
  using R = motor_de_energia::RespostaMedida;
  static constexpr std::string_view nome = "struct RespostaMedida";
  static inline const auto campos = std::tuple{
      campo("ate_90_ms", &R::ate_90_ms),
      campo("primeira_fatia_pct", &R::primeira_fatia_pct),
      campo("sustentado", &R::sustentado),
      campo("dispersao_pct", &R::dispersao_pct),
      campo("rajadas", &R::rajadas),
  };
};
template <>
struct quelmo::json::Descricao<quelmo::motor_de_energia::Quadros> {
  using Q = motor_de_energia::Quadros;
  static constexpr std::string_view nome = "struct Quadros";
  static inline const auto campos = std::tuple{
      campo("fps", &Q::fps), campo("low_1", &Q::low_1), campo("low_01", &Q::low_01), campo("p99_ms", &Q::p99_ms)};
};
template <>
struct quelmo::json::Descricao<quelmo::motor_de_energia::ResultadoDoCandidato> {
  using R = motor_de_energia::ResultadoDoCandidato;
  static constexpr std::string_view nome = "struct ResultadoDoCandidato";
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
template <>
struct quelmo::json::Descricao<quelmo::motor_de_energia::Nota> {
  using N = motor_de_energia::Nota;
  static constexpr std::string_view nome = "struct Nota";
  static constexpr auto medida = [](std::string_view chave, auto m) {
    return campo(chave, m).com(Leitura<double>::ler, motor_de_energia::escrever_medida);
  };
  static inline const auto campos = std::tuple{
      campo("total", &N::total).com(Leitura<double>::ler, motor_de_energia::escrever_total),
      medida("low_1", &N::low_1),
      medida("p99", &N::p99),
      medida("fps", &N::fps),
      medida("resposta", &N::resposta),
      medida("clock", &N::clock),
      medida("termica", &N::termica),
      medida("estabilidade", &N::estabilidade),
  };
};
template <>
struct quelmo::json::Variantes<quelmo::motor_de_energia::Achado> {
  static constexpr std::array<std::string_view, 14> nomes{
      "FirmwareLimitaPorTemperatura", "FirmwareLimitaPorEnergia", "ClockReportadoSubiuEfetivoCaiu", "SemJogoMedido",
      "TemperaturaIndisponivel", "LimitesDeFirmwareIndisponiveis", "AmostragemFalha", "NenhumGanhouComMargem",
      "PlanoAtualJaEOMelhor", "CandidatoTirariaFps", "QuadrosSinteticos", "EmpateDesfeitoPelaTemperatura",
      "PoucasRepeticoes", "MedicaoInstavel"};
};
template <>
struct quelmo::json::Descricao<quelmo::motor_de_energia::Escolha> {
  using E = motor_de_energia::Escolha;
  static constexpr std::string_view nome = "struct Escolha";
  static constexpr auto medida = Descricao<motor_de_energia::Nota>::medida;
  static inline const auto campos = std::tuple{
      campo("notas", &E::notas),
      campo("vencedor", &E::vencedor),
      campo("confianca_pct", &E::confianca_pct).com(Leitura<double>::ler, motor_de_energia::escrever_confianca),
      campo("achados", &E::achados),
      medida("fps_pct", &E::fps_pct),
      medida("low_1_pct", &E::low_1_pct),
      medida("p99_pct", &E::p99_pct),
      medida("resposta_pct", &E::resposta_pct),
      medida("temperatura_delta_c", &E::temperatura_delta_c),
  };
};
