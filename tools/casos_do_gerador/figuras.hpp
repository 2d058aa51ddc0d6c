#pragma once
// The figures of the generator's quality cases, one definition for the tool that writes them and the
// checker that recomputes them from its files. Frames are grey BGRA8; fields are (x, y) floats.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace quelmo::casos_do_gerador {

// The HUD box the scenes keep still, in image pixels.
inline bool no_hud(std::uint32_t x, std::uint32_t y) { return x >= 24 && x < 104 && y >= 20 && y < 60; }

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
