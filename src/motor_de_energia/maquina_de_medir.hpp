#pragma once
// One measurement of the machine under the power settings in force: the processor's answer to short
// bursts after idling, the game's frames (or a synthetic load's ticks), and the processor counters
// over the same time. Blocking for tens of seconds; never on the window thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/resultado.hpp"
#include "medicao/amostrador_cpu.hpp"
#include "medicao/sondas_de_carga.hpp"
#include "motor_de_energia/pontuacao.hpp"
#include "so/relogio.hpp"

namespace quelmo::motor_de_energia {

struct MedicaoDoCandidato {
  ResultadoDoCandidato resultado;
  std::vector<double> curva_pct;
  std::optional<json::JsonOrdenado> aplicacao;  // filled by a caller that applied a candidate first
};

struct ProcessoMedido {
  std::uint32_t pid = 0;
  std::string nome;
};

struct QuadrosDaRepeticao {
  double fps = 0;  // frames over measured seconds
  std::vector<double> tempos_ms;
};

struct UsoDuranteOJogo {
  double cpu_pct = 0;
  double gpu_pct = 0;
};

// Everything the measurement reaches outside itself, so the caller wires the services above this
// area (the process look-up, the bottleneck sampler) and tests hand in a scripted machine.
struct FerramentasDeMedicao {
  std::function<void(so::Duracao)> dormir;
  std::function<std::vector<std::vector<double>>()> sondar_resposta;
  std::function<std::optional<ProcessoMedido>(std::string_view)> achar_processo;
  std::function<Resultado<QuadrosDaRepeticao>(std::uint32_t, const std::string&, std::uint64_t)> presentmon;
  std::function<Resultado<QuadrosDaRepeticao>(std::uint32_t, const std::string&, std::uint64_t)> canal_antigo;
  std::function<std::optional<UsoDuranteOJogo>(std::uint64_t)> gargalo;
  // Samples every 500 ms until the signal stops it.
  std::function<std::vector<medicao::AmostraDoProcessador>(medicao::SinalDeParada&)> amostrar;
  std::function<std::uint64_t()> unidades_por_fatia;
  std::function<medicao::RajadasMedidas(std::uint32_t, std::uint64_t)> carga_sintetica;
};

// The platform's probe, load, counters and frame sources; the two callbacks come from the caller.
FerramentasDeMedicao ferramentas_da_maquina(
    std::function<std::optional<ProcessoMedido>(std::string_view)> achar_processo,
    std::function<std::optional<UsoDuranteOJogo>(std::uint64_t)> gargalo);

// `processo` blank or absent: the synthetic load. `repeticoes` is kept within 1..5.
Resultado<MedicaoDoCandidato> medir_candidato(const FerramentasDeMedicao& f, std::string_view candidato,
                                              const std::optional<std::string>& processo, std::uint64_t segundos,
                                              std::uint32_t repeticoes);

// Sorted copy's element at n/2 (upper middle); 0 when empty.
double mediana_do_motor(std::vector<double> v);

struct RespostaECurva {
  std::optional<RespostaMedida> resposta;
  std::vector<double> curva_pct;
};
RespostaECurva resumir_rajadas(const std::vector<std::vector<double>>& rajadas);

std::optional<Quadros> resumir_quadros_do_candidato(double fps, std::span<const double> tempos_ms);

// Work units per synthetic tick, measured once per process.
std::uint64_t unidades_por_fatia();


}  // namespace quelmo::motor_de_energia

QUELMO_DESCRICAO(quelmo::motor_de_energia::MedicaoDoCandidato) {
  static inline const auto campos =
      std::tuple{campo("resultado", &R::resultado), campo("curva_pct", &R::curva_pct), campo("aplicacao", &R::aplicacao)};
};
