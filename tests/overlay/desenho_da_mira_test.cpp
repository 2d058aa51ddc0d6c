// The crosshair's picture as the table says it: each setting's pieces, in paint order, where the
// page's SVG puts them in its window.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "overlay/desenho_da_mira.hpp"

namespace quelmo::overlay {
namespace {

// "#rrggbb cx,cy meia_largura x meia_altura" for a filled piece, "... anel r/traço" for a ring.
std::string descrever(const base::Forma& f) {
  // A shape without a fill must have a stroke, as its colour is read without a further check.
  const auto& c = f.preenchimento ? *f.preenchimento : *f.traco;
  std::string t = fmt::format("#{:02x}{:02x}{:02x} {:g},{:g} ", c.r, c.g, c.b, f.cx, f.cy);
  // A ring is told by its stroke and returns here, before the half sizes that only filled pieces
  // show.
  if (f.traco) return t + fmt::format("anel {:g}/{:g}", f.raio, f.espessura_do_traco);
  t += fmt::format("{:g}x{:g}", f.meia_largura, f.meia_altura);
  // The angle is written only when the piece is turned, which keeps the upright cases short.
  if (f.angulo_graus != 0) t += fmt::format(" {:g}°", f.angulo_graus);
  return t;
}

std::vector<std::string> pecas(const base::Desenho& d) {
  std::vector<std::string> r;
  // std::get throws on a piece that is not a shape, so a text in a crosshair fails the test
  // instead of being skipped.
  for (const auto& p : d.pecas) r.push_back(descrever(std::get<base::Forma>(p)));
  return r;
}

Mira mira(std::string estilo, bool contorno = true) {
  // The rest comes from the table's default: size 10, thickness 2, gap 4. The expected coordinates
  // below are worked out from these numbers.
  Mira m = geometria_da_mira().padrao;
  m.estilo = std::move(estilo);
  m.contorno = contorno;
  return m;
}

TEST(GeometriaDaMira, ATabelaEmbutidaLeEOPadraoEODaPagina) {
  const auto g = ler_geometria_da_mira(texto_da_geometria_da_mira());
  ASSERT_TRUE(g) << g.error();
  const Mira& p = g->padrao;
  // In order: style, colour, size 10, thickness 2, gap 4, opacity 1, and the outline on. A change
  // to the default in the table must be made here too.
  EXPECT_EQ(p, (Mira{"cruz-ponto", "#ffffff", 10, 2, 4, 1, true, false}));
  std::vector<std::string> estilos;
  // The names are expected in alphabetical order.
  for (const auto& [e, _] : g->estilos) estilos.push_back(e);
  EXPECT_EQ(estilos, (std::vector<std::string>{"circulo", "cruz", "cruz-ponto", "ponto", "t"}));
  // Every style the check accepts has pieces.
  for (const char* e : {"ponto", "cruz", "cruz-ponto", "circulo", "t"}) EXPECT_TRUE(conferir_mira(mira(e)).has_value());
}

TEST(DesenhoDaMira, PecasDeCadaAjuste) {
  struct Caso {
    const char* nome;
    Mira mira;
    double escala;
    std::vector<std::string> pecas;
  };
  Mira circulo = mira("circulo");
  circulo.cor = "#7cff4f";
  // With no gap and size 7, an arm runs from the centre at 110 to 103.5 or so by halves: its
  // middle is at 110 - 3.5 = 106.5 and its half length is 3.5. Nothing is rounded to whole pixels.
  Mira impar = mira("cruz", false);
  impar.espessura = 3;
  impar.abertura = 0;
  impar.tamanho = 7;
  // The centre is 110,110. The upper arm starts 4 above it and ends 14 above, so its middle is at
  // 110 - 9 = 101 and its half length is 5. The outline is 2 + 2 = 4 thick, half of which is 2. At
  // scale 2 the 9 becomes 18, and the middle moves to 92.
  const std::vector<Caso> casos = {
      // Arms 10 long from 4 out, 2 thick, each after its black outline 2 wider (not longer); the dot last.
      {"padrão", mira("cruz-ponto"), 1,
       {"#000000 110,101 2x5", "#ffffff 110,101 1x5", "#000000 110,119 2x5", "#ffffff 110,119 1x5",
        "#000000 101,110 5x2", "#ffffff 101,110 5x1", "#000000 119,110 5x2", "#ffffff 119,110 5x1",
        "#000000 110,110 2x2", "#ffffff 110,110 1x1"}},
      {"t sem contorno: sem o braço de cima", mira("t", false), 1,
       {"#ffffff 110,119 1x5", "#ffffff 101,110 5x1", "#ffffff 119,110 5x1"}},
      {"ponto", mira("ponto"), 1, {"#000000 110,110 2x2", "#ffffff 110,110 1x1"}},
      {"círculo: anel de raio abertura + tamanho/2, depois o ponto", circulo, 1,
       {"#000000 110,110 anel 9/4", "#7cff4f 110,110 anel 9/2", "#000000 110,110 2x2", "#7cff4f 110,110 1x1"}},
      {"espessura ímpar, abertura 0", impar, 1,
       {"#ffffff 110,106.5 1.5x3.5", "#ffffff 110,113.5 1.5x3.5", "#ffffff 106.5,110 3.5x1.5",
        "#ffffff 113.5,110 3.5x1.5"}},
      // The scale multiplies every length, the outline's two pixels too.
      {"escala 2", mira("cruz"), 2,
       {"#000000 110,92 4x10", "#ffffff 110,92 2x10", "#000000 110,128 4x10", "#ffffff 110,128 2x10",
        "#000000 92,110 10x4", "#ffffff 92,110 10x2", "#000000 128,110 10x4", "#ffffff 128,110 10x2"}},
      {"estilo desconhecido", mira("estrela"), 1, {}},
  };
  for (const auto& c : casos) {
    const auto d = desenho_da_mira(c.mira, c.escala);
    // The window's side does not follow the scale, and an unknown style still gives a picture of
    // full size, only with no pieces.
    EXPECT_EQ(d.largura, LADO_DA_MIRA) << c.nome;
    EXPECT_EQ(d.altura, LADO_DA_MIRA) << c.nome;
    // The order is compared as well: an outline painted after its piece would cover it.
    EXPECT_EQ(pecas(d), c.pecas) << c.nome;
  }
}

TEST(DesenhoDaMira, CorENumerosForaDaFormaTomamOPadraoEAOpacidadeEDoConjunto) {
  Mira m = mira("cruz");
  m.opacidade = 0.5;
  // Opacity belongs to the picture as a whole, so overlapping pieces do not show through one
  // another.
  EXPECT_EQ(desenho_da_mira(m).opacidade, 0.5);
  Mira ruim = mira("cruz");
  // This text is not a #rrggbb colour. Each unusable field is replaced on its own by the table's
  // default, while the style, which is valid, stays.
  ruim.cor = "\"/><script>";
  ruim.tamanho = std::numeric_limits<double>::infinity();
  ruim.abertura = std::nan("");
  ruim.opacidade = std::nan("");
  // A scale that is no number counts as 1, which is why the result equals the plain cross.
  const auto d = desenho_da_mira(ruim, std::nan(""));
  EXPECT_EQ(d, desenho_da_mira(mira("cruz")));
}

TEST(DesenhoDaMira, OutraTabelaOutroDesenho) {
  // The interpreter follows the table: a diagonal arm is a turned bar; a ring of no radius draws nothing.
  const auto g = ler_geometria_da_mira(R"({
    "padrao": {"estilo": "x", "cor": "#ff0000", "tamanho": 10, "espessura": 2, "abertura": 0, "opacidade": 1, "contorno": false},
    "largura": {"cor": {"e": 1, "n": 1}, "contorno": {"e": 3}},
    "cor_do_contorno": "#0000ff",
    "pecas": {"diagonal": {"forma": "linha", "de": [{}, {}], "ate": [{"t": 1}, {"t": 1}]},
              "nada": {"forma": "anel", "raio": {"g": 1}}},
    "estilos": {"x": ["nada", "diagonal"]}})");
  ASSERT_TRUE(g) << g.error();
  Mira m = g->padrao;
  // The bar goes from the centre to 10,10 beyond it, so its middle is 115,115 and its length is
  // the diagonal, about 14.14. Its width is 1 × 2 + 1 = 3, half of which is 1.5. The ring's radius
  // comes from the gap of 0, so it adds no piece.
  EXPECT_EQ(pecas(desenho_da_mira(*g, m)),
            (std::vector<std::string>{fmt::format("#ff0000 115,115 {:g}x1.5 45°", std::hypot(10, 10) / 2)}));
  m.contorno = true;
  // The bar and its outline; the empty ring gets no outline either.
  EXPECT_EQ(pecas(desenho_da_mira(*g, m)).size(), 2u);
}

TEST(GeometriaDaMira, TabelaComDefeitoDizOnde) {
  // The valid part of the table, shared by the cases, so that the defect in the rest is the only
  // one there is to report.
  const std::string base = R"("padrao": {"estilo": "x", "cor": "#ff0000", "tamanho": 10, "espessura": 2, "abertura": 0,
    "opacidade": 1, "contorno": false}, "largura": {"cor": {"e": 1}, "contorno": {"e": 3}}, "cor_do_contorno": "#000000",)";
  struct Caso {
    std::string resto;
    std::string erro;
  };
  // Each message names the piece or style at fault. The last case has a good piece "p", which
  // shows that a style's names are checked against the pieces while the table is read, not when it
  // is drawn.
  for (const auto& c : std::vector<Caso>{
           {R"("pecas": {"p": {"forma": "estrela"}}, "estilos": {})", "peça p: forma desconhecida estrela"},
           {R"("pecas": {"p": {"forma": "anel", "raio": {"r": 1}}}, "estilos": {})", "peça p: termo desconhecido r"},
           {R"("pecas": {"p": {"forma": "linha", "de": [{}], "ate": [{}, {}]}}, "estilos": {})",
            "peça p: um ponto é [x, y]"},
           {R"("pecas": {"p": {"forma": "quadrado"}}, "estilos": {"x": ["p", "q"]})", "estilo x: peça desconhecida \"q\""},
       }) {
    const auto g = ler_geometria_da_mira("{" + base + c.resto + "}");
    // Stops here if the table was accepted, since there would be no error to read.
    ASSERT_FALSE(g) << c.resto;
    EXPECT_EQ(g.error(), c.erro);
  }
}

}  // namespace
}  // namespace quelmo::overlay
