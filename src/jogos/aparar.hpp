#pragma once
// The games' files are ASCII-structured (cfg, vdf, ini, xml): trimming the ASCII white space is enough.
#include <string_view>

#include "base/textos.hpp"

namespace quelmo::jogos {

inline constexpr std::string_view BRANCOS_ASCII = " \t\r\n\v\f";

constexpr std::string_view aparar(std::string_view t) { return base::aparar_ascii(t); }

}  // namespace quelmo::jogos
