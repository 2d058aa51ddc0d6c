#pragma once
#include <string>
#include <string_view>

namespace quelmo::rede {

// The first character by its Unicode upper-case mapping ("à tarde" → "À tarde"), the rest unchanged.
std::string com_inicial_maiuscula(std::string_view texto);

}  // namespace quelmo::rede
