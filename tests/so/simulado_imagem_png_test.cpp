// The simulated PC's PNG files, read back by an inflater of stored blocks and a bitwise CRC of this
// test's own: chunk lengths and CRCs, the zlib header and Adler-32, rows with their filter byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "simulado/quadros/imagem_png.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;

// Reads four bytes, highest first, as PNG stores its numbers. Each goes through uint8_t because a
// signed char such as 0x89 would otherwise spread its sign over the upper bits. The caller must
// make sure that i + 3 is inside the string.
std::uint32_t grande(const std::string& s, std::size_t i) {
  return (std::uint32_t(std::uint8_t(s[i])) << 24) | (std::uint32_t(std::uint8_t(s[i + 1])) << 16) |
         (std::uint32_t(std::uint8_t(s[i + 2])) << 8) | std::uint32_t(std::uint8_t(s[i + 3]));
}

std::uint32_t crc_bit_a_bit(const std::string& s, std::size_t de, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFF;
  for (std::size_t i = de; i < de + n; ++i) {
    c ^= std::uint8_t(s[i]);
    // The subtraction makes a mask of all ones when the low bit is set and zero when it is not, so
    // the polynomial is applied without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

struct Imagem {
  std::uint32_t largura = 0, altura = 0;
  std::vector<std::uint8_t> rgb;
};

// Fails the test and gives nothing for a file a PNG reader would refuse.
std::optional<Imagem> ler(const std::string& png) {
  if (png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) {
    ADD_FAILURE() << "assinatura";
    return std::nullopt;
  }
  Imagem im;
  std::string z;
  bool fim = false;
  for (std::size_t i = 8; i < png.size();) {
    const std::uint32_t n = grande(png, i);
    const std::string tipo = png.substr(i + 4, 4);
    // The CRC covers the type and the data but not the length, hence the start at i + 4 and the n
    // + 4 bytes.
    EXPECT_EQ(grande(png, i + 8 + n), crc_bit_a_bit(png, i + 4, n + 4)) << tipo;
    if (tipo == "IHDR") {
      im.largura = grande(png, i + 8);
      im.altura = grande(png, i + 12);
      // Eight bits per channel, colour type 2 (RGB), no interlacing. The length is given because
      // the text holds zero bytes, which would cut it short.
      EXPECT_EQ(png.substr(i + 16, 5), std::string("\x08\x02\x00\x00\x00", 5));
    } else if (tipo == "IDAT") {
      z += png.substr(i + 8, n);
    } else if (tipo == "IEND") {
      fim = i + 12 == png.size();
    }
    // A chunk is 4 bytes of length, 4 of type, n of data and 4 of CRC.
    i += 12 + n;
  }
  EXPECT_TRUE(fim);
  // The two zlib header bytes, read as one big-endian number, must divide by 31, as 0x7801 = 31 x
  // 991 does.
  EXPECT_EQ(((std::uint8_t(z[0]) << 8) | std::uint8_t(z[1])) % 31, 0);
  std::vector<std::uint8_t> dados;
  std::size_t p = 2;
  for (bool ultimo = false; !ultimo;) {
    if (p + 5 > z.size()) {
      ADD_FAILURE() << "bloco cortado";
      return std::nullopt;
    }
    ultimo = z[p] & 1;
    EXPECT_EQ((std::uint8_t(z[p]) >> 1) & 3, 0) << "só blocos guardados";
    // Block lengths are stored low byte first, unlike the chunk lengths, and are followed by their
    // complement as a check.
    const std::uint16_t len = std::uint8_t(z[p + 1]) | (std::uint8_t(z[p + 2]) << 8);
    const std::uint16_t nlen = std::uint8_t(z[p + 3]) | (std::uint8_t(z[p + 4]) << 8);
    EXPECT_EQ(std::uint16_t(~len), nlen);
    dados.insert(dados.end(), z.begin() + p + 5, z.begin() + p + 5 + len);
    p += 5 + len;
  }
  std::uint32_t a = 1, b = 0;
  // The order counts: b adds the a that already includes this byte. A single byte 5 gives a = 6
  // and b = 6.
  for (std::uint8_t x : dados) a = (a + x) % 65521, b = (b + a) % 65521;
  EXPECT_EQ(grande(z, p), (b << 16) | a);
  EXPECT_EQ(p + 4, z.size());
  // Each row has one filter byte before its pixels, so 200 pixels take 601 bytes.
  const std::size_t linha = 1 + std::size_t{im.largura} * 3;
  if (dados.size() != linha * im.altura) {
    ADD_FAILURE() << "tamanho dos dados";
    return std::nullopt;
  }
  for (std::size_t y = 0; y < im.altura; ++y) {
    EXPECT_EQ(dados[y * linha], 0);
    im.rgb.insert(im.rgb.end(), dados.begin() + y * linha + 1, dados.begin() + (y + 1) * linha);
  }
  return im;
}

std::uint16_t meia(float f) {
  // Exact for the values below (0, 0.25, 1, 4).
  if (f == 0) return 0;
  int e = 0;
  const float m = std::frexp(f, &e);
  // frexp gives a fraction from 0.5 up to 1, half of what the format stores, so the bias of 15
  // becomes 14. For 0.25 that is 0.5 and -1: 13 << 10, or 0x3400. The mask drops the leading 1,
  // which is implied.
  return static_cast<std::uint16_t>(((e + 14) << 10) | (static_cast<int>(m * 2048) & 0x3FF));
}

TEST(ImagemPng, PixelsVoltamNaOrdemRgbEmVariosBlocos) {
  // 200 × 120 RGB rows are 72,120 bytes: two stored blocks.
  for (const auto& [l, a] : {std::pair{1u, 1u}, std::pair{3u, 2u}, std::pair{200u, 120u}}) {
    SCOPED_TRACE(std::to_string(l) + "x" + std::to_string(a));
    std::vector<std::uint8_t> bgra(std::size_t{l} * a * 4);
    // Neighbouring bytes differ (0, 7, 14, 21, then 29), so swapped channels or shifted pixels
    // would show.
    for (std::size_t i = 0; i < bgra.size(); ++i) bgra[i] = static_cast<std::uint8_t>(i * 7 + i / 4);
    const auto im = ler(sim::png_de_bgra8(l, a, bgra));
    ASSERT_TRUE(im);
    EXPECT_EQ(im->largura, l);
    EXPECT_EQ(im->altura, a);
    for (std::size_t px = 0; px < std::size_t{l} * a; ++px)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(im->rgb[px * 3 + c], bgra[px * 4 + 2 - c]) << px;
  }
}

TEST(ImagemPng, Fp16VaiParaGama22ERecortaForaDe0a1) {
  const float valores[][3] = {{0, 0.25f, 1}, {4, 0, 0.25f}};
  std::vector<std::uint8_t> rgba(2 * 8);
  for (int p = 0; p < 2; ++p)
    for (int c = 0; c < 4; ++c) {
      // Alpha is 1 in both pixels and has no place in the RGB result.
      const std::uint16_t h = meia(c < 3 ? valores[p][c] : 1.0f);
      std::memcpy(&rgba[p * 8 + c * 2], &h, 2);
    }
  const auto im = ler(sim::png_de_rgba16f(2, 1, rgba));
  ASSERT_TRUE(im);
  const std::uint8_t quarto = static_cast<std::uint8_t>(std::lround(std::pow(0.25, 1 / 2.2) * 255));  // 136
  // The 4 is clipped to 255, the same as 1.
  EXPECT_EQ(im->rgb, (std::vector<std::uint8_t>{0, quarto, 255, 255, 0, quarto}));
}

TEST(ImagemPng, BytesQueNaoFazemAImagemNaoDaoArquivo) {
  // A 2 x 2 image needs 16 bytes here and 32 in the half-float form; one byte less must give an
  // empty file.
  EXPECT_TRUE(sim::png_de_bgra8(2, 2, std::vector<std::uint8_t>(15)).empty());
  EXPECT_TRUE(sim::png_de_bgra8(0, 2, {}).empty());
  EXPECT_TRUE(sim::png_de_rgba16f(2, 2, std::vector<std::uint8_t>(2 * 2 * 8 - 1)).empty());
}

}  // namespace
}  // namespace quelmo::testes
