#pragma once
// The games' files are ASCII-structured (cfg, vdf, ini, xml): trimming the ASCII white space is enough.
#include <string_view>

namespace quelmo::jogos {

inline constexpr std::string_view BRANCOS_ASCII = " \t\r\n\v\f";

inline std::string_view aparar(std::string_view t) {
  const auto a = t.find_first_not_of(BRANCOS_ASCII);
  if (a == std::string_view::npos) return {};
  return t.substr(a, t.find_last_not_of(BRANCOS_ASCII) - a + 1);
}

}  // namespace quelmo::jogos
