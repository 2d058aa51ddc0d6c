/*
 * Turns raw frame bytes into a complete PNG held in a string. Both converters check the byte
 * count, build rows of one zero filter byte plus three colour bytes per pixel, and hand them to a
 * shared assembler, which appends the signature and the header, data and end chunks. No state is
 * kept between calls, and an empty string is the answer to a zero side or a wrong byte count.
 */
#include "simulado/quadros/imagem_png.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/resumos.hpp"

namespace quelmo::so::simulado {
namespace {

void grande(std::string& s, std::uint32_t v) {
  for (int k = 3; k >= 0; --k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
}

void pedaco(std::string& png, const char tipo[4], const std::string& dados) {
  grande(png, static_cast<std::uint32_t>(dados.size()));
  // Taken after the length is written: the chunk's CRC covers the type and the data but not the
  // length.
  const std::size_t inicio = png.size();
  png.append(tipo, 4);
  png += dados;
  grande(png, base::crc32(std::string_view(png).substr(inicio)));
}

// Rows of RGB already prefixed by their filter byte.
std::string montar(std::uint32_t largura, std::uint32_t altura, const std::vector<std::uint8_t>& linhas) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  grande(ihdr, largura);
  grande(ihdr, altura);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter method, no interlace
  pedaco(png, "IHDR", ihdr);

  std::string z("\x78\x01", 2);
  // Adler-32 of the uncompressed rows; the zlib stream ends with it in big-endian order.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t x : linhas) {
    a = (a + x) % 65521;
    b = (b + a) % 65521;
  }
  // A stored block carries its length in 16 bits. 100,000 bytes become blocks of 65,535 and
  // 34,465, and the second has the final flag.
  for (std::size_t i = 0; i < linhas.size(); i += 65535) {
    const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(65535, linhas.size() - i));
    z += static_cast<char>(i + n >= linhas.size() ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z.append(reinterpret_cast<const char*>(linhas.data() + i), n);
  }
  grande(z, (b << 16) | a);
  pedaco(png, "IDAT", z);
  pedaco(png, "IEND", "");
  return png;
}

// 0x3C00 has exponent 15 and mantissa 0, so 1024 * 2^(15-25) = 1. Exponent 0 has no implied
// leading bit, hence the separate scale.
float de_meia(std::uint16_t h) {
  const std::uint32_t sinal = (h >> 15) & 1, exp = (h >> 10) & 0x1F, man = h & 0x3FF;
  float v;
  if (exp == 0) v = std::ldexp(static_cast<float>(man), -24);
  else if (exp == 31) v = man ? NAN : INFINITY;
  else v = std::ldexp(static_cast<float>(man | 0x400), static_cast<int>(exp) - 25);
  return sinal ? -v : v;
}

}  // namespace

std::string png_de_bgra8(std::uint32_t largura, std::uint32_t altura, std::span<const std::uint8_t> bgra) {
  // The product is taken in size_t, so large sides do not wrap at 32 bits.
  if (largura == 0 || altura == 0 || bgra.size() != std::size_t{largura} * altura * 4) return {};
  std::vector<std::uint8_t> linhas(std::size_t{altura} * (1 + std::size_t{largura} * 3));
  std::size_t o = 0;
  for (std::size_t y = 0; y < altura; ++y) {
    linhas[o++] = 0;
    const std::uint8_t* p = bgra.data() + y * largura * 4;
    for (std::size_t x = 0; x < largura; ++x, p += 4) {
      linhas[o++] = p[2];
      linhas[o++] = p[1];
      linhas[o++] = p[0];
    }
  }
  return montar(largura, altura, linhas);
}

std::string png_de_rgba16f(std::uint32_t largura, std::uint32_t altura, std::span<const std::uint8_t> rgba16f) {
  if (largura == 0 || altura == 0 || rgba16f.size() != std::size_t{largura} * altura * 8) return {};
  std::vector<std::uint8_t> linhas(std::size_t{altura} * (1 + std::size_t{largura} * 3));
  std::size_t o = 0;
  for (std::size_t y = 0; y < altura; ++y) {
    linhas[o++] = 0;
    const std::uint8_t* p = rgba16f.data() + y * largura * 8;
    for (std::size_t x = 0; x < largura; ++x, p += 8)
      for (int c = 0; c < 3; ++c) {
        std::uint16_t h;
        std::memcpy(&h, p + 2 * c, 2);
        const float v = de_meia(h);
        // NaN compares false with 0 and becomes black; positive infinity becomes white.
        const float l = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : (v > 0 ? 1.0f : 0.0f);
        linhas[o++] = static_cast<std::uint8_t>(std::lround(std::pow(l, 1 / 2.2f) * 255));
      }
  }
  return montar(largura, altura, linhas);
}

}  // namespace quelmo::so::simulado
