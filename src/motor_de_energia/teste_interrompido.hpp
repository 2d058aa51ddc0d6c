#pragma once
// A candidate test or calibration cut short leaves its marker in the engine's folder; the next start
// with administrator rights puts the user's plan back (or, when the product plan was applied as a
// tweak, builds it again).
#include <optional>

#include "base/resultado.hpp"
#include "energia/backup.hpp"

namespace quelmo::motor_de_energia {

// Nothing when there was nothing to do (no marker, or no rights: the marker stays for a later start).
// In safe mode the user's plan goes back but the product plan is not built again.
std::optional<Resultado<energia::RestauracaoDoPlano>> recuperar_teste_interrompido(bool modo_seguro);

}  // namespace quelmo::motor_de_energia
