#pragma once
// Failures are values: the error side is the Portuguese text the page shows unchanged.
#include <expected>
#include <string>

namespace quelmo {

template <class T>
using Resultado = std::expected<T, std::string>;

inline std::unexpected<std::string> falha(std::string texto) { return std::unexpected(std::move(texto)); }

}  // namespace quelmo
