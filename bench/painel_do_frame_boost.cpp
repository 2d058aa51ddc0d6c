// The Frame Boost panel as the console polls it every 1.5 s: a game open with the own generator
// recommended, 1,000 measured matches and 200 change-history entries (one of them the game's base
// cap). The counters show the tools it started (none expected).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "hardware/jogo_aberto.hpp"
#include "mudancas/historico.hpp"
#include "partida/frame_boost_no_jogo.hpp"
#include "partida/medicoes.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/processos/contagem_de_execucoes.hpp"
#include "simulado/telas/estado_janelas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace {

namespace sim = quelmo::so::simulado;
namespace so = quelmo::so;
using namespace quelmo;

// Google Benchmark may call this several times while it settles the iteration count, so each call
// builds its own machine, measurements and history before timing.
void BM_PainelDoFrameBoost(benchmark::State& st) {
  auto pc = sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(100).criar();
  // Declared after pc and so destroyed before it; the file and clock calls below come after it.
  so::GuardaDePlataforma guarda(pc.plataforma);
  // Written by the lambda below and read again for j.pid, so the open game points at the process
  // the simulated machine holds.
  std::uint32_t pid = 0;
  const std::int64_t t = so::relogio().utc_ns();
  (void)pc.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    pid = sim::abrir_programa_com_janela(e, "Cyberpunk2077.exe", R"(D:\Jogos\Cyberpunk2077.exe)", t, 60,
                                         {0, 0, 1920, 1080}, true);
    return {};
  });
  const std::uint64_t agora = base::agora_unix();
  std::vector<partida::MedicaoAutomatica> medicoes;
  for (int i = 0; i < 1000; ++i) {
    partida::MedicaoAutomatica m;
    // Multiples of 4 go to the open game, 250 of the 1,000; the rest spread over 37 other names,
    // so i = 41 gives jogo4.exe.
    m.jogo = i % 4 == 0 ? "Cyberpunk2077.exe" : fmt::format("jogo{}.exe", i % 37);
    // One a minute in rising order, the last at agora - 40060, so all are older than the history
    // entries at agora - 1000.
    m.quando = agora - 100000 + static_cast<std::uint64_t>(i) * 60;
    m.fps = 50 + i % 30;
    m.low_1pct = m.fps * 0.8;
    m.segundos = 600;
    m.confiavel = true;
    m.versao_do_formato = partida::VERSAO_DO_FORMATO;
    medicoes.push_back(std::move(m));
  }
  // The text before the last backslash is the folder, created first so that the write has
  // somewhere to go.
  const std::string caminho = partida::montar_caminho_das_medicoes();
  (void)so::arquivos().criar_pastas(caminho.substr(0, caminho.rfind('\\')));
  (void)so::arquivos().escrever(caminho, partida::serializar_medicao_automatica(medicoes));
  auto h = mudancas::ler_historico_de_mudancas();
  for (int i = 0; i < 200; ++i) {
    mudancas::AppliedOptimization a;
    // Entry 150 alone carries a change; the other 199 have an id and an empty change list.
    a.optimization_id = i == 150 ? "limite_nvidia:cyberpunk2077.exe" : fmt::format("ajuste_{}", i);
    a.name = a.optimization_id;
    a.timestamp = agora - 1000;
    if (i == 150) a.changes.push_back(mudancas::LimiteNvidia{"Cyberpunk2077.exe", 48, false, "padrao", std::nullopt});
    h.entradas.push_back(std::move(a));
  }
  (void)mudancas::gravar_historico(h);

  hardware::JogoAberto j;
  j.pid = pid;
  j.executavel = "Cyberpunk2077.exe";
  j.nome = "Cyberpunk 2077";
  j.frame_boost_auto = hardware::ItemDeCompatibilidade{hardware::Recurso::FrameBoostQuelmo, "Gerador do QUELMO", {}};
  // Dereferences the optional, so it has to follow the line that fills it.
  j.recursos = {*j.frame_boost_auto};
  hardware::guardar_jogo_aberto(j);

  // Reset after the set-up, so that only what the loop starts is counted; the counters are totals
  // for the run, not per iteration.
  sim::zerar_contagem_de_execucoes();
  for (auto _ : st) {
    auto p = partida::montar_painel_do_frame_boost();
    benchmark::DoNotOptimize(p);
  }
  const auto c = sim::contagem_de_execucoes();
  st.counters["programas"] = static_cast<double>(c.programas);
  st.counters["scripts"] = static_cast<double>(c.scripts);
  // The open game is kept outside this function, so it is cleared for whatever runs next.
  hardware::guardar_jogo_aberto(std::nullopt);
}
BENCHMARK(BM_PainelDoFrameBoost)->Unit(benchmark::kMicrosecond);

}  // namespace
