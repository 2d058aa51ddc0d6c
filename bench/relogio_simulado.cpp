// Real time taken by simulated waits: at ×100 a 20-second sleep or timed wait of the machine's clock
// should last about 0.2 s.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>

#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace {

namespace sim = quelmo::so::simulado;
using namespace std::chrono_literals;

void DormirVinteSegundosAX100(benchmark::State& state) {
  auto pc = sim::MaquinaDeTeste().fator_do_relogio(100).criar();
  auto& relogio = *pc.plataforma->relogio;
  for (auto _ : state) relogio.dormir(20s);
  state.counters["segundos_simulados"] = 20;
}
BENCHMARK(DormirVinteSegundosAX100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void EsperaComLimiteDeVinteSegundosAX100(benchmark::State& state) {
  auto pc = sim::MaquinaDeTeste().fator_do_relogio(100).criar();
  auto& relogio = *pc.plataforma->relogio;
  std::mutex m;
  std::condition_variable cv;
  for (auto _ : state) {
    std::unique_lock g(m);
    benchmark::DoNotOptimize(relogio.esperar(cv, g, 20s, [] { return false; }));
  }
}
BENCHMARK(EsperaComLimiteDeVinteSegundosAX100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Every change is written through to maquina.json: the cost of one registry write.
void GravarNoRegistro(benchmark::State& state) {
  auto pc = sim::MaquinaDeTeste().criar();
  auto& reg = *pc.plataforma->registro;
  std::uint32_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(reg.gravar(quelmo::so::Raiz::HKCU, "Software", "x", sim::valor_dword(++i)));
}
BENCHMARK(GravarNoRegistro)->Unit(benchmark::kMicrosecond);

}  // namespace
