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

json::JsonOrdenado nota_para_json(const Nota& n);
json::JsonOrdenado escolha_para_json(const Escolha& e);
Resultado<Escolha> ler_escolha(std::string_view texto);

// Nothing when no run carries the base's label.
std::optional<Escolha> pontuar_candidatos(const std::vector<ResultadoDoCandidato>& resultados, std::string_view base_id);

}  // namespace quelmo::motor_de_energia

namespace quelmo::json {
template <>
struct Leitura<motor_de_energia::Escolha> {
  static Resultado<motor_de_energia::Escolha> ler(const Valor& v);
};
}  // namespace quelmo::json
