// The processor benchmark's own costs: one workload step, the clock read against a block, no
// allocation inside the timed loops, and the whole run on a ×100 machine clock (target under 0.5 s).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "monitor/desempenho_do_processador.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

#include "contar_alocacoes.hpp"

namespace {

namespace sim = quelmo::so::simulado;
namespace mon = quelmo::monitor;
using namespace std::chrono_literals;

void PassoDoTrabalho(benchmark::State& state) {
  volatile std::uint64_t observado = 0;
  std::uint64_t x = 1;
  for (auto _ : state) x = mon::girar_bloco(x, observado);
  state.counters["ns_por_passo"] = benchmark::Counter(static_cast<double>(state.iterations()) * mon::PASSOS_POR_BLOCO,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(PassoDoTrabalho);

// What one read of the machine's clock costs, as a share of one block.
void LeituraDoRelogioContraUmBloco(benchmark::State& state) {
  auto pc = sim::MaquinaDeTeste("desktop-gamer").fator_do_relogio(100).criar();
  auto& relogio = *pc.plataforma->relogio;
  using Real = std::chrono::steady_clock;
  volatile std::uint64_t observado = 0;
  double pct = 0;
  for (auto _ : state) {
    constexpr int N = 2000;
    auto a = Real::now();
    for (int i = 0; i < N; ++i) benchmark::DoNotOptimize(relogio.monotonico());
    auto b = Real::now();
    std::uint64_t x = 1;
    for (int i = 0; i < N / 10; ++i) x = mon::girar_bloco(x, observado);
    auto c = Real::now();
    const double leitura = std::chrono::duration<double>(b - a).count() / N;
    const double bloco = std::chrono::duration<double>(c - b).count() / (N / 10);
    pct = leitura / bloco * 100;
  }
  state.counters["leitura_pct_do_bloco"] = pct;
}
BENCHMARK(LeituraDoRelogioContraUmBloco)->Iterations(20);

void AlocacoesNosLacos(benchmark::State& state) {
  auto pc = sim::MaquinaDeTeste("desktop-gamer").fator_do_relogio(100).criar();
  quelmo::so::GuardaDePlataforma guarda(pc.plataforma);
  auto& relogio = *pc.plataforma->relogio;
  std::vector<double> atrasos;
  atrasos.reserve(mon::SONOS_DO_AGENDADOR);
  std::uint64_t nos_lacos = 0;
  for (auto _ : state) {
    const auto antes = alocacoes.load();
    benchmark::DoNotOptimize(mon::girar_ate(relogio, relogio.monotonico() + 50ms));
    benchmark::DoNotOptimize(mon::medir_o_agendador(relogio, atrasos));
    nos_lacos += alocacoes.load() - antes;
  }
  state.counters["alocacoes"] = static_cast<double>(nos_lacos);
}
BENCHMARK(AlocacoesNosLacos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void RunBenchmarkNoRelogio(benchmark::State& state) {
  auto pc = sim::MaquinaDeTeste("desktop-gamer").fator_do_relogio(static_cast<double>(state.range(0))).criar();
  quelmo::so::GuardaDePlataforma guarda(pc.plataforma);
  mon::BenchmarkSnapshot s;
  for (auto _ : state) s = mon::run_benchmark().value_or(mon::BenchmarkSnapshot{});
  // At ×100 the rates are in the machine's time: one hundredth of the host's.
  state.counters["um_nucleo_mops"] = s.cpu_single_thread_mops;
  state.counters["todos_mops"] = s.cpu_multi_thread_mops;
  state.counters["mhz_sob_carga"] = s.cpu_frequency_under_load_mhz;
}
BENCHMARK(RunBenchmarkNoRelogio)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// The same run at ×10, to set its rates beside the ×100 ones (the host's own load shapes both).
BENCHMARK(RunBenchmarkNoRelogio)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
