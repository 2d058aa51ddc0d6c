#include "simulado/processos/hospedeiro.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quelmo::so::simulado {

std::uint64_t inicio_do_processo_do_host(std::uint32_t pid) {
  const std::string caminho = "/proc/" + std::to_string(pid) + "/stat";
  std::FILE* f = std::fopen(caminho.c_str(), "re");
  if (!f) return 0;
  char buf[1024];
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  // The name in parentheses may hold spaces and parentheses: fields are counted after the last ')'.
  std::string s(buf, n);
  const auto fecha = s.rfind(')');
  if (fecha == std::string::npos) return 0;
  std::size_t pos = fecha + 2;
  // Field 3 (state) is at `pos`; the start time is field 22.
  for (int campo = 3; campo < 22; ++campo) {
    pos = s.find(' ', pos);
    if (pos == std::string::npos) return 0;
    ++pos;
  }
  if (s[fecha + 2] == 'Z' || s[fecha + 2] == 'X') return 0;  // a zombie has ended already
  return std::strtoull(s.c_str() + pos, nullptr, 10);
}

bool processo_do_host_vivo(std::uint32_t pid, std::uint64_t inicio) {
  const auto agora = inicio_do_processo_do_host(pid);
  return agora != 0 && (inicio == 0 || agora == inicio);
}

}  // namespace quelmo::so::simulado
