#pragma once
// The games' files are ASCII-structured (cfg, vdf, ini, xml): trimming the ASCII white space is enough.
#include <string_view>

#include "base/textos.hpp"

namespace quelmo::jogos {

inline constexpr std::string_view BRANCOS_ASCII = " \t\r\n\v\f";

constexpr std::string_view aparar(std::string_view t) { return base::aparar_ascii(t); }

// Each line of `texto` without its "\r\n" or "\n" (a final empty line after a last "\n" too), to `f`,
// until `f` answers false.
template <class F>
void cada_linha(std::string_view texto, F&& f) {
  std::size_t inicio = 0;
  while (inicio <= texto.size()) {
    std::size_t fim = texto.find('\n', inicio);
    const bool ultima = fim == std::string_view::npos;
    if (ultima) fim = texto.size();
    if (!f(base::sem_cr(texto.substr(inicio, fim - inicio)))) return;
    if (ultima) return;
    inicio = fim + 1;
  }
}

}  // namespace quelmo::jogos
