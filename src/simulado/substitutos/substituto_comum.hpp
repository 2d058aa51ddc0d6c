#pragma once
// Pieces the stand-ins of the Windows tools share: the machine's language, console lines, and
// registry changes made the way the tools make them (one counted change each).
#include <functional>
#include <string>
#include <string_view>

#include "simulado/maquina/estado.hpp"
#include "simulado/processos/ferramentas.hpp"

namespace quelmo::so::simulado {

inline bool em_portugues(SaidaDoSubstituto& s) { return s.idioma() != "en-US"; }

// LF → CRLF, then written in the OEM code page, as the console tools print through a pipe.
inline void escrever_linhas(SaidaDoSubstituto& s, std::string_view texto) {
  std::string r;
  for (char c : texto) {
    if (c == '\n') r += '\r';
    r += c;
  }
  s.escrever_texto(r);
}

// Whether the program runs elevated on this machine (the tools refuse changes otherwise).
bool substituto_elevado(Maquina& m);

}  // namespace quelmo::so::simulado
