/*
 * Runs the Turbo's proof against a scripted fake game and checks both the verdict and the state
 * the machine is left in. The proof scenarios switch the Turbo on through ligar, set an effect or
 * a fault, and then call provar_turbo themselves. A proof goes through a warm-up and eight rounds,
 * reporting progress as events, and its marker on disk must be gone once it ends. Other tests
 * plant that marker or the game power mark by hand and call the start-up recovery, which has to
 * give power back as it was. The last ones cover the text made for sharing.
 */
#include "turbo/prova_do_turbo.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>

#include "turbo/julgamento_da_prova.hpp"
#include "turbo_falso.hpp"

namespace quelmo::turbo {
namespace {

using frame_boost::LimiteDeDesempenho;
using teste_falso::ComTurboFalso;

class Prova : public ComTurboFalso {
 protected:
  // A switched-on recipe with game power and a scale; the automatic proof is left claimed.
  void ligar() {
    // Card-bound at 45 fps on a 144 Hz monitor, with the scale allowed. The recipe tests expect
    // Qualidade, multiplier 0 and game power for that limit, fps and rate, so the proof has
    // something to compare.
    f_.escala_permitida = true;
    f_.medida.limite = LimiteDeDesempenho::Gpu;
    f_.medida.fps = 45;
    f_.medida.hz = 144;
    f_.medida.placa = 99;
    ASSERT_TRUE(turbo_ligar(ambiente(), std::nullopt));
    ASSERT_EQ(f_.lancados.size(), 1u);
    // The task launched by the switch-on is dropped without running, and the events go with it.
    // Later counts of tasks and events therefore cover the proof alone.
    f_.lancados.clear();
    f_.eventos.clear();
    // Tests that pass true to provar_turbo raise this flag again before the call.
    prova_automatica_pendente() = false;
  }
  std::vector<std::string> eventos_da_prova() {
    std::vector<std::string> v;
    // The prefix also matches turbo:prova_fim, so a full proof gives 10 entries: one for the
    // warm-up, eight for the rounds and one for the end.
    for (const auto& [n, c] : f_.eventos)
      if (n.starts_with("turbo:prova")) v.push_back(n + " " + c);
    return v;
  }
};

TEST_F(Prova, OitoRodadasAlternadasEUmGanho) {
  ligar();
  prova_automatica_pendente() = true;
  f_.efeito_fps = 0.08;
  f_.efeito_low = 0.08;
  auto r = provar_turbo(ambiente(), true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->desfecho, DesfechoDaProva::Ganhou);
  EXPECT_EQ(r->jogo, "Cyberpunk2077.exe");
  EXPECT_TRUE(r->leitura.starts_with("Com o Turbo o jogo rodou melhor neste PC"));
  const auto ev = eventos_da_prova();
  ASSERT_EQ(ev.size(), 10u);
  // Index 0 is the warm-up. It belongs to neither side, so com_turbo is null rather than false.
  EXPECT_EQ(ev[0], R"(turbo:prova {"indice":0,"total":8,"com_turbo":null,"segundos":30})");
  // Each side gets four rounds, and the positions balance: 1+4+6+7 without the Turbo and 2+3+5+8
  // with it both add up to 18. A steady drift during the match, such as the card heating up, then
  // weighs the same on both sides.
  const bool lados[] = {false, true, true, false, true, false, false, true};
  for (std::size_t i = 0; i < 8; ++i)
    EXPECT_EQ(ev[i + 1], fmt::format(R"(turbo:prova {{"indice":{},"total":8,"com_turbo":{},"segundos":30}})", i + 1,
                                     lados[i] ? "true" : "false"));
  EXPECT_EQ(ev[9], "turbo:prova_fim null");
  // The verdict is the judge's over the logged rounds.
  auto rodadas = r->rodadas;
  EXPECT_EQ(julgar_rodadas_da_prova(r->jogo, r->quando, 30, rodadas, false).desfecho, r->desfecho);
  // The verdict is also written into the game's stored recipe, under the key "cyberpunk" and not
  // the process name. Later switch-ons depend on it.
  EXPECT_EQ(ler_perfil_turbo_do_jogo("cyberpunk")->prova, DesfechoDaProva::Ganhou);
  EXPECT_EQ(ler_resultado_da_prova_turbo(), *r);
  EXPECT_FALSE(prova_automatica_pendente());
  EXPECT_FALSE(prova_do_turbo_rodando());
  EXPECT_FALSE(so::arquivos().ler(no_turbo(MARCA_DA_PROVA_DO_TURBO)));
  // Switched back on: game power the Turbo's again.
  EXPECT_TRUE(turbo_ligado());
  EXPECT_TRUE(f_.energia);
  EXPECT_TRUE(turbo_ligou_a_energia());
  ASSERT_EQ(f_.lancados.size(), 1u);
  EXPECT_EQ(f_.lancados[0].first, "nucleos_rapidos");
  EXPECT_EQ(painel_do_turbo(ambiente())["prova"]["desfecho"], "Ganhou");
  // The page reads the game by its title; the stored proof keeps the process.
  const auto pagina = resultado_da_prova_para_a_pagina(*r);
  EXPECT_EQ(pagina["jogo"], "Cyberpunk2077.exe");
  EXPECT_EQ(pagina["titulo"], "Cyberpunk 2077");
}

// While the proof runs the panel shows how far it is, started by the Turbo itself or not, and the
// switches that would disturb it are refused, the recipe's forgetting and the latency choice included.
TEST_F(Prova, DuranteAProvaOPainelMostraOQueAndouEORestoERecusado) {
  ligar();
  prova_automatica_pendente() = true;
  EXPECT_EQ(painel_do_turbo(ambiente())["prova_passados_s"], 0) << "claimed, not yet started";
  struct Visto {
    std::uint64_t passados;
    std::string esquecer, ligar, atraso;
  };
  std::vector<Visto> vistos;
  AmbienteDoTurbo a = f_.ambiente();
  // The init capture copies the original function before the assignment replaces it. Calling
  // a.medir_rodada from inside the lambda would call the wrapper itself without end. The panel and
  // the three switches are thus tried in the middle of a round.
  a.medir_rodada = [&, medir = a.medir_rodada](std::uint32_t pid, const std::string& exe, LadoDaRodada lado,
                                                std::uint64_t s) {
    vistos.push_back({painel_do_turbo(ambiente())["prova_passados_s"].get<std::uint64_t>(),
                      turbo_esquecer(ambiente()).error(),
                      turbo_ligar(ambiente(), true).error(),
                      turbo_atraso(ambiente(), true).error()});
    return medir(pid, exe, lado, s);
  };
  execucao_->de<AmbienteDoTurbo>() = a;
  ASSERT_TRUE(provar_turbo(ambiente(), true));
  ASSERT_EQ(vistos.size(), RODADAS_DA_PROVA);
  for (std::size_t r = 0; r < vistos.size(); ++r) {
    // For r = 2 the lower bound is the warm-up plus two pairs of settling and round. The upper
    // bound adds one more pair, since the round being measured may already count by the clock.
    SCOPED_TRACE(r);
    // The steps behind the round, plus at most the round's own length by the clock.
    const std::uint64_t antes = AQUECIMENTO_S + r * (ASSENTAR_S + SEGUNDOS_DA_RODADA);
    EXPECT_GE(vistos[r].passados, antes);
    EXPECT_LE(vistos[r].passados, antes + ASSENTAR_S + SEGUNDOS_DA_RODADA);
    EXPECT_EQ(vistos[r].esquecer, PROVA_DO_TURBO_RODANDO_TEXTO);
    EXPECT_EQ(vistos[r].ligar, PROVA_DO_TURBO_RODANDO_TEXTO);
    EXPECT_EQ(vistos[r].atraso, PROVA_DO_TURBO_RODANDO_TEXTO);
  }
  EXPECT_TRUE(ler_perfil_turbo_do_jogo("cyberpunk")) << "the recipe stays";
  EXPECT_EQ(painel_do_turbo(ambiente())["prova_passados_s"], nullptr);
}

TEST_F(Prova, PiorouDesligaSoltaABaseDoTurboENaoLigaMais) {
  ligar();
  f_.efeito_fps = -0.08;
  auto r = provar_turbo(ambiente(), false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->desfecho, DesfechoDaProva::Piorou);
  EXPECT_FALSE(r->ficou_com_quelmo);
  EXPECT_FALSE(turbo_ligado());
  EXPECT_FALSE(f_.energia);
  EXPECT_FALSE(f_.frame_boost);
  // The history key is the process name in lower case behind "limite_nvidia:". False here means
  // that the cap was released, and the turbo_base marker goes with it.
  EXPECT_FALSE(f_.historico["limite_nvidia:cyberpunk2077.exe"]);
  EXPECT_FALSE(so::arquivos().ler(no_turbo("turbo_base")));
  EXPECT_TRUE(f_.lancados.size() == 1u);
  // Even an explicit request to switch on is refused once the stored verdict is Piorou.
  EXPECT_EQ(turbo_ligar(ambiente(), true).error(), RECEITA_REPROVADA);
}

TEST_F(Prova, UmCapQueAProvaNaoCriouNaoESolto) {
  ligar();
  // The release after a loss goes by the turbo_base marker. With the marker erased, the same loss
  // as in the previous test must leave the cap in force.
  gravar_base_do_turbo(std::nullopt);  // the cap was the user's
  f_.efeito_fps = -0.08;
  ASSERT_TRUE(provar_turbo(ambiente(), false));
  EXPECT_TRUE(f_.historico["limite_nvidia:cyberpunk2077.exe"]);
}

TEST_F(Prova, PresentMonFalhandoNumaRodadaNaoComparaEReligaOTurbo) {
  ligar();
  // An effect of 0.3 would be a clear gain, so the verdict shows that one round without PresentMon
  // is enough to void the comparison. With no loss proved, the Turbo comes back on.
  f_.efeito_fps = 0.3;
  f_.rodada_sem_presentmon = 4;
  auto r = provar_turbo(ambiente(), false);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->desfecho, DesfechoDaProva::SemComparacaoJusta);
  EXPECT_EQ(r->leitura, LEITURA_CANAL_MUDOU);
  EXPECT_TRUE(turbo_ligado());
}

TEST_F(Prova, OJogoFechandoNoAquecimentoNadaMedeEUmaNovaProvaEAceita) {
  ligar();
  f_.fechar_no_segundo = 10;
  auto r = provar_turbo(ambiente(), false);
  EXPECT_EQ(r.error(), JOGO_FECHOU_NO_AQUECIMENTO);
  EXPECT_EQ(f_.rodadas, 0u);
  // The end event carries the error as a JSON string, where a completed proof sends null.
  EXPECT_EQ(eventos_da_prova().back(), "turbo:prova_fim \"O jogo fechou durante o aquecimento. Nada foi medido.\"");
  EXPECT_FALSE(so::arquivos().ler(no_turbo(MARCA_DA_PROVA_DO_TURBO)));
  EXPECT_FALSE(turbo_ligado());
  EXPECT_FALSE(f_.energia);
  EXPECT_TRUE(f_.lancados.empty());
  // The game has to be put back and its scheduled closing cancelled, or the second proof would
  // meet the same end. Its success shows that the failed one released its claim.
  f_.jogo = JogoDoTurbo{4242, "Cyberpunk2077.exe", "Cyberpunk 2077"};
  f_.fechar_no_segundo.reset();
  EXPECT_TRUE(provar_turbo(ambiente(), false));
}

TEST_F(Prova, RecusasAntesDeTomarQualquerCoisa) {
  EXPECT_EQ(provar_turbo(ambiente(), false).error(),
            "Ligue o Turbo uma vez neste jogo: a prova usa a receita que ele escolheu para ele.");
  ASSERT_TRUE(guardar_receita_do_jogo("cyberpunk", Perfil{{Gargalo::Processador, std::nullopt, 0, false, false, "g"}}));
  EXPECT_TRUE(provar_turbo(ambiente(), false).error().starts_with("Esta receita não muda o FPS do jogo"));
  // Only the energia flag differs from the recipe above, which changes no FPS. This one can be
  // proved, so the refusals that follow come from the later checks.
  ASSERT_TRUE(guardar_receita_do_jogo("cyberpunk", Perfil{{Gargalo::Processador, std::nullopt, 0, true, false, "g"}}));
  {
    mudancas::GuardaDeOperacaoLonga outra(mudancas::OperacaoLonga::Prova);
    EXPECT_EQ(provar_turbo(ambiente(), false).error(), JA_HA_PROVA);
    // The refused call must not release a claim that somebody else holds. The braces end each
    // guard before the next case.
    EXPECT_EQ(mudancas::OPERACAO_LONGA.load(), mudancas::OperacaoLonga::Prova);
  }
  {
    mudancas::GuardaDeOperacaoLonga outra(mudancas::OperacaoLonga::Calibracao);
    EXPECT_EQ(provar_turbo(ambiente(), false).error(), "Já tem uma calibração rodando.");
  }
  f_.jogo.reset();
  EXPECT_EQ(provar_turbo(ambiente(), false).error(), "Abra o jogo primeiro: a prova mede o jogo aberto.");
}

TEST_F(Prova, AMarcaNaAberturaDevolveAEnergiaSoQuandoEraDesligadaAntes) {
  // ASSERT inside this lambda returns from the lambda alone; a failed write is reported, but the
  // test goes on.
  auto marca = [](std::string_view t) {
    ASSERT_TRUE(so::arquivos().criar_pastas(pasta_do_turbo()));
    ASSERT_TRUE(so::arquivos().escrever(no_turbo(MARCA_DA_PROVA_DO_TURBO), t));
  };
  EXPECT_EQ(restaurar_prova_interrompida(ambiente()).value(), std::nullopt);

  // A kill in a round with the Turbo, game power off before the proof.
  marca(R"({"energia_antes":false})");
  f_.energia = true;
  EXPECT_EQ(restaurar_prova_interrompida(ambiente()).value(), "energia de jogo desligada, como estava antes da prova");
  EXPECT_FALSE(f_.energia);
  EXPECT_FALSE(so::arquivos().ler(no_turbo(MARCA_DA_PROVA_DO_TURBO)));

  // Spaces around the object and unknown keys are accepted. Power was on before the proof, so it
  // stays on.
  marca(R"( {"energia_antes":true,"outro":1} )");
  f_.energia = true;
  EXPECT_EQ(restaurar_prova_interrompida(ambiente()).value(), "nada a devolver");
  EXPECT_TRUE(f_.energia);

  // An unreadable marker is set aside, never deleted: each keeps its bytes beside the folder's files.
  std::set<std::string> ruins;
  // Broken JSON, a missing key, a number in place of a boolean, and text after the object. None is
  // an error for the caller: the result is the same as with no marker.
  for (std::string_view ruim : {"{", R"({"x":1})", R"({"energia_antes":1})", R"({"energia_antes":true} x)"}) {
    marca(ruim);
    ruins.insert(std::string(ruim));
    EXPECT_EQ(restaurar_prova_interrompida(ambiente()).value(), std::nullopt) << ruim;
    EXPECT_FALSE(so::arquivos().ler(no_turbo(MARCA_DA_PROVA_DO_TURBO))) << ruim;
  }
  // Contents are compared, not file names. The four inputs differ, so a copy overwritten by the
  // next one would leave the set short.
  std::set<std::string> de_lado;
  for (const auto& e : so::arquivos().listar(pasta_do_turbo()).value_or(std::vector<so::EntradaDePasta>{}))
    if (e.nome.starts_with(std::string(MARCA_DA_PROVA_DO_TURBO) + ".ilegivel-"))
      de_lado.insert(so::arquivos().ler(no_turbo(e.nome)).value_or(""));
  EXPECT_EQ(de_lado, ruins);

  // Game power that does not go off keeps the marker for the next start.
  marca(R"({"energia_antes":false})");
  f_.falha_da_energia = "negado";
  EXPECT_EQ(restaurar_prova_interrompida(ambiente()).error(), "negado");
  EXPECT_TRUE(so::arquivos().ler(no_turbo(MARCA_DA_PROVA_DO_TURBO)));
}

// A proof cut short whose marker the start-up could not act on yet: game power was off before it.
// A new proof finds power on (that proof left it so) and must still give back "off", not "on".
TEST_F(Prova, AMarcaDeUmaProvaCortadaValeSobreOQueANovaProvaAcha) {
  ligar();
  marcar_energia_do_turbo(false);
  f_.energia = true;
  ASSERT_TRUE(so::arquivos().criar_pastas(pasta_do_turbo()));
  ASSERT_TRUE(so::arquivos().escrever(no_turbo(MARCA_DA_PROVA_DO_TURBO), R"({"energia_antes":false})"));
  // Closing during the warm-up ends the proof early, so the final power state comes from the
  // give-back and not from a verdict.
  f_.fechar_no_segundo = 10;
  EXPECT_EQ(provar_turbo(ambiente(), false).error(), JOGO_FECHOU_NO_AQUECIMENTO);
  EXPECT_FALSE(f_.energia);
  EXPECT_FALSE(so::arquivos().ler(no_turbo(MARCA_DA_PROVA_DO_TURBO)));
}

TEST_F(Prova, EnergiaQueOTurboDeixouLigadaSaiNaAbertura) {
  f_.energia = true;
  marcar_energia_do_turbo(true);
  EXPECT_EQ(devolver_energia_do_turbo_na_abertura(ambiente()), "energia de jogo desligada");
  EXPECT_FALSE(f_.energia);
  EXPECT_FALSE(turbo_ligou_a_energia());
  // The first call cleared the power mark, so a second finds nothing to do.
  EXPECT_EQ(devolver_energia_do_turbo_na_abertura(ambiente()), std::nullopt);
}

TEST_F(Prova, TextoParaCompartilharDoFiveM) {
  namespace rep = medicao::repeticoes;
  EXPECT_EQ(texto_da_prova_do_turbo(ambiente(), std::nullopt).error(),
            "Ainda não há prova do Turbo neste PC. Toque em Provar no cartão do Turbo.");
  f_.jogo.reset();
  ResultadoDaProva r;
  // The process name ends in a terminal escape sequence. The shared text must show the plain title
  // FiveM, even with no game open.
  r.jogo = "FiveM_b3095_GTAProcess.exe\x1b[2J";
  r.quando = 1700000000;
  r.segundos_por_rodada = 30;
  r.rodadas.resize(8);
  r.fps_sem = rep::Resumo{"sem", 4, 96.5, 96.5, 0.3, 0.42};
  r.fps_com = rep::Resumo{"com", 4, 110, 110, 1.5, 2.1};
  r.diferenca_fps = rep::Diferenca{rep::Diferenca::Real{13.5, 14.0, 11}};
  r.desfecho = DesfechoDaProva::Ganhou;
  ASSERT_TRUE(gravar_resultado_da_prova_turbo(r));
  // The literal is split because B is a hexadecimal digit and would otherwise be read as part of
  // the \x07 escape. The control character must vanish from the text.
  auto t = texto_da_prova_do_turbo(ambiente(), std::string("Placa \x07" "Boa"));
  ASSERT_TRUE(t) << t.error();
  EXPECT_TRUE(t->starts_with("QUELMO · prova no jogo — FiveM\nsem o Turbo × Turbo, 8 rodadas de 30 s")) << *t;
  // 96.5 is printed as 96, not 97, and 14.0 as +14,0%, with a decimal comma.
  EXPECT_NE(t->find("FPS do jogo: 96 ± 0,5 → 110 ± 3 (+14,0%)"), std::string::npos) << *t;
  EXPECT_NE(t->find("Placa Boa · "), std::string::npos) << *t;
  EXPECT_EQ(t->find('\x07'), std::string::npos);

  r.desfecho = DesfechoDaProva::SemComparacaoJusta;
  ASSERT_TRUE(gravar_resultado_da_prova_turbo(r));
  EXPECT_TRUE(texto_da_prova_do_turbo(ambiente(), std::nullopt)
                  .error()
                  .starts_with("A última prova não teve comparação justa"));
}

TEST(RotuloDaReceita, EscalaEEnergia) {
  EXPECT_EQ(rotulo_da_receita(AmbienteDoTurbo{}, ""), "Turbo");
  EXPECT_EQ(texto_de_fora_para_compartilhar(std::string(300, 'a')).size(), 200u);
  // The three bytes are U+2028, the Unicode line separator, which is dropped just like the
  // newline. The cut above keeps 200 of 300 characters.
  EXPECT_EQ(texto_de_fora_para_compartilhar("a\nb\xe2\x80\xa8" "c"), "abc");
}

}  // namespace
}  // namespace quelmo::turbo
