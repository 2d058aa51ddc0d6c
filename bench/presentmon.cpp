// PresentMon output of long captures: parsing (target: 1 GB/s on one core) over 10k to 5M rows and
// both summaries (target: 60 ms for 1M frames). Each figure has its yardstick in the same run: a
// line count with memchr and a copy of the same bytes for the parser, one std::sort of the same
// times for the summaries. Peak memory is the most heap held at once during one iteration, above
// what was held before it; bytes_por_linha what the parsed rows keep.
//
// A cold process, where every page the parser writes is new to it and it reads one capture once:
// LerCsvUmaVez run alone, one size per process. bench/leitura_do_presentmon.sh runs that over every size
// and prints it beside the warm figure, the memchr pass and pandas reading the same file (which
// QUELMO_CSV_DO_BENCH=<folder> makes this program write there as presentmon_<rows>.csv).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "medicao/presentmon_csv.hpp"
#include "medicao/resumo_de_captura.hpp"
#include "medicao/resumo_de_quadros.hpp"

// ---------------------------------------------------------------------------------------------
// Heap accounting: every allocation of the process passes here.

namespace {
std::atomic<std::int64_t> g_em_uso{0};
std::atomic<std::int64_t> g_pico{0};

void* alocar(std::size_t n) {
  // The size travels in front of the block so that delete knows what it gives back.
  auto* p = static_cast<std::size_t*>(std::malloc(n + 16));
  if (!p) throw std::bad_alloc();
  *p = n;
  const auto agora = g_em_uso.fetch_add(static_cast<std::int64_t>(n), std::memory_order_relaxed) +
                     static_cast<std::int64_t>(n);
  auto pico = g_pico.load(std::memory_order_relaxed);
  while (agora > pico && !g_pico.compare_exchange_weak(pico, agora, std::memory_order_relaxed)) {
  }
  return reinterpret_cast<char*>(p) + 16;
}

void liberar(void* q) noexcept {
  if (!q) return;
  auto* p = reinterpret_cast<std::size_t*>(static_cast<char*>(q) - 16);
  g_em_uso.fetch_sub(static_cast<std::int64_t>(*p), std::memory_order_relaxed);
  std::free(p);
}
}  // namespace

void* operator new(std::size_t n) { return alocar(n); }
void* operator new[](std::size_t n) { return alocar(n); }
void operator delete(void* p) noexcept { liberar(p); }
void operator delete[](void* p) noexcept { liberar(p); }
void operator delete(void* p, std::size_t) noexcept { liberar(p); }
void operator delete[](void* p, std::size_t) noexcept { liberar(p); }

namespace {

using namespace quelmo::medicao;

// Peak heap above the level at the start of the measured iteration.
class PicoDeMemoria {
 public:
  PicoDeMemoria() : base_(g_em_uso.load()) { g_pico.store(base_); }
  double megabytes() const { return static_cast<double>(g_pico.load() - base_) / (1024.0 * 1024.0); }

 private:
  std::int64_t base_;
};

// A capture as PresentMon 2.x writes it with --v2_metrics: the game's chain interleaved with
// dwm's, generated frames now and then, dropped frames with NA, a stutter every few hundred.
const std::string& csv_de(std::size_t linhas) {
  static std::map<std::size_t, std::string> feitos;
  auto& s = feitos[linhas];
  if (!s.empty()) return s;
  s = "Application,ProcessID,SwapChainAddress,PresentRuntime,SyncInterval,PresentFlags,AllowsTearing,PresentMode,"
      "FrameType,CPUStartQPC,FrameTime,CPUBusy,CPUWait,GPULatency,GPUTime,GPUBusy,GPUWait,VideoBusy,DisplayLatency,"
      "DisplayedTime,AnimationError,AnimationTime,AllInputToPhotonLatency,ClickToPhotonLatency,InstrumentedLatency\n";
  std::uint64_t qpc = 2466961432001;
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < linhas; ++i) {
    x = x * 1664525u + 1013904223u;
    const double ruido = static_cast<double>(x >> 16) / 65536.0;
    const bool dwm = i % 5 == 4;
    const bool gerado = !dwm && i % 7 == 3;
    const bool descartado = i % 53 == 0;
    const double tempo = (i % 397 == 0 ? 58.0 : 6.9) + ruido;
    qpc += static_cast<std::uint64_t>(tempo * 10000);
    if (dwm) {
      s += fmt::format("dwm.exe,1268,0x224B280A1C0,DXGI,1,0,0,Hardware: Legacy Flip,Application,{},{:.4f},{:.4f},"
                       "0.0893,0.8529,15.5144,1.0752,14.4392,0.0000,32.7296,16.6667,NA,332.7030,NA,NA,NA\n",
                       qpc, 16.6667 + ruido, 16.3 - ruido);
    } else {
      s += fmt::format("Jogo-Win64-Shipping.exe,9120,0x2A70D2CAC00,DXGI,0,0,1,Hardware: Independent Flip,{},{},{:.4f},"
                       "{:.4f},0.5269,1.1731,{:.4f},{:.4f},0.4100,0.0000,{},{},NA,1939.5329,NA,{},NA\n",
                       gerado ? "AMD_AFMF" : "Application", qpc, tempo, tempo * 0.6, tempo * 0.9, tempo * 0.85,
                       descartado ? "NA" : fmt::format("{:.4f}", 18.2 + ruido),
                       descartado ? "NA" : fmt::format("{:.4f}", tempo), i % 101 == 0 ? "41.5319" : "NA");
    }
  }
  if (const char* pasta = std::getenv("QUELMO_CSV_DO_BENCH"))
    std::ofstream(fmt::format("{}/presentmon_{}.csv", pasta, linhas), std::ios::binary) << s;
  return s;
}

constexpr std::int64_t TAMANHOS[] = {10'000, 100'000, 1'000'000, 5'000'000};

void por_tamanhos(benchmark::internal::Benchmark* b) {
  for (auto n : TAMANHOS) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

void contar_bytes(benchmark::State& state, std::size_t bytes, std::size_t linhas) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * linhas));
  state.counters["csv_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// A new capture each time, as one capture read by itself: its pages come fresh from the system.
void LerCsvNovo(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string& csv = csv_de(n);
  double pico = 0, por_linha = 0;
  for (auto _ : state) {
    PicoDeMemoria m;
    auto r = ler_csv_do_presentmon(csv);
    benchmark::DoNotOptimize(r);
    pico = m.megabytes();
    por_linha = static_cast<double>(r->linhas.bytes_em_uso()) / static_cast<double>(r->linhas.size());
  }
  contar_bytes(state, csv.size(), n);
  state.counters["pico_MiB"] = pico;
  state.counters["bytes_por_linha"] = por_linha;
}
BENCHMARK(LerCsvNovo)->Apply(por_tamanhos);

// The same once, for a process of its own (see the top): the figure of a capture read after PresentMon
// exits in a program that has read none before.
void LerCsvUmaVez(benchmark::State& state) { LerCsvNovo(state); }
BENCHMARK(LerCsvUmaVez)->Apply(por_tamanhos)->Iterations(1);

// One capture read again and again: its buffers are warm after the first.
void LerCsv(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string& csv = csv_de(n);
  CapturaDoPresentMon captura;
  (void)ler_csv_do_presentmon(csv, captura);
  double pico = 0;
  for (auto _ : state) {
    PicoDeMemoria m;
    auto r = ler_csv_do_presentmon(csv, captura);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(captura);
    pico = m.megabytes();
  }
  contar_bytes(state, csv.size(), n);
  state.counters["pico_MiB"] = pico;
  state.counters["bytes_por_linha"] =
      static_cast<double>(captura.linhas.bytes_em_uso()) / static_cast<double>(captura.linhas.size());
}
BENCHMARK(LerCsv)->Apply(por_tamanhos);

// Yardsticks: the least a reader of these bytes does.
void PassoDeMemchr(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string& csv = csv_de(n);
  for (auto _ : state) {
    std::size_t linhas = 0;
    for (const char *p = csv.data(), *fim = p + csv.size();; ++linhas) {
      const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(fim - p));
      if (!nl) break;
      p = static_cast<const char*>(nl) + 1;
    }
    benchmark::DoNotOptimize(linhas);
  }
  contar_bytes(state, csv.size(), n);
}
BENCHMARK(PassoDeMemchr)->Apply(por_tamanhos);

void CopiaDoArquivo(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string& csv = csv_de(n);
  std::string copia(csv.size(), '\0');
  for (auto _ : state) {
    std::memcpy(copia.data(), csv.data(), csv.size());
    benchmark::DoNotOptimize(copia.data());
    benchmark::ClobberMemory();
  }
  contar_bytes(state, csv.size(), n);
}
BENCHMARK(CopiaDoArquivo)->Apply(por_tamanhos);

void ResumirPresentmon(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto captura = *ler_csv_do_presentmon(csv_de(n));
  double pico = 0;
  for (auto _ : state) {
    PicoDeMemoria m;
    auto r = resumir_presentmon(captura);
    benchmark::DoNotOptimize(r);
    pico = m.megabytes();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
  state.counters["pico_MiB"] = pico;
}
BENCHMARK(ResumirPresentmon)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// 1M frame times in one list: one sorted copy serves both layers.
void ResumirTemposDeQuadro(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<double> tempos;
  std::uint32_t x = 99;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    tempos.push_back((i % 397 == 0 ? 58.0 : 6.9) + static_cast<double>(x >> 16) / 65536.0);
  }
  double pico = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<double> copia = tempos;
    state.ResumeTiming();
    PicoDeMemoria m;
    auto r = resumir_tempos_de_quadro("jogo", 1, n, 60, std::move(copia), {});
    benchmark::DoNotOptimize(r);
    pico = m.megabytes();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
  state.counters["pico_MiB"] = pico;
}
BENCHMARK(ResumirTemposDeQuadro)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Both summaries of a timed capture; 1.45M rows hold about 1M game frames of the main chain.
void ResumirCaptura(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto captura = *ler_csv_do_presentmon(csv_de(n));
  std::size_t quadros = 0;
  for (auto _ : state) {
    auto r = resumir_captura(captura, "jogo", 9120);
    quadros = r->quadros.quadros;
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * quadros));
  state.counters["quadros"] = static_cast<double>(quadros);
}
BENCHMARK(ResumirCaptura)->Arg(100'000)->Arg(1'450'000)->Unit(benchmark::kMillisecond);

// The summaries' yardstick: one std::sort of the same frame times.
void OrdenarOsTempos(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto tempos = tempos_da_cadeia_principal(*ler_csv_do_presentmon(csv_de(n)));
  std::vector<double> copia;
  for (auto _ : state) {
    state.PauseTiming();
    copia = tempos;
    state.ResumeTiming();
    std::sort(copia.begin(), copia.end());
    benchmark::DoNotOptimize(copia.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * tempos.size()));
  state.counters["quadros"] = static_cast<double>(tempos.size());
}
BENCHMARK(OrdenarOsTempos)->Arg(100'000)->Arg(1'450'000)->Unit(benchmark::kMillisecond);

// What a timed capture costs after PresentMon exits: parse, then both summaries.
void LerEResumirCaptura(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string& csv = csv_de(n);
  double pico = 0;
  for (auto _ : state) {
    PicoDeMemoria m;
    auto captura = ler_csv_do_presentmon(csv);
    auto r = resumir_captura(*captura, "jogo", 9120);
    benchmark::DoNotOptimize(r);
    pico = m.megabytes();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * csv.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
  state.counters["pico_MiB"] = pico;
}
BENCHMARK(LerEResumirCaptura)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The measuring calls' path: every capture read into the rows the process keeps, then summarised.
void LerEResumirNaCapturaGuardada(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string& csv = csv_de(n);
  CapturaDoPresentMon captura;
  (void)ler_csv_do_presentmon(csv, captura);
  double pico = 0;
  for (auto _ : state) {
    PicoDeMemoria m;
    (void)ler_csv_do_presentmon(csv, captura);
    auto r = resumir_captura(captura, "jogo", 9120);
    benchmark::DoNotOptimize(r);
    pico = m.megabytes();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * csv.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
  state.counters["pico_MiB"] = pico;
}
BENCHMARK(LerEResumirNaCapturaGuardada)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
