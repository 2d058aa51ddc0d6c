// The frame session's per-event callback, in nanoseconds per event: it runs on the event-tracing
// consumer thread for every Present of the machine and must do constant work without allocating
// while the reserved room lasts.
#include <benchmark/benchmark.h>

#include "medicao/sessao_de_quadros.hpp"

namespace {

using namespace quelmo;

so::RegistroDeEvento evento(medicao::ColetaDeQuadros& c, std::uint32_t pid, std::uint16_t id = 42) {
  so::RegistroDeEvento r;
  r.provedor = medicao::PROVEDOR_DXGI;
  r.id = id;
  r.pid = pid;
  r.contexto = &c;
  return r;
}

// The measured game's Present: counted and kept, in the room reserved for a 20 s measurement.
void BM_EventoDoJogo(benchmark::State& state) {
  medicao::ColetaDeQuadros c;
  c.pid = 100;
  const std::size_t reserva = 20 * medicao::CARIMBOS_POR_SEGUNDO;
  c.medido.carimbos.reserve(reserva);
  auto r = evento(c, 100);
  for (auto _ : state) {
    if (c.medido.carimbos.size() == reserva) {
      state.PauseTiming();
      c.medido.carimbos.clear();
      state.ResumeTiming();
    }
    r.carimbo += 16'667;
    medicao::receber_evento_de_quadro(r);
  }
  benchmark::DoNotOptimize(c.medido.carimbos.data());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventoDoJogo);

// Another program's Present, the common case on a busy desktop: looked at and let go.
void BM_EventoDeOutroProcesso(benchmark::State& state) {
  medicao::ColetaDeQuadros c;
  c.pid = 100;
  c.segundo_pid = 200;
  auto r = evento(c, 300);
  for (auto _ : state) {
    ++r.carimbo;
    medicao::receber_evento_de_quadro(r);
  }
  benchmark::DoNotOptimize(c.medido.contagem.load());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventoDeOutroProcesso);

// A measurement past its 900,000 stamps: counted only.
void BM_EventoComBufferCheio(benchmark::State& state) {
  medicao::ColetaDeQuadros c;
  c.pid = 100;
  c.medido.carimbos.assign(medicao::MAXIMO_DE_CARIMBOS, 0);
  auto r = evento(c, 100);
  for (auto _ : state) medicao::receber_evento_de_quadro(r);
  benchmark::DoNotOptimize(c.medido.contagem.load());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventoComBufferCheio);

}  // namespace
