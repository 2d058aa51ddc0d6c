#pragma once
// How a finding is known: shared by the machine findings and the low-FPS suspects, so one type and
// one set of names serve both.
#include <cstdint>
#include <string_view>

#include "base/json.hpp"
#include "base/registro.hpp"

namespace quelmo::diagnostico {

enum class Confianca : std::uint8_t { Declarado = 0, Medido, Historico, Inferido };

inline std::string_view nome_da_confianca(Confianca c);

}  // namespace quelmo::diagnostico

QUELMO_VARIANTES(quelmo::diagnostico::Confianca, "Declarado", "Medido", "Historico", "Inferido");
inline std::string_view quelmo::diagnostico::nome_da_confianca(Confianca c) { return json::nome_da_variante(c); }
