// Community participation (the sender, the recipes of similar PCs, forgetting this PC) and the
// assistant's question, in this process against the stand-in back end.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "../comum/back_end_substituto.hpp"
#include "acesso/brancos.hpp"
#include "comunidade/envio.hpp"
#include "comunidade/identidade.hpp"
#include "comunidade/servidor.hpp"
#include "comunidade/zeb.hpp"
#include "estado/preferencias.hpp"
#include "hardware/perfil.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::comunidade {
namespace {

namespace sim = so::simulado;
using teste::RespostaSubstituta;

// nlohmann::json keeps object members sorted by key, so the names come back in alphabetical order
// whatever order they were sent in.
std::vector<std::string> chaves_de(const nlohmann::json& j) {
  std::vector<std::string> r;
  for (const auto& [k, v] : j.items()) r.push_back(k);
  return r;
}

// A result is accepted in two shapes: a match with jogo, fps and low, or a calibration with jogo,
// receita and the two gains. The body is built from the known fields, so "extra" is left out, and
// cpu comes from the argument and not from the "outro" inside the result.
TEST(CorpoDoEnvio, SoAsDuasFormasDoInicio) {
  const IdentidadeDoPc id{std::string(64, 'a'), std::string(32, 'b')};
  // JSON has no NaN, so such a low is sent as null. The key still has to be present: the case
  // without low is refused.
  const double nan = std::nan("");
  struct Caso {
    const char* nome;
    nlohmann::json resultado;
    std::optional<std::string> corpo;
  } casos[] = {
      {"partida com low que não é número e chave a mais",
       {{"jogo", "Counter-Strike 2"}, {"fps", 240.5}, {"low", nan}, {"extra", 1}, {"cpu", "outro"}},
       R"({"chave":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","cpu":"Ryzen 5","fps":240.5,"gpu":"RX 6600","jogo":"Counter-Strike 2","low":null,"maquina":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"})"},
      {"calibração com ganho ausente como null",
       {{"jogo", "Valorant"}, {"receita", "energia:Adaptativo"}, {"ganho_fps_pct", 4.5}, {"ganho_low_pct", nullptr}},
       R"({"chave":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","cpu":"Ryzen 5","ganho_fps_pct":4.5,"ganho_low_pct":null,"gpu":"RX 6600","jogo":"Valorant","maquina":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb","receita":"energia:Adaptativo"})"},
      {"sem jogo", {{"fps", 1}, {"low", 1}}, std::nullopt},
      {"jogo que não é texto", {{"jogo", 3}, {"fps", 1}, {"low", 1}}, std::nullopt},
      {"sem low", {{"jogo", "x"}, {"fps", 1}}, std::nullopt},
      {"não é objeto", nlohmann::json::array({1}), std::nullopt},
  };
  for (const auto& c : casos) {
    const auto r = corpo_do_envio(c.resultado, id, "Ryzen 5", "RX 6600");
    if (!c.corpo) {
      EXPECT_FALSE(r) << c.nome;
      continue;
    }
    ASSERT_TRUE(r) << c.nome;
    // Comparing text is reliable because the keys are always written in sorted order.
    EXPECT_EQ(r->dump(), *c.corpo) << c.nome;
  }
}

// Covers the three pure steps around a question to the assistant: trimming and measuring it,
// choosing the facts to send with it, and turning an error answer into text for the user.
TEST(Pergunta, TamanhoFatosEErros) {
  // Each é takes two bytes, so this is 500 characters in 1000 bytes. It is accepted and one more é
  // is refused, which shows that the limit counts characters.
  const std::string acentos_500 = [] {
    std::string s;
    for (int i = 0; i < 500; ++i) s += "é";
    return s;
  }();
  // The length is measured after trimming, and from 2 to 500 characters are accepted. Trimming
  // covers Unicode spaces too: E3 80 80 is the ideographic space and C2 A0 the no-break space.
  struct CasoDaPergunta {
    std::string pergunta;
    std::optional<std::string> aparada;
  } perguntas[] = {
      {"  oi  ", "oi"},
      {"a", std::nullopt},
      {"      ", std::nullopt},
      {"\xE3\x80\x80 ok \xC2\xA0", "ok"},
      {acentos_500, acentos_500},
      {acentos_500 + "é", std::nullopt},
  };
  for (const auto& c : perguntas) {
    const auto r = pergunta_aparada(c.pergunta);
    if (c.aparada) {
      // The substitute text makes an unexpected refusal show up as a readable mismatch instead of
      // an access to an empty result.
      EXPECT_EQ(r.value_or("(recusada)"), *c.aparada);
    } else {
      ASSERT_FALSE(r) << c.pergunta.size();
      EXPECT_EQ(r.error(), TEXTO_TAMANHO_DA_PERGUNTA);
    }
  }

  // The characters around the filler take 6 bytes before it and 2 after it, hence the 8 subtracted
  // to reach exactly 8192.
  const std::string objeto_8192 = R"({"x":")" + std::string(8192 - 8, 'y') + "\"}";
  ASSERT_EQ(objeto_8192.size(), 8192u);
  EXPECT_EQ(fatos_para_enviar(objeto_8192), nlohmann::ordered_json::parse(objeto_8192));
  // A single trailing space makes 8193 bytes and the facts are dropped, so the size is taken from
  // the raw text, before blanks are ignored. Facts that can't be used become null instead of an
  // error.
  EXPECT_EQ(fatos_para_enviar(objeto_8192 + " "), nullptr);
  EXPECT_EQ(fatos_para_enviar(" {\"a\":1}\n"), nlohmann::ordered_json::parse(R"({"a":1})"));
  EXPECT_EQ(fatos_para_enviar("{a}"), nullptr);
  EXPECT_EQ(fatos_para_enviar("{} {}"), nullptr);

  // The status is considered before the error name: limite_do_dia has its own text with 429, but
  // not with 503 or 400. The daily number is the one sent by the server, or 20 when it sends none.
  struct CasoDoErro {
    int status;
    std::optional<std::string> erro;
    std::optional<std::uint32_t> limite;
    std::string texto;
  } erros[] = {
      {429, "limite_do_dia", 30, "Você já fez as 30 perguntas de hoje para a IA. Amanhã tem mais; até lá, as respostas prontas continuam."},
      {429, "limite_do_dia", std::nullopt, "Você já fez as 20 perguntas de hoje para a IA. Amanhã tem mais; até lá, as respostas prontas continuam."},
      {429, "outro", 30, "Muitas perguntas seguidas. Espere um minuto."},
      {429, std::nullopt, std::nullopt, "Muitas perguntas seguidas. Espere um minuto."},
      {503, "limite_do_dia", 30, "A IA do RUX não está ligada agora."},
      {500, std::nullopt, std::nullopt, std::string(TEXTO_SEM_IA)},
      {400, "limite_do_dia", 30, std::string(TEXTO_SEM_IA)},
  };
  for (const auto& c : erros) EXPECT_EQ(erro_da_ia(c.status, c.erro, c.limite), c.texto) << c.status;
}

// The wall clock: the back end's stand-in is a real socket (see Publicacao).
class ComBackEnd : public ::testing::Test {
 protected:
  // The members are built in the order declared below: the machine, the guard, and then the back
  // end, which shares the machine's clock. Changing that order would use the machine before it
  // exists.
  ComBackEnd()
      : pc_(sim::MaquinaDeTeste().fator_do_relogio(1).criar()), guarda_(pc_.plataforma), b_(pc_.maquina->relogio_compartilhado()) {
    teste::mapear(*pc_.maquina, "servidor.quelmo.test", b_.servidor());
  }
  // Inside this function the parameter sim hides the namespace alias of the same name.
  static void participar(bool sim) {
    ASSERT_TRUE(app::alterar_preferencias([sim](app::Preferences& p) { p.comunidade = sim; }));
  }

  // Stores the hardware profile that the sender and the recipe search take the part names from.
  // The & and the + in the card's name are there to test the encoding of the query address.
  void com_pecas() {
    hardware::PerfilDeHardware p;
    p.processador = "AMD Ryzen 5 5600X 6-Core Processor";
    p.placa.nome = "NVIDIA GeForce RTX 3060 & Ti+";
    hardware::guardar_ultimo_perfil_de_hardware(p, so::Duracao{});
  }

  sim::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
  teste::BackEndSubstituto b_;
};

// The same match is sent twice, before and after participation is turned on. The preference is
// consulted at each send, so the change counts without restarting anything.
TEST_F(ComBackEnd, EnvioSoComAParticipacaoLigadaLidaNaHora) {
  com_pecas();
  participar(false);
  const nlohmann::json partida = {{"jogo", "Counter-Strike 2"}, {"fps", 300}, {"low", std::nan("")}, {"extra", "x"}};
  enviar_partida_para_a_comunidade(partida);
  EXPECT_TRUE(b_.pedidos().empty());

  participar(true);
  enviar_partida_para_a_comunidade(partida);
  const auto envios = b_.envios();
  ASSERT_EQ(envios.size(), 1u);
  const auto& corpo = envios.begin()->second.at(0);
  // "extra" doesn't leave the PC, and the NaN given for low arrives as null.
  EXPECT_EQ(chaves_de(corpo), (std::vector<std::string>{"chave", "cpu", "fps", "gpu", "jogo", "low", "maquina"}));
  EXPECT_EQ(corpo["low"], nullptr);
  EXPECT_EQ(corpo["gpu"], "NVIDIA GeForce RTX 3060 & Ti+");
  EXPECT_EQ(b_.problemas(), std::vector<std::string>{});

  // Forgetting drops what the back end holds for this pair.
  ASSERT_TRUE(pedir_para_esquecer());
  EXPECT_TRUE(b_.envios().empty());
}

// Participation is on, so the missing parts are what stops both calls. The sender gives up
// silently, the search returns an error, and neither makes a request.
TEST_F(ComBackEnd, SemPecasNadaSaiEParecidosRecusa) {
  participar(true);
  enviar_resultado_a_comunidade({{"jogo", "x"}, {"fps", 1}, {"low", 1}});
  EXPECT_EQ(receitas_parecidas("Counter-Strike 2").error(), TEXTO_SEM_PECAS);
  EXPECT_TRUE(b_.pedidos().empty());
}

// An answer is rebuilt from the fields that are known: others are dropped and an absent gain
// becomes null. One malformed recipe refuses the whole answer, with the same text as a failed
// contact.
TEST_F(ComBackEnd, ReceitasDePcsParecidos) {
  com_pecas();
  // These names must match the ones stored by com_pecas(), since the back end's answer is
  // registered for this exact processor, card and game.
  const std::string cpu = "AMD Ryzen 5 5600X 6-Core Processor", gpu = "NVIDIA GeForce RTX 3060 & Ti+";
  struct Caso {
    const char* nome;
    std::string corpo;
    std::string esperado;  // the answer's receitas and minimo, or the error text
    bool ok;
  } casos[] = {
      {"vazia", R"({"receitas":[],"minimo":3})", R"("receitas":[],"minimo":3})", true},
      {"em ordem, ganho ausente como null, chaves a mais ignoradas",
       R"({"receitas":[{"receita":"energia:Adaptativo","pcs":12,"ganho_fps_pct":4.5,"x":1},{"receita":"ajuste:b","pcs":3,"ganho_fps_pct":1,"ganho_low_pct":-2.25}],"minimo":5,"y":[]})",
       R"("receitas":[{"receita":"energia:Adaptativo","pcs":12,"ganho_fps_pct":4.5,"ganho_low_pct":null},{"receita":"ajuste:b","pcs":3,"ganho_fps_pct":1,"ganho_low_pct":-2.25}],"minimo":5})",
       true},
      {"sem minimo", R"({"receitas":[]})", std::string(TEXTO_SEM_CONTATO), false},
      {"receita sem pcs", R"({"receitas":[{"receita":"a:b"}],"minimo":3})", std::string(TEXTO_SEM_CONTATO), false},
      {"pcs negativo", R"({"receitas":[{"receita":"a:b","pcs":-1}],"minimo":3})", std::string(TEXTO_SEM_CONTATO), false},
      {"ganho que não é número", R"({"receitas":[{"receita":"a:b","pcs":1,"ganho_low_pct":"1"}],"minimo":3})",
       std::string(TEXTO_SEM_CONTATO), false},
  };
  for (const auto& c : casos) {
    b_.receitas_de(cpu, gpu, "Counter-Strike 2", c.corpo);
    const auto r = receitas_parecidas("Counter-Strike 2");
    if (c.ok) {
      ASSERT_TRUE(r) << c.nome << ": " << r.error();
      // The processor, card and game come from this PC, ahead of the server's fields, so each
      // successful case lists just the part that varies.
      EXPECT_EQ(r->dump(), R"({"processador":")" + cpu + R"(","placa":")" + gpu + R"(","jogo":"Counter-Strike 2",)" + c.esperado) << c.nome;
    } else {
      ASSERT_FALSE(r) << c.nome;
      EXPECT_EQ(r.error(), c.esperado) << c.nome;
    }
  }
  const auto log = b_.pedidos();
  ASSERT_FALSE(log.empty());
  // Spaces become +, so a real + has to be sent as %2B, and & as %26. Left as it is, the & in the
  // card's name would begin another parameter and cut the name short.
  EXPECT_EQ(log[0].alvo,
            "/v1/comunidade/receitas?cpu=AMD+Ryzen+5+5600X+6-Core+Processor&gpu=NVIDIA+GeForce+RTX+3060+%26+Ti%2B&jogo=Counter-Strike+2");
  b_.falhar("GET", teste::RECEITAS, {.status = 429});
  EXPECT_EQ(receitas_parecidas("Counter-Strike 2").error(), TEXTO_MUITOS_PEDIDOS);
  // Extra fields are normally ignored, so what refuses this otherwise valid answer is its size:
  // the filler alone takes 1 MiB.
  b_.falhar("GET", teste::RECEITAS, {.corpo = R"({"receitas":[],"minimo":3,"x":")" + std::string(1u << 20, 'x') + "\"}"});
  EXPECT_EQ(receitas_parecidas("Counter-Strike 2").error(), TEXTO_SEM_CONTATO);
  EXPECT_EQ(b_.problemas(), std::vector<std::string>{});
}

// A server that answers with an error and one that can't be reached give different texts. The
// server is stopped last because the first half needs it running.
TEST_F(ComBackEnd, EsquecerSemServidorOuRecusado) {
  b_.falhar("POST", teste::ESQUECER, {.status = 500});
  EXPECT_EQ(pedir_para_esquecer().error(), TEXTO_SEM_CONTATO);
  b_.servidor().parar();
  EXPECT_EQ(pedir_para_esquecer().error(), TEXTO_DESLIGUEI_SEM_APAGAR);
}

TEST_F(ComBackEnd, PerguntaAoZeb) {
  // Eight turns are passed and the six most recent are sent, so the history begins at "turno 3"
  // and ends at "turno 8", oldest first.
  std::vector<TrocaComZeb> oito;
  for (int i = 1; i <= 8; ++i) oito.push_back({i % 2 ? "pessoa" : "zeb", "turno " + std::to_string(i)});
  // With two questions a day, the first answer reports 1 remaining, the second question uses it up
  // and the third is refused with the number 2 in the text.
  b_.perguntas_por_dia(2);
  const auto r = zeb_perguntar("  oi  ", R"({"jogo":"cs2"})", oito);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->dump(), R"({"resposta":"Oi! Posso ajudar.","humor":"feliz","acoes":[],"restantes":1})");
  const auto log = b_.pedidos();
  ASSERT_EQ(log.size(), 1u);
  const auto corpo = nlohmann::ordered_json::parse(log[0].corpo);
  EXPECT_EQ(corpo["pergunta"], "oi");
  EXPECT_EQ(corpo["fatos"], nlohmann::ordered_json::parse(R"({"jogo":"cs2"})"));
  ASSERT_EQ(corpo["historico"].size(), 6u);
  EXPECT_EQ(corpo["historico"][0]["texto"], "turno 3");
  EXPECT_EQ(corpo["historico"][5]["texto"], "turno 8");
  // What is sent as the key is marked as a SHA-256 digest.
  EXPECT_TRUE(corpo["chave"].get<std::string>().starts_with("sha256:"));

  // Facts that aren't JSON don't block the question.
  EXPECT_TRUE(zeb_perguntar("tudo bem?", "não é json", {}));
  EXPECT_EQ(zeb_perguntar("e agora?", "{}", {}).error(),
            "Você já fez as 2 perguntas de hoje para a IA. Amanhã tem mais; até lá, as respostas prontas continuam.");
  EXPECT_EQ(zeb_perguntar("a", "{}", {}).error(), TEXTO_TAMANHO_DA_PERGUNTA);
  // Three requests: the two answered and the one refused for the daily limit. The one-letter
  // question was turned down locally and didn't reach the server.
  EXPECT_EQ(b_.pedidos().size(), 3u);

  // The day's questions are already spent, so the limit is raised for the cases below to reach
  // their prepared answers.
  b_.perguntas_por_dia(100);
  // An absent restantes becomes null, but a missing humor or an incomplete button refuses the
  // whole answer. An unknown area is passed on as it came, so whoever shows the button must cope
  // with it.
  struct Caso {
    const char* nome;
    RespostaSubstituta resposta;
    std::string esperado;
  } casos[] = {
      {"sem restantes", {.corpo = R"({"resposta":"r","humor":"x","acoes":[{"rotulo":"Ir","area":"nao-existe","z":1}]})"},
       R"({"resposta":"r","humor":"x","acoes":[{"rotulo":"Ir","area":"nao-existe"}],"restantes":null})"},
      {"sem humor", {.corpo = R"({"resposta":"r","acoes":[]})"}, std::string(TEXTO_SEM_IA)},
      {"botão sem área", {.corpo = R"({"resposta":"r","humor":"x","acoes":[{"rotulo":"Ir"}]})"}, std::string(TEXTO_SEM_IA)},
      {"500 ilegível", {.status = 500, .corpo = "<html>"}, std::string(TEXTO_SEM_IA)},
      {"429 com limite que não é número", {.status = 429, .corpo = R"({"erro":"limite_do_dia","limite":"x"})"},
       "Muitas perguntas seguidas. Espere um minuto."},
  };
  for (const auto& c : casos) {
    b_.resposta_do_zeb(c.resposta);
    const auto z = zeb_perguntar("pergunta", "{}", {});
    // Success and error are both text here, which lets one table cover the two outcomes.
    EXPECT_EQ(z ? z->dump() : z.error(), c.esperado) << c.nome;
  }
  b_.zeb_desligado(true);
  EXPECT_EQ(zeb_perguntar("pergunta", "{}", {}).error(), "A IA do RUX não está ligada agora.");
  EXPECT_EQ(b_.problemas(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quelmo::comunidade
