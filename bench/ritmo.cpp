// The pacing summary's cost: a million frame times (one filtered copy, ordered at the ranks it reads), and one 60 s
// round at 240 Hz as the measured round hands it over.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "frame_boost/ritmo.hpp"

namespace {

std::vector<double> tempos_irregulares(std::size_t n, double media_ms) {
  std::mt19937_64 g(7);
  std::lognormal_distribution<double> d(0, 0.15);
  std::vector<double> v(n);
  for (auto& x : v) x = media_ms * d(g);
  return v;
}

void RitmoDeUmMilhao(benchmark::State& state) {
  const auto tempos = tempos_irregulares(1'000'000, 4.2);
  for (auto _ : state) benchmark::DoNotOptimize(quelmo::frame_boost::calcular_ritmo(tempos));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tempos.size()));
}
BENCHMARK(RitmoDeUmMilhao)->Unit(benchmark::kMillisecond);

void RitmoDeUmaRodadaDe60sA240Hz(benchmark::State& state) {
  const auto tempos = tempos_irregulares(60 * 240, 1000.0 / 240);
  for (auto _ : state) benchmark::DoNotOptimize(quelmo::frame_boost::calcular_ritmo(tempos));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tempos.size()));
}
BENCHMARK(RitmoDeUmaRodadaDe60sA240Hz)->Unit(benchmark::kMicrosecond);

}  // namespace
