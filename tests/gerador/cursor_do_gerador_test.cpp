// The pointer shape as the capture hands it over, turned into the generator's own cursor.
#include <gtest/gtest.h>

#include "gerador/cursor.hpp"

namespace quelmo::gerador {
namespace {

// Converts hand-made pointer shapes and compares the resulting pixels, then checks alpha
// premultiplication and the placing of the cursor on the enlarged image. This helper reads one
// pixel from the converted shape, whose rows are packed at four bytes a pixel with no padding.
// Shapes the converter can't read in full give an empty result, which the tests check before
// touching pixels.
std::array<std::uint8_t, 4> pixel(const FormaDoCursor& f, std::uint32_t x, std::uint32_t y) {
  const auto* p = f.pixels.data() + (std::size_t{y} * f.largura + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(FormaDoCursor, MonocromaticoUsaAsDuasMascaras) {
  // 32 wide, 32 tall: AND rows 0..31, XOR rows 32..63, 4 bytes a row.
  std::vector<std::uint8_t> b(32 * 2 * 4, 0);
  // The leftmost pixel is the highest bit of its byte: x = 9 goes to byte 1 as 0x80 >> 1 = 0x40.
  const auto marcar = [&](std::uint32_t linha, std::uint32_t x) { b[linha * 4 + x / 8] |= 0x80 >> (x % 8); };
  marcar(0, 0);            // (0,0): AND 1, XOR 0 → transparent
  marcar(0, 2);            // (2,0): AND 1, XOR 1 → white
  marcar(32 + 0, 2);
  marcar(32 + 5, 9);       // (9,5): AND 0, XOR 1 → white
  // The height of 64 counts both masks, so the converted cursor is 32 tall.
  const auto f = converter_forma_do_ponteiro({1, 32, 64, 4, 3, 4}, b, b.size());
  ASSERT_TRUE(f);
  EXPECT_EQ(f->largura, 32u);
  EXPECT_EQ(f->altura, 32u);
  EXPECT_EQ(f->quente_x, 3);
  EXPECT_EQ(pixel(*f, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  // Neither mask has this bit set: AND 0 with XOR 0 is opaque black.
  EXPECT_EQ(pixel(*f, 1, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(pixel(*f, 2, 0), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(pixel(*f, 9, 5), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
}

TEST(FormaDoCursor, CoresComMascara) {
  // Four pixels. In the masked type, a zero mask byte keeps the colour and makes it opaque. A
  // nonzero one means XOR with the screen: a black colour changes nothing and turns transparent,
  // another becomes white. The last pixel shows that 77 counts as set just as 255 does.
  const std::vector<std::uint8_t> b = {10, 20, 30, 0, 0, 0, 0, 255, 10, 0, 0, 255, 1, 2, 3, 77};
  const auto mascarado = converter_forma_do_ponteiro({4, 4, 1, 16, 0, 0}, b, b.size());
  ASSERT_TRUE(mascarado);
  EXPECT_EQ(mascarado->pixels, (std::vector<std::uint8_t>{10, 20, 30, 255, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255,
                                                          255, 255}));
  const auto colorido = converter_forma_do_ponteiro({2, 4, 1, 16, 0, 0}, b, b.size());
  ASSERT_TRUE(colorido);
  EXPECT_EQ(colorido->pixels, b);
}

TEST(FormaDoCursor, FormasIncoerentesSaoRecusadasSemLerForaDoBuffer) {
  const std::vector<std::uint8_t> b(64, 0xAA);
  struct Caso {
    FormaDoPonteiro f;
    std::size_t escritos;
    const char* porque;
  };
  // Each row breaks one rule. Four colour pixels need 16 bytes, so a step of 15 is short; 17 mask
  // bits need 3 bytes, not 2. Five rows of 16 need 80 bytes, and the claimed 1000 can't stretch a
  // buffer of 64. A width of 0x40000000 times 4 is 2^32, which would wrap to 0 in 32 bits.
  const Caso casos[] = {
      {{2, 4, 4, 15, 0, 0}, 64, "passo menor que a linha de cor"},
      {{1, 17, 8, 2, 0, 0}, 64, "passo menor que a linha da máscara"},
      {{1, 8, 7, 1, 0, 0}, 64, "altura ímpar de máscaras"},
      {{2, 4, 0, 16, 0, 0}, 64, "sem linhas"},
      {{2, 0, 4, 16, 0, 0}, 64, "sem colunas"},
      {{2, 4, 4, 16, 0, 0}, 63, "menos bytes escritos que o necessário"},
      {{2, 4, 5, 16, 0, 0}, 1000, "escritos além do buffer não contam"},
      {{2, 0x40000000, 0x40000000, 0xFFFFFFFF, 0, 0}, 64, "tamanho que transborda"},
      {{3, 4, 4, 16, 0, 0}, 64, "tipo desconhecido"},
  };
  for (const auto& c : casos) EXPECT_FALSE(converter_forma_do_ponteiro(c.f, b, c.escritos)) << c.porque;
  // The exact fit, 4 × 16 = 64 bytes, is accepted.
  EXPECT_TRUE(converter_forma_do_ponteiro({2, 4, 4, 16, 0, 0}, b, 64));
}

TEST(FormaDoCursor, PremultiplicaArredondando) {
  // 200 × 128 / 255 is about 100.4, giving 100. Zero alpha clears the colour and full alpha leaves
  // it alone.
  std::vector<std::uint8_t> p = {200, 100, 50, 128, 255, 255, 255, 0, 7, 8, 9, 255};
  premultiplicar(p);
  EXPECT_EQ(p, (std::vector<std::uint8_t>{100, 50, 25, 128, 0, 0, 0, 0, 7, 8, 9, 255}));
}

// The position passed in is the shape's corner, not its hotspot. At a scale of 1920 / 1280 = 1.5,
// corner 96 goes to 144 and a hotspot 4 further in lands at 144 + 6 = 150, the same point as 100 ×
// 1.5.
TEST(RetanguloDoCursor, AmpliaComAImagemEEscondeForaDoJogo) {
  const Retangulo jogo{0, 0, 1280, 720}, tela{0, 0, 1920, 1080};
  EXPECT_EQ(retangulo_do_cursor(100, 100, 0, 0, 32, 32, jogo, tela), (RetanguloDoCursor{true, {150, 150, 48, 48}}));
  // The hotspot lands on the same enlarged point.
  EXPECT_EQ(retangulo_do_cursor(96, 96, 4, 4, 32, 32, jogo, tela), (RetanguloDoCursor{true, {144, 144, 48, 48}}));
  // The right edge is exclusive: 1280 is already outside, while 1279 below is still inside.
  EXPECT_FALSE(retangulo_do_cursor(1280, 10, 0, 0, 32, 32, jogo, tela).visivel);
  EXPECT_FALSE(retangulo_do_cursor(10, -1, 0, 0, 32, 32, jogo, tela).visivel);
  EXPECT_TRUE(retangulo_do_cursor(1279, 719, 0, 0, 32, 32, jogo, tela).visivel);
  // The game's corner maps to the image's corner even when neither is at the origin. The scale is
  // 1440 / 1280 = 1.125, so a one-pixel shape stays one pixel.
  const Retangulo deslocado{100, 50, 1280, 720}, faixa{240, 0, 1440, 810};
  const auto r = retangulo_do_cursor(100, 50, 0, 0, 1, 1, deslocado, faixa);
  EXPECT_EQ(r, (RetanguloDoCursor{true, {240, 0, 1, 1}})) << "largura mínima de 1";
}

}  // namespace
}  // namespace quelmo::gerador
