#pragma once
// Trimming of white space as the probes' texts need it: every Unicode White_Space character at both
// ends (tabs, line ends, no-break and ideographic spaces...), bytes that are not UTF-8 kept.
#include <cstddef>
#include <string_view>

namespace quelmo::acesso {

namespace detalhe {

// The length of the white space character that starts at `i`, or 0.
constexpr std::size_t branco_em(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20) return 1;
  if (c == 0xC2 && i + 1 < s.size() && (b(i + 1) == 0x85 || b(i + 1) == 0xA0)) return 2;
  if (i + 2 >= s.size()) return 0;
  const unsigned x = b(i + 1), y = b(i + 2);
  if (c == 0xE1 && x == 0x9A && y == 0x80) return 3;  // U+1680
  if (c == 0xE2 && x == 0x80 && ((y >= 0x80 && y <= 0x8A) || y == 0xA8 || y == 0xA9 || y == 0xAF)) return 3;
  if (c == 0xE2 && x == 0x81 && y == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && x == 0x80 && y == 0x80) return 3;  // U+3000
  return 0;
}

// The length of the white space character that ends just before `fim`, or 0.
constexpr std::size_t branco_antes(std::string_view s, std::size_t fim) {
  for (std::size_t n = 1; n <= 3 && n <= fim; ++n)
    if (branco_em(s, fim - n) == n) return n;
  return 0;
}

}  // namespace detalhe

constexpr std::string_view aparar_brancos(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b) {
    const std::size_t n = detalhe::branco_em(s, a);
    if (!n || a + n > b) break;
    a += n;
  }
  while (b > a) {
    const std::size_t n = detalhe::branco_antes(s, b);
    if (!n || b - n < a) break;
    b -= n;
  }
  return s.substr(a, b - a);
}

}  // namespace quelmo::acesso
