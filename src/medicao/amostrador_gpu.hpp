#pragma once
// The graphics card and the disks while a game runs: five Windows counters (3D engines, card memory,
// disk busy time and latency) and NVIDIA's management library for board power, temperature, clock,
// use and the reasons the card holds its clocks back. The library is loaded once per process, only
// from the system folder or NVIDIA's own folder by full path.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "medicao/amostrador_cpu.hpp"
#include "so/sensores_nvidia.hpp"

namespace quelmo::medicao {

using ConsultaDaPlaca = ConsultaPdh<5>;

struct AmostraDaPlaca {
  std::optional<double> gpu_3d_pct;
  std::optional<double> vram_dedicada_mb;
  std::optional<double> vram_compartilhada_mb;
  std::optional<double> disco_ocupado_pct;
  std::optional<double> disco_latencia_ms;
  bool operator==(const AmostraDaPlaca&) const = default;
};

// The NVML entry points of GPU 0, filled once per process; empty when NVML cannot be used.
struct TabelaNvml {
  std::shared_ptr<so::SensoresNvidia> nvml;  // null: the table is empty
  so::DispositivoNvml dispositivo = 0;
  // Which clock-reason entry point exists: none, ThrottleReasons, or EventReasons where it is missing.
  enum class Motivos : std::uint8_t { Nenhum, Antigos, Novos } motivos = Motivos::Nenhum;
  bool vazia() const { return !nvml; }
};

struct LeituraNvml {
  std::optional<double> potencia_w;
  std::optional<std::uint64_t> motivos;
  std::optional<std::uint32_t> temperatura_c;
  std::optional<std::uint32_t> clock_mhz;
  std::optional<std::uint32_t> uso_pct;
  bool operator==(const LeituraNvml&) const = default;
};

struct ResumoGpu {
  std::uint64_t amostras = 0;
  std::optional<std::uint32_t> temperatura_max_c;
  std::optional<double> temperatura_media_c;
  std::optional<double> clock_medio_mhz;
  std::optional<double> potencia_media_w;
  std::optional<double> limite_w;
  std::optional<double> uso_medio_pct;
  double pct_termico = 0;
  double pct_teto_de_energia = 0;
  double pct_freio_de_hardware = 0;
  bool motivos_lidos = false;
  bool operator==(const ResumoGpu&) const = default;
};

struct ColetaDaPlaca {
  std::optional<double> gpu_3d_medio_pct;
  std::vector<std::pair<std::int64_t, double>> disco_ocupado;  // (QPC, % disk time)
  std::vector<std::pair<std::int64_t, std::uint64_t>> motivos_da_placa;  // (QPC, reason mask)
  std::optional<ResumoGpu> resumo_da_placa;
};

std::optional<ConsultaDaPlaca> abrir_contadores_da_placa();
AmostraDaPlaca amostrar_contadores_da_placa(ConsultaDaPlaca& consulta);

// Where nvml.dll may be loaded from, in order: the system folder, then NVIDIA's NVSMI folder under
// Program Files. Never a bare name: the normal search order would take a planted copy first.
std::vector<std::string> caminhos_do_nvml();
// The run's table, kept by its platform: the first caller loads it, the others wait and then read it.
// Every call into the library is under the driver calls' deadline: a load that does not answer in time
// leaves the table empty for the run; a reading that does not is absent, as is every reading asked
// while it is still out.
const TabelaNvml& carregar_nvml();

std::optional<LeituraNvml> read_nvml_sensors(bool com_motivos);
// The enforced power limit in watts; absent without NVML or when the call fails or does not answer.
std::optional<double> limite_de_potencia_nvml();
std::optional<ResumoGpu> summarize_gpu_samples(std::span<const LeituraNvml> leituras, std::optional<double> limite_w);

// The body of a sampler thread: a tick every 200 ms until `parar`; absent when the query cannot open.
std::optional<ColetaDaPlaca> rodar_amostrador_da_placa(SinalDeParada& parar);

}  // namespace quelmo::medicao

QUELMO_DESCRICAO(quelmo::medicao::ResumoGpu) {
  static inline const auto campos = std::tuple{
      campo("amostras", &R::amostras),
      campo("temperatura_max_c", &R::temperatura_max_c),
      campo("temperatura_media_c", &R::temperatura_media_c),
      campo("clock_medio_mhz", &R::clock_medio_mhz),
      campo("potencia_media_w", &R::potencia_media_w),
      campo("limite_w", &R::limite_w),
      campo("uso_medio_pct", &R::uso_medio_pct),
      campo("pct_termico", &R::pct_termico),
      campo("pct_teto_de_energia", &R::pct_teto_de_energia),
      campo("pct_freio_de_hardware", &R::pct_freio_de_hardware),
      campo("motivos_lidos", &R::motivos_lidos),
  };
};
