// The group protocol over a full history: 60 matches and 200 change entries. What runs under the
// change-history lock is the copy of the entries' ids; the verdict and the six rows run after it.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "mudancas/historico.hpp"
#include "prova/comparacao_por_jogo.hpp"
#include "prova/protocolo_de_grupos.hpp"

namespace {

using namespace quelmo;

// The three named ids go in after the 200 numbered ones, with no timestamp set, so the list holds
// 203 entries.
mudancas::HistoricoCarregado historico_cheio() {
  mudancas::HistoricoCarregado h;
  for (int i = 0; i < 200; ++i) {
    mudancas::AppliedOptimization e;
    e.optimization_id = "ajuste_" + std::to_string(i);
    e.timestamp = 1000 + static_cast<std::uint64_t>(i);
    h.entradas.push_back(std::move(e));
  }
  for (const auto id : {"disable_telemetry", "mouse_precision_off", "notifications_off"}) {
    mudancas::AppliedOptimization e;
    e.optimization_id = id;
    h.entradas.push_back(std::move(e));
  }
  return h;
}

// Splits the 60 matches into a before and an after: the first 30 carry no change, the last 30
// carry every id in `em_vigor`. One match in three is FiveM.exe, which leaves cs2.exe 20 matches
// on each side.
std::vector<partida::MedicaoAutomatica> partidas(const std::vector<prova::MudancaEmVigor>& em_vigor) {
  std::vector<partida::MedicaoAutomatica> r(60);
  for (std::size_t i = 0; i < r.size(); ++i) {
    auto& m = r[i];
    m.jogo = i % 3 ? "cs2.exe" : "FiveM.exe";
    m.fps = 140 + static_cast<double>(i % 7);
    m.low_1pct = 70 + static_cast<double>(i % 5);
    m.confiavel = true;
    // An empty list has to be put in place first: the `->` below needs one to push into, and the
    // first 30 matches keep it as it is.
    m.aplicadas = std::vector<std::string>{};
    if (i >= 30)
      for (const auto& e : em_vigor) m.aplicadas->push_back(e.id);
  }
  return r;
}

void BM_CopiaSobATrava(benchmark::State& s) {
  const auto h = historico_cheio();
  for (auto _ : s) benchmark::DoNotOptimize(prova::mudancas_em_vigor(h));
}
BENCHMARK(BM_CopiaSobATrava)->Unit(benchmark::kMicrosecond);

// The history and the matches are built once, outside the timing; each iteration pays for the
// comparison, the protocol and its JSON.
void BM_SeisLinhas(benchmark::State& s) {
  const auto em_vigor = prova::mudancas_em_vigor(historico_cheio());
  const auto ms = partidas(em_vigor);
  for (auto _ : s) {
    const auto v = prova::comparar_antes_e_depois("cs2.exe", ms, em_vigor);
    benchmark::DoNotOptimize(prova::linhas_do_protocolo_para_json(prova::montar_protocolo(v, em_vigor), v));
  }
}
BENCHMARK(BM_SeisLinhas)->Unit(benchmark::kMicrosecond);

}  // namespace
