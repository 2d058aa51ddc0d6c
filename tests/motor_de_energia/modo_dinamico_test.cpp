/*
 * Pins the mode that puts a saved game's parameters in force while that game runs and goes back
 * once it is gone. It works in rounds: rodada_do_modo_dinamico takes the environment and the last
 * state, and returns the next state with an event if there was a transition. Rodadas scripts the
 * environment and carries the state from one `rodar` to the next, so the order of calls in a test
 * stands for time passing. The last test covers the saved list itself, on a simulated machine's
 * files.
 */
#include "motor_de_energia/modo_dinamico.hpp"

#include <gtest/gtest.h>

#include "energia/pasta_de_energia.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::motor_de_energia {
namespace {

// `quando` is 1 unless given, so a test that saves the same game with another value can tell the
// new entry from the old one.
PerfilDeJogo perfil(std::string exe, std::uint64_t quando = 1) {
  PerfilDeJogo p;
  p.executavel = std::move(exe);
  p.parametros.estacionamento = Estacionamento::TodosAcordados;
  p.quando = quando;
  return p;
}

// A scripted machine for the round: what runs, what it was asked to do.
struct Rodadas {
  // These defaults let a round act; a test flips one to see it held back.
  bool ligado = true, elevado = true, impedido = false;
  // The order matters, since the first profile with a running process wins. "CS2.exe" differs in
  // case from the "cs2.exe" the tests run.
  std::vector<PerfilDeJogo> perfis = {perfil("CS2.exe"), perfil("valorant.exe")};
  std::vector<std::string> rodando;
  std::vector<std::string> feitos;
  std::optional<std::string> falha_ao_aplicar;
  EstadoDoModoDinamico estado;

  // The lambdas read the fields when called, so what a test changes between two rounds is seen by
  // the next one.
  std::optional<EventoDinamico> rodar() {
    AmbienteDoModoDinamico a;
    a.ligado = [this] { return ligado; };
    a.elevado = [this] { return elevado; };
    a.impedido = [this] { return impedido; };
    a.perfis = [this] { return perfis; };
    // Holds a list even when `rodando` is empty, so empty means that nothing runs and not that the
    // processes are unknown.
    a.processos = [this] { return std::optional(rodando); };
    a.aplicar = [this](const std::string& id, const Parametros&) -> Resultado<void> {
      // Logged before the failure check, so an apply that fails counts as tried.
      feitos.push_back(id);
      if (falha_ao_aplicar) return std::unexpected(*falha_ao_aplicar);
      return {};
    };
    a.voltar = [this]() -> Resultado<void> {
      feitos.push_back("voltar");
      return {};
    };
    auto [novo, evento] = rodada_do_modo_dinamico(a, estado);
    // Stored even without an event: the count of rounds without the game moves on silently.
    estado = novo;
    return evento;
  }
};

using T = TransicaoDinamica;

// One round without the game is not enough to leave, so a short gap in the process list does not
// switch the plan back and forth. Rounds here: enter, nothing, absent (count 1), kept out (still
// 1), absent (count 2, go back).
TEST(RodadaDinamica, EntraComOJogoESaiNaSegundaRodadaSemEle) {
  Rodadas r;
  r.rodando = {"explorer.exe", "cs2.exe"};
  // The event and the id carry the name as the profile spells it, not as the process does.
  EXPECT_EQ(r.rodar(), (EventoDinamico{T::EntrarNoPerfilDeJogo, "CS2.exe", std::nullopt}));
  EXPECT_EQ(r.feitos, (std::vector<std::string>{"jogo:CS2.exe"}));
  EXPECT_EQ(r.rodar(), std::nullopt) << "the plan is written only on a transition";
  r.rodando = {"explorer.exe"};
  EXPECT_EQ(r.rodar(), std::nullopt);
  // While kept out the counter stands still.
  r.impedido = true;
  EXPECT_EQ(r.rodar(), std::nullopt);
  EXPECT_EQ(r.estado.rodadas_sem_jogo, 1u);
  r.impedido = false;
  EXPECT_EQ(r.rodar(), (EventoDinamico{T::VoltarAoNormal, "CS2.exe", std::nullopt}));
  EXPECT_EQ(r.feitos.back(), "voltar");
  // Leaving clears the game and the in-profile mark, while the counter keeps its 2.
  EXPECT_EQ(r.estado, (EstadoDoModoDinamico{std::nullopt, 2, false}));
}

// The whole name must match, letter case aside. When several profiles match, their order in the
// saved list decides, not the order of the processes.
TEST(RodadaDinamica, QuemContaComoOJogo) {
  struct Caso {
    const char* nome;
    std::vector<std::string> rodando;
    std::optional<std::string> entra;
  };
  const std::vector<Caso> casos = {
      {"nome igual, caixa ignorada", {"CS2.EXE"}, "CS2.exe"},
      {"parte do nome nao conta", {"csrss.exe", "cs2.exe.bak"}, std::nullopt},
      {"o primeiro do arquivo ganha", {"valorant.exe", "cs2.exe"}, "CS2.exe"},
      {"so o segundo", {"VALORANT.exe"}, "valorant.exe"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Rodadas r;
    // A short name placed first, so any looser match, such as by prefix, would pick it for
    // "csrss.exe" or "cs2.exe".
    r.perfis.insert(r.perfis.begin(), perfil("cs.exe"));
    r.rodando = c.rodando;
    const auto e = r.rodar();
    EXPECT_EQ(e ? e->jogo : std::nullopt, c.entra);
  }
}

// Each pass takes away one condition: switched on, elevated, not kept out, some profile saved.
TEST(RodadaDinamica, SemCondicoesNadaMuda) {
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    Rodadas r;
    r.rodando = {"cs2.exe"};
    // One absent round is already counted and the game is not running, so a round with all
    // conditions met would reach 2 and call `voltar`. An unchanged state therefore shows that the
    // missing condition stopped it.
    r.estado = {std::string("CS2.exe"), 1, true};
    r.rodando.clear();
    if (i == 0) r.ligado = false;
    if (i == 1) r.elevado = false;
    if (i == 2) r.impedido = true;
    if (i == 3) r.perfis.clear();
    EXPECT_EQ(r.rodar(), std::nullopt);
    EXPECT_EQ(r.estado, (EstadoDoModoDinamico{std::string("CS2.exe"), 1, true}));
    EXPECT_TRUE(r.feitos.empty());
  }
}

// A failed apply is reported in the event but still marks the state as in the profile. Without
// that mark every round would try again and repeat the same error.
TEST(RodadaDinamica, FalhaAoAplicarContaComoDentro) {
  Rodadas r;
  r.rodando = {"cs2.exe"};
  r.falha_ao_aplicar = "sem direitos";
  EXPECT_EQ(r.rodar(), (EventoDinamico{T::EntrarNoPerfilDeJogo, "CS2.exe", "sem direitos"}));
  EXPECT_TRUE(r.estado.em_perfil);
  EXPECT_EQ(r.rodar(), std::nullopt) << "no retry while the game runs";
  EXPECT_EQ(json::escrever(EventoDinamico{T::VoltarAoNormal, "CS2.exe", std::nullopt}).dump(),
            R"({"transicao":"VoltarAoNormal","jogo":"CS2.exe","erro":null})");
}

TEST(PerfisDeJogo, GuardarTrocaOJogoPelaCaixaEPoeNoFim) {
  auto pc = so::simulado::MaquinaDeTeste().criar();
  // Puts the simulated machine in place for this scope. Declared after `pc`, it is destroyed
  // before it.
  so::GuardaDePlataforma guarda(pc.plataforma);
  EXPECT_TRUE(ler_perfis_de_jogo().empty());
  ASSERT_TRUE(guardar_perfil_de_jogo(perfil("cs2.exe")));
  ASSERT_TRUE(guardar_perfil_de_jogo(perfil("valorant.exe")));
  // Same game in another case: the old entry goes and the new one is added at the end, which
  // leaves valorant.exe first.
  const auto r = guardar_perfil_de_jogo(perfil("CS2.exe", 9));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, (std::vector<PerfilDeJogo>{perfil("valorant.exe"), perfil("CS2.exe", 9)}));
  EXPECT_EQ(ler_perfis_de_jogo(), *r);
  const auto texto = so::arquivos().ler(energia::na_pasta_de_energia(ARQUIVO_DOS_PERFIS));
  ASSERT_TRUE(texto);
  // The space after the colon shows that the file is written indented, and an unset choice is kept
  // as a null key.
  EXPECT_NE(texto->find("\"escolha\": null"), std::string::npos);

  // An unreadable file reads as no profiles; the next save sets it aside and starts afresh.
  ASSERT_TRUE(so::arquivos().escrever(energia::na_pasta_de_energia(ARQUIVO_DOS_PERFIS),
                                      R"([{"executavel":"a.exe","executavel":"b.exe"}])"));
  EXPECT_TRUE(ler_perfis_de_jogo().empty());
  ASSERT_TRUE(guardar_perfil_de_jogo(perfil("a.exe")));
  EXPECT_EQ(ler_perfis_de_jogo(), (std::vector<PerfilDeJogo>{perfil("a.exe")}));
  auto nomes = so::arquivos().listar(energia::pasta_de_energia());
  ASSERT_TRUE(nomes);
  // Exactly one: the earlier saves, over a missing or readable file, set nothing aside.
  EXPECT_EQ(std::count_if(nomes->begin(), nomes->end(), [](const auto& n) { return n.nome.find("ilegivel") != std::string::npos; }), 1);
}

}  // namespace
}  // namespace quelmo::motor_de_energia
