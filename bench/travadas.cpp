// The stutter analysis over a two-minute capture at 1,000 fps: cutting episodes (rolling medians
// included) and weighing the causes over 240 counter samples and ten process hypotheses.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "travadas/episodios.hpp"
#include "travadas/hipoteses.hpp"

namespace {

using quelmo::medicao::QuadroDoJogo;
// Ticks per second of the made-up clock: a 1 ms frame lasts 10,000 ticks.
constexpr std::int64_t FREQ = 10'000'000;

// Frames of about 1 ms with a 40 ms hitch at a chance of 0.0002, around 24 in 120,000. The fixed
// seed repeats the same sequence on every run.
std::vector<QuadroDoJogo> quadros(std::size_t n) {
  std::mt19937_64 g(52);
  std::normal_distribution<double> ruido(1.0, 0.05);
  std::bernoulli_distribution engasgo(0.0002);
  std::vector<QuadroDoJogo> q;
  q.reserve(n);
  std::int64_t t = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double ms = engasgo(g) ? 40.0 : ruido(g);
    q.push_back({ms * 0.6, ms * 0.7, t, ms});
    // Advanced after the push, so a frame starts where the one before it ended.
    t += static_cast<std::int64_t>(ms / 1000 * FREQ);
  }
  return q;
}

// Needs a non-empty `q` and `n` of at least 2, because the spacing divides by `n - 1`.
std::vector<quelmo::travadas::AmostraNoInstante> amostras(const std::vector<QuadroDoJogo>& q, std::size_t n) {
  std::mt19937_64 g(7);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<quelmo::travadas::AmostraNoInstante> a(n);
  const std::int64_t fim = q.back().inicio_qpc;
  for (std::size_t i = 0; i < n; ++i) {
    // Spreads the samples evenly from tick 0 to the last frame's start, both included; 240 samples
    // over two minutes fall about half a second apart.
    a[i].qpc = fim * static_cast<std::int64_t>(i) / static_cast<std::int64_t>(n - 1);
    auto& s = a[i].amostra;
    s.cpu_total_pct = 40 + 60 * u(g);
    s.cpu_nucleo_max_pct = 60 + 40 * u(g);
    s.disco_latencia_ms = 30 * u(g);
    s.paginas_lidas_s = 400 * u(g);
    s.vram_usada_mb = 7000 + 1000 * u(g);
    s.vram_compartilhada_mb = 300 + 200 * u(g);
    for (int p = 0; p < 10; ++p) s.processos.push_back({"programa" + std::to_string(p) + ".exe", 0.2 * u(g)});
  }
  return a;
}

void CortarEmEpisodios(benchmark::State& st) {
  const auto q = quadros(120'000);
  for (auto _ : st) benchmark::DoNotOptimize(quelmo::travadas::cortar_em_episodios(q, FREQ));
}
BENCHMARK(CortarEmEpisodios)->Unit(benchmark::kMillisecond);

// The frame times are copied out before the loop, so only the median is timed.
void MedianaMovel(benchmark::State& st) {
  const auto q = quadros(120'000);
  std::vector<double> t;
  for (const auto& x : q) t.push_back(x.tempo_ms);
  for (auto _ : st) benchmark::DoNotOptimize(quelmo::travadas::mediana_movel(t));
}
BENCHMARK(MedianaMovel)->Unit(benchmark::kMillisecond);

void AvaliarHipoteses(benchmark::State& st) {
  const auto q = quadros(120'000);
  const auto a = amostras(q, 240);
  for (auto _ : st) benchmark::DoNotOptimize(quelmo::travadas::avaliar_hipoteses(q, a, FREQ, true, 8192));
}
BENCHMARK(AvaliarHipoteses)->Unit(benchmark::kMillisecond);

}  // namespace
