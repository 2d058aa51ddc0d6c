#pragma once
// The live diagnosis of a running game: a counter sample every half second for the window, the
// game's frames captured beside it, the stutters with their clues, one bottleneck verdict over the
// window's snapshot and the NVIDIA board's sensors.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/resultado.hpp"
#include "medicao/amostrador_gpu.hpp"
#include "medicao/catalogo_de_metricas.hpp"
#include "medicao/contadores_ao_vivo.hpp"
#include "medicao/resumo_de_quadros.hpp"
#include "monitor/travadas_ao_vivo.hpp"

namespace quelmo::monitor {

inline constexpr std::string_view FALHA_NO_DIAGNOSTICO = "Falha no diagnóstico: ";
inline constexpr std::string_view QUADROS_PARARAM_NO_MEIO = "A medição de quadros parou no meio.";

struct DiagnosticoAoVivo {
  std::optional<medicao::PlacaMonitorada> placa;
  std::optional<std::string> jogo;
  std::vector<medicao::AmostraDeContadores> amostras;
  std::optional<medicao::SaudeDosQuadros> saude;
  std::optional<std::string> quadros_erro;
  Gargalo gargalo;
  std::optional<AnaliseDeTravadas> travadas;
  std::optional<medicao::ResumoGpu> sensores_da_placa;
};

// 5 to 60.
std::uint64_t segundos_do_diagnostico(std::uint64_t pedidos);

// Milliseconds from the sampler's origin to the first frame's start: (Q1 − C0) is taken before
// scaling, so large counter values cannot overflow; never below 0.
std::int64_t base_dos_quadros_ms(std::int64_t decorrido_ms, std::int64_t q1, std::int64_t c0, std::int64_t f);

// What the snapshot is built from besides the samples.
struct LeiturasDaJanela {
  std::optional<medicao::PlacaMonitorada> placa;
  std::optional<medicao::SaudeDosQuadros> saude;
  std::optional<double> travadas_com_disco_pct;
  std::optional<std::uint32_t> hz_da_tela_principal;
  double memoria_total_mb = 0;
  std::uint64_t coletado_em = 0;  // seconds since 1970
};
medicao::Telemetry telemetria_da_janela(std::span<const medicao::AmostraDeContadores> amostras,
                                        const LeiturasDaJanela& l);

// The whole call; blocking for the window. `piso` is a copy taken by the caller.
Resultado<DiagnosticoAoVivo> diagnosticar_ao_vivo(std::uint64_t segundos, const medicao::PisoCompartilhado& piso);

json::JsonOrdenado diagnostico_ao_vivo_para_json(const DiagnosticoAoVivo& d);

}  // namespace quelmo::monitor
