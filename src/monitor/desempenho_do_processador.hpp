#pragma once
// The processor micro-benchmark: idle load, memory, processes, one-thread and all-thread rates of a
// fixed integer workload, the clock under that load and how late a 1 ms sleep wakes. Meant to
// compare one PC with itself, never between machines.
#include <cstdint>
#include <vector>

#include "base/resultado.hpp"
#include "so/relogio.hpp"

namespace quelmo::monitor {

struct BenchmarkSnapshot {
  std::uint64_t timestamp = 0;  // Unix seconds at the end of the run
  double idle_cpu_percent = 0;
  double idle_ram_gb = 0;
  double process_count = 0;
  double cpu_single_thread_mops = 0;
  double cpu_multi_thread_mops = 0;
  double cpu_frequency_under_load_mhz = 0;
  double scheduler_p99_delay_ms = 0;
  double hitches_per_minute = 0;
  bool operator==(const BenchmarkSnapshot&) const = default;
};

inline constexpr std::uint32_t PASSOS_POR_BLOCO = 4096;
inline constexpr std::size_t AMOSTRAS_DE_REPOUSO = 10;
inline constexpr std::size_t SONOS_DO_AGENDADOR = 1500;
// A wake-up this late is a frame lost at 60 Hz.
inline constexpr double ENGASGO_MS = 16.7;

// One block of the workload. Each state goes to `observado`, which the compiler must treat as read,
// so no step is dropped and the steps are not vectorised.
inline std::uint64_t girar_bloco(std::uint64_t x, volatile std::uint64_t& observado) {
  for (std::uint32_t i = 0; i < PASSOS_POR_BLOCO; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    x ^= x >> 33;
    observado = x;
  }
  return x;
}

// Blocks from x = 1 while the clock reads earlier than `prazo`; the clock is read only between
// blocks, so a block begun is finished. Answers the steps done.
std::uint64_t girar_ate(so::Relogio& relogio, so::Duracao prazo);

// Millions of steps per second; 0 when no time passed.
double taxa_em_mops(std::uint64_t passos, so::Duracao decorrido);

// How much longer than 1 ms a sleep from t1 to t2 took, in ms, never below 0.
double atraso_do_sono_ms(so::Duracao t1, so::Duracao t2);

struct ResumoDoAgendador {
  double p99_ms = 0;
  double engasgos_por_minuto = 0;
};
// Sorts `atrasos` in place.
ResumoDoAgendador resumir_atrasos(std::vector<double>& atrasos, so::Duracao duracao_da_serie);

// The 1500 sleeps of 1 ms and their summary. `atrasos` comes reserved, so the series allocates nothing.
ResumoDoAgendador medir_o_agendador(so::Relogio& relogio, std::vector<double>& atrasos);

// Middle sample, the mean of the two middle ones for an even count, 0 for none. Sorts in place.
double mediana_do_repouso(std::vector<double>& amostras);

// The whole run, about 14 s of the machine's clock. Fails only when a thread cannot be started.
Resultado<BenchmarkSnapshot> run_benchmark();

}  // namespace quelmo::monitor
