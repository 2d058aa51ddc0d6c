#include <array>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "base/desenho.hpp"

using namespace quelmo::base;

namespace {

std::array<std::uint8_t, 4> pixel(const Imagem& img, int x, int y) {
  const auto* p = &img.rgba[(static_cast<std::size_t>(y) * img.largura + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

Forma quadrado(double cx, double cy, double meio, Rgba cor) {
  return {.cx = cx, .cy = cy, .meia_largura = meio, .meia_altura = meio, .preenchimento = cor};
}

}  // namespace

TEST(RgbaDeHex, SoSeisAlgarismosComCerquilha) {
  EXPECT_EQ(rgba_de_hex("#00e5FF"), (Rgba{0, 229, 255, 255}));
  EXPECT_EQ(rgba_de_hex("#ffffff", 0.5), (Rgba{255, 255, 255, 128}));
  EXPECT_EQ(rgba_de_hex("#000000", 7), (Rgba{0, 0, 0, 255}));
  for (const char* ruim : {"", "#fff", "ffffff", "#ggffff", "#ffffff0", "red"}) EXPECT_FALSE(rgba_de_hex(ruim)) << ruim;
}

TEST(Rasterizar, PixelInteiroCobertoMeioPixelPelaMetadeEForaNada) {
  // A 2x2 square on pixel edges, and one shifted half a pixel to the right.
  Desenho d{.largura = 8, .altura = 4};
  d.pecas.push_back(quadrado(2, 2, 1, {255, 0, 0, 255}));
  d.pecas.push_back(quadrado(5.5, 2, 1, {0, 0, 255, 255}));
  const Imagem img = rasterizar(d);
  ASSERT_EQ(img.rgba.size(), 8u * 4 * 4);
  EXPECT_EQ(pixel(img, 1, 1), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(img, 2, 2), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(img, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(pixel(img, 3, 1), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  // Half covered: premultiplied, so colour and alpha halve together.
  EXPECT_EQ(pixel(img, 4, 1), (std::array<std::uint8_t, 4>{0, 0, 128, 128}));
  EXPECT_EQ(pixel(img, 5, 2), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(pixel(img, 6, 2), (std::array<std::uint8_t, 4>{0, 0, 128, 128}));
  EXPECT_EQ(pixel(img, 7, 1), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(Rasterizar, TracoCentradoNoContornoEPorCimaDoPreenchimento) {
  // A ring as SVG draws a stroked circle: the stroke spans r - w/2 .. r + w/2.
  Desenho d{.largura = 21, .altura = 21};
  d.pecas.push_back(Forma{.cx = 10.5, .cy = 10.5, .meia_largura = 6, .meia_altura = 6, .raio = 6,
                          .preenchimento = Rgba{0, 255, 0, 255}, .traco = Rgba{255, 255, 255, 255},
                          .espessura_do_traco = 2});
  const Imagem img = rasterizar(d);
  EXPECT_EQ(pixel(img, 10, 10), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));  // centre: fill
  EXPECT_EQ(pixel(img, 16, 10), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));  // r = 6: stroke
  EXPECT_EQ(pixel(img, 18, 10)[3], 0);  // beyond r + 1
  EXPECT_EQ(pixel(img, 10, 1)[3], 0);
}

TEST(Rasterizar, GiroEmSentidoHorarioNaTela) {
  // A bar 10 wide and 2 high turned by 90 degrees stands upright.
  Desenho d{.largura = 12, .altura = 12};
  d.pecas.push_back(Forma{.cx = 6, .cy = 6, .meia_largura = 5, .meia_altura = 1, .angulo_graus = 90,
                          .preenchimento = Rgba{255, 255, 255, 255}});
  const Imagem img = rasterizar(d);
  EXPECT_EQ(pixel(img, 5, 1)[3], 255);
  EXPECT_EQ(pixel(img, 1, 5)[3], 0);
}

TEST(Rasterizar, OpacidadeDoConjuntoDepoisDasPecasETextoNaSuaVez) {
  // Group opacity: black outline under white, then the whole at half; overlap shows white at half,
  // not a mix of the two at half each.
  Desenho d{.largura = 4, .altura = 4, .opacidade = 0.5};
  d.pecas.push_back(quadrado(2, 2, 2, {0, 0, 0, 255}));
  d.pecas.push_back(Texto{.x = 1, .trechos = {{.texto = "60"}}});
  d.pecas.push_back(quadrado(2, 2, 1, {255, 255, 255, 255}));
  std::string ordem;
  const Imagem img = rasterizar(d, [&](const Texto& t, Imagem& alvo) {
    // Text comes after the first square and before the second.
    ordem += t.trechos.at(0).texto + ":" + std::to_string(alvo.rgba[3]);
  });
  EXPECT_EQ(ordem, "60:255");
  EXPECT_EQ(pixel(img, 1, 1), (std::array<std::uint8_t, 4>{128, 128, 128, 128}));
  EXPECT_EQ(pixel(img, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 128}));
}
