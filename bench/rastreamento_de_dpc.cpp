// The DPC session's per-event handler, in nanoseconds per event, with the routines already known: it
// runs on the trace consumer thread for every DPC and interrupt of the machine (tens of thousands a
// second) and must not allocate once a routine has its entry.
#include <benchmark/benchmark.h>

#include <vector>

#include "acesso/consumidores_de_rastreamento.hpp"

namespace {

using namespace quelmo;

constexpr so::Guid PERFINFO = *so::guid_de("ce1dbfb4-137e-4da6-87b0-3f59aa102cbc");

void BM_EventoDeDpc(benchmark::State& state) {
  const auto rotinas = static_cast<std::size_t>(state.range(0));
  acesso::ColetaDeDpc c;
  c.frequencia = 10'000'000;
  c.por_rotina.reserve(acesso::MAXIMO_DE_ROTINAS);
  // One payload per routine: InitialTime, then the routine's address.
  std::vector<std::array<std::uint8_t, 16>> cargas(rotinas);
  for (std::size_t i = 0; i < rotinas; ++i) {
    const std::uint64_t rotina = 0xFFFFF80340000000ull + i * 0x2340;
    for (int b = 0; b < 8; ++b) cargas[i][8 + b] = static_cast<std::uint8_t>(rotina >> (8 * b));
  }
  so::RegistroDeEvento r;
  r.provedor = PERFINFO;
  r.opcode = 66;
  r.tamanho = 16;
  r.contexto = &c;
  std::int64_t t = 1'000'000;
  auto um = [&](std::size_t i) {
    t += 100;
    const std::int64_t inicio = t - 50;  // 5 µs at 10 MHz
    for (int b = 0; b < 8; ++b) cargas[i][b] = static_cast<std::uint8_t>(inicio >> (8 * b));
    r.dados = cargas[i].data();
    r.carimbo = t;
    acesso::tratar_evento_de_dpc(r);
  };
  for (std::size_t i = 0; i < rotinas; ++i) um(i);  // every routine known before timing
  std::size_t i = 0;
  for (auto _ : state) {
    um(i);
    if (++i == rotinas) i = 0;
  }
  benchmark::DoNotOptimize(c.eventos);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventoDeDpc)->Arg(50)->Arg(4096);

}  // namespace
