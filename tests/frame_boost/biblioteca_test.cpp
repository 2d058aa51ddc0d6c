// The measured library: which matches count, how a game's matches are grouped and ordered, and the
// before/after comparison of its frame rate.
#include <gtest/gtest.h>

#include "frame_boost/biblioteca.hpp"

namespace quelmo::frame_boost {
namespace {

using medicao::repeticoes::GanhoMedido;

// Builds a match that counts as it stands: reliable, with no visible generation, on the "before"
// side unless told otherwise. Each test then changes just the field it studies. The 1% low is half
// the rate, which is where the 30.0 of a 60 fps match comes from in the JSON further down.
PartidaDaBiblioteca partida(std::string jogo, std::uint64_t quando, double fps, bool depois = false) {
  PartidaDaBiblioteca p;
  p.jogo = std::move(jogo);
  p.quando = quando;
  p.fps = fps;
  p.low_1pct = fps / 2;
  p.confiavel = true;
  p.geracao = GeracaoVista::NenhumaVisivel;
  p.depois = depois;
  return p;
}

class Biblioteca : public ::testing::Test {};

TEST_F(Biblioteca, ComparacaoDosDoisLados) {
  struct Caso {
    std::vector<double> antes, depois;
    // Position of the expected alternative in the variant, compared with index(). Reordering the
    // alternatives would fail these cases even with the arithmetic untouched.
    std::size_t estado;  // Medido, SemDiferenca, Medindo
    const char* por_que;
  };
  // Three matches a side are enough for a verdict, two are not. In the second row the averages are
  // 100 and 105 but the ranges overlap. In the third the ranges are apart, yet an average of 0
  // before gives nothing to divide by, so no gain is reported.
  const Caso casos[] = {
      {{100, 101, 99}, {120, 121, 119}, 0, "intervalos separados, depois maior"},
      {{100, 110, 90}, {105, 115, 95}, 1, "intervalos que se cruzam"},
      {{0, 0, 0}, {10, 11, 9}, 1, "média de antes 0"},
      {{100, 101}, {120, 121, 119}, 2, "sem margem de um lado"},
      {{100, 101, 99}, {}, 2, "nada depois"},
  };
  for (const auto& c : casos) {
    std::vector<PartidaDaBiblioteca> ps;
    std::uint64_t t = 1;
    for (double f : c.antes) ps.push_back(partida("cs2.exe", t++, f));
    for (double f : c.depois) ps.push_back(partida("cs2.exe", t++, f, true));
    const auto r = resumir_medicoes_por_jogo(ps);
    ASSERT_EQ(r.size(), 1u) << c.por_que;
    EXPECT_EQ(r[0].ganho_fps.valor.index(), c.estado) << c.por_que;
    // Null in the other two states, so the gain is checked just where one was measured: (120 −
    // 100) / 100 = 20%.
    if (const auto* m = std::get_if<GanhoMedido::Medido>(&r[0].ganho_fps.valor)) {
      EXPECT_NEAR(m->pct, 20.0, 1e-9);
      EXPECT_GT(m->folga_pct, 0) << "um vão claro dá folga positiva";
    }
    if (const auto* m = std::get_if<GanhoMedido::Medindo>(&r[0].ganho_fps.valor)) {
      EXPECT_EQ(m->antes, c.antes.size());
      EXPECT_EQ(m->depois, c.depois.size());
    }
  }
}

TEST_F(Biblioteca, SoContamPartidasConfiaveisSemGeracaoVisivel) {
  // After the changes below, the matches at 10 and 40 remain. The excluded 500 fps match is both
  // the fastest and the newest, so letting it in would show up in the count, the best rate and the
  // last match alike.
  std::vector<PartidaDaBiblioteca> ps = {partida("cs2.exe", 10, 100), partida("cs2.exe", 20, 300), partida("cs2.exe", 30, 200),
                                         partida("cs2.exe", 40, 400), partida("cs2.exe", 50, 500)};
  ps[1].geracao = GeracaoVista::IdentificadaNosQuadros;
  ps[2].confiavel = false;
  ps[3].geracao = std::nullopt;  // recorded before the field existed: no generation
  ps[4].geracao = GeracaoVista::QuelmoFg;
  const auto r = resumir_medicoes_por_jogo(ps);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].id, "cs2");
  EXPECT_EQ(r[0].nome, "Counter-Strike 2");
  EXPECT_EQ(r[0].partidas, 2u);
  EXPECT_EQ(r[0].melhor_fps, 400.0);
  EXPECT_EQ(r[0].ultima->quando, 40u);
}

TEST_F(Biblioteca, FpsNaTelaSoAcimaDe115PorCentoEJogosDoMaisRecente) {
  // Newest match per game: apex 70, fivem 50, jogo_novo 50. The first FiveM match shows 130, above
  // 1.15 × 100 = 115, so its on-screen rate is kept.
  std::vector<PartidaDaBiblioteca> ps = {partida("FiveM_b3095_GTAProcess.exe", 50, 100), partida("FiveM_b2699_GTAProcess.exe", 5, 90),
                                         partida("jogo_novo.exe", 50, 60), partida("r5apex.exe", 70, 144)};
  ps[0].com_presentmon = true;
  ps[0].fps_exibido = 130;
  ps[0].clique_ms = 22.5;
  ps[3].com_presentmon = true;
  ps[3].fps_exibido = 150;
  const auto r = resumir_medicoes_por_jogo(ps);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].id, "apex");
  EXPECT_EQ(r[0].ultima->fps_na_tela, std::nullopt) << "150 não passa de 1,15 × 144";
  EXPECT_EQ(r[1].id, "fivem") << "mesma hora: a ordem dos ids";
  EXPECT_EQ(r[1].partidas, 2u) << "duas builds do FiveM são um jogo";
  EXPECT_EQ(r[1].ultima->fps_na_tela, 130.0);
  EXPECT_EQ(r[1].ultima->clique_ms, 22.5);
  EXPECT_EQ(r[2].id, "jogo_novo");
  // A process with no known game uses its name without the extension as both id and display name.
  // The comparison is on text, so key order matters, and absent values must stay as null instead
  // of vanishing.
  EXPECT_EQ(biblioteca_para_json(r)[2].dump(),
            R"({"id":"jogo_novo","nome":"jogo_novo","partidas":1,"ultima":{"quando":50,"fps_nativo":60.0,"fps_na_tela":null,)"
            R"("low_1pct":30.0,"frametime_ms":null,"clique_ms":null},"ganho_fps":{"estado":"Medindo","antes":1,"depois":0},)"
            R"("ganho_low":{"estado":"Medindo","antes":1,"depois":0},"melhor_fps":60.0})");
}

TEST_F(Biblioteca, PartidaComMudancaQueJaSaiuNaoEntraEmNenhumLado) {
  std::vector<PartidaDaBiblioteca> ps;
  std::uint64_t t = 1;
  for (double f : {100.0, 101.0, 99.0}) ps.push_back(partida("cs2.exe", t++, f));
  for (double f : {120.0, 121.0, 119.0}) ps.push_back(partida("cs2.exe", t++, f, true));
  ps.push_back(partida("cs2.exe", t++, 500, true));
  // Still counted among the 7 matches and for the best rate, but kept out of the comparison.
  // Inside the "after" side it would raise that average to 860 / 4 = 215 and the gain to 115%.
  ps.back().fora = true;
  const auto r = resumir_medicoes_por_jogo(ps);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].partidas, 7u);
  EXPECT_EQ(r[0].melhor_fps, 500.0);
  const auto* m = std::get_if<GanhoMedido::Medido>(&r[0].ganho_fps.valor);
  ASSERT_NE(m, nullptr);
  EXPECT_NEAR(m->pct, 20.0, 1e-9);
}

// The product is taken in double precision: 60 × 1.15 is exactly 69, 100 × 1.15 falls just under 115.
TEST_F(Biblioteca, FpsNaTelaPeloProdutoEmPrecisaoDupla) {
  const struct {
    double fps, exibido;
    std::optional<double> na_tela;
  } casos[] = {{60, 69, std::nullopt}, {60, 69.5, 69.5}, {100, 115, 115.0}};
  for (const auto& c : casos) {
    auto p = partida("cs2.exe", 1, c.fps);
    p.com_presentmon = true;
    p.fps_exibido = c.exibido;
    const std::vector<PartidaDaBiblioteca> ps{p};
    // Exact equality is intended. Testing the quotient instead would break the last case: 115 /
    // 100 rounds to the same double as 1.15, so it would not count as above it.
    EXPECT_EQ(resumir_medicoes_por_jogo(ps)[0].ultima->fps_na_tela, c.na_tela) << c.fps << " " << c.exibido;
  }
}

}  // namespace
}  // namespace quelmo::frame_boost
