#include "so/win32/linha_de_comando.hpp"

#include "base/textos.hpp"
#include "so/win32/comum_win32.hpp"

namespace quelmo::so::win32 {

std::string citar_argumento(std::string_view a) {
  static constexpr std::string_view protegidos = " \t\n\v\"%^&|<>()!,;=";
  if (!a.empty() && a.find_first_of(protegidos) == std::string_view::npos) return std::string(a);
  std::string r = "\"";
  std::size_t barras = 0;
  for (const char c : a) {
    if (c == '\\') {
      ++barras;
      continue;
    }
    if (c == '"') {
      r.append(2 * barras + 1, '\\');
    } else {
      r.append(barras, '\\');
    }
    barras = 0;
    r.push_back(c);
  }
  // Backslashes before the closing quote are doubled, or they would escape it.
  r.append(2 * barras, '\\');
  r.push_back('"');
  return r;
}

std::optional<std::string> linha_de_comando(std::string_view programa, const std::vector<std::string>& argumentos) {
  if (!caminho_absoluto(programa)) return std::nullopt;
  for (const char c : programa)
    if (c == '"' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
  const auto extensao = base::extensao_de(programa);
  if (extensao) {
    std::string e = *extensao;
    for (auto& c : e) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (e == "bat" || e == "cmd") return std::nullopt;
  }
  std::string r = "\"" + std::string(programa) + "\"";
  for (const auto& a : argumentos) {
    if (a.find('\0') != std::string::npos) return std::nullopt;  // it would end the line there
    r.push_back(' ');
    r += citar_argumento(a);
  }
  return r;
}

}  // namespace quelmo::so::win32
