#include "rede/inicial_maiuscula.hpp"

#include <utf8proc.h>

namespace quelmo::rede {

std::string com_inicial_maiuscula(std::string_view texto) {
  utf8proc_int32_t c = 0;
  const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(texto.data()),
                                  static_cast<utf8proc_ssize_t>(texto.size()), &c);
  if (n <= 0) return std::string(texto);
  utf8proc_uint8_t buf[4];
  const auto m = utf8proc_encode_char(utf8proc_toupper(c), buf);
  std::string r(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(m));
  r.append(texto.substr(static_cast<std::size_t>(n)));
  return r;
}

}  // namespace quelmo::rede
