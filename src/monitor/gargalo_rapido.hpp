#pragma once
// The quick bottleneck: a few seconds of processor, memory, graphics and disk readings while the
// game runs, and the single resource that holds the machine back, explained.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/json_opcional.hpp"
#include "base/registro.hpp"
#include "frame_boost/medicao_de_geracao.hpp"
#include "medicao/telemetria.hpp"

namespace quelmo::monitor {

inline constexpr std::string_view FALHA_AO_ANALISAR_O_GARGALO = "Falha ao analisar o gargalo: ";
inline constexpr std::string_view SEM_PLACA_NEM_DISCO = "Não consegui ler a placa de vídeo e o disco nesta medição.";

using frame_boost::LimiteDeDesempenho;

struct BottleneckAnalysis {
  LimiteDeDesempenho limite = LimiteDeDesempenho::SemCarga;
  std::string summary;
  std::string advice;
  double cpu_total = 0;
  double cpu_max_core = 0;
  double gpu_percent = 0;
  double vram_used_mb = 0;
  std::optional<double> vram_total_mb;
  double ram_available_gb = 0;
  double ram_total_gb = 0;
  double disk_percent = 0;
  std::uint64_t samples = 0;
  double seconds = 0;
};

// What the samples add up to, before the verdict.
struct LeiturasDoGargalo {
  std::vector<double> totais;   // per sample: mean of the logical processors
  std::vector<double> maximos;  // per sample: the busiest logical processor
  std::vector<double> gpus;
  std::vector<double> discos;
  std::optional<double> vram_usada_mb;
  std::optional<double> menor_disponivel_gb;
  std::optional<double> vram_total_mb;
  double ram_total_gb = 0;
  std::uint64_t scripts_rodados = 0;  // samples whose counter script was run
};

struct RawContadores {
  std::optional<double> gpu;
  std::optional<double> vram_mb;
  std::optional<double> disco;
};
// The script's output: white space around it allowed, missing members null, others ignored.
std::optional<RawContadores> ler_raw_contadores(std::string_view saida);

// Averages and the first rule that holds. `seconds` is left to the caller.
BottleneckAnalysis decidir_gargalo(const LeiturasDoGargalo& l);

// The card's dedicated memory: the adapter with the most (as the live sampler picks it), else the
// registry's figure.
std::optional<double> memoria_da_placa_do_gargalo_mb();

// Samples while fewer whole seconds than asked have passed. Never fails; blocking.
BottleneckAnalysis sample_bottleneck(std::uint64_t segundos);

// 4 to 30.
std::uint64_t segundos_do_gargalo(std::uint64_t pedidos);

}  // namespace quelmo::monitor

// Written only: the quick bottleneck's answer; a figure that came out non-finite is unknown.
QUELMO_DESCRICAO(quelmo::monitor::BottleneckAnalysis) {
  static inline const auto campos = std::tuple{
      campo("limite", &R::limite),
      campo("summary", &R::summary),
      campo("advice", &R::advice),
      campo("cpu_total", &R::cpu_total).com(nullptr, json::finito_ou_nulo),
      campo("cpu_max_core", &R::cpu_max_core).com(nullptr, json::finito_ou_nulo),
      campo("gpu_percent", &R::gpu_percent).com(nullptr, json::finito_ou_nulo),
      campo("vram_used_mb", &R::vram_used_mb).com(nullptr, json::finito_ou_nulo),
      campo("vram_total_mb", &R::vram_total_mb).com(nullptr, json::finito_ou_nulo),
      campo("ram_available_gb", &R::ram_available_gb).com(nullptr, json::finito_ou_nulo),
      campo("ram_total_gb", &R::ram_total_gb).com(nullptr, json::finito_ou_nulo),
      campo("disk_percent", &R::disk_percent).com(nullptr, json::finito_ou_nulo),
      campo("samples", &R::samples),
      campo("seconds", &R::seconds).com(nullptr, json::finito_ou_nulo),
  };
};
