#pragma once
// The generator's quality cases' scene and figures, one definition for the tool that writes them, the
// checker that recomputes them from its files and the generator's own tests. Frames are grey BGRA8;
// fields are (x, y) floats.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace quelmo::casos_do_gerador {

// The HUD box the scenes keep still, in image pixels.
inline bool no_hud(std::uint32_t x, std::uint32_t y) { return x >= 24 && x < 104 && y >= 20 && y < 60; }

// Seeded value noise over two scales: no period for the searches to lock onto.
inline double ruido(double x, double y, double escala, std::uint32_t semente) {
  const auto h = [&](int i, int j) {
    std::uint32_t v = static_cast<std::uint32_t>(i) * 73856093u ^ static_cast<std::uint32_t>(j) * 19349663u ^ semente;
    v = (v ^ (v >> 13)) * 1274126177u;
    return ((v ^ (v >> 16)) & 0xFFFF) / 65535.0;
  };
  const double fx = x / escala, fy = y / escala;
  const int i = static_cast<int>(std::floor(fx)), j = static_cast<int>(std::floor(fy));
  const double u = fx - i, v = fy - j;
  const double su = u * u * (3 - 2 * u), sv = v * v * (3 - 2 * v);
  return (h(i, j) * (1 - su) + h(i + 1, j) * su) * (1 - sv) + (h(i, j + 1) * (1 - su) + h(i + 1, j + 1) * su) * sv;
}

// The scene moved by (dx, dy), with the HUD box that never moves.
inline std::vector<std::uint8_t> imagem_da_cena(std::uint32_t w, std::uint32_t h, double dx, double dy,
                                                std::uint32_t semente) {
  std::vector<std::uint8_t> b;
  b.reserve(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const double px = x - dx + 1000, py = y - dy + 1000;
      const double valor = 0.15 + 0.45 * ruido(px, py, 23, semente) + 0.35 * ruido(px, py, 7, semente + 4);
      const auto v = static_cast<std::uint8_t>(no_hud(x, y) ? 230 : std::lround(255 * valor));
      b.insert(b.end(), {v, v, v, 255});
    }
  return b;
}

// PSNR of the first channel inside a 16-pixel border.
inline double psnr_do_interior(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& verdade,
                               std::uint32_t w, std::uint32_t h) {
  double soma = 0;
  std::size_t n = 0;
  for (std::uint32_t y = 16; y + 16 < h; ++y)
    for (std::uint32_t x = 16; x + 16 < w; ++x) {
      const std::size_t i = (std::size_t{y} * w + x) * 4;
      const double d = double(a[i]) - double(verdade[i]);
      soma += d * d;
      ++n;
    }
  return 10 * std::log10(255.0 * 255.0 / std::max(soma / double(std::max<std::size_t>(n, 1)), 1e-9));
}

// Mean end-point error of a field against the true motion, away from its edge and the HUD's.
inline double erro_medio_do_campo(const std::vector<float>& campo, std::uint32_t lq, std::uint32_t aq,
                                  std::uint32_t escala, double dx, double dy) {
  double erro = 0;
  std::size_t n = 0;
  for (std::uint32_t y = 4; y + 4 < aq; ++y)
    for (std::uint32_t x = 4; x + 4 < lq; ++x) {
      if (x * escala < 120 && y * escala < 76) continue;
      const std::size_t i = (std::size_t{y} * lq + x) * 2;
      erro += std::hypot(campo[i] - dx, campo[i + 1] - dy);
      ++n;
    }
  return erro / double(std::max<std::size_t>(n, 1));
}

// HUD pixels of a frame that are not the HUD's grey.
inline std::size_t hud_diferente(const std::vector<std::uint8_t>& q, std::uint32_t w, std::uint32_t h) {
  std::size_t n = 0;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      if (no_hud(x, y)) n += q[(std::size_t{y} * w + x) * 4] != 230;
  return n;
}

// Bytes more than one level away from the nearest real frame.
inline std::size_t longe_do_mais_perto(const std::vector<std::uint8_t>& q, const std::vector<std::uint8_t>& perto) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < std::min(q.size(), perto.size()); ++i) n += std::abs(int(q[i]) - int(perto[i])) > 1;
  return n + (q.size() > perto.size() ? q.size() - perto.size() : perto.size() - q.size());
}

}  // namespace quelmo::casos_do_gerador
