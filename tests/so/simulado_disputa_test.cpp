// What the simulated PC gives the governor: processor time per process from its load, a game's
// processor cost that grows with the load of background programs that were not calmed, and the
// throttling query that older Windows 10 builds do not answer.
#include <gtest/gtest.h>

#include <chrono>

#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/quadros/modelo_de_quadros.hpp"

namespace quelmo::teste {
namespace {

namespace sim = so::simulado;

// Places processes of known load in a simulated machine and checks what a governor would read from
// it: processor time, a game's cost factor and the throttling state. This helper takes a new id
// from the given state but does not add the process to it, so callers adjust the result and push
// it themselves.
sim::ProcessoSimulado processo(sim::EstadoDaMaquina& e, std::string nome, double cpu) {
  sim::ProcessoSimulado p;
  p.pid = sim::novo_id(e);
  p.nome = std::move(nome);
  p.usuario = e.usuario;
  p.cpu_pct = cpu;
  return p;
}

TEST(SimuladoDisputa, TempoDeCpuDaUmaParteDaMaquina) {
  auto pc = sim::MaquinaDeTeste("desktop-gamer").fator_do_relogio(1000).com([](sim::EstadoDaMaquina& e) {
    e.processos.push_back(processo(e, "carga10.exe", 10));
  }).criar();
  so::GuardaDePlataforma g(pc.plataforma);
  // Accumulated processor time in units of 100 ns, or 0 if the process is not listed; only the
  // difference between two readings matters.
  auto tempo = [] {
    for (const auto& p : so::informacao().processos().value_or(std::vector<so::InformacaoDeProcesso>{}))
      if (p.nome == "carga10.exe") return p.tempo_de_cpu_100ns;
    return std::uint64_t{0};
  };
  const auto t0 = tempo();
  const auto m0 = so::relogio().monotonico();
  so::relogio().dormir(std::chrono::seconds(10));
  // The window is measured instead of assumed to be 10 s, since a sleep may overrun; 1e7 converts
  // seconds to units of 100 ns.
  const double janela = std::chrono::duration<double>(so::relogio().monotonico() - m0).count() * 1e7;
  const double logicos = so::sistema().processador().logicos;
  // The load is a share of the whole machine: with 20 logical processors, 10% for 10 s adds 20 s
  // of processor time, and 20 / 10 / 20 = 0.10.
  EXPECT_NEAR(static_cast<double>(tempo() - t0) / janela / logicos, 0.10, 0.005);
}

TEST(SimuladoDisputa, CustoDoJogoCresceComOQueNaoFoiAcalmado) {
  struct Caso {
    const char* nome;
    double coeficiente;
    std::uint32_t prioridade_do_fundo;
    int sinal;  // of (factor with the background) - (factor without it)
  };
  // Lowering the background's priority below normal removes its whole effect, even with a positive
  // coefficient.
  const Caso casos[] = {
      {"positivo, fundo normal", 0.01, so::PRIORIDADE_NORMAL, 1},
      {"positivo, fundo acalmado", 0.01, so::PRIORIDADE_ABAIXO_DO_NORMAL, 0},
      {"zero", 0, so::PRIORIDADE_NORMAL, 0},
      {"negativo", -0.01, so::PRIORIDADE_NORMAL, -1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    double fator[2] = {0, 0};
    // Each round builds its own state, first without and then with the background program, so that
    // this program is the only difference.
    for (int com_fundo = 0; com_fundo < 2; ++com_fundo) {
      sim::EstadoDaMaquina e;
      sim::ModeloDeQuadros m;
      m.processo = "cs2.exe";
      m.custo_da_disputa = c.coeficiente;
      e.quadros.jogos.push_back(m);
      e.processos.push_back(processo(e, "cs2.exe", 30));
      if (com_fundo) {
        auto p = processo(e, "chrome.exe", 20);
        p.prioridade = c.prioridade_do_fundo;
        e.processos.push_back(p);
      }
      const auto jogos = sim::jogos_em_execucao(e, 60);
      ASSERT_EQ(jogos.size(), 1u);
      fator[com_fundo] = jogos[0].fator_de_cpu;
    }
    const double d = fator[1] - fator[0];
    // Reduces the difference to 1, 0 or -1, treating anything within 1e-9 as zero.
    EXPECT_EQ((d > 1e-9) - (d < -1e-9), c.sinal) << d;
  }
}

TEST(SimuladoDisputa, ConsultaDoThrottlingFalhaEmBuildsAntigas) {
  std::uint32_t pid = 0;
  auto pc = sim::MaquinaDeTeste("desktop-gamer").com([&](sim::EstadoDaMaquina& e) {
    auto p = processo(e, "chrome.exe", 1);
    // Kept outside the lambda because the queries below need the pid after the machine is built.
    pid = p.pid;
    e.processos.push_back(p);
    e.windows.build = 17763;
  }).criar();
  so::GuardaDePlataforma g(pc.plataforma);
  auto q = so::controle().ecoqos(pid);
  ASSERT_FALSE(q);
  EXPECT_EQ(q.error(), so::ERRO_PARAMETRO_INVALIDO);
  EXPECT_TRUE(so::controle().definir_ecoqos(pid, {1, 1}));  // setting it still works there
}

}  // namespace
}  // namespace quelmo::teste
