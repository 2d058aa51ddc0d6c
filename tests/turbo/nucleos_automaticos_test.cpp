/*
 * Tests the rule that picks a core choice from two measured differences, and the automatic pass
 * that pins running games to the performance cores. The pass keeps no memory of its own here: each
 * call returns the set of handled pids, and the caller must hand it to the next call. The Maquina
 * fake supplies names, mask and processes and records each attempt to pin.
 */
#include "turbo/nucleos_automaticos.hpp"

#include <gtest/gtest.h>

namespace quelmo::turbo {
namespace {

using medicao::repeticoes::Diferenca;

// Three kinds of evidence: a difference beyond the noise with its sign, one within the noise, and
// one without enough rounds to tell.
Diferenca real(double delta) { return Diferenca{Diferenca::Real{delta, std::nullopt, 1}}; }
Diferenca igual() { return Diferenca{Diferenca::Indistinguivel{0.5, 1}}; }
Diferenca sem() { return Diferenca{Diferenca::SemRepeticoes{"faltam rodadas"}}; }

TEST(EscolhaDeNucleos, TabelaDeDecisao) {
  const auto S = EscolhaDeNucleos::SoDesempenho, T = EscolhaDeNucleos::TodosOsNucleos;
  struct Caso {
    const char* nome;
    Diferenca fps, low;
    EscolhaDeNucleos esperado;
  };
  // Performance cores need at least one real gain and no real loss in the other measure.
  // Everything else falls back to all cores, including a real difference of exactly 0, which
  // counts as neither.
  const std::vector<Caso> casos = {
      {"fps sobe, low sobe", real(12), real(3), S},
      {"fps sobe, low indistinguivel", real(12), igual(), S},
      {"fps sobe, low sem repeticoes", real(12), sem(), S},
      {"fps sobe, low cai", real(12), real(-3), T},
      {"fps indistinguivel, low sobe", igual(), real(4), S},
      {"fps sem repeticoes, low sobe", sem(), real(4), S},
      {"nenhum dos dois", igual(), igual(), T},
      {"ambos sem repeticoes", sem(), sem(), T},
      {"fps igual, low cai", igual(), real(-1), T},
      {"fps cai, low sobe", real(-2), real(5), T},
      {"fps cai, low indistinguivel", real(-2), igual(), T},
      {"delta zero real nao conta", real(0), real(0), T},
  };
  for (const auto& c : casos) EXPECT_EQ(decidir_escolha_de_nucleos(c.fps, c.low), c.esperado) << c.nome;
}

struct Maquina {
  std::vector<std::string> nomes = {"cs2.exe"};
  std::optional<std::uint64_t> mascara = 4095;
  std::vector<ProcessoEmExecucao> rodando;
  std::vector<std::uint32_t> recusados;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> presos;
  int listagens = 0;

  AmbienteDosNucleosAutomaticos ambiente() {
    AmbienteDosNucleosAutomaticos a;
    a.nomes_so_desempenho = [this] { return nomes; };
    a.mascara_de_desempenho = [this] { return mascara; };
    a.processos = [this] {
      ++listagens;
      return std::optional(rodando);
    };
    a.prender = [this](std::uint32_t pid, std::uint64_t m) -> Resultado<void> {
      // Recorded before the refusal is decided, so presos holds attempts and not successes; the
      // test of refused processes relies on that.
      presos.emplace_back(pid, m);
      if (std::find(recusados.begin(), recusados.end(), pid) != recusados.end()) return falha("acesso negado");
      return {};
    };
    return a;
  }
};

TEST(NucleosAutomaticos, PrendeUmaVezPorProcessoEDeNovoAoReabrir) {
  Maquina m;
  m.rodando = {{10, "explorer.exe"}, {20, "CS2.exe"}, {30, "vgc.exe"}};
  // CS2.exe matches the rule cs2.exe whatever its case, and the name comes back in the rule's
  // spelling.
  auto r = aplicar_cpuset_automatico(m.ambiente(), {});
  EXPECT_EQ(r.presos, (std::vector<std::string>{"cs2.exe"}));
  EXPECT_EQ(m.presos, (std::vector<std::pair<std::uint32_t, std::uint64_t>>{{20, 4095}}));
  r = aplicar_cpuset_automatico(m.ambiente(), r.tratados);
  EXPECT_TRUE(r.presos.empty()) << "the same process is not pinned again";
  // Restarted under a new pid: the old one leaves the set and the new one is pinned.
  m.rodando = {{10, "explorer.exe"}, {21, "cs2.exe"}};
  // Pid 20 is no longer running and drops out of the set, so it does not grow with every restart.
  // Pid 21 is not in it and gets pinned.
  r = aplicar_cpuset_automatico(m.ambiente(), r.tratados);
  EXPECT_EQ(r.presos, (std::vector<std::string>{"cs2.exe"}));
  EXPECT_EQ(r.tratados, (std::set<std::uint32_t>{21}));
}

TEST(NucleosAutomaticos, RecusaNaoETentadaDeNovo) {
  Maquina m;
  m.rodando = {{20, "cs2.exe"}};
  m.recusados = {20};
  auto r = aplicar_cpuset_automatico(m.ambiente(), {});
  EXPECT_TRUE(r.presos.empty());
  // A refused pid must also enter the handled set; otherwise each pass would try it again and this
  // count would reach 2.
  r = aplicar_cpuset_automatico(m.ambiente(), r.tratados);
  EXPECT_EQ(m.presos.size(), 1u);
}

TEST(NucleosAutomaticos, SemRegraOuSemNucleosDeDesempenho) {
  Maquina sem_regra;
  sem_regra.nomes.clear();
  // With no names left the pids 1 and 2 are forgotten without listing processes, so a rule added
  // later starts afresh.
  auto r = aplicar_cpuset_automatico(sem_regra.ambiente(), {1, 2});
  EXPECT_TRUE(r.tratados.empty()) << "the last rule gone empties the set";
  EXPECT_EQ(sem_regra.listagens, 0);

  Maquina iguais;
  iguais.mascara = std::nullopt;
  iguais.rodando = {{20, "cs2.exe"}};
  r = aplicar_cpuset_automatico(iguais.ambiente(), {7});
  // Unlike the case without rules, a missing mask hands the set back unchanged.
  EXPECT_EQ(r.tratados, (std::set<std::uint32_t>{7}));
  EXPECT_EQ(iguais.listagens, 0) << "no process listing off a hybrid processor";
  EXPECT_TRUE(iguais.presos.empty());
}

}  // namespace
}  // namespace quelmo::turbo
