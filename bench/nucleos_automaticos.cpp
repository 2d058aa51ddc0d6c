// One round of the automatic core set over 500 running processes and 50 stored games, with nothing
// new to pin (the round the task runs every 5 s while nothing starts), and a long run in which one
// stored game restarts every round, to show the handled set does not grow. The process listing and
// the store's read are handed in ready: the figure is what the round adds to them.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "turbo/nucleos_automaticos.hpp"

namespace {

namespace turbo = quelmo::turbo;

struct Cena {
  std::vector<std::string> nomes;
  std::vector<turbo::ProcessoEmExecucao> processos;
  std::uint64_t presos = 0;

  Cena() {
    for (int i = 0; i < 50; ++i) nomes.push_back(fmt::format("jogo{}.exe", i));
    for (std::uint32_t i = 0; i < 500; ++i) processos.push_back({1000 + 4 * i, fmt::format("Programa{}.exe", i)});
  }

  turbo::AmbienteDosNucleosAutomaticos ambiente() {
    turbo::AmbienteDosNucleosAutomaticos a;
    a.nomes_so_desempenho = [this] { return nomes; };
    a.mascara_de_desempenho = [] { return std::optional<std::uint64_t>(4095); };
    a.processos = [this] { return std::optional(processos); };
    a.prender = [this](std::uint32_t, std::uint64_t) -> quelmo::Resultado<void> {
      ++presos;
      return {};
    };
    return a;
  }
};

void BM_RodadaSemNadaParaPrender(benchmark::State& st) {
  Cena c;
  const auto a = c.ambiente();
  std::set<std::uint32_t> tratados;
  for (auto _ : st) {
    auto r = turbo::aplicar_cpuset_automatico(a, std::move(tratados));
    tratados = std::move(r.tratados);
    benchmark::DoNotOptimize(r.presos.data());
  }
  st.counters["presos"] = static_cast<double>(c.presos);
}
BENCHMARK(BM_RodadaSemNadaParaPrender)->Unit(benchmark::kMicrosecond);

// The game "jogo7.exe" comes back under a new pid every round: pinned each time, its old pid let go.
void BM_JogoQueReabreACadaRodada(benchmark::State& st) {
  Cena c;
  c.processos.push_back({900000, "jogo7.exe"});
  const auto a = c.ambiente();
  std::set<std::uint32_t> tratados;
  std::size_t maior = 0;
  for (auto _ : st) {
    c.processos.back().pid += 4;
    auto r = turbo::aplicar_cpuset_automatico(a, std::move(tratados));
    tratados = std::move(r.tratados);
    maior = std::max(maior, tratados.size());
  }
  st.counters["presos"] = static_cast<double>(c.presos);
  st.counters["maior_conjunto"] = static_cast<double>(maior);
}
BENCHMARK(BM_JogoQueReabreACadaRodada)->Iterations(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
