// What the FPS card shows: the 1% low drop alert on the feed's clock and the card's words and figures,
// which both the page and the drawn window take from the feed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "overlay/cartao_de_fps.hpp"

namespace quelmo::overlay {
namespace {

// An alert with a steady history of 100, 20 readings, the clock at 10 s.
AlertaDeQueda firme() {
  AlertaDeQueda a;
  // Clock readings run from 0 to 9.5 s, so a test that goes on from 10 s gives the 21st reading,
  // the first one judged against a full 20.
  for (int i = 0; i < 20; ++i) a.atualizar(100, i * 0.5);
  return a;
}

// A copy, so it can be compared with a plain vector and kept as a snapshot while the alert goes on
// changing.
std::vector<double> historico(const AlertaDeQueda& a) { return {a.historico().begin(), a.historico().end()}; }

TEST(AlertaDeQueda, SoJulgaDepoisDeVinteLeituras) {
  AlertaDeQueda a;
  // The tens would be far below 75% of the median of 100, so an alert that judged them would
  // light. Even the 20th reading finds only 19 before it, since a reading is judged first and
  // joins the history afterwards.
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(a.atualizar(i < 10 ? 100 : 10, i));
  EXPECT_EQ(a.abaixo(), 0);
  EXPECT_EQ(a.historico().size(), 20u);
  auto b = firme();
  // The 21st reading finds 20 in the history and is judged: 10 is under 75, so the count goes to
  // 1.
  b.atualizar(10, 10);
  EXPECT_EQ(b.abaixo(), 1);
}

TEST(AlertaDeQueda, DuasSeguidasAbaixoDeTresQuartosDaMediana) {
  struct Caso {
    const char* nome;
    std::vector<double> leituras;
    bool aceso;
  };
  // The median stays 100 in each case, as one 70 beside twenty 100s does not move it, so the limit
  // is 75. It is strict: 75 itself is not low, and an 80 starts the count again.
  for (const auto& c : std::vector<Caso>{{"one 70", {70}, false},
                                         {"two 70 in a row", {70, 70}, true},
                                         {"an 80 between resets the count", {70, 80, 70}, false},
                                         {"exactly 75 is not low", {75, 75}, false}}) {
    auto a = firme();
    bool r = false;
    // Only the answer to the last reading is kept, so a case says how the alert stands at its end.
    for (std::size_t i = 0; i < c.leituras.size(); ++i) r = a.atualizar(c.leituras[i], 10 + static_cast<double>(i) * 0.5);
    EXPECT_EQ(r, c.aceso) << c.nome;
  }
}

TEST(AlertaDeQueda, ApagaAOitentaECincoPorCentoSoDepoisDeTresSegundosAceso) {
  auto a = firme();
  a.atualizar(70, 10);
  // The second low in a row lights the alert at 10.5 s, the moment the 3 s are counted from.
  a.atualizar(70, 10.5);
  ASSERT_TRUE(a.aceso());
  // At 14 s the alert has been lit for 3.5 s, long enough, but 80 is under 85% of the median of
  // 100. It is still no low reading, so the count of lows returns to 0 while the alert stays lit.
  EXPECT_TRUE(a.atualizar(80, 14)) << "80 keeps it";
  EXPECT_EQ(a.abaixo(), 0);
  // The level is reached here and the time is not: 13.499 - 10.5 is 2.999 s. The clock steps back
  // from 14 on purpose, as the wait is measured from the lighting and not from the previous
  // reading.
  EXPECT_TRUE(a.atualizar(90, 13.499)) << "lit at 10.5: not 3 s yet";
  // Exactly 3 s is enough.
  EXPECT_FALSE(a.atualizar(90, 13.5));
  // The reading that put it out joins the history.
  EXPECT_EQ(a.historico().back(), 90);
}

TEST(AlertaDeQueda, LeiturasAcesasFicamForaDoHistorico) {
  auto a = firme();
  // If lit readings joined the history, the forty 50s would pull the median down to 50, and 50 is
  // above 85% of that (42.5): a lasting drop would put its own alert out.
  for (int i = 0; i < 40; ++i) a.atualizar(50, 10 + i * 0.5);
  EXPECT_TRUE(a.aceso());
  // Only the first low reading, judged before the alert lit, joined the history.
  std::vector<double> esperado(20, 100);
  esperado.push_back(50);
  EXPECT_EQ(historico(a), esperado);
}

TEST(AlertaDeQueda, LeituraQueNaoEUmNumeroPositivoNaoMudaNada) {
  for (const std::optional<double> v : {std::optional<double>(0), std::optional<double>(), std::optional<double>(-5),
                                        std::optional<double>(std::nan("")),
                                        std::optional<double>(std::numeric_limits<double>::infinity())}) {
    auto a = firme();
    // One low reading first, so the count stands at 1 and the test can tell a reading that is
    // ignored from one that resets the count or adds to it.
    a.atualizar(70, 10);
    const auto antes = historico(a);
    // A second low at this moment would have lit the alert; a value that is no positive number
    // leaves it unlit.
    EXPECT_FALSE(a.atualizar(v, 10.5));
    EXPECT_EQ(historico(a), antes);
    EXPECT_EQ(a.abaixo(), 1);
  }
}

TEST(AlertaDeQueda, HistoricoDeSessentaEMedianaDeCimaNaContagemPar) {
  AlertaDeQueda a;
  // Seventy readings, ten more than the history holds, alternating between 101 and 100 so that
  // none is low.
  for (int i = 1; i <= 70; ++i) a.atualizar(100 + (i % 2), i);
  EXPECT_EQ(a.historico().size(), 60u);
  // Sorted 1, 2, 4, 5: with an even count the upper of the two middle values is taken, 4, not
  // their mean of 3.
  EXPECT_EQ(mediana({5, 1, 4, 2}), 4);
  std::vector<double> vinte;
  // Given from 20 down to 1, so the median cannot rely on sorted input; the upper middle value of
  // 1 to 20 is 11.
  for (int i = 0; i < 20; ++i) vinte.push_back(20 - i);
  EXPECT_EQ(mediana(vinte), 11);
}

// The card's lines as the page shows them: a note, or label, figure and what follows.
std::vector<std::string> textos(const CartaoDoFps& c) {
  std::vector<std::string> t;
  // The space between label and figure is added here, while what follows the figure brings its
  // own: "1% pior", "60" and " · caiu" become "1% pior 60 · caiu".
  for (const auto& l : c.linhas)
    t.push_back(l.tipo == LinhaDoCartao::Tipo::Nota || !l.forte ? l.texto : l.texto + " " + *l.forte + l.depois);
  return t;
}

TEST(CartaoDaLeitura, PalavrasENumerosDeCadaModo) {
  using M = ModoDoOverlay;
  struct Caso {
    const char* nome;
    LeituraDoOverlay leitura;
    bool aceso;
    bool compacto;
    std::string fps, unidade;
    std::optional<std::string> boost;
    std::vector<std::string> linhas;
  };
  // Fields left out are readings not taken, shown as a dash. The note appears only while fps is
  // missing. A boost above 0 or a scale takes the place of the low and frame time lines, and a
  // screen rate of 0 drops its line. Figures follow Portuguese usage: 1240 is "1.240" and 8.333 is
  // "8,3".
  const std::vector<Caso> casos = {
      {"compacto", {.modo = M::Minimo, .fps = 1240}, false, true, "1.240", "fps", std::nullopt, {}},
      {"nada lido", {}, false, true, "—", "fps", std::nullopt, {}},
      {"fps null com nota",
       {.modo = M::Detalhado, .nota = "Abra o QUELMO como administrador"},
       false, false, "—", "FPS", std::nullopt, {"Abra o QUELMO como administrador"}},
      {"fps null sem nota", {.modo = M::Detalhado}, false, false, "—", "FPS", std::nullopt,
       {"1% pior —", "quadro — ms"}},
      {"nota com número: o número", {.modo = M::Detalhado, .fps = 60, .nota = "x"}, false, false, "60", "FPS",
       std::nullopt, {"1% pior —", "quadro — ms"}},
      {"boost 0", {.modo = M::Detalhado, .fps = 144, .low_1pct = 98, .quadro_ms = 8.333, .boost = 0}, false, false,
       "144", "FPS", std::nullopt, {"1% pior 98", "quadro 8,3 ms"}},
      {"boost 2", {.modo = M::Detalhado, .fps = 236, .boost = 2, .na_tela = 118}, false, false, "236", "FPS", "2×",
       {"tela 118", "Frame Boost do QUELMO"}},
      {"boost sem tela", {.modo = M::Detalhado, .fps = 236, .boost = 3, .na_tela = 0}, false, false, "236", "FPS", "3×",
       {"Frame Boost do QUELMO"}},
      {"escala", {.modo = M::Detalhado, .fps = 90, .escala = "75%"}, false, false, "90", "FPS", std::nullopt,
       {"escala 75%"}},
      {"caiu", {.modo = M::Detalhado, .fps = 120, .low_1pct = 60, .quadro_ms = 8}, true, false, "120", "FPS",
       std::nullopt, {"1% pior 60 · caiu", "quadro 8,0 ms"}},
  };
  for (const auto& c : casos) {
    // Whether the alert is lit is handed in, not worked out from the reading, so the cases need no
    // history.
    const auto r = cartao_da_leitura(c.leitura, c.aceso);
    EXPECT_EQ(r.compacto, c.compacto) << c.nome;
    EXPECT_EQ(r.fps, c.fps) << c.nome;
    EXPECT_EQ(r.unidade, c.unidade) << c.nome;
    EXPECT_EQ(r.boost, c.boost) << c.nome;
    EXPECT_EQ(r.aceso, c.aceso) << c.nome;
    EXPECT_EQ(textos(r), c.linhas) << c.nome;
  }
}

TEST(CartaoDaLeitura, VaiNoScriptAoLadoDosCamposDaLeitura) {
  LeituraDoOverlay l{.modo = ModoDoOverlay::Detalhado, .fps = 144, .low_1pct = 60, .quadro_ms = 8.333};
  const auto script = script_da_leitura(l, cartao_da_leitura(l, true));
  // The script does nothing while the page has not defined its function yet.
  const std::string inicio = "window.fps && window.fps(";
  ASSERT_TRUE(script.starts_with(inicio));
  ASSERT_TRUE(script.ends_with(")"));
  // Without the opening text and the closing bracket, what is left is the call's one argument, a
  // JSON object.
  const auto j = nlohmann::json::parse(script.substr(inicio.size(), script.size() - inicio.size() - 1));
  // The reading's keys stay as they were, the card after them.
  EXPECT_EQ(j["fps"], 144.0);
  // Nine keys of the reading and the card as the tenth.
  EXPECT_EQ(j.size(), 10u);
  // Searched in the raw text because the parsed object sorts its keys and would hide a change of
  // order.
  EXPECT_EQ(script.find(R"({"modo":"Detalhado","rotulo":"FPS","fps":144.0,"low_1pct":60.0,"quadro_ms":8.333,)"),
            inicio.size());
  // Compared after parsing, so key order inside the card is free, but "boost" must be there as
  // null and not be left out.
  EXPECT_EQ(j["cartao"], nlohmann::json::parse(R"({"compacto":false,"fps":"144","unidade":"FPS","boost":null,
      "linhas":[{"tipo":"mini","texto":"1% pior","forte":"60","depois":" · caiu"},
                {"tipo":"mini","texto":"quadro","forte":"8,3","depois":" ms"}],"aceso":true})"));
}

}  // namespace
}  // namespace quelmo::overlay
