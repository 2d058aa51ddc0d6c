// The program on Windows: the real machine as the platform, then the process entry. The command line
// comes in UTF-16 (wmain) so paths outside the ANSI code page survive.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/inicio.hpp"
#include "so/plataforma.hpp"
#include "so/win32/comum_win32.hpp"
#include "so/win32/plataforma_win32.hpp"

int wmain(int argc, wchar_t** argv) {
  quelmo::so::instalar_plataforma(quelmo::so::win32::plataforma_win32());
  std::vector<std::string> argumentos;
  for (int i = 0; i < argc; ++i) argumentos.push_back(quelmo::so::win32::estreito(argv[i]));
  const int codigo = quelmo::app::run(argumentos);
  // As on Linux: background tasks run until the very end, so no static destruction.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(codigo);
}
