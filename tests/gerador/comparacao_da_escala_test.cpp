// The scale comparison's pieces: half→byte, crops, BMP images, the centre-third regions and the slot.
#include <gtest/gtest.h>

#include <cstring>

#include "frame_boost/escala.hpp"
#include "gerador/comparacao.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/plataforma.hpp"

namespace quelmo::gerador {
namespace {

// The tables are indexed by the raw 16 bits of a half float, so every pattern needs an entry,
// infinities and NaNs included. Values are limited to 0 to 1, raised to the power and scaled to a
// byte: 0.5 gives 127.5, rounded to 128, and with the power 1/2.2 about 0.73 × 255, which is 186.
// The sign decides for NaN: positive gives 255, negative 0.
TEST(MeiaParaByte, LimitaEAplicaAPotencia) {
  const auto& linear = tabela_de_meia_para_byte(1.0f);
  const auto& hdr = tabela_de_meia_para_byte(1.0f / 2.2f);
  struct Caso {
    std::uint16_t meia;
    std::uint8_t com_um, com_hdr;
  };
  const Caso casos[] = {
      {0x3E00, 255, 255},  // 1.5
      {0xB800, 0, 0},      // -0.5
      {0x3800, 128, 186},  // 0.5
      {0x0000, 0, 0},      {0x3C00, 255, 255},
      {0x7C00, 255, 255},  // +inf
      {0x7E00, 255, 255},  // a positive NaN counts as infinity
      {0xFC00, 0, 0},      {0xFFFF, 0, 0},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(linear[c.meia], c.com_um) << std::hex << c.meia;
    EXPECT_EQ(hdr[c.meia], c.com_hdr) << std::hex << c.meia;
  }
  // Compares addresses, not contents: a second request for the same power must return the same
  // table instead of building another.
  EXPECT_EQ(&tabela_de_meia_para_byte(1.0f), &linear) << "uma tabela por potência";
}

TEST(MeiaParaByte, PixelsRgbaViramBgraOpacos) {
  // Red 1, green 0.5, blue 0 and alpha 0. The result swaps red and blue and sets alpha to 255
  // whatever the source held.
  const std::uint16_t rgba[] = {0x3C00, 0x3800, 0x0000, 0x0000};
  std::byte bytes[8];
  std::memcpy(bytes, rgba, 8);
  const auto p = meias_para_bgra(bytes, 1, 1, 1.0f);
  EXPECT_EQ(p.bgra, (std::vector<std::uint8_t>{0, 128, 255, 255}));
}

TEST(RecorteDePixels, LimitaAoQuadro) {
  // 4×2 image, pixel value = its index.
  std::vector<std::uint8_t> img;
  // All four bytes of a pixel hold its index, so reading every fourth byte of a crop lists which
  // pixels were kept.
  for (std::uint8_t i = 0; i < 8; ++i) img.insert(img.end(), {i, i, i, i});
  struct Caso {
    Retangulo r;
    std::uint32_t l, a;
    std::vector<std::uint8_t> primeiros;
  };
  // A rectangle at (1, 0) of 2×2 keeps 1 and 2 from the first row and 5 and 6 from the second. An
  // oversized one is cut to the image. The empty results differ: zero width inside the image keeps
  // its height of 2, while a corner outside gives 0×0.
  const Caso casos[] = {
      {{1, 0, 2, 2}, 2, 2, {1, 2, 5, 6}},  {{-5, -5, 100, 100}, 4, 2, {0, 1, 2, 3, 4, 5, 6, 7}},
      {{3, 1, 9, 9}, 1, 1, {7}},           {{2, 0, 0, 2}, 0, 2, {}},
      {{9, 9, 2, 2}, 0, 0, {}},
  };
  for (const auto& c : casos) {
    const auto p = recortar_pixels(img, 4, 2, c.r);
    EXPECT_EQ(p.largura, c.l);
    EXPECT_EQ(p.altura, c.a);
    std::vector<std::uint8_t> valores;
    for (std::size_t i = 0; i < p.bgra.size(); i += 4) valores.push_back(p.bgra[i]);
    EXPECT_EQ(valores, c.primeiros) << c.r.x << "," << c.r.y;
  }
}

// One crop of the composed rectangle keeps what a crop of a crop keeps, clamps included.
TEST(RecorteDePixels, RecorteDentroDeOutroEmUmSo) {
  constexpr std::uint32_t L = 7, A = 5;
  std::vector<std::uint8_t> img;
  // Green is offset by 100 so that the channels differ; the largest value, 34 + 100, still fits a
  // byte.
  for (std::uint8_t i = 0; i < L * A; ++i) img.insert(img.end(), {i, static_cast<std::uint8_t>(i + 100), i, 255});
  struct Caso {
    Retangulo fora, dentro;
  };
  // The inner rectangle is relative to the outer crop. In the second case the outer one covers x 2
  // to 5 and y 1 to 3, so an inner corner of (3, 2) lands on (5, 3) and only that pixel remains,
  // however large the inner size.
  const Caso casos[] = {
      {{1, 1, 5, 3}, {1, 1, 2, 1}},     // inside both
      {{2, 1, 4, 3}, {3, 2, 9, 9}},     // the inner one runs past the outer
      {{-3, -2, 6, 5}, {-1, 0, 2, 9}},  // negative corners count as 0
      {{5, 3, 9, 9}, {0, 0, 9, 9}},     // the outer one runs past the image
      {{1, 1, 3, 3}, {3, 0, 2, 2}},     // the inner one starts at the outer's edge: empty
      {{9, 9, 2, 2}, {0, 0, 1, 1}},     // the outer one outside the image
      {{0, 0, 7, 5}, {2, 1, 0, 3}},     // no width
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& c : casos) {
    const auto fora = recortar_pixels(img, L, A, c.fora);
    const auto duas_vezes = recortar_pixels(fora.bgra, fora.largura, fora.altura, c.dentro);
    const auto uma_vez = recortar_pixels(img, L, A, recorte_dentro(L, A, c.fora, c.dentro));
    // Width and height are compared as well as bytes, because empty crops have equal (empty) bytes
    // even when their sizes differ.
    EXPECT_EQ(uma_vez.largura, duas_vezes.largura) << c.fora.x << "," << c.dentro.x;
    EXPECT_EQ(uma_vez.altura, duas_vezes.altura) << c.fora.x << "," << c.dentro.x;
    EXPECT_EQ(uma_vez.bgra, duas_vezes.bgra) << c.fora.x << "," << c.dentro.x;
  }
}

TEST(BmpDe32Bits, CabecalhoDeCimaParaBaixo) {
  const std::vector<std::uint8_t> px = {1, 2, 3, 4, 5, 6, 7, 8};
  const auto f = bmp_de_32_bits(2, 1, px);
  // A 14-byte file header, a 40-byte information header and two pixels of four bytes make 62. Rows
  // of 32-bit pixels need no padding.
  ASSERT_EQ(f.size(), 62u);
  const auto i32 = [&](std::size_t em) {
    std::int32_t v;
    std::memcpy(&v, f.data() + em, 4);
    return v;
  };
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  EXPECT_EQ(i32(2), 62);
  EXPECT_EQ(i32(10), 54);
  EXPECT_EQ(i32(14), 40);
  EXPECT_EQ(i32(18), 2);
  // A negative height marks the rows as stored top to bottom, which lets the pixels be appended in
  // the order given instead of flipped.
  EXPECT_EQ(i32(22), -1);
  EXPECT_EQ(f[26], 1);
  EXPECT_EQ(f[28], 32);
  for (std::size_t i = 30; i < 54; ++i) EXPECT_EQ(f[i], 0) << i;
  EXPECT_TRUE(std::equal(px.begin(), px.end(), f.begin() + 54));
}

TEST(RegioesDaComparacao, TercoCentralNosDoisTamanhos) {
  // The same centre third in both sizes: 1920 / 3 = 640 on the screen, and 1280 / 3 = 426.67,
  // rounded to 427, in the game.
  const auto r = regioes_da_comparacao(1280, 720, 1920, 1080);
  EXPECT_EQ(r.tela, (Retangulo{640, 360, 640, 360}));
  EXPECT_EQ(r.jogo, (Retangulo{427, 240, 427, 240}));
  // A third of 2 pixels is less than one, yet the width is kept at 1 so the region is never empty.
  const auto estreita = regioes_da_comparacao(1280, 720, 2, 1080);
  EXPECT_EQ(estreita.tela.x, 0);
  EXPECT_EQ(estreita.tela.largura, 1);
}

// The slot goes from nothing to requested, to ready, and back to nothing once taken. Only a ready
// comparison can be taken.
TEST(ComparacaoDaEscala, PedidoEntregaETomada) {
  frame_boost::ComparacaoDaEscala slot;
  EXPECT_FALSE(slot.tomar());
  slot.pedir();
  EXPECT_TRUE(slot.pedida());
  EXPECT_FALSE(slot.tomar()) << "pedida não é pronta";
  EXPECT_EQ(slot.estado(), frame_boost::ComparacaoDaEscala::Estado::Pedida);
  slot.entregar({{1}, {2}, 3, 4, 5, 6});
  slot.pedir();
  EXPECT_EQ(slot.estado(), frame_boost::ComparacaoDaEscala::Estado::Pedida) << "um pedido novo descarta a pronta";
  slot.entregar({{1}, {2}, 3, 4, 5, 6});
  const auto p = slot.tomar();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->jogo_altura, 4u);
  // Taking the comparison empties the slot, so each delivery is handed out once.
  EXPECT_EQ(slot.estado(), frame_boost::ComparacaoDaEscala::Estado::Nada);
}

TEST(NitidezDaEscala, LimitadaENaoFinitaVoltaAoInicio) {
  auto pc = so::simulado::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  // Finite values are held between 0 and 2, so -3 gives 0 and 9 gives 2. Infinity is not treated
  // as a large number: like NaN, it returns to 0.2.
  const std::pair<double, float> casos[] = {{1.0, 1.0f}, {-3, 0.0f}, {9, 2.0f}, {NAN, 0.2f}, {INFINITY, 0.2f}};
  for (const auto& [entrada, guardada] : casos) {
    frame_boost::guardar_nitidez_da_escala(entrada);
    EXPECT_FLOAT_EQ(frame_boost::nitidez_da_escala(), guardada) << entrada;
  }
  frame_boost::guardar_nitidez_da_escala(0.2);
}

}  // namespace
}  // namespace quelmo::gerador
