#pragma once
// gtest prints a previous registry value as its stored JSON form.
#include <ostream>

#include "acesso/valor_anterior.hpp"
#include "base/json.hpp"

namespace quelmo::mudancas {
inline void PrintTo(const PreviousValue& v, std::ostream* os) { *os << json::escrever_json_compacto(json::escrever(v)); }
}  // namespace quelmo::mudancas
