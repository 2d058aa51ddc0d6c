// Game mode off and its status: what each outcome answers, what stays owed, the power plan of
// "gamemode:energia", and the snapshot.
#include <gtest/gtest.h>

#include <functional>

#include "acesso/programas.hpp"
#include "mudancas/restaurar_tudo_partes.hpp"
#include "pc_da_partida.hpp"
#include "partida/governador.hpp"
#include "partida/modo_jogo.hpp"

namespace quelmo::teste {
namespace {

using partida::Acalmado;
using partida::Eco;

// Windows' own GUIDs for the Balanced and High performance plans. powercfg takes and prints plans
// in this form, so a test can set one and search for it in the output.
constexpr std::string_view PLANO_EQUILIBRADO = "381b4222-f694-41f0-9685-ff5bb260df2e";
constexpr std::string_view PLANO_ALTO = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";

// The three programs run from the start because acalmado() looks them up by name in the live
// process list.
MaquinaDeTeste com_fundo() {
  MaquinaDeTeste m("windows11-de-fabrica");
  m.processo("Discord.exe", R"(C:\Users\jogador\AppData\Local\Discord\Discord.exe)")
      .processo("Spotify.exe", R"(C:\Users\jogador\AppData\Roaming\Spotify\Spotify.exe)")
      .processo("Steam.exe", R"(C:\Program Files (x86)\Steam\steam.exe)");
  return m;
}

class ModoJogoDesligado : public PcDaPartida {
 protected:
  ModoJogoDesligado() : PcDaPartida(com_fundo()) {}

  // Builds the record of a calmed program and also puts the machine in the matching state: the
  // process really drops to idle while the record keeps normal as the priority to give back.
  // Without that drop, switching off would have nothing visible to restore. The pid and start time
  // come from the running process. An unknown name fails the test and yields an empty record.
  Acalmado acalmado(const std::string& nome) {
    for (const auto& p : so::informacao().processos().value_or(std::vector<so::InformacaoDeProcesso>{}))
      if (p.nome == nome) {
        EXPECT_TRUE(so::controle().definir_prioridade(p.pid, so::PRIORIDADE_OCIOSA));
        return {p.pid, nome, p.inicio_unix, so::PRIORIDADE_NORMAL, Eco{Eco::Tipo::NaoMexido}};
      }
    ADD_FAILURE() << nome;
    return {};
  }
  // Zero covers both a process that isn't running and a priority that can't be read, so a
  // comparison with the normal priority fails in either case.
  std::uint32_t prioridade(const std::string& nome) {
    for (const auto& p : so::informacao().processos().value_or(std::vector<so::InformacaoDeProcesso>{}))
      if (p.nome == nome) return so::controle().prioridade(p.pid).value_or(0);
    return 0;
  }
  // Replaces whatever state the slot held. Arguments are evaluated before the call, so the process
  // lookups in acalmado() are over by the time the lock is taken.
  void governador_com(std::vector<Acalmado> acalmados) {
    auto& s = partida::slot_do_governador();
    std::lock_guard g(s.trava);
    s.estado.emplace();
    s.estado->acalmados = std::move(acalmados);
  }
  bool ha_estado() {
    auto& s = partida::slot_do_governador();
    std::lock_guard g(s.trava);
    return s.estado.has_value();
  }
  // Records the given plan as the one to go back to, under the key of the game mode; the active
  // plan isn't touched. A failed ASSERT here leaves only this helper, and the calling test goes
  // on.
  void entrada_de_energia(std::string_view guid) {
    ASSERT_TRUE(mudancas::registrar_no_historico(estado_.historico.valor,
                                                 {std::string(mudancas::CHAVE_DO_MODO_JOGO), "Modo jogo: energia", 1765000000,
                                                  {mudancas::PowerPlan{std::string(guid)}}}));
  }
  // A failed command gives an empty text, in which no GUID is found, so the expectation on the
  // plan fails instead of passing by accident.
  std::string plano_ativo() { return acesso::rodar_comando("powercfg", {"/getactivescheme"}, 60).value_or(""); }
  Resultado<std::string> desligar() { return partida::desligar_modo_jogo(estado_.historico.valor); }
};

TEST_F(ModoJogoDesligado, TextosPorCaso) {
  struct Caso {
    std::string nome;
    // A function rather than ready data: acalmado() changes priorities when called, so each case
    // has to do its setup just before its own switch-off and not while the table is built.
    std::function<void()> preparar;
    std::string resposta;  // "erro: <text>" for a failure
  };
  const std::string SO_EM_PARTE = "erro: Modo jogo desligado só em parte. ";
  // In the case left by a crash, the list on disk names Discord and a pid 424242 that the test
  // never starts. The answer counts one program, so the vanished one is neither counted as
  // returned nor reported as still owed.
  const std::vector<Caso> casos = {
      {"nada ligado, nada anotado", [] {}, "Modo jogo desligado."},
      {"três devolvidos", [&] { governador_com({acalmado("Discord.exe"), acalmado("Spotify.exe"), acalmado("Steam.exe")}); },
       "Modo jogo desligado. 3 programa(s) voltaram ao normal."},
      {"só o plano do histórico", [&] { entrada_de_energia(PLANO_ALTO); },
       "Modo jogo desligado. O plano de energia voltou ao de antes."},
      {"dois devolvidos e um recusado",
       [&] {
         governador_com({acalmado("Discord.exe"), acalmado("Spotify.exe"), acalmado("Steam.exe")});
         // Added after the programs were calmed: the rule refuses priority changes on Spotify.exe,
         // so set earlier it would also refuse the one made by acalmado().
         falhar(sim::RegraDeFalha{"controle.definir_prioridade", "Spotify.exe", {}, 0});
       },
       SO_EM_PARTE + "2 programa(s) voltaram ao normal. O Windows não deixou devolver ao normal: Spotify.exe. Continuam em "
                     "prioridade baixa. Estão anotados, e o QUELMO tenta de novo quando o próximo jogo fechar e na próxima "
                     "abertura."},
      {"sem estado, com o que uma queda deixou anotado",
       [&] { gravar("governador.json", partida::texto_dos_acalmados({acalmado("Discord.exe"), {424242, "x.exe", 1, 32, {}}})); },
       "Modo jogo desligado. 1 programa(s) voltaram ao normal."},
      {"anotação ilegível", [&] { gravar("governador.json", "[{]"); },
       SO_EM_PARTE + "E não consegui ler ou gravar a lista do que foi acalmado (" + caminho("governador.json") +
           " ilegível: "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    c.preparar();
    const auto r = desligar();
    if (c.resposta.starts_with("erro: ")) {
      ASSERT_FALSE(r) << *r;
      // The prefix "erro: " has six characters, dropped by substr(6). Only the start is compared,
      // since the unreadable-list case goes on with details of the read error that the table
      // leaves out.
      EXPECT_TRUE(r.error().starts_with(c.resposta.substr(6))) << r.error();
    } else {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(*r, c.resposta);
    }
    // The state goes away in every case, partial failures included; what is still owed lives in
    // the file, not in the slot.
    EXPECT_FALSE(ha_estado());
    EXPECT_TRUE(ids_no_historico().empty());
    // The cases share one machine. A refusal rule or a governador.json left from one case would
    // change the answer of the next, so both are cleared; the file may not exist, hence the
    // ignored result.
    sem_falhas();
    (void)so::arquivos().apagar(caminho("governador.json"));
  }
}

TEST_F(ModoJogoDesligado, AnotacaoIlegivelFicaIntactaEOTextoTerminaNoConselho) {
  gravar("governador.json", "[{]");
  const auto r = desligar();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().ends_with("): o que estiver nela pode não voltar sozinho — reiniciar o PC devolve tudo.")) << r.error();
  // A list that can't be parsed is left byte for byte as found, not replaced by an empty one.
  EXPECT_EQ(ler_arquivo("governador.json"), "[{]");
}

TEST_F(ModoJogoDesligado, PlanoDeVoltaEUmaSegundaVezSemNada) {
  // High performance is made active first, so that going back to Balanced is a real change and not
  // the plan that was already there.
  ASSERT_TRUE(acesso::rodar_comando("powercfg", {"/setactive", std::string(PLANO_ALTO)}, 60));
  entrada_de_energia(PLANO_EQUILIBRADO);
  governador_com({acalmado("Discord.exe")});
  auto r = desligar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Modo jogo desligado. 1 programa(s) voltaram ao normal. O plano de energia voltou ao de antes.");
  EXPECT_NE(plano_ativo().find(PLANO_EQUILIBRADO), std::string::npos) << plano_ativo();
  EXPECT_EQ(prioridade("Discord.exe"), so::PRIORIDADE_NORMAL);
  // The first call used up both the governor's state and the history entry, so the second answers
  // with the bare sentence and counts nothing.
  r = desligar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Modo jogo desligado.");
}

// A plan that did not come back stays recorded, so the next switch-off tries it again.
TEST_F(ModoJogoDesligado, PlanoQueNaoVoltaFicaAnotado) {
  entrada_de_energia(PLANO_EQUILIBRADO);
  governador_com({acalmado("Discord.exe")});
  // The failure applies once, so the second switch-off below gets through without lifting any
  // rule.
  ferramenta_falha_uma_vez("*powercfg*", "Parâmetros inválidos.");
  auto r = desligar();
  ASSERT_FALSE(r);
  EXPECT_EQ(ids_no_historico(), std::vector<std::string>{std::string(mudancas::CHAVE_DO_MODO_JOGO)});
  EXPECT_EQ(prioridade("Discord.exe"), so::PRIORIDADE_NORMAL);  // the programs went back before the plan
  EXPECT_EQ(mudancas::ler_historico_de_mudancas().entradas.size(), 1u);  // and on disk
  r = desligar();
  ASSERT_TRUE(r) << r.error();
  // No program count this time: Discord already went back in the first call, and only the plan was
  // still owed.
  EXPECT_EQ(*r, "Modo jogo desligado. O plano de energia voltou ao de antes.");
  EXPECT_TRUE(ids_no_historico().empty());
}

TEST_F(ModoJogoDesligado, Status) {
  // Takes a fresh snapshot on every call, from the current history entries and the governor's
  // slot.
  const auto json = [&] {
    return partida::status_do_modo_jogo_para_json(partida::estado_do_modo_jogo(estado_.historico.valor.entradas)).dump();
  };
  EXPECT_EQ(json(), R"({"game_running":false,"game":null,"active":false,"applied":[]})");
  entrada_de_energia(PLANO_EQUILIBRADO);
  // The recorded power plan alone makes the mode active, even with no game and no calmed program.
  EXPECT_EQ(json(), R"({"game_running":false,"game":null,"active":true,"applied":[]})");
  (void)mudancas::tirar_do_historico(estado_.historico.valor, mudancas::CHAVE_DO_MODO_JOGO);
  // The opposite half: with the plan's entry removed, the governor's state alone keeps the mode
  // active.
  governador_com({acalmado("Discord.exe"), acalmado("Spotify.exe")});
  {
    auto& s = partida::slot_do_governador();
    std::lock_guard g(s.trava);
    s.estado->pendentes = {{1, "Devido.exe", 1, 32, {}}};  // owed from before: not listed
  }
  EXPECT_EQ(json(), R"({"game_running":false,"game":null,"active":true,"applied":["Discord.exe","Spotify.exe"]})");
}

}  // namespace
}  // namespace quelmo::teste
