/*
 * Computes each pixel from its position and the frame number `k` alone, so the same arguments give
 * the same picture.
 */
#pragma once
// The generator benches' scene: noise over two scales, panned 6 px a frame, as BGRA.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quelmo::bench {

inline std::vector<std::uint8_t> quadro_de_ruido(std::uint32_t w, std::uint32_t h, int k) {
  std::vector<std::uint8_t> b(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      // `v` stays within 0.05 and 0.95, so `c` runs from 12 to 242. The double 6.0 keeps `x - 6.0
      // * k` from wrapping below zero.
      const double v = 0.5 + 0.3 * std::sin((x - 6.0 * k) * 0.037 + std::sin(y * 0.021) * 3) +
                       0.15 * std::sin((x - 6.0 * k) * 0.19 + y * 0.23);
      const auto c = static_cast<std::uint8_t>(std::clamp(v, 0.0, 1.0) * 255);
      auto* p = b.data() + (std::size_t{y} * w + x) * 4;
      p[0] = c, p[1] = static_cast<std::uint8_t>(c / 2 + 40), p[2] = static_cast<std::uint8_t>(255 - c), p[3] = 255;
    }
  return b;
}

}  // namespace quelmo::bench
