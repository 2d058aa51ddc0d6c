// The simulated games' pictures: what moves moves by the motion the scene states, the HUD never moves.
#include <gtest/gtest.h>

#include "simulado/quadros/cena.hpp"

namespace quelmo::so::simulado {
namespace {

TEST(CenaSimulada, OQueSeMoveSegueOMovimentoDeclarado) {
  constexpr std::uint32_t L = 320, A = 200;
  struct Caso {
    const char* nome;
    double de, ate;
    int esperado_dx;  // what moving pixels travel between the two times
  };
  for (const Caso& c : {Caso{"panoramica", 0.5, 0.5625, 15}, Caso{"listras", 1.0, 1.125, 15}, Caso{"parada", 0, 3, 0},
                        Caso{"salto", 0.0, 1.0 / 30, 500}}) {
    SCOPED_TRACE(c.nome);
    const auto d = cena_pelo_nome(c.nome);
    ASSERT_TRUE(d);
    const Cena cena(*d, L, A);
    const auto a = cena.quadro(c.de), b = cena.quadro(c.ate);
    const auto [dx, dy] = cena.movimento(c.de, c.ate, 200, 150);
    EXPECT_EQ(dx, c.esperado_dx);
    EXPECT_EQ(dy, 0);
    // The canvas wraps, so every pixel outside the HUD is the earlier picture moved by dx.
    std::size_t diferentes = 0, hud = 0;
    for (std::uint32_t y = 0; y < A; ++y)
      for (std::uint32_t x = 0; x < L; ++x) {
        if (x >= 24 && x < 104 && y >= 20 && y < 60) {
          hud += b[(y * L + x) * 4] != 230;
          continue;
        }
        const std::int64_t xa = static_cast<std::int64_t>(x) - c.esperado_dx;
        if (xa < 0 || (xa >= 24 && xa < 104 && y >= 20 && y < 60)) continue;
        diferentes += b[(y * L + x) * 4] != a[(y * L + static_cast<std::uint32_t>(xa)) * 4];
      }
    EXPECT_EQ(hud, 0u);
    if (c.esperado_dx < static_cast<int>(L)) {
      EXPECT_EQ(diferentes, 0u);
    }
    if (c.esperado_dx != 0) {
      EXPECT_NE(a, b);
    }
  }
}

TEST(CenaSimulada, CinzaPlanaQuadradoSobreFundoParadoEPassoDaLinha) {
  const Cena cinza(*cena_pelo_nome("cinza"), 64, 64);
  for (std::uint8_t v : cinza.quadro(3)) EXPECT_TRUE(v == 128 || v == 255);

  // The square crosses a background that stays: only pixels the square covered at either time differ.
  const Cena quadrado(*cena_pelo_nome("quadrado"), 320, 200);
  const auto a = quadrado.quadro(0.1), b = quadrado.quadro(0.2);
  std::size_t fora = 0;
  for (std::uint32_t y = 0; y < 200; ++y)
    for (std::uint32_t x = 0; x < 320; ++x)
      if (a[(y * 320 + x) * 4] != b[(y * 320 + x) * 4]) fora += y < 76 || y >= 124;
  EXPECT_EQ(fora, 0u);
  EXPECT_NE(a, b);

  // Drawn into wider rows, the picture is the same and the padding untouched.
  const Cena pan(*cena_pelo_nome("panoramica"), 100, 50);
  std::vector<std::uint8_t> largo(50 * 480, 7);
  pan.desenhar(2.25, largo.data(), 480);
  const auto justo = pan.quadro(2.25);
  for (std::uint32_t y = 0; y < 50; ++y) {
    EXPECT_TRUE(std::equal(justo.begin() + y * 400, justo.begin() + (y + 1) * 400, largo.begin() + y * 480)) << y;
    EXPECT_EQ(largo[y * 480 + 400], 7);
  }
  EXPECT_FALSE(cena_pelo_nome("nenhuma"));
}

TEST(CenaSimulada, BrilhoDezPorCentoAcima) {
  DescricaoDaCena d = *cena_pelo_nome("parada");
  d.hud = false;
  const auto base = Cena(d, 64, 64).quadro(0);
  d.brilho = 1.1;
  const auto claro = Cena(d, 64, 64).quadro(0);
  for (std::size_t i = 0; i < base.size(); i += 4) {
    const double esperado = std::min(255.0, base[i] * 1.1);
    EXPECT_NEAR(claro[i], esperado, 1.5) << i;
  }
}

}  // namespace
}  // namespace quelmo::so::simulado
