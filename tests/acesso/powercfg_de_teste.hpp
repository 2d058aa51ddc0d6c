#pragma once
// Real powercfg outputs from fixtures/windows/powercfg, in CRLF as the tool prints them.
#include <fstream>
#include <sstream>
#include <string>

namespace quelmo::teste {

inline std::string ler_fixture_do_powercfg(const std::string& nome) {
  std::ifstream f(std::string(QUELMO_FIXTURES) + "/windows/powercfg/" + nome, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string crlf;
  for (char c : ss.str()) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

}  // namespace quelmo::teste
