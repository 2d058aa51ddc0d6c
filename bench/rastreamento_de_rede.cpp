// The network session's per-event handler, in nanoseconds per event, with every process already in the
// table: it runs on the trace consumer thread for every TCP and UDP send and receive of the machine and
// must not allocate once a process has its entry.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "acesso/consumidores_de_rastreamento.hpp"

namespace {

using namespace quelmo;

constexpr so::Guid KERNEL_NETWORK = *so::guid_de("7dd42a49-5329-4832-8dfd-43d979153a88");

void BM_EventoDeRede(benchmark::State& state) {
  const auto pids = static_cast<std::size_t>(state.range(0));
  // One payload per process: the pid, then the byte count.
  std::vector<std::array<std::uint8_t, 8>> cargas(pids);
  for (std::size_t i = 0; i < pids; ++i) {
    const auto pid = static_cast<std::uint32_t>(1000 + i * 4);
    const std::uint32_t bytes = 1400;
    for (int b = 0; b < 4; ++b) {
      cargas[i][b] = static_cast<std::uint8_t>(pid >> (8 * b));
      cargas[i][4 + b] = static_cast<std::uint8_t>(bytes >> (8 * b));
    }
  }
  acesso::armar_bytes_por_processo();
  so::RegistroDeEvento r;
  r.provedor = KERNEL_NETWORK;
  r.tamanho = 8;
  auto um = [&](std::size_t i) {
    r.id = (i & 1) ? 11 : 10;
    r.dados = cargas[i].data();
    acesso::contar_bytes_de_rede(r);
  };
  for (std::size_t i = 0; i < pids; ++i) um(i);  // every process known before timing
  std::size_t i = 0;
  for (auto _ : state) {
    um(i);
    if (++i == pids) i = 0;
  }
  auto tabela = acesso::tirar_bytes_por_processo();
  benchmark::DoNotOptimize(tabela);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventoDeRede)->Arg(8)->Arg(500);

}  // namespace
