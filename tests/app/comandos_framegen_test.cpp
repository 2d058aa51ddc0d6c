// The frame-generation commands through the dispatcher: a round measured on the simulated PC, the
// judges over the rounds handed back as JSON, the detection, and each bad argument named.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/ambiente_do_app.hpp"
#include "acesso/sondas.hpp"
#include "comandos/comandos.hpp"
#include "frame_boost/medicao_de_geracao.hpp"
#include "medicao/presentmon.hpp"
#include "medicao/resumo_de_captura.hpp"
#include "mudancas/historico.hpp"
#include "partida/medicoes.hpp"
#include "simulado/maquina/estado.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::teste {
namespace {

namespace sim = so::simulado;
using JsonFg = nlohmann::ordered_json;

// Arguments are serialised to text and sent through the command table, so the tests below exercise
// argument reading and error wording as well as the command itself.
RespostaDoApp chamar_framegen(std::string_view nome, const JsonFg& argumentos) {
  return chamar_na_tabela(app::tabela_de_comandos(), nome, argumentos.dump());
}

// A game held at 58 fps with steady frames, and a generator beside it that shows twice as many.
sim::MaquinaDeTeste pc_com_jogo(sim::MaquinaDeTeste pc = sim::MaquinaDeTeste().fator_do_relogio(10)) {
  // The cap of 58 sits just under the 60 Hz passed in several rounds, and the low noise and
  // absence of stutters let the tests use tolerances of 1 or 2 fps around 58 and 116.
  sim::ModeloDeQuadros jogo;
  jogo.processo = "Cyberpunk2077.exe";
  jogo.limite_fps = 58;
  jogo.ruido = 0.01;
  jogo.engasgos_por_minuto = 0;
  // The generator is a second frame model tied to the game by process name through multiplica. It
  // has no limit of its own here: what it shows follows the game's rate, 58 x 2 = 116, up to the
  // display's refresh.
  sim::ModeloDeQuadros lossless;
  lossless.processo = "LosslessScaling.exe";
  lossless.multiplica = jogo.processo;
  lossless.ruido = 0.01;
  lossless.engasgos_por_minuto = 0;
  // Frame models and processes are separate entries in the simulated machine. Both use the same
  // names, so the process found by a fragment such as "cyber" is the one that has frames to
  // measure.
  pc.processo(jogo.processo, R"(D:\Jogos\Cyberpunk2077.exe)");
  pc.processo(lossless.processo, R"(C:\Program Files (x86)\Steam\steamapps\common\Lossless Scaling\LosslessScaling.exe)");
  // The models are captured by value, so the callback holds no reference to this function's
  // locals, whenever the builder runs it.
  return pc.com([=](sim::EstadoDaMaquina& e) {
    e.quadros.jogos.push_back(jogo);
    e.quadros.jogos.push_back(lossless);
  });
}

// The machine is handed to the base constructor, so the game and the generator are in place before
// a test body starts.
class ComandosDeGeracao : public ComMaquina {
 protected:
  ComandosDeGeracao() : ComMaquina(pc_com_jogo()) {}
};

TEST_F(ComandosDeGeracao, RodadaMedidaPorTecnologia) {
  // The baseline round leaves out tecnologia and uses a factor of 1. It comes back with a null
  // technology and a measured rendered rate.
  const auto base = chamar_framegen("framegen_medir", {{"processo", "cyber"}, {"segundos", 2}, {"multiplicador", 1}, {"hz", 60}});
  ASSERT_TRUE(base.ok) << base.texto;
  auto j = JsonFg::parse(base.texto);
  EXPECT_NEAR(j["rodada"]["segundos"].get<double>(), 5, 0.3) << "2 s asked are 5 measured";
  EXPECT_EQ(j["rodada"]["tecnologia"], nullptr);
  EXPECT_EQ(j["rodada"]["multiplicador"], 1);
  EXPECT_EQ(j["rodada"]["fps_renderizado"]["origem"], "Medido");
  EXPECT_NEAR(j["rodada"]["fps_renderizado"]["valor"].get<double>(), 58, 1);
  // 58 fps on a 60 Hz display already counts as being at the limit, so generation is judged
  // unnecessary and a cap of 57 is suggested.
  EXPECT_EQ(j["prontidao"], JsonFg::parse(R"({"nivel":"Desnecessaria","motivos":["JaNoLimiteDoMonitor"]})"));
  EXPECT_EQ(j["tela"], JsonFg::parse(R"({"casamento":"NoLimite","limite_sugerido":57})"));
  // Five seconds at 58 fps are about 290 frames, more than the 240 allowed here, so the bound
  // checks that the sample sent back is cut down and not the full list.
  EXPECT_LE(j["rodada"]["amostra_ms"].size(), 240u);

  // With this technology the displayed rate is calculated, not observed: 58 x 3 = 174, which is
  // above 60 Hz. No displayed frame times exist to describe, so ritmo_exibido is null, and
  // readiness is not judged for this round.
  const auto smooth = chamar_framegen(
      "framegen_medir", {{"processo", "cyber"}, {"segundos", 5}, {"tecnologia", "SmoothMotion"}, {"multiplicador", 3}, {"hz", 60}});
  ASSERT_TRUE(smooth.ok) << smooth.texto;
  j = JsonFg::parse(smooth.texto);
  EXPECT_EQ(j["rodada"]["fps_exibido"]["origem"], "Estimado");
  EXPECT_EQ(j["rodada"]["fps_exibido"]["base"], "MedidoVezesMultiplicador");
  EXPECT_EQ(j["rodada"]["ritmo_exibido"], nullptr);
  EXPECT_EQ(j["prontidao"], nullptr);
  EXPECT_EQ(j["tela"]["casamento"], "AcimaDoMonitor");

  // Here the generator is a process with frames of its own, so the displayed rate and its pacing
  // are measured and multiplicador_medido can be compared with the requested factor.
  const auto lossless = chamar_framegen(
      "framegen_medir", {{"processo", "cyber"}, {"segundos", 5}, {"tecnologia", "LosslessScaling"}, {"multiplicador", 2}, {"hz", 144}});
  ASSERT_TRUE(lossless.ok) << lossless.texto;
  j = JsonFg::parse(lossless.texto);
  // The generator doubles the game's 58 fps, never past the display.
  double hz = 60;
  // The expected ceiling comes from the primary monitor of the machine, not from the hz argument
  // of 144, with 60 kept if no monitor is marked primary. At 60 Hz the measured factor is 60 / 58,
  // about 1.03; from 116 Hz upwards it is 2.
  for (const auto& m : acesso::listar_monitores(false))
    if (m.principal) hz = m.hz_atual;
  const double exibido = std::min(116.0, hz);
  EXPECT_EQ(j["rodada"]["fps_exibido"]["origem"], "Medido");
  EXPECT_NEAR(j["rodada"]["fps_exibido"]["valor"].get<double>(), exibido, 2);
  EXPECT_NEAR(j["rodada"]["multiplicador_medido"].get<double>(), exibido / 58, 0.05);
  EXPECT_TRUE(j["rodada"]["ritmo_exibido"].is_object());

  // QUELMO is a recognised name, yet the round is refused with one fixed message. Comparing
  // against the shared constant keeps the test in step with its wording.
  const auto quelmo = chamar_framegen(
      "framegen_medir", {{"processo", "cyber"}, {"segundos", 5}, {"tecnologia", "QUELMO"}, {"multiplicador", 2}, {"hz", 144}});
  EXPECT_FALSE(quelmo.ok);
  EXPECT_EQ(quelmo.texto, frame_boost::GERADOR_DO_QUELMO_DESLIGADO);
}

// Smooth Motion on in the game's driver profile before it started: the driver shows a frame between
// each two of the game's, which call no Present, so the rounds still measure what the game renders while
// the capture's displayed rows show twice as many.
class ComandosComSmoothMotionLigado : public ComMaquina {
 protected:
  // Passing a machine replaces the default argument of pc_com_jogo, so the clock factor of 10 has
  // to be given again. The driver profile is added last and names the same executable as the
  // simulated game.
  ComandosComSmoothMotionLigado()
      : ComMaquina(pc_com_jogo(sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(10)).com([](sim::EstadoDaMaquina& e) {
          sim::definir_valor(e.registro, so::Raiz::HKLM, R"(SIMULADO\Drivers)", "Nvidia",
                             sim::valor_sz(R"({"perfis":[{"nome":"QUELMO - Cyberpunk2077.exe",
                                              "aplicacoes":["Cyberpunk2077.exe"],"ajustes":{"2966652096":1}}]})"));
        })) {}
};

TEST_F(ComandosComSmoothMotionLigado, RodadasMedemOJogoEACapturaVeADobra) {
  // The same machine is measured twice, without a technology and with it named. Only the name
  // changes the displayed figure: 58 when null, even with a factor of 2 in the arguments, and 58 x
  // 2 = 116 when it is given. The rendered rate stays at 58 in both.
  for (const JsonFg& tecnologia : {JsonFg(nullptr), JsonFg("SmoothMotion")}) {
    SCOPED_TRACE(tecnologia.dump());
    const auto r = chamar_framegen("framegen_medir", {{"processo", "cyber"}, {"segundos", 5}, {"tecnologia", tecnologia},
                                                      {"multiplicador", 2}, {"hz", 144}});
    ASSERT_TRUE(r.ok) << r.texto;
    const auto j = JsonFg::parse(r.texto);
    EXPECT_EQ(j["rodada"]["fps_renderizado"]["origem"], "Medido");
    EXPECT_NEAR(j["rodada"]["fps_renderizado"]["valor"].get<double>(), 58, 1);
    EXPECT_NEAR(j["rodada"]["fps_exibido"]["valor"].get<double>(), tecnologia.is_null() ? 58 : 116, 2);
  }
  // The pid is read from the simulated state because the capture takes a pid and not a name. The
  // fallback is written 0u because the lambda's return type is deduced, so both returns must have
  // the same type.
  const std::uint32_t pid = pc_.maquina->consultar([](const sim::EstadoDaMaquina& e) {
    for (const auto& p : e.processos)
      if (p.nome == "Cyberpunk2077.exe") return p.pid;
    return 0u;
  });
  const auto captura = medicao::capturar_presentmon(pid, 3);
  ASSERT_TRUE(captura) << captura.error();
  const auto resumo = medicao::resumir_presentmon(*captura);
  ASSERT_TRUE(resumo) << resumo.error();
  // The capture tells apart what the game renders and what reaches the screen, 58 against 116. The
  // doubling shows up with no generator listed, since no other process presents the additional
  // frames.
  EXPECT_NEAR(resumo->fps_do_jogo_medio, 58, 1.5);
  EXPECT_NEAR(resumo->fps_exibido, 116, 4);
  EXPECT_TRUE(resumo->geradores.empty()) << "shown only as displayed rows";
}

TEST(ComandosDeGeracaoSemDireitos, TextoDaMedicaoDeQuadros) {
  // Declaration order matters: the guard uses the platform owned by pc and is destroyed before it.
  // The wait at the end of the test must also finish while both are still alive.
  auto pc = pc_com_jogo(sim::MaquinaDeTeste().elevado(false)).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  // A factor of 0 does not stop the call at argument reading; the answer is the one about running
  // as administrator.
  const auto r = chamar_framegen("framegen_medir", {{"processo", "cyber"}, {"segundos", 5}, {"multiplicador", 0}, {"hz", 60}});
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.texto.starts_with("Medir quadros exige executar como administrador")) << r.texto;
  // The sampler the failed capture let go still reads this machine.
  EXPECT_TRUE(frame_boost::esperar_amostradores_soltos(std::chrono::seconds(30)));
}

// A written round, as framegen_medir would have answered it.
JsonFg rodada(double exibido, double renderizado, std::string base_r, double render_ms, double acrescimo_ms, double consistencia,
            double picos, std::optional<std::string> tecnologia) {
  // One pacing block serves both the rendered and the displayed side. Only the stutters per minute
  // and the consistency vary between rounds, so those are the pacing inputs that can move a score.
  const JsonFg ritmo = {{"amostras", 500}, {"media_ms", 10}, {"p95_ms", 12}, {"p99_ms", 14}, {"low_1pct_fps", 70},
                      {"low_01pct_fps", 60}, {"oscilacao_ms", 1}, {"picos_por_minuto", picos}, {"consistencia", consistencia},
                      {"confiavel", true}};
  const JsonFg desconhecido = {{"origem", "Desconhecido"}, {"motivo", "ExigeSensor"}};
  // An empty base_r marks the rendered rate as measured. Any other text makes it an estimate that
  // carries this text as its base, as in a round showing 160 with factor 2, whose rendered rate is
  // 160 / 2 = 80.
  JsonFg renderizado_j = base_r.empty() ? JsonFg{{"origem", "Medido"}, {"valor", renderizado}}
                                      : JsonFg{{"origem", "Estimado"}, {"valor", renderizado}, {"base", base_r}};
  // The presence of tecnologia decides three fields together: the name or null, the factor 2 or 1,
  // and the base of the added delay. Keeping them tied avoids a round that contradicts itself.
  return {{"tecnologia", tecnologia ? JsonFg(*tecnologia) : JsonFg(nullptr)},
          {"multiplicador", tecnologia ? 2 : 1},
          {"fps_renderizado", renderizado_j},
          {"fps_exibido", {{"origem", "Medido"}, {"valor", exibido}}},
          {"ritmo_renderizado", ritmo},
          {"ritmo_exibido", ritmo},
          {"latencia",
           {{"renderizacao_ms", {{"origem", "Estimado"}, {"valor", render_ms}, {"base", "IntervaloDoQuadro"}}},
            {"acrescimo_da_geracao_ms",
             {{"origem", "Estimado"}, {"valor", acrescimo_ms}, {"base", tecnologia ? "UmQuadroRetido" : "SemGeracao"}}},
            {"jogo_ms", desconhecido},
            {"tela_ms", desconhecido}}},
          {"multiplicador_medido", nullptr},
          {"amostra_ms", JsonFg::array({10.0, 11.0})},
          {"segundos", 5.0}};
}

// Generation off: 90 fps rendered and shown, 1000 / 90 = 11.1 ms per frame, and no added delay.
const JsonFg D = rodada(90, 90, "", 11.1, 0, 85, 2, std::nullopt);
// Generation on: 160 shown from 80 rendered, 1000 / 80 = 12.5 ms per frame, plus one retained
// frame of another 12.5 ms.
const JsonFg G = rodada(160, 80, "MedidoDivididoPeloMultiplicador", 12.5, 12.5, 88, 1, "DlssFg");

TEST(ComandosDeComparacao, RespostaDoExemploEEscolha) {
  // The explicit JsonFg::array calls matter: in a plain brace list, nlohmann turns pairs that
  // start with a string into an object, and the artefact would arrive as a key and a value.
  const auto r = chamar_framegen("framegen_comparar", {{"desligado", D}, {"ligado", G}, {"perfil", "Competitivo"}, {"hz", 144},
                                                       {"artefatos", JsonFg::array({JsonFg::array({"RespostaPesada", "Forte"})})}});
  ASSERT_TRUE(r.ok) << r.texto;
  // The whole text is compared, so key order and rounding are fixed too. From the two rounds:
  // shown (160 - 90) / 90 = 77.8 %, rendered (80 - 90) / 90 = -11.1 %, added delay (12.5 + 12.5) -
  // 11.1 = 13.9 ms, and 160 is past the 144 Hz display.
  EXPECT_EQ(r.texto,
            R"({"comparacao":{"perfil":"Competitivo","pontos_desligado":{"total":84.0,"fluidez":63.0,"resposta":85.0,"estabilidade":81.0},)"
            R"("pontos_ligado":{"total":62.0,"fluidez":100.0,"resposta":52.0,"estabilidade":86.0},"exibido_pct":77.8,)"
            R"("renderizado_pct":-11.1,"atraso_acrescentado_ms":13.9,"decisao":"Desligar",)"
            R"("motivos":["RenderizadoCaiu","AtrasoAcrescentadoAlto","ArtefatosIncomodos","PassouDoMonitor"],"confianca_pct":80.0},)"
            R"("artefatos":{"nota":63.0,"nivel":"Incomodo"}})");
  // The same two rounds give the opposite decision once the profile favours fluidity and no
  // artefacts are reported. An empty list yields a null artefatos, and a null derivaPct is
  // accepted as not given.
  const auto sem_artefatos = chamar_framegen(
      "framegen_comparar", {{"desligado", D}, {"ligado", G}, {"perfil", "MaximaFluidez"}, {"hz", 144}, {"artefatos", JsonFg::array()}, {"derivaPct", nullptr}});
  ASSERT_TRUE(sem_artefatos.ok) << sem_artefatos.texto;
  EXPECT_EQ(JsonFg::parse(sem_artefatos.texto)["artefatos"], nullptr);
  EXPECT_EQ(JsonFg::parse(sem_artefatos.texto)["comparacao"]["decisao"], "Manter");

  // The answer is a bare JSON number or null. Two identical rounds pin down how a tie is answered,
  // the Competitivo row shows that no candidate may be chosen, and the empty list also gives null.
  const struct {
    JsonFg testadas;
    const char* perfil;
    std::string resposta;
  } melhores[] = {
      {JsonFg::array({G, G}), "MaximaFluidez", "1"},
      {JsonFg::array({G, G}), "Competitivo", "null"},
      {JsonFg::array(), "MaximaFluidez", "null"},
  };
  for (const auto& m : melhores) {
    const auto r2 = chamar_framegen("framegen_melhor", {{"desligado", D}, {"testadas", m.testadas}, {"perfil", m.perfil}, {"hz", 144}});
    ASSERT_TRUE(r2.ok) << r2.texto;
    EXPECT_EQ(r2.texto, m.resposta) << m.perfil;
  }
}

TEST(ComandosDeComparacao, CadaArgumentoRuimNomeado) {
  // A valid set of arguments that the framegen_comparar cases start from, so that a refusal can be
  // traced to what the case changed.
  const JsonFg bons = {{"desligado", D}, {"ligado", G}, {"perfil", "Equilibrado"}, {"hz", 144}, {"artefatos", JsonFg::array()}};
  // Returns a copy of the valid arguments with one entry replaced. A discarded value serves as the
  // signal to remove the key, which lets a missing hz be tested apart from a null one.
  const auto com = [&](const char* chave, JsonFg valor) {
    JsonFg a = bons;
    if (valor.is_discarded()) a.erase(chave);
    else a[chave] = std::move(valor);
    return a;
  };
  // The values of D in key order, as an array without the last of its ten fields. It checks that a
  // round in list form with nine items is refused.
  JsonFg nove = JsonFg::array();
  for (const auto& [k, v] : D.items())
    if (k != "segundos") nove.push_back(v);
  // Three numbers stand where the pacing block has ten fields, so the error lies inside a nested
  // value while the name expected is still that of the outer argument, desligado.
  JsonFg ritmo_curto = D;
  ritmo_curto["ritmo_renderizado"] = JsonFg::array({1, 2, 3});
  JsonFg sem_amostra = G;
  sem_amostra.erase("amostra_ms");
  // 256 is one past the largest value of an unsigned byte and would turn into 0 if narrowed to
  // one, so it has to be refused and not wrapped.
  JsonFg fator_256 = G;
  fator_256["multiplicador"] = 256;
  JsonFg tecnologia_estranha = G;
  tecnologia_estranha["tecnologia"] = "FrameGenX";
  // Both ligado and perfil are bad here.
  JsonFg dois_ruins = com("perfil", "Casual");
  dois_ruins["ligado"] = sem_amostra;
  // Each row holds a command, its arguments and the top-level argument the error must name. The
  // rows cover wrong shape, wrong type, unknown names, missing keys and numbers out of range; a
  // bad round inside testadas is reported as testadas.
  const struct {
    const char* comando;
    JsonFg argumentos;
    const char* chave;
  } casos[] = {
      {"framegen_comparar", com("desligado", nove), "desligado"},
      {"framegen_comparar", com("desligado", ritmo_curto), "desligado"},
      {"framegen_comparar", com("ligado", sem_amostra), "ligado"},
      {"framegen_comparar", com("ligado", fator_256), "ligado"},
      {"framegen_comparar", com("ligado", tecnologia_estranha), "ligado"},
      {"framegen_comparar", com("perfil", "Casual"), "perfil"},
      {"framegen_comparar", com("hz", JsonFg(nullptr)), "hz"},
      {"framegen_comparar", com("hz", JsonFg(JsonFg::value_t::discarded)), "hz"},
      {"framegen_comparar", com("artefatos", JsonFg::array({JsonFg::array({"Fantasmas"})})), "artefatos"},
      {"framegen_comparar", com("artefatos", JsonFg::array({JsonFg::array({"Fantasmas", "Leve", "Leve"})})), "artefatos"},
      {"framegen_comparar", com("artefatos", JsonFg::array({JsonFg::array({"Fantasmas", "Muito"})})), "artefatos"},
      {"framegen_comparar", com("derivaPct", "3"), "derivaPct"},
      // The first failing argument in reading order is the one named.
      {"framegen_comparar", dois_ruins, "ligado"},
      {"framegen_melhor", {{"desligado", D}, {"testadas", JsonFg::array({G, nove})}, {"perfil", "Equilibrado"}, {"hz", 144}}, "testadas"},
      {"framegen_melhor", {{"desligado", D}, {"testadas", G}, {"perfil", "Equilibrado"}, {"hz", 144}}, "testadas"},
      {"framegen_medir", {{"processo", "cyber"}, {"segundos", -1}, {"multiplicador", 2}, {"hz", 60}}, "segundos"},
      {"framegen_medir", {{"processo", "cyber"}, {"segundos", 5}, {"multiplicador", 2.5}, {"hz", 60}}, "multiplicador"},
      {"framegen_medir", {{"processo", "cyber"}, {"segundos", 5}, {"tecnologia", "Dlss"}, {"multiplicador", 2}, {"hz", 60}}, "tecnologia"},
      {"framegen_medir", {{"segundos", 5}, {"multiplicador", 2}, {"hz", 60}}, "processo"},
      {"framegen_detectar", {{"processo", 5}}, "processo"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.argumentos.dump().substr(0, 200));
    const auto r = chamar_framegen(c.comando, c.argumentos);
    EXPECT_FALSE(r.ok);
    // Two wordings count as naming the argument: its name between backticks, or its name after the
    // word key. A new error text has to keep one of them, and must also mention the command, as
    // checked below.
    const bool nomeia = r.texto.find(std::string("`") + c.chave + "`") != std::string::npos ||
                        r.texto.find(std::string("key ") + c.chave) != std::string::npos;
    EXPECT_TRUE(nomeia) << r.texto;
    EXPECT_NE(r.texto.find(c.comando), std::string::npos) << r.texto;
  }
}

class DeteccaoNoPcNvidia : public ComMaquina {
 protected:
  DeteccaoNoPcNvidia() : ComMaquina(sim::MaquinaDeTeste("desktop-nvidia")) {}
};

TEST_F(DeteccaoNoPcNvidia, PlacaJogoEOpcoes) {
  // The detection accepts a game name without a matching process: gta5 is recognised as GtaVLegacy
  // while processo comes back null.
  const auto r = chamar_framegen("framegen_detectar", {{"processo", "gta5"}});
  ASSERT_TRUE(r.ok) << r.texto;
  const auto j = JsonFg::parse(r.texto);
  EXPECT_EQ(j["placa"]["arquitetura"], "Rtx40");
  EXPECT_EQ(j["jogo"], "GtaVLegacy");
  EXPECT_EQ(j["processo"], nullptr);
  // The size is asserted first because the checks below index up to position 5, and reading past
  // the end of a const JSON array is undefined.
  ASSERT_EQ(j["opcoes"].size(), 6u);
  EXPECT_EQ(j["opcoes"][0], JsonFg::parse(R"({"tecnologia":"DlssFg","tipo":"Nativa","disponibilidade":"DependeDoJogo","multiplicadores":[2],"o_jogo_oferece":false})"));
  EXPECT_EQ(j["opcoes"][5]["tecnologia"], "LosslessScaling");
  EXPECT_EQ(j["opcoes"][5]["disponibilidade"], "NaoEncontrado");
  // ordered_json keeps the keys in the order of the text, so this compares the order of the answer
  // as well as its set of keys.
  std::vector<std::string> chaves;
  for (const auto& [k, v] : j.items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{"placa", "tela", "jogo", "processo", "lossless_scaling", "opcoes"}));
}

class DeteccaoComLosslessAberto : public ComMaquina {
 protected:
  // The open process is the sole difference from the fixture above, where the same program is
  // reported as NaoEncontrado.
  DeteccaoComLosslessAberto()
      : ComMaquina(sim::MaquinaDeTeste("desktop-nvidia").processo("LosslessScaling.exe", R"(D:\Apps\LosslessScaling.exe)")) {}
};

TEST_F(DeteccaoComLosslessAberto, ProgramaAbertoContaComoInstalado) {
  const auto r = chamar_framegen("framegen_detectar", JsonFg::object());
  ASSERT_TRUE(r.ok) << r.texto;
  const auto j = JsonFg::parse(r.texto);
  EXPECT_EQ(j["lossless_scaling"], true);
  EXPECT_EQ(j["opcoes"][5]["disponibilidade"], "Instalado");
  // Without a processo argument no game is identified, so whether the game offers the technology
  // is null, meaning unknown, and not the false given for a named game.
  EXPECT_EQ(j["jogo"], nullptr);
  EXPECT_EQ(j["opcoes"][0]["o_jogo_oferece"], nullptr);
}

}  // namespace
}  // namespace quelmo::teste

namespace quelmo::teste {
namespace {

// The library's before and after come from the change ids recorded with each match.
class BibliotecaPorIds : public ComMaquina {};

TEST_F(BibliotecaPorIds, AntesDepoisEForaPelasMudancasEmVigor) {
  // The change x is recorded in the history first, which makes it the one change in place when the
  // library sorts the matches.
  auto h = mudancas::ler_historico_de_mudancas();
  ASSERT_TRUE(mudancas::registrar_no_historico(h, mudancas::AppliedOptimization{"x", "X", 100, {}}));
  std::vector<partida::MedicaoAutomatica> ms;
  // Builds one match of the same game. Reliability and the absence of visible generation are equal
  // in all of them, so the rate, the time and the applied ids are what set the matches apart.
  const auto partida_de = [&](std::uint64_t quando, double fps, std::vector<std::string> aplicadas) {
    partida::MedicaoAutomatica m;
    m.jogo = "cs2.exe";
    m.quando = quando;
    m.fps = fps;
    m.low_1pct = fps / 2;
    m.confiavel = true;
    m.geracao = frame_boost::GeracaoVista::NenhumaVisivel;
    m.aplicadas = std::move(aplicadas);
    ms.push_back(m);
  };
  // Three matches without changes centre on 100 fps and three with x on 120. Their times are not
  // pushed in ascending order: 300, 301, 299 and then 520, 521, 519.
  for (double f : {100.0, 101.0, 99.0}) partida_de(200 + static_cast<std::uint64_t>(f), f, {});
  for (double f : {120.0, 121.0, 119.0}) partida_de(400 + static_cast<std::uint64_t>(f), f, {"x"});
  // At 300 fps this match would distort the gain if it were counted with those that had x alone.
  partida_de(900, 300, {"x", "y"});  // with a change no longer in place
  const auto caminho = partida::montar_caminho_das_medicoes();
  // The folder is created before the write, and the file is written before the command is called,
  // since the matches reach it through this path.
  ASSERT_TRUE(so::arquivos().criar_pastas(*base::pasta_de(caminho)));
  ASSERT_TRUE(so::arquivos().escrever(caminho, partida::serializar_medicao_automatica(ms)));

  const auto r = chamar_framegen("biblioteca_de_jogos", JsonFg::object());
  ASSERT_TRUE(r.ok) << r.texto;
  const auto j = JsonFg::parse(r.texto);
  ASSERT_EQ(j.size(), 1u);
  // Totals and gain use different sets. The match with y counts among the 7 and gives the best
  // rate of 300, yet the gain remains (120 - 100) / 100 = 20 %; averaging it in with the x matches
  // would give 165 fps and a gain of 65 %.
  EXPECT_EQ(j[0]["partidas"], 7);
  EXPECT_EQ(j[0]["melhor_fps"], 300.0);
  EXPECT_EQ(j[0]["ganho_fps"]["estado"], "Medido") << j[0]["ganho_fps"].dump();
  EXPECT_NEAR(j[0]["ganho_fps"]["pct"].get<double>(), 20, 1e-6) << j[0]["ganho_fps"].dump();
}

}  // namespace
}  // namespace quelmo::teste
