/*
 * Drives the Turbo's switch-on, switch-off, forget, latency choice and match launch against a
 * scripted environment. Tests set the measurement, power state or safe mode in f_ first, call the
 * function under test, then check the panel's JSON, the saved profile, the marks on disk and the
 * calls noted in f_. Launched work is only queued in f_.lancados until a test runs it. A queued
 * proof makes later switch-on and switch-off calls refuse, so tests that go on to switch off
 * mostly set safe mode, under which no proof is launched.
 */
#include "turbo/turbo_no_jogo.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "turbo/jogar.hpp"
#include "turbo/prova_do_turbo.hpp"
#include "turbo_falso.hpp"

namespace quelmo::turbo {
namespace {

using frame_boost::LimiteDeDesempenho;
using teste_falso::ComTurboFalso;

// Starts from a game held back by the graphics card, at 45 FPS on a 144 Hz screen. Tests that
// change nothing get a "Placa" recipe from it.
class Turbo : public ComTurboFalso {
 protected:
  Turbo() {
    f_.medida.limite = LimiteDeDesempenho::Gpu;
    f_.medida.fps = 45;
    f_.medida.hz = 144;
    f_.medida.placa = 99;
  }
  json::JsonOrdenado painel() { return painel_do_turbo(ambiente()); }
};

TEST_F(Turbo, PainelSemJogo) {
  f_.jogo.reset();
  // The comparison is on compact text, so it pins the order of the panel's members as well as
  // their values.
  EXPECT_EQ(json::escrever_json_compacto(painel()),
            R"({"jogo":null,"menor_atraso":false,"perfil":null,"passos":[],"ligado":false,"resultado":null,)"
            R"("prova":null,"provando":false,"prova_sozinha":false,"duracao_da_prova_s":318,"prova_passados_s":null,)"
            R"("ritmo":null})");
  EXPECT_EQ(turbo_ligar(ambiente(), std::nullopt).error(), ABRA_O_JOGO_TURBO);
  EXPECT_EQ(turbo_esquecer(ambiente()).error(), "Abra o jogo primeiro.");
  EXPECT_EQ(turbo_atraso(ambiente(), true).error(), "Abra o jogo primeiro.");
}

TEST_F(Turbo, LigarMedeGuardaLigaAEnergiaTravaABaseEMarcaAProvaSozinha) {
  auto p = turbo_ligar(ambiente(), std::nullopt);
  ASSERT_TRUE(p) << p.error();
  // The profile is kept under the catalogue key "cyberpunk", while the turbo_base mark checked
  // below holds the executable's name in lower case.
  const auto perfil = ler_perfil_turbo_do_jogo("cyberpunk");
  ASSERT_TRUE(perfil);
  // The first 82 characters end right after the memoria member, so what follows it is not compared
  // here.
  EXPECT_EQ(json::escrever_json_compacto(json::escrever(perfil->receita)).substr(0, 82),
            R"({"gargalo":"Placa","escala":null,"multiplicador":0,"energia":true,"memoria":false,)");
  EXPECT_TRUE(perfil->receita.explicacao.starts_with(INICIO_SEM_ESCALA));
  EXPECT_EQ(perfil->fps_antes, 45.0);
  // No verdict yet: the fake environment queued the proof and nothing has run it.
  EXPECT_FALSE(perfil->prova);
  EXPECT_TRUE(f_.energia);
  EXPECT_TRUE(turbo_ligou_a_energia());
  EXPECT_EQ(so::arquivos().ler(no_turbo("turbo_base")).value_or(""), "cyberpunk2077.exe");
  EXPECT_EQ((*p)["jogo"], "Cyberpunk 2077");
  EXPECT_EQ((*p)["ligado"], true);
  EXPECT_EQ((*p)["provando"], true);
  EXPECT_EQ((*p)["prova_sozinha"], true);
  EXPECT_EQ((*p)["passos"][1], "Energia de jogo: ligada.");
  EXPECT_EQ((*p)["passos"][2], "Geração de quadros: ligada.");
  ASSERT_EQ(f_.lancados.size(), 1u);
  EXPECT_EQ(f_.lancados[0].first, "prova_automatica_do_turbo");
  // A second switch-on while the proof is claimed starts nothing.
  EXPECT_EQ(turbo_ligar(ambiente(), std::nullopt).error(), PROVA_DO_TURBO_RODANDO_TEXTO);
  EXPECT_EQ(turbo_desligar(ambiente()).error(),
            "A prova do Turbo está rodando: espere ela terminar. Se o jogo piorar, ela desliga o Turbo sozinha.");
  EXPECT_EQ(f_.lancados.size(), 1u);
}

TEST_F(Turbo, ComAEscalaPermitidaQualidadeEGeracaoAutomatica) {
  f_.escala_permitida = true;
  ASSERT_TRUE(turbo_ligar(ambiente(), std::nullopt));
  const auto perfil = ler_perfil_turbo_do_jogo("cyberpunk");
  EXPECT_EQ(perfil->receita.escala, NivelDeEscala::Qualidade);
  // Zero is a stored multiplier and does not mean off: the panel step below still reports frame
  // generation as on.
  EXPECT_EQ(perfil->receita.multiplicador, std::uint8_t{0});
  EXPECT_EQ(painel()["passos"][2], "Escala Qualidade e geração de quadros: ligadas.");
}

TEST_F(Turbo, EnergiaJaLigadaNaoEDoTurboEOSafeModeNaoProva) {
  // Power is on before the Turbo starts, so the Turbo must not mark it as its own. Without the
  // mark, switching off leaves it on, which the last check confirms.
  f_.energia = true;
  f_.seguro = true;
  ASSERT_TRUE(turbo_ligar(ambiente(), std::nullopt));
  EXPECT_FALSE(turbo_ligou_a_energia());
  EXPECT_EQ(painel()["passos"][1], "Energia de jogo: já estava ligada.");
  EXPECT_TRUE(f_.lancados.empty());
  EXPECT_EQ(painel()["provando"], false);
  // Clears any claim by an automatic proof, which would make the switch-off below refuse.
  prova_automatica_pendente() = false;
  ASSERT_TRUE(turbo_desligar(ambiente()));
  EXPECT_TRUE(f_.energia);
}

TEST_F(Turbo, UmaFalhaDaEnergiaNaoDeixaAMarcaEviraUmPasso) {
  // The failure does not stop the switch-on. Its text takes the place of the power step, and no
  // mark is left that would make a later switch-off undo something that never happened.
  f_.falha_da_energia = "sem permissão";
  f_.seguro = true;
  ASSERT_TRUE(turbo_ligar(ambiente(), std::nullopt));
  EXPECT_FALSE(turbo_ligou_a_energia());
  EXPECT_EQ(painel()["passos"][1], "Energia de jogo: sem permissão");
}

TEST_F(Turbo, DesligarFechaASessaoDevolveAEnergiaESoltaABase) {
  // Safe mode keeps the proof from being launched, so the switch-off can follow at once.
  f_.seguro = true;
  f_.medida.fps = 50;
  f_.medida.hz = 240;
  ASSERT_TRUE(turbo_ligar(ambiente(), std::nullopt));
  // Seconds, then game frames, then frames on screen: 36000 / 600 gives 60 FPS, 72000 / 600 gives
  // 120 on screen, and 600 s is 10 minutes. Against the 50 FPS measured before, 60 is a gain of
  // 20%.
  f_.somas = {600, 36000, 72000, 0, 0};
  auto p = turbo_desligar(ambiente());
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(json::escrever_json_compacto((*p)["resultado"]),
            R"({"fps_antes":50.0,"fps_do_jogo":60.0,"ganho_pct":20.0,"fps_na_tela":120.0,"na_tela_medido":false,)"
            R"("minutos":10.0,"escala":null})");
  EXPECT_EQ((*p)["ligado"], false);
  EXPECT_TRUE((*p)["passos"].empty());
  EXPECT_FALSE(f_.energia);
  EXPECT_FALSE(turbo_ligou_a_energia());
  EXPECT_FALSE(so::arquivos().ler(no_turbo("turbo_base")));
  EXPECT_FALSE(f_.historico["limite_nvidia:cyberpunk2077.exe"]);

  // Under 30 s of generation the result is emptied; a recipe without generation keeps it.
  ASSERT_TRUE(turbo_ligar(ambiente(), true));
  // These sums would also give 60 FPS, 1200 / 20, but 20 s falls below the limit, so the result is
  // null.
  f_.somas = {20, 1200, 2400, 0, 0};
  EXPECT_EQ(turbo_desligar(ambiente()).value()["resultado"], nullptr);
}

TEST_F(Turbo, ProcessadorAcalmaOSegundoPlanoEDesligarDevolve) {
  f_.seguro = true;
  f_.medida.limite = LimiteDeDesempenho::CpuTodos;
  ASSERT_TRUE(turbo_ligar(ambiente(), std::nullopt));
  // The calming step comes last, and its text after the prefix is the line the fake's acalmar
  // returned.
  EXPECT_EQ(painel()["passos"].back(), "Segundo plano: chrome.exe acalmado.");
  ASSERT_TRUE(turbo_desligar(ambiente()));
  EXPECT_NE(std::find(f_.chamadas.begin(), f_.chamadas.end(), "devolver"), f_.chamadas.end());
}

TEST_F(Turbo, LongaOperacaoDeOutroRecusaODesligarComONomeDeQuemSegura) {
  {
    // The inner scope releases the proof's guard before the calibration below takes its own.
    mudancas::GuardaDeOperacaoLonga prova(mudancas::OperacaoLonga::Prova);
    EXPECT_EQ(turbo_desligar(ambiente()).error(), JA_HA_PROVA);
    EXPECT_EQ(turbo_ligar(ambiente(), std::nullopt).error(), PROVA_RODANDO_NO_LIGAR);
  }
  mudancas::GuardaDeOperacaoLonga g(mudancas::OperacaoLonga::Calibracao);
  EXPECT_EQ(turbo_desligar(ambiente()).error(), "Já tem uma calibração rodando.");
  // The calibration guard is still held here, so the changed message shows that the fast-core
  // measurement is reported ahead of it.
  nucleos_rapidos_rodando() = true;
  EXPECT_EQ(turbo_desligar(ambiente()).error(),
            "O Turbo está medindo os núcleos rápidos (cerca de 1 minuto): espere terminar para desligar.");
}

TEST_F(Turbo, EsquecerAtrasoEOJogoPeloNome) {
  f_.seguro = true;
  ASSERT_TRUE(turbo_ligar(ambiente(), std::nullopt));
  ASSERT_TRUE(json::escrever_json_compacto(turbo_receitas())
                  .starts_with(R"([{"id":"cyberpunk","nome":"Cyberpunk 2077","perfil":{"receita")"));
  // Found by its display name in any case and punctuation; a game outside the catalogue by its file name.
  EXPECT_EQ(turbo_do_jogo("Cyber-Punk 2077", std::nullopt).value()["id"], "cyberpunk");
  Perfis outro;
  // A key that is only a file name: "Meu Jogo!" must match "meujogo.exe" once case, space,
  // punctuation and extension are set aside.
  outro.jogos["meujogo.exe"] = Perfil{};
  EXPECT_EQ(resolver_jogo_do_turbo(outro, "Meu Jogo!"), "meujogo.exe");
  // A repeated extension is stripped completely, not just once.
  EXPECT_EQ(nome_do_jogo_pela_chave("meujogo.exe.exe"), "meujogo");
  // The other choice drops the recipe measured for this one.
  EXPECT_EQ(turbo_do_jogo("CYBERPUNK2077", true).value()["receita"], nullptr);
  EXPECT_EQ(turbo_do_jogo("nada disso", std::nullopt).value(),
            json::JsonOrdenado::parse(R"({"id":null,"receita":null,"menor_atraso":false,"competitivo":false})"));
  // Asking about an unknown game gives an empty answer, but setting a choice for one is an error,
  // since there is no key to store it under.
  EXPECT_EQ(turbo_do_jogo("nada disso", true).error(),
            "Este jogo ainda não é conhecido pelo Turbo: abra ele uma vez com o QUELMO aberto.");
  // Nothing was chosen or measured for this game, yet menor_atraso is true: a competitive game
  // starts with it on.
  const auto cs2 = turbo_do_jogo("Counter-Strike 2", std::nullopt).value();
  EXPECT_EQ(json::escrever_json_compacto(cs2), R"({"id":"cs2","receita":null,"menor_atraso":true,"competitivo":true})");

  ASSERT_TRUE(turbo_atraso(ambiente(), false));
  EXPECT_FALSE(ler_arquivo_turbo().menor_atraso.at("cyberpunk"));
  ASSERT_TRUE(turbo_ligar(ambiente(), std::nullopt));
  auto p = turbo_esquecer(ambiente());
  ASSERT_TRUE(p);
  EXPECT_EQ((*p)["perfil"], nullptr);
  // Forgetting drops the recipe but keeps the latency choice, which is stored separately.
  EXPECT_TRUE(ler_arquivo_turbo().menor_atraso.contains("cyberpunk"));
}

TEST_F(Turbo, UmaReceitaReprovadaNaoLigaDeNovo) {
  f_.seguro = true;
  ASSERT_TRUE(turbo_ligar(ambiente(), std::nullopt));
  // Plants the verdict by copying the profile, changing it and saving it back, so no proof has to
  // run.
  auto perfil = *ler_perfil_turbo_do_jogo("cyberpunk");
  perfil.prova = DesfechoDaProva::Piorou;
  ASSERT_TRUE(guardar_receita_do_jogo("cyberpunk", perfil));
  // Both forms of the call are refused, each with its own text.
  EXPECT_EQ(turbo_ligar(ambiente(), true).error(), RECEITA_REPROVADA);
  EXPECT_EQ(turbo_ligar(ambiente(), std::nullopt).error(), MESMA_RECEITA_REPROVADA);
  // A change of choice keeps a Piorou recipe, so the refusal survives it.
  ASSERT_TRUE(turbo_atraso(ambiente(), true));
  EXPECT_TRUE(ler_perfil_turbo_do_jogo("cyberpunk"));
}

TEST_F(Turbo, JogarComReceitaEmModoSeguroRecusaESemReceitaMedeNaPartida) {
  f_.jogo = JogoDoTurbo{77, "cs2.exe", "Counter-Strike 2"};
  // The measuring time of 5 is unlike the fake clock's 1700000000, so finding 5 again later shows
  // that the recipe was not measured anew.
  ASSERT_TRUE(guardar_receita_do_jogo("cs2", Perfil{{Gargalo::Processador, std::nullopt, std::nullopt, true, false, "p"},
                                                     100, 5, DesfechoDaProva::Ganhou}));
  std::vector<std::string> eventos;
  const EmissorDeEventos emitir = [&](std::string_view n, const std::string& c) {
    eventos.push_back(std::string(n) + " " + c);
  };
  // Safe mode reaches this task as its last argument; f_.seguro stays false throughout the test.
  tarefa_de_jogar(ambiente(), emitir, "Counter-Strike 2", "cs2.exe", true);
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_EQ(eventos[0], R"(partida:preparada {"jogo":"Counter-Strike 2","passos":[],"sem_receita":false,)"
                        R"("recusa":"O modo seguro está ligado: o QUELMO não aplica nada sozinho."})");
  // Out of safe mode the remembered recipe is taken as it is: measured_em and its proof stay.
  tarefa_de_jogar(ambiente(), emitir, "Counter-Strike 2", "cs2.exe", false);
  EXPECT_TRUE(eventos[1].find(R"("sem_receita":false,"recusa":null)") != std::string::npos) << eventos[1];
  EXPECT_EQ(ler_perfil_turbo_do_jogo("cs2")->medido_em, 5u);
  EXPECT_EQ(ler_perfil_turbo_do_jogo("cs2")->prova, DesfechoDaProva::Ganhou);
  EXPECT_TRUE(f_.lancados.empty());

  ASSERT_TRUE(turbo_desligar(ambiente()));
  // With the Turbo off, the saved recipe is removed, so the next launch takes the path without
  // one.
  ASSERT_TRUE(mudar_arquivo_turbo([](Perfis& p) { return p.jogos.erase("cs2") > 0; }));
  f_.medida.limite = LimiteDeDesempenho::CpuUmNucleo;
  // Safe mode refuses to apply a recipe but not to measure one: with none saved, recusa is null
  // and a measurement is queued.
  tarefa_de_jogar(ambiente(), emitir, "Counter-Strike 2", "cs2.exe", true);
  EXPECT_EQ(eventos[2], R"(partida:preparada {"jogo":"Counter-Strike 2","passos":[],"sem_receita":true,"recusa":null})");
  ASSERT_EQ(f_.lancados.size(), 1u);
  // Until the queue runs there are three events; the measurement adds the fourth and saves the
  // recipe.
  rodar_lancados();
  ASSERT_EQ(eventos.size(), 4u);
  EXPECT_TRUE(eventos[3].starts_with(R"(partida:receita_medida {"jogo":"Counter-Strike 2","explicacao":"O processador)"));
  EXPECT_EQ(ler_perfil_turbo_do_jogo("cs2")->receita.gargalo, Gargalo::Processador);
}

TEST_F(Turbo, AMedidaDaPartidaNaoGuardaSemGargaloEParaQuandoOJogoFecha) {
  // With no load there is no bottleneck to build a recipe from, so no profile may be written.
  f_.medida.limite = LimiteDeDesempenho::SemCarga;
  medir_receita_na_partida(ambiente(), {}, "Cyberpunk 2077", "cyberpunk2077.EXE");
  EXPECT_FALSE(ler_perfil_turbo_do_jogo("cyberpunk"));
  // The limit set below would give a recipe, so only the closed game can explain why none is
  // saved.
  f_.jogo.reset();
  f_.medida.limite = LimiteDeDesempenho::Gpu;
  medir_receita_na_partida(ambiente(), {}, "Cyberpunk 2077", "Cyberpunk2077.exe");
  EXPECT_FALSE(ler_perfil_turbo_do_jogo("cyberpunk"));
}

}  // namespace
}  // namespace quelmo::turbo
