// One calming round of game mode's governor over a machine with 400 processes, of which 20 compete
// with the game: the round of a session already open (its process table made, the competitors
// calmed), as the game-mode task runs it every 6 s. The first round's 500 ms sampling wait is left out.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <mutex>

#include "partida/governador.hpp"
#include "partida/governador_no_jogo.hpp"
#include "partida/portao.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace {

namespace sim = quelmo::so::simulado;
namespace partida = quelmo::partida;
namespace so = quelmo::so;

void BM_RodadaDoGovernador(benchmark::State& st) {
  auto pc = sim::MaquinaDeTeste()
                .fator_do_relogio(1e6)
                .com([](sim::EstadoDaMaquina& e) {
                  for (int i = 0; i < 400; ++i) {
                    sim::ProcessoSimulado p;
                    p.pid = sim::novo_id(e);
                    p.nome = fmt::format("programa{}.exe", i);
                    p.caminho = fmt::format(R"(C:\Programas\p{}\programa{}.exe)", i, i);
                    p.usuario = e.usuario;
                    p.cpu_pct = i % 20 == 0 ? 5 : 0.5;
                    p.threads.resize(2);
                    e.processos.push_back(std::move(p));
                  }
                })
                .processo("cs2.exe", R"(D:\Jogos\cs2\cs2.exe)")
                .criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  std::uint32_t jogo = 0;
  for (const auto& p : so::informacao().processos().value_or(std::vector<so::InformacaoDeProcesso>{}))
    if (p.nome == "cs2.exe") jogo = p.pid;
  auto& slot = partida::slot_do_governador();
  {
    std::lock_guard g(slot.trava);
    slot.estado = partida::carregar_governador(partida::MODO_ACALMA, std::string("cs2"), jogo);
    (void)partida::rodada_do_governador("Counter-Strike 2", jogo, {});  // the table and the calming, once
  }
  std::size_t acalmados = 0;
  for (auto _ : st) {
    auto portao = partida::travar_portao();
    std::lock_guard g(slot.trava);
    benchmark::DoNotOptimize(partida::rodada_do_governador("Counter-Strike 2", jogo, {}));
    acalmados = slot.estado->acalmados.size();
  }
  st.counters["acalmados"] = static_cast<double>(acalmados);
  std::lock_guard g(slot.trava);
  slot.estado.reset();
}
BENCHMARK(BM_RodadaDoGovernador)->Unit(benchmark::kMicrosecond);

}  // namespace
