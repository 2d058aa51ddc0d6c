// FiveM's field of view and FPS counter in fivem.cfg: the text rules, the notes, requests carried out
// at once or once the game closes, giving back, undo everything, and one step at a time.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "app/ambiente_do_app.hpp"
#include "jogos/fivem.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::jogos {
namespace {

namespace sim = so::simulado;
using Json = nlohmann::ordered_json;

const std::string kCfg = R"(C:\Users\jogador\AppData\Roaming\CitizenFX\fivem.cfg)";
const std::string kNotaDoFov = R"(C:\Users\jogador\AppData\Roaming\brevane\fov-fivem.json)";
const std::string kNotaDoContador = R"(C:\Users\jogador\AppData\Roaming\brevane\contador-fivem.json)";
const std::string kFiveM = R"(C:\Users\jogador\AppData\Local\FiveM\FiveM.exe)";
// This has to match the fixture byte for byte, since `trocado` finds it by exact text. It also
// fixes the starting position, 5, that the tests expect back.
const std::string kLinhaDoFov = "seta \"profile_fpsFieldOfView\" \"5\"";
// The fixture starts with the game's own counter on, so turning QUELMO's counter on shows up as
// this value becoming "false".
const std::string kLinhaDoContador = "seta \"cl_drawFPS\" \"true\"";

// Binary mode keeps the CRLF endings, without which the byte-for-byte comparisons would mean
// nothing. A missing fixture records a failure and yields an empty text; it does not stop the
// test.
std::string fixture(const std::string& relativo) {
  std::ifstream f(std::string(QUELMO_FIXTURES) + "/jogos/" + relativo, std::ios::binary);
  EXPECT_TRUE(f) << relativo;
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Replaces the first occurrence only. A missing `de` fails the test; otherwise the expected text
// would equal the input and a change that did not happen could pass as correct.
std::string trocado(std::string texto, const std::string& de, const std::string& para) {
  const auto p = texto.find(de);
  EXPECT_NE(p, std::string::npos) << de;
  if (p != std::string::npos) texto.replace(p, de.size(), para);
  return texto;
}

// Expects a text that still has position 5. Build every expectation from the original, because a
// text already moved to 7 no longer contains the line searched for.
std::string com_fov(const std::string& texto, const std::string& v) {
  return trocado(texto, kLinhaDoFov, "seta \"profile_fpsFieldOfView\" \"" + v + "\"");
}

// ---- fivem.cfg as text ----

TEST(TextoDoFivemCfg, DefinirTrocaAPrimeiraLinhaDaChaveOuAcrescenta) {
  const std::string k(CHAVE_DO_FOV);
  const std::string nova = "seta \"profile_fpsFieldOfView\" \"7\"";
  struct Caso {
    std::string texto, esperado;
  };
  // The replaced line keeps its own ending but loses its indentation and trailing comment. Keys
  // match in any letter case, and of two equal keys the first one changes. An added line takes the
  // ending the file uses, LF when it has none, and "a" becomes "a\n" plus the line with nothing
  // after it, which lets the removal restore the exact bytes. `set`, an unquoted key and a longer
  // key are other lines.
  const Caso casos[] = {
      {"a\r\n" + kLinhaDoFov + "\r\nb\r\n", "a\r\n" + nova + "\r\nb\r\n"},
      {"a\n" + kLinhaDoFov + "\nb\n", "a\n" + nova + "\nb\n"},
      {"SETA \"PROFILE_FPSFIELDOFVIEW\" \"5\"\r\n", nova + "\r\n"},
      {"  seta \"profile_fpsFieldOfView\" \"5\" // comentário\n", nova + "\n"},
      {kLinhaDoFov + "\r\n" + kLinhaDoFov + "\r\n", nova + "\r\n" + kLinhaDoFov + "\r\n"},
      {"seta \"profile_fpsFieldOfView\"\n", nova + "\n"},  // a key line without its value
      {"a\r\n", "a\r\n" + nova + "\r\n"},
      {"a", "a\n" + nova},
      {"", nova + "\n"},
      {"set \"profile_fpsFieldOfView\" \"5\"\n", "set \"profile_fpsFieldOfView\" \"5\"\n" + nova + "\n"},
      {"seta profile_fpsFieldOfView 5\n", "seta profile_fpsFieldOfView 5\n" + nova + "\n"},
      {"seta \"profile_fpsFieldOfViewX\" \"5\"\n", "seta \"profile_fpsFieldOfViewX\" \"5\"\n" + nova + "\n"},
  };
  for (const auto& c : casos) EXPECT_EQ(definir_chave_no_cfg(c.texto, k, "7"), c.esperado) << c.texto;
}

TEST(TextoDoFivemCfg, LerERemover) {
  const std::string k(CHAVE_DO_FOV);
  // Reading and writing treat a key line without a value differently: the reader skips it and goes
  // on to the next line with that key, while the writer takes it as the line to replace.
  const std::pair<std::string, std::optional<std::string>> leituras[] = {
      {"seta \"profile_fpsFieldOfView\"\r\n" + kLinhaDoFov + "\r\n", "5"},  // the first line that has a value
      {"seta \"profile_fpsFieldOfView\" \"10.0\r\n", "10.0"},              // no closing quote: to the end of the line
      {"Seta \"Profile_FpsFieldOfView\" \"+7\"", "+7"},
      {"bind keyboard \"profile_fpsFieldOfView\" \"5\"", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [texto, valor] : leituras) EXPECT_EQ(ler_chave_do_cfg(texto, k), valor) << texto;

  // When the removed line is the last one and has no ending, the line break before it goes too.
  // That undoes the break added by the writer: "a\nb" grows to "a\nb\n" plus the line, then
  // shrinks back to "a\nb".
  const std::pair<std::string, std::string> remocoes[] = {
      {"a\r\n" + kLinhaDoFov + "\r\nb\r\n", "a\r\nb\r\n"},
      {"a\n" + kLinhaDoFov, "a"},
      {"a\n", "a\n"},
  };
  for (const auto& [texto, esperado] : remocoes) EXPECT_EQ(remover_chave_do_cfg(texto, k), esperado) << texto;
  // Added, then removed: the file comes back byte for byte.
  for (const std::string& texto : {std::string("a\r\nb\r\n"), std::string("a\nb"), std::string()})
    EXPECT_EQ(remover_chave_do_cfg(definir_chave_no_cfg(texto, k, "3"), k), texto) << texto;
}

// ---- The machine, with FiveM's file ----

class FiveM : public teste::ComMaquina {
 protected:
  // Each test starts from the fixture's settings with neither note present, so nothing is recorded
  // or pending. Whether there was a note to delete does not matter, hence the ignored results.
  FiveM() {
    escrever(kCfg, fixture("fivem/fivem.cfg"));
    (void)so::arquivos().apagar(kNotaDoFov);
    (void)so::arquivos().apagar(kNotaDoContador);
  }

  // A missing file turns into a marker text, so a comparison fails with a readable message and no
  // empty optional is dereferenced.
  std::string cfg() { return lido(kCfg).value_or("<sem arquivo>"); }

  // Owns the running game process. A test that wants the game's closing write has to call `fechar`
  // and let it finish before looking at fivem.cfg.
  struct Jogo {
    std::unique_ptr<so::Filho> filho;
    // The end of its input is what tells the simulated game to quit. Waiting for exit code 0
    // matters because the game writes its settings on the way out, and a check made earlier could
    // read the old file.
    void fechar() {
      filho->fechar_entrada();
      EXPECT_EQ(filho->esperar(std::chrono::hours(1)), std::optional<std::uint32_t>(0));
    }
  };
  // The game, once it has loaded its settings.
  Jogo abrir_o_jogo() {
    so::PedidoDeProcesso p;
    p.programa = kFiveM;
    // The input pipe carries both the menu commands, such as "fov 3", and the signal to close.
    p.com_entrada = true;
    auto f = so::processos().iniciar(p);
    EXPECT_TRUE(f);
    std::string saida;
    // Output may arrive in pieces, so "pronto" is searched for in the accumulated text. An empty
    // piece means nothing more is coming and ends the loop, which would otherwise spin if the game
    // died early.
    while (saida.find("pronto") == std::string::npos) {
      std::string parte = (*f)->ler_saida();
      if (parte.empty()) break;
      saida += parte;
    }
    EXPECT_TRUE(fivem_esta_aberto());
    return Jogo{std::move(*f)};
  }
};

TEST_F(FiveM, NotasLidasComTolerancia) {
  struct Caso {
    std::string texto;
    EstadoDoFov nota;
  };
  // Reads as request 7, previous value "5" that was present in the file, still pending. The inner
  // flag tells "the key was absent" apart from "nothing was recorded".
  const EstadoDoFov cheia{7, {"5", false}, true};
  // Broken JSON and a field of the wrong type give the empty state, while unknown fields are
  // ignored and an array is read by position. A request out of range, such as 11, loses just the
  // request: the previous value "5" survives, so it can still be given back. If a note has both a
  // value and the absent flag, the value wins.
  const Caso casos[] = {
      {"{", {}},
      {R"({"pedido":7,"antes":"5","pendente":true} x)", {}},
      {R"({"pedido":7,"antes":"5","pendente":true,"outro":[1]})", cheia},
      {R"([7,"5",true])", cheia},
      {R"({"pedido":"7","antes":"5"})", {}},
      {R"({"pedido":11,"antes":"5"})", {std::nullopt, {"5", false}, false}},
      {R"({"antes":null,"antes_ausente":true,"pendente":true})", {std::nullopt, {std::nullopt, true}, true}},
      // Values that would break out of their line of fivem.cfg count as nothing recorded.
      {R"({"pedido":null,"antes":"5\" ; quit ; seta \"x","pendente":true})", {std::nullopt, {}, true}},
      {R"({"antes":"5\r\nquit"})", {}},
      {R"({"antes":"5\u0007"})", {}},
      {R"({"antes":"5\u0085"})", {}},
      {R"({"antes":"5","antes_ausente":true})", {std::nullopt, {"5", false}, false}},
  };
  for (const auto& c : casos) {
    escrever(kNotaDoFov, c.texto);
    EXPECT_EQ(ler_fov_fivem(), c.nota) << c.texto;
  }
  ASSERT_TRUE(so::arquivos().apagar(kNotaDoFov));
  EXPECT_EQ(ler_fov_fivem(), EstadoDoFov{});
  // Pins the exact bytes of the note: field order, two-space indentation and no final line break.
  ASSERT_TRUE(gravar_fov_fivem(cheia));
  EXPECT_EQ(lido(kNotaDoFov),
            std::optional<std::string>("{\n  \"pedido\": 7,\n  \"antes\": \"5\",\n  \"pendente\": true,\n  \"antes_ausente\": false\n}"));
}

// A damaged note may still hold the player's own value: it is kept aside, with a warning, before the
// next request writes a new one.
TEST_F(FiveM, NotaIlegivelFicaDeLadoAntesDoProximoPedido) {
  struct Caso {
    std::string nota;
    std::function<bool()> pedir;
  };
  const Caso casos[] = {
      {kNotaDoFov, [] { return pedir_fov_fivem(7).has_value(); }},
      {kNotaDoContador, [] { return pedir_contador_fivem(true).has_value(); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nota);
    // Carries the fields of both kinds of note and lacks the closing brace, so one text serves as
    // a damaged note for either request.
    const std::string estragada = R"({"pedido":3,"ligado":true,"antes":"5","pendente":false)";
    escrever(c.nota, estragada);
    ASSERT_TRUE(c.pedir());
    // The kept copy's name continues after ".ilegivel-" with a part the test does not know, so it
    // is looked up by prefix in the note's folder.
    std::string guardada;
    for (const auto& e : so::arquivos().listar(*base::pasta_de(c.nota)).value_or(std::vector<so::EntradaDePasta>{}))
      if (e.nome.starts_with(base::nome_de(c.nota) + ".ilegivel-")) guardada = base::juntar_caminho(*base::pasta_de(c.nota), e.nome);
    ASSERT_FALSE(guardada.empty());
    EXPECT_EQ(lido(guardada), estragada);
    bool avisou = false;
    // The start and the end of the warning are compared separately because the reason in
    // parentheses between them is not fixed here. The end must name the copy that was really
    // found.
    for (const auto& l : log())
      avisou |= l.nivel == "WARN" && l.texto.starts_with(base::nome_de(c.nota) + " ilegível (") &&
                l.texto.ends_with("guardei como " + base::nome_de(guardada));
    EXPECT_TRUE(avisou);
    EXPECT_NE(lido(c.nota), estragada);
  }
}

TEST_F(FiveM, FovComOJogoFechadoEDevolvidoByteAByte) {
  const std::string original = cfg();
  auto s = pedir_fov_fivem(7);
  ASSERT_TRUE(s) << s.error();
  // The answer is compared as text, so the field order counts too. "atual" comes from the file and
  // "pedido" from the note; with the game closed they agree at once.
  EXPECT_EQ(json::escrever(*s).dump(),
            R"({"atual":7,"pedido":7,"pendente":false,"fivem_aberto":false,"alterado":true,"maximo":10})");
  EXPECT_EQ(cfg(), com_fov(original, "7"));
  EXPECT_EQ(ler_fov_fivem(), (EstadoDoFov{7, {"5", false}, false}));
  // Both ends of the range are accepted. These repeated requests also matter for the return below:
  // the recorded value has to stay 5 and not become 7 or 0, the positions QUELMO itself wrote.
  for (std::uint8_t p : {0, 10}) {
    ASSERT_TRUE(pedir_fov_fivem(p));
    EXPECT_EQ(cfg(), com_fov(original, std::to_string(p)));
  }
  const auto recusa = pedir_fov_fivem(11);
  ASSERT_FALSE(recusa);
  EXPECT_EQ(recusa.error(), "O FOV vai de 0 a 10, como no menu do jogo.");
  EXPECT_EQ(cfg(), com_fov(original, "10"));

  // An empty request means "give back". It restores the recorded value and clears the request, so
  // "alterado" goes back to false.
  s = pedir_fov_fivem(std::nullopt);
  ASSERT_TRUE(s);
  EXPECT_EQ(cfg(), original) << "CRLF e o resto do arquivo intactos";
  EXPECT_EQ(json::escrever(*s).dump(),
            R"({"atual":5,"pedido":null,"pendente":false,"fivem_aberto":false,"alterado":false,"maximo":10})");
  // Four lines for five calls: the refused 11 leaves no trace in the log.
  EXPECT_EQ(textos_do_log(), (std::vector<std::string>{"FOV do FiveM: 7 no fivem.cfg", "FOV do FiveM: 0 no fivem.cfg",
                                                       "FOV do FiveM: 10 no fivem.cfg", "FOV do FiveM: devolvido ao de antes"}));
  // Nothing recorded: giving back changes nothing and waits for nothing.
  s = pedir_fov_fivem(std::nullopt);
  EXPECT_FALSE(s->pendente);
  EXPECT_EQ(cfg(), original);
}

TEST_F(FiveM, ValorQueNaoLeComoPosicao) {
  // The position must be a whole number from 0 to 10. A leading plus sign and surrounding spaces
  // are accepted; "10.0" is not, even though it looks like the maximum. The reader of the raw key
  // still returns such values as text.
  const std::pair<std::string, std::optional<std::uint32_t>> casos[] = {
      {"10.0", std::nullopt}, {"-1", std::nullopt}, {"12", std::nullopt}, {"+7", 7}, {" 3 ", 3}};
  for (const auto& [valor, atual] : casos) {
    escrever(kCfg, "seta \"profile_fpsFieldOfView\" \"" + valor + "\"\r\n");
    EXPECT_EQ(situacao_do_fov_fivem().atual, atual) << valor;
  }
  ASSERT_TRUE(so::arquivos().apagar(kCfg));
  EXPECT_EQ(situacao_do_fov_fivem().atual, std::nullopt);
}

TEST_F(FiveM, ComOJogoAbertoEsperaEAplicaDepoisQueEleFecha) {
  const std::string original = cfg();
  auto jogo = abrir_o_jogo();
  // With the game open the request goes into the note alone and comes back as pending.
  auto s = pedir_fov_fivem(7);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->pendente);
  EXPECT_TRUE(s->fivem_aberto);
  ASSERT_TRUE(pedir_contador_fivem(true));
  aplicar_pendencias_do_fivem();
  EXPECT_EQ(cfg(), original) << "nada muda com o jogo aberto";
  // The player sets 3 in the game's menu; the game writes its settings back when it closes.
  ASSERT_TRUE(jogo.filho->escrever_entrada("fov 3\r\n"));
  jogo.fechar();
  // Confirms that the game overwrote the file on closing. A 7 written while it was open would have
  // been lost here, which is the reason for waiting.
  ASSERT_EQ(cfg(), com_fov(original, "3"));
  aplicar_pendencias_do_fivem();  // the watcher's next pass
  // Turning QUELMO's counter on writes "false" to `cl_drawFPS`: the game's own counter goes off so
  // that two are not shown. Both pending requests are carried out in the same pass.
  EXPECT_EQ(cfg(), trocado(com_fov(original, "7"), kLinhaDoContador, "seta \"cl_drawFPS\" \"false\""));
  EXPECT_EQ(ler_fov_fivem(), (EstadoDoFov{7, {"3", false}, false})) << "o valor de antes é o que havia na hora";
  ASSERT_TRUE(pedir_fov_fivem(std::nullopt));
  ASSERT_TRUE(pedir_contador_fivem(false));
  // The way back leads to 3, the player's latest choice, and not to the 5 that was there when the
  // request was made.
  EXPECT_EQ(cfg(), com_fov(original, "3"));
}

TEST_F(FiveM, ChaveAusenteEGravadaComoAusenteERemovidaNaDevolucao) {
  // The line is taken out together with its CRLF, so the fixture is left without a blank line in
  // its place.
  const std::string sem_chave = trocado(fixture("fivem/fivem.cfg"), kLinhaDoFov + "\r\n", "");
  escrever(kCfg, sem_chave);
  auto s = pedir_fov_fivem(6);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->alterado);
  EXPECT_EQ(cfg(), sem_chave + "seta \"profile_fpsFieldOfView\" \"6\"\r\n");
  // No value plus the absent flag: giving back must delete the line. Without the flag this would
  // look like nothing recorded, and QUELMO's line would stay behind.
  EXPECT_EQ(ler_fov_fivem().antes, (ValorDeAntes{std::nullopt, true}));
  ASSERT_TRUE(pedir_fov_fivem(std::nullopt));
  EXPECT_EQ(cfg(), sem_chave);
}

TEST_F(FiveM, ValorDeAntesQueInjetariaComandosNaoEGravadoNemDevolvido) {
  const std::string original = cfg();
  // A note tampered with: its previous value would add a console command to fivem.cfg.
  escrever(kNotaDoFov, R"({"pedido":null,"antes":"5\" \r\nquit \"","pendente":true})");
  // The unsafe value is dropped when the note is read, so there is nothing to give back. The
  // pending mark still has to be cleared, or each later pass would try again.
  aplicar_fov_pendente();
  EXPECT_EQ(cfg(), original);
  EXPECT_FALSE(ler_fov_fivem().pendente);
  // A value in the file that could not be written back safely is not recorded either.
  escrever(kCfg, "seta \"profile_fpsFieldOfView\" \"5\x01\"\r\n");
  // The control character makes the current value unfit for the note, but the request itself is
  // still carried out.
  ASSERT_TRUE(pedir_fov_fivem(8));
  EXPECT_FALSE(ler_fov_fivem().antes.gravado());
  ASSERT_TRUE(pedir_fov_fivem(std::nullopt));
  // With no recorded value the return has nothing to write, so the requested 8 stays.
  EXPECT_EQ(cfg(), "seta \"profile_fpsFieldOfView\" \"8\"\r\n");
}

TEST_F(FiveM, ANotaComOValorDeAntesEstaNoDiscoAntesDoCfgMudar) {
  const std::string original = cfg();
  pc_.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // The file is replaced by renaming a copy written beside it, so failing that rename leaves the
    // old file whole. The fault is used up after one hit, which lets the second attempt below
    // succeed.
    e.falhas.push_back({"arquivos.renomear", "*fivem.cfg", sim::EfeitoDeFalha{}, 1});
    return {};
  });
  auto s = pedir_fov_fivem(7);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->pendente);
  EXPECT_EQ(cfg(), original);
  // This is the order being tested: the note already holds request 7 and previous value 5 while
  // the file is unchanged. If the file changed first, a stop in between would lose the player's
  // value.
  EXPECT_EQ(ler_fov_fivem(), (EstadoDoFov{7, {"5", false}, true}));
  EXPECT_FALSE(existe(kCfg + ".quelmo")) << "a cópia ao lado não fica para trás";
  EXPECT_EQ(log().back(), (teste::LinhaDoLog{"WARN", "FOV do FiveM: não consegui gravar o fivem.cfg"}));
  aplicar_fov_pendente();  // the next occasion
  EXPECT_EQ(cfg(), com_fov(original, "7"));
  ASSERT_TRUE(pedir_fov_fivem(std::nullopt));
  EXPECT_EQ(cfg(), original);
}

TEST_F(FiveM, CfgIlegivelPorUmMomentoNaoPerdeOValorDeAntes) {
  const std::string original = cfg();
  ASSERT_TRUE(pedir_fov_fivem(7));
  pc_.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // One sharing violation, as when another program holds the file for a moment. It comes after 7
    // was applied, so the note already holds the real previous value.
    e.falhas.push_back({"arquivos.ler", "*fivem.cfg", sim::EfeitoDeFalha{sim::EfeitoDeFalha::Tipo::Codigo, so::ERRO_VIOLACAO_DE_COMPARTILHAMENTO, {}, 0}, 1});
    return {};
  });
  auto s = pedir_fov_fivem(8);
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->pendente) << "o pedido cai";
  // Treating the failed read as an absent key would replace the 5 here, and giving back would then
  // delete the player's line.
  EXPECT_EQ(ler_fov_fivem().antes, (ValorDeAntes{"5", false}));
  EXPECT_EQ(cfg(), com_fov(original, "7"));
  ASSERT_TRUE(pedir_fov_fivem(std::nullopt));
  EXPECT_EQ(cfg(), original);
}

TEST_F(FiveM, ContadorComCfgIlegivelFicaPendente) {
  const std::string original = cfg();
  pc_.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.falhas.push_back({"arquivos.ler", "*fivem.cfg", sim::EfeitoDeFalha{sim::EfeitoDeFalha::Tipo::Codigo, so::ERRO_VIOLACAO_DE_COMPARTILHAMENTO, {}, 0}, 1});
    return {};
  });
  auto r = pedir_contador_fivem(true);
  ASSERT_TRUE(r);
  // Unlike the field-of-view request above, which is dropped, this one stays pending. Nothing is
  // recorded as the previous value because the file could not be read.
  EXPECT_EQ(*r, (EstadoDoContador{true, {}, true}));
  EXPECT_EQ(cfg(), original);
  aplicar_contador_pendente();  // the file reads again
  EXPECT_EQ(ler_contador_fivem(), (EstadoDoContador{true, {"true", false}, false}));
  EXPECT_EQ(cfg(), trocado(original, kLinhaDoContador, "seta \"cl_drawFPS\" \"false\""));
}

TEST_F(FiveM, ContadorLigadoEDevolvido) {
  const std::string original = cfg();
  auto r = pedir_contador_fivem(true);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (EstadoDoContador{true, {"true", false}, false}));
  EXPECT_EQ(cfg(), trocado(original, kLinhaDoContador, "seta \"cl_drawFPS\" \"false\""));
  r = pedir_contador_fivem(false);
  ASSERT_TRUE(r);
  // Once given back, the previous value is cleared, so a later request records what is in the file
  // at that time.
  EXPECT_EQ(*r, (EstadoDoContador{false, {}, false}));
  EXPECT_EQ(cfg(), original);
  EXPECT_EQ(textos_do_log(), (std::vector<std::string>{"contador do FiveM: cl_drawFPS desligado (vale o do QUELMO) no fivem.cfg",
                                                       "contador do FiveM: cl_drawFPS devolvido no fivem.cfg"}));
}

TEST_F(FiveM, DesfazerTudoDevolveOFovEOContadorELimpaPedidos) {
  const std::string original = cfg();
  EXPECT_FALSE(fivem_guardado());
  // An empty optional inside a successful result means there was nothing to undo and so nothing to
  // tell the player.
  EXPECT_EQ(devolver_fov_do_fivem(), Resultado<std::optional<std::string>>(std::nullopt));

  ASSERT_TRUE(pedir_fov_fivem(7));
  ASSERT_TRUE(pedir_contador_fivem(true));
  EXPECT_TRUE(fivem_guardado());
  {
    auto jogo = abrir_o_jogo();
    // A second request on top of an applied one: the file has 7, the note's previous value is 5,
    // and 9 waits. Undoing everything must replace the 9 with a pending return to 5.
    ASSERT_TRUE(pedir_fov_fivem(9));  // waits for the game
    auto r = devolver_fov_do_fivem();
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, std::optional<std::string>("FOV do FiveM volta ao de antes quando o FiveM fechar. Contador de FPS do "
                                             "FiveM volta ao de antes quando o FiveM fechar."));
    jogo.fechar();
  }
  // The return itself had to wait for the game to close, so this pass is what carries it out.
  aplicar_pendencias_do_fivem();
  EXPECT_EQ(cfg(), original) << "o pedido de 9 não sobreviveu ao desfazer tudo";
  EXPECT_FALSE(fivem_guardado());

  // Closed game: back at once.
  ASSERT_TRUE(pedir_fov_fivem(2));
  ASSERT_TRUE(pedir_contador_fivem(true));
  EXPECT_EQ(devolver_fov_do_fivem(),
            Resultado<std::optional<std::string>>("FOV do FiveM voltou ao de antes. Contador de FPS do FiveM voltou ao de antes."));
  EXPECT_EQ(cfg(), original);

  // A first request still waiting, nothing recorded yet: it is dropped.
  {
    auto jogo = abrir_o_jogo();
    ASSERT_TRUE(pedir_fov_fivem(4));
    // Here the file was never touched, so there is no value to give back: cancelling the request
    // is enough, and the counter, which has nothing recorded, is left out of the message.
    EXPECT_EQ(devolver_fov_do_fivem(),
              Resultado<std::optional<std::string>>("FOV do FiveM: o pedido que esperava o jogo fechar foi cancelado."));
    jogo.fechar();
  }
  aplicar_pendencias_do_fivem();
  EXPECT_EQ(cfg(), original);
  EXPECT_FALSE(fivem_guardado());
}

// Without one lock for the notes and the file, a field-of-view step and a counter step that read the
// file at the same time each write it back without the other's change.
TEST_F(FiveM, PedidosAoMesmoTempoNaoPerdemMudancas) {
  const std::string original = cfg();
  std::thread fov([] {
    // The remainder keeps the requests within 0 to 10. The last one is 39 % 11 = 6, and the
    // counter thread ends on an odd step, turned off.
    for (int i = 0; i < 40; ++i) (void)pedir_fov_fivem(static_cast<std::uint8_t>(i % 11));
  });
  std::thread contador([] {
    for (int i = 0; i < 40; ++i) (void)pedir_contador_fivem(i % 2 == 0);
  });
  std::thread vigia([] {
    // The watcher's pass runs against both kinds of request, as a third reader and writer of the
    // same notes and file.
    for (int i = 0; i < 40; ++i) aplicar_pendencias_do_fivem();
  });
  fov.join();
  contador.join();
  vigia.join();
  const auto nota = ler_fov_fivem();
  const auto cont = ler_contador_fivem();
  EXPECT_FALSE(nota.pendente);
  EXPECT_FALSE(cont.pendente);
  // The notes and the file must tell the same story whatever the interleaving was. A lost write
  // would leave the file on a position other than the one in the note.
  EXPECT_EQ(ler_chave_do_cfg(cfg(), CHAVE_DO_FOV), std::optional<std::string>(std::to_string(*nota.pedido)));
  EXPECT_EQ(ler_chave_do_cfg(cfg(), CHAVE_DO_CONTADOR), std::optional<std::string>(cont.ligado ? "false" : "true"));
  ASSERT_TRUE(pedir_fov_fivem(std::nullopt));
  ASSERT_TRUE(pedir_contador_fivem(false));
  // Getting the original back also shows that no step recorded one of QUELMO's own values as the
  // player's.
  EXPECT_EQ(cfg(), original);
}

TEST_F(FiveM, AoSairEsperaOJogoFecharPorAteUmMinuto) {
  auto jogo = abrir_o_jogo();
  ASSERT_TRUE(pedir_fov_fivem(7));
  const auto antes = so::relogio().monotonico();
  // The game stays open, so the call uses up its whole wait. Only a lower limit is checked, on the
  // platform's clock.
  aplicar_pendencias_do_fivem_ao_sair();
  EXPECT_GE(so::relogio().monotonico() - antes, std::chrono::seconds(60));
  EXPECT_TRUE(ler_fov_fivem().pendente) << "o jogo não fechou: o pedido fica para a próxima";
  jogo.fechar();
  // The same call with the game closed carries out the request that the first one left in the
  // note.
  aplicar_pendencias_do_fivem_ao_sair();
  EXPECT_FALSE(ler_fov_fivem().pendente);
  EXPECT_EQ(ler_chave_do_cfg(cfg(), CHAVE_DO_FOV), std::optional<std::string>("7"));
}

// A page command of the game files, answered as the page gets it.
teste::RespostaDoApp chamar(std::string_view nome, std::string args) {
  app::TabelaDeComandos t;
  app::registrar_comandos_de_arquivos_de_jogos(t);
  teste::RespostaDoApp r;
  casca::ChamadaDeComando c;
  c.nome = std::string(nome);
  c.argumentos_json = std::move(args);
  // The answer is stored in the local `r`, so it has to arrive before `chamar` returns.
  c.responder = [&](bool ok, std::string texto) { r = {ok, std::move(texto)}; };
  // The name must be registered, since the lookup result is dereferenced. The commands tested here
  // need no app state, hence the null pointer.
  app::executar_comando(*t.achar(nome), std::move(c), nullptr);
  return r;
}

TEST_F(FiveM, OsComandosDaPagina) {
  auto r = chamar("fov_fivem_definir", R"({"posicao": 7})");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, R"({"atual":7,"pedido":7,"pendente":false,"fivem_aberto":false,"alterado":true,"maximo":10})");
  r = chamar("fov_fivem_definir", R"({"posicao": 11})");
  EXPECT_EQ(r.texto, "O FOV vai de 0 a 10, como no menu do jogo.");
  // 11 reaches the field-of-view code and gets its own message; 300 does not fit in the 8-bit
  // position and is refused while the arguments are read. Cutting it down to 8 bits would turn it
  // into 44, and 263 would even pass as 7.
  r = chamar("fov_fivem_definir", R"({"posicao": 300})");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.texto.starts_with("invalid args `posicao` for command `fov_fivem_definir`: ")) << r.texto;
  r = chamar("contador_fivem_ligar", "{}");
  EXPECT_EQ(r.texto, R"({"ligado":true,"antes":"true","pendente":false})");
  r = chamar("contador_fivem_estado", "{}");
  EXPECT_EQ(r.texto, R"({"ligado":true,"antes":"true","pendente":false})");
  r = chamar("contador_fivem_desligar", "{}");
  EXPECT_EQ(r.texto, R"({"ligado":false,"antes":null,"pendente":false})");
  r = chamar("fov_fivem_devolver", "{}");
  EXPECT_EQ(r.texto, R"({"atual":5,"pedido":null,"pendente":false,"fivem_aberto":false,"alterado":false,"maximo":10})");
  // The query with empty arguments must agree with the answer the return has just given.
  EXPECT_EQ(chamar("fov_fivem", "").texto, r.texto);
  EXPECT_EQ(cfg(), fixture("fivem/fivem.cfg"));
}

// A wish that cannot be saved (a full disk, a read-only one) is told in Portuguese with what failed and
// that nothing changed; the answer used to be the system's text alone.
TEST_F(FiveM, PedidoQueNaoGravaDizOQueFalhouEQueNadaMudou) {
  constexpr so::CodigoDoSo DISCO_CHEIO = 112, SO_LEITURA = 19;  // ERROR_DISK_FULL, ERROR_WRITE_PROTECT
  const struct {
    const char* comando;
    const char* args;
    const char* nota;
    so::CodigoDoSo codigo;
    const char* esperado;
  } casos[] = {
      {"fov_fivem_definir", R"({"posicao": 7})", "*fov-fivem.*", DISCO_CHEIO,
       "Não consegui gravar o pedido do FOV do FiveM em fov-fivem.json: Não há espaço suficiente no disco. Nada "
       "mudou: o fivem.cfg continua como estava."},
      {"contador_fivem_desligar", "{}", "*contador-fivem.*", SO_LEITURA,
       "Não consegui gravar o pedido do contador de FPS do FiveM em contador-fivem.json: A mídia está protegida contra "
       "gravação. Nada mudou: o fivem.cfg continua como estava."},
  };
  const std::string original = cfg();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.comando);
    pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      // The fault hits the write of the note, the step that comes before fivem.cfg is touched, so
      // the promise that nothing changed can be checked right below. It is used up in each round.
      e.falhas.push_back({"arquivos.escrever", c.nota, sim::EfeitoDeFalha{sim::EfeitoDeFalha::Tipo::Codigo, c.codigo, {}, 0}, 1});
      return {};
    });
    const auto r = chamar(c.comando, c.args);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.texto, c.esperado);
    EXPECT_EQ(cfg(), original);
  }
}

}  // namespace
}  // namespace quelmo::jogos
