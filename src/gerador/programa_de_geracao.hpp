#pragma once
// The generator's shader program text (geracao.hlsl), built into the program.
#include <string_view>

namespace quelmo::gerador {

std::string_view programa_de_geracao();

}  // namespace quelmo::gerador
