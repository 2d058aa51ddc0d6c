// Stutter episodes: what makes a hitch, how hitches glue into one episode, and which side stood out.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "travadas/episodios.hpp"

namespace quelmo::travadas {
namespace {

using medicao::QuadroDoJogo;

constexpr std::int64_t HZ = 10'000'000;  // ticks per second

// Frames of `base_ms` back to back, with the frame times of `especiais` at their indices.
std::vector<QuadroDoJogo> serie(std::size_t n, double base_ms, std::vector<std::pair<std::size_t, double>> especiais = {},
                                bool com_lados = false) {
  std::vector<QuadroDoJogo> q(n);
  std::int64_t t = 0;
  for (std::size_t i = 0; i < n; ++i) {
    q[i].tempo_ms = base_ms;
    for (auto [k, ms] : especiais)
      if (k == i) q[i].tempo_ms = ms;
    q[i].inicio_qpc = t;
    if (com_lados) {
      q[i].cpu_ocupada_ms = base_ms / 2;
      q[i].gpu_ocupada_ms = base_ms / 2;
    }
    t += static_cast<std::int64_t>(q[i].tempo_ms / 1000.0 * HZ);
  }
  return q;
}

TEST(Episodios, UmQuadroSoFazEngasgoNoDobroComOitoMsDeExcesso) {
  struct Caso {
    double base, especial;
    bool engasgo;
    SeveridadeDoEpisodio severidade;
  } casos[] = {
      {8, 16, true, SeveridadeDoEpisodio::Leve},  // exactly twice, exactly 8 ms over
      {8, 15.9, false, {}},
      {3, 7, false, {}},                          // twice, but under 8 ms over
      {8, 24, true, SeveridadeDoEpisodio::Leve},  // 16 ms over
      {8, 24.5, true, SeveridadeDoEpisodio::Moderada},
      {8, 41, true, SeveridadeDoEpisodio::Moderada},  // 33 ms over
      {8, 108, true, SeveridadeDoEpisodio::Severa},   // 100 ms over
      {8, 108.1, true, SeveridadeDoEpisodio::Extrema},
      {8, 6000, true, SeveridadeDoEpisodio::Extrema},  // however long: a paused game's gap reads as one too
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.especial);
    const auto e = cortar_em_episodios(serie(200, c.base, {{100, c.especial}}), HZ);
    if (!c.engasgo) {
      EXPECT_TRUE(e.empty());
      continue;
    }
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].severidade, c.severidade);
    EXPECT_EQ(e[0].quadros, 1u);
    EXPECT_DOUBLE_EQ(e[0].pior_ms, c.especial);
  }
  EXPECT_TRUE(cortar_em_episodios({}, HZ).empty());
  EXPECT_TRUE(cortar_em_episodios(serie(200, 8, {{100, 40}}), 0).empty());
}

// Two lone hitches at a chosen distance in ticks.
std::vector<QuadroDoJogo> dois_engasgos(std::int64_t distancia) {
  std::vector<QuadroDoJogo> q;
  for (int i = 0; i < 400; ++i) q.push_back({std::nullopt, std::nullopt, i * 80'000LL, 8});
  q[100].tempo_ms = 40;
  // The second hitch sits at the first's start plus the distance, between ordinary frames.
  QuadroDoJogo segundo{std::nullopt, std::nullopt, q[100].inicio_qpc + distancia, 40};
  auto it = std::upper_bound(q.begin(), q.end(), segundo.inicio_qpc,
                             [](std::int64_t v, const QuadroDoJogo& x) { return v < x.inicio_qpc; });
  q.insert(it, segundo);
  return q;
}

TEST(Episodios, EngasgosAUmQuartoDeSegundoSaoUmEpisodioEUmTiqueAMaisSaoDois) {
  EXPECT_EQ(cortar_em_episodios(dois_engasgos(HZ / 4), HZ).size(), 1u);
  EXPECT_EQ(cortar_em_episodios(dois_engasgos(HZ / 4 + 1), HZ).size(), 2u);
}

TEST(Episodios, RajadaLongaFicaUmEpisodioComOPiorEFimDoUltimo) {
  // 40 ms hitches about every 0.2 s for 3 s; the fourth is the worst, the first stays the start.
  std::vector<std::pair<std::size_t, double>> especiais;
  for (std::size_t k = 0; k < 16; ++k) especiais.push_back({100 + k * 20, k == 3 ? 60.0 : 40.0});
  const auto q = serie(600, 8, especiais);
  const auto e = cortar_em_episodios(q, HZ);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].quadros, 16u);
  EXPECT_EQ(e[0].inicio_qpc, q[100].inicio_qpc);
  EXPECT_EQ(e[0].qpc, q[160].inicio_qpc);
  EXPECT_DOUBLE_EQ(e[0].pior_ms, 60);
  EXPECT_EQ(e[0].fim_qpc, q[400].inicio_qpc + static_cast<std::int64_t>(40.0 / 1000 * HZ));
}

TEST(Episodios, EmpateNoExcessoMantemOPrimeiroComoPior) {
  const auto q = serie(300, 8, {{100, 40}, {110, 40}});
  const auto e = cortar_em_episodios(q, HZ);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].qpc, q[100].inicio_qpc);
}

TEST(Episodios, LadoPeloTempoOcupadoDoProcessadorEDaPlaca) {
  struct Caso {
    double cpu_fator, gpu_fator;
    LadoDoEpisodio lado;
  } casos[] = {
      {1.5, 1.49, LadoDoEpisodio::Processador},
      {1.0, 3.0, LadoDoEpisodio::Placa},
      {1.5, 1.5, LadoDoEpisodio::Indefinido},
      {1.0, 1.0, LadoDoEpisodio::Indefinido},
  };
  for (const auto& c : casos) {
    auto q = serie(300, 8, {{150, 40}}, true);
    q[150].cpu_ocupada_ms = 4 * c.cpu_fator;
    q[150].gpu_ocupada_ms = 4 * c.gpu_fator;
    auto e = cortar_em_episodios(q, HZ);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].lado, c.lado) << c.cpu_fator << " " << c.gpu_fator;
    // One frame without the card's busy time leaves every side undecided.
    q[7].gpu_ocupada_ms.reset();
    e = cortar_em_episodios(q, HZ);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].lado, LadoDoEpisodio::Indefinido);
  }
}

TEST(MedianaMovel, JanelaDeSessentaEUmRecortadaNasPontas) {
  std::vector<double> v;
  for (int i = 0; i < 100; ++i) v.push_back(i);
  const auto m = mediana_movel(v);
  EXPECT_DOUBLE_EQ(m[0], 15);   // 0..30
  EXPECT_DOUBLE_EQ(m[50], 50);  // 20..80
  EXPECT_DOUBLE_EQ(m[99], 84);  // 69..99
  const std::vector<double> dois{2, 6};
  EXPECT_EQ(mediana_movel(dois), (std::vector<double>{4, 4}));
}

}  // namespace
}  // namespace quelmo::travadas
