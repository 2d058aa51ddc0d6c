/*
 * Prepares frames for a side-by-side comparison: converts half-float pixels to 8-bit BGRA, cuts
 * out rectangles, wraps pixels as a BMP and picks matching regions of game and screen. Conversion
 * goes through a 65536-entry table per exponent, shared by the whole process. Both cropping
 * functions use one helper that clips a rectangle to the image, so they agree on how edges are
 * treated.
 */
#include "gerador/comparacao.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace quelmo::gerador {

// Decodes a 16-bit half: 1 sign bit, 5 exponent bits, 10 fraction bits. 0x3C00 has exponent 15 and
// fraction 0, so 1024 times 2^-10 gives 1.
float meia_para_float(std::uint16_t h) {
  const std::uint32_t sinal = (h >> 15) & 1, expoente = (h >> 10) & 0x1F, fracao = h & 0x3FF;
  float v;
  if (expoente == 0) {
    // Exponent 0 has no implied leading 1: the fraction counts in steps of 2^-24, which also
    // covers zero.
    v = std::ldexp(static_cast<float>(fracao), -24);
  } else if (expoente == 31) {
    v = INFINITY;  // NaN patterns count as infinity too
  } else {
    v = std::ldexp(static_cast<float>(fracao | 0x400), static_cast<int>(expoente) - 25);
  }
  return sinal ? -v : v;
}

const std::array<std::uint8_t, 65536>& tabela_de_meia_para_byte(float potencia) {
  // Built once from constants and never written again: the same for every run, so kept for the process.
  static std::mutex trava;
  static std::map<std::uint32_t, std::unique_ptr<std::array<std::uint8_t, 65536>>> tabelas;
  std::lock_guard g(trava);
  // Keyed by the float's bits, which gives the map a strict order even for NaN. The lock is held
  // while a table is built, so two callers never build the same one; entries are never removed, so
  // the returned reference outlives the lock.
  auto& t = tabelas[std::bit_cast<std::uint32_t>(potencia)];
  if (!t) {
    t = std::make_unique<std::array<std::uint8_t, 65536>>();
    for (std::uint32_t h = 0; h < 65536; ++h) {
      // Negatives fall to 0 and values above 1, infinity included, to 1. With an exponent of 1,
      // 0x3800 is 0.5, giving 127.5 and then byte 128.
      const float v = std::clamp(meia_para_float(static_cast<std::uint16_t>(h)), 0.0f, 1.0f);
      const double b = std::round(std::pow(static_cast<double>(v), static_cast<double>(potencia)) * 255.0);
      (*t)[h] = static_cast<std::uint8_t>(std::clamp(b, 0.0, 255.0));
    }
    (*t)[65535] = 0;
  }
  return *t;
}

void meias_para_bgra(std::span<const std::byte> origem, std::uint32_t largura, std::uint32_t altura, float potencia,
                     Pixels& p) {
  const auto& tabela = tabela_de_meia_para_byte(potencia);
  p.largura = largura;
  p.altura = altura;
  // Each source pixel takes 8 bytes, four halves. When the source is short, only its whole pixels
  // are converted and the rest stay zero, alpha included.
  const std::size_t n = std::min<std::size_t>(std::size_t{largura} * altura, origem.size() / 8);
  p.bgra.assign(std::size_t{largura} * altura * 4, 0);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint16_t c[4];
    // Copied instead of cast, since the bytes may not be aligned for 16-bit reads.
    std::memcpy(c, origem.data() + i * 8, 8);
    // Red and blue swap places on the way to BGRA; the source's fourth channel is ignored and
    // alpha is written opaque.
    p.bgra[i * 4 + 0] = tabela[c[2]];
    p.bgra[i * 4 + 1] = tabela[c[1]];
    p.bgra[i * 4 + 2] = tabela[c[0]];
    p.bgra[i * 4 + 3] = 255;
  }
}

Pixels meias_para_bgra(std::span<const std::byte> origem, std::uint32_t largura, std::uint32_t altura,
                       float potencia) {
  Pixels p;
  meias_para_bgra(origem, largura, altura, potencia, p);
  return p;
}

namespace {

// Half-open ranges: x1 and y1 are one past the end. They are 64-bit so that start plus size cannot
// wrap before it is clipped.
struct Faixa {
  std::uint32_t x0, y0;
  std::uint64_t x1, y1;
};

Faixa faixa_do_recorte(std::uint32_t largura, std::uint32_t altura, const Retangulo& r) {
  // A negative origin moves to 0 without shortening the size: x = -10 with width 100 covers 0 to
  // 100. A size below 1 gives an empty range, and the start never passes the end.
  const std::uint32_t x0 = std::min<std::uint32_t>(r.x >= 1 ? static_cast<std::uint32_t>(r.x) : 0, largura);
  const std::uint32_t y0 = std::min<std::uint32_t>(r.y >= 1 ? static_cast<std::uint32_t>(r.y) : 0, altura);
  const std::uint64_t x1 = std::min<std::uint64_t>(r.largura >= 1 ? std::uint64_t{x0} + r.largura : x0, largura);
  const std::uint64_t y1 = std::min<std::uint64_t>(r.altura >= 1 ? std::uint64_t{y0} + r.altura : y0, altura);
  return {x0, y0, x1, y1};
}

}  // namespace

// The inner rectangle is measured from the outer one's clipped corner and clipped to its size. In
// 1920x1080, outer {100, 50, 800, 600} with inner {700, 0, 200, 100} gives {800, 50, 100, 100} in
// image coordinates.
Retangulo recorte_dentro(std::uint32_t largura, std::uint32_t altura, const Retangulo& fora, const Retangulo& dentro) {
  const Faixa f = faixa_do_recorte(largura, altura, fora);
  const Faixa d = faixa_do_recorte(static_cast<std::uint32_t>(f.x1 - f.x0), static_cast<std::uint32_t>(f.y1 - f.y0),
                                   dentro);
  return {static_cast<std::int32_t>(f.x0 + d.x0), static_cast<std::int32_t>(f.y0 + d.y0),
          static_cast<std::int32_t>(d.x1 - d.x0), static_cast<std::int32_t>(d.y1 - d.y0)};
}

Pixels recortar_pixels(std::span<const std::uint8_t> bgra, std::uint32_t largura, std::uint32_t altura,
                       const Retangulo& r) {
  const auto [x0, y0, x1, y1] = faixa_do_recorte(largura, altura, r);
  Pixels p{static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0), {}};
  p.bgra.reserve(std::size_t{p.largura} * p.altura * 4);
  for (std::uint64_t y = y0; y < y1; ++y) {
    const std::size_t inicio = (y * largura + x0) * 4, fim = (y * largura + x1) * 4;
    // Only whole rows are copied: a buffer that runs out stops the copy before the first
    // incomplete row.
    if (fim > bgra.size()) break;
    p.bgra.insert(p.bgra.end(), bgra.begin() + static_cast<std::ptrdiff_t>(inicio),
                  bgra.begin() + static_cast<std::ptrdiff_t>(fim));
  }
  return p;
}

std::vector<std::uint8_t> bmp_de_32_bits(std::uint32_t largura, std::uint32_t altura,
                                         std::span<const std::uint8_t> bgra) {
  // 54 bytes are the 14-byte file header plus the 40-byte info header; fields not set below stay
  // zero, which for compression means none. Rows of 32-bit pixels need no padding, so the pixels
  // follow unchanged.
  std::vector<std::uint8_t> f(54, 0);
  const auto u32 = [&](std::size_t em, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[em + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  f[0] = 'B', f[1] = 'M';
  u32(2, static_cast<std::uint32_t>(54 + bgra.size()));
  u32(10, 54);
  u32(14, 40);
  u32(18, largura);
  // A negative height marks the rows as stored top to bottom, the order the pixels are already in.
  u32(22, static_cast<std::uint32_t>(-static_cast<std::int32_t>(altura)));
  f[26] = 1;
  f[28] = 32;
  f.insert(f.end(), bgra.begin(), bgra.end());
  return f;
}

// Takes the centre third of the w by h screen and scales it to the jl by ja game image. For
// 1920x1080 and 960x540 the screen region is {640, 360, 640, 360} and the game region {320, 180,
// 320, 180}. Sizes are at least 1, so tiny images still yield a region.
RegioesDaComparacao regioes_da_comparacao(std::uint32_t jl, std::uint32_t ja, std::uint32_t w, std::uint32_t h) {
  RegioesDaComparacao r;
  const std::int32_t cw = static_cast<std::int32_t>(std::max<std::uint32_t>(1, w / 3));
  const std::int32_t ch = static_cast<std::int32_t>(std::max<std::uint32_t>(1, h / 3));
  r.tela = {(static_cast<std::int32_t>(w) - cw) / 2, (static_cast<std::int32_t>(h) - ch) / 2, cw, ch};
  // The divisor is at least 1, so a zero-sized screen does not divide by zero.
  const double sx = static_cast<double>(jl) / std::max<std::uint32_t>(w, 1);
  const double sy = static_cast<double>(ja) / std::max<std::uint32_t>(h, 1);
  r.jogo = {arredondar_i32(r.tela.x * sx), arredondar_i32(r.tela.y * sy), std::max(1, arredondar_i32(cw * sx)),
            std::max(1, arredondar_i32(ch * sy))};
  return r;
}

}  // namespace quelmo::gerador
