#pragma once
// Administrator rights: whether this process has them, and starting an elevated copy in its place.
#include "base/resultado.hpp"

namespace quelmo::casca {
class Aplicacao;
}

namespace quelmo::app {

inline constexpr std::string_view TEXTO_ADMINISTRADOR_RECUSADO =
    "Você recusou a permissão de administrador. Nada foi alterado.";

// The token's elevation; any failure to read it counts as not elevated.
bool processo_elevado();

// Already elevated: nothing happens. Otherwise the own executable is started elevated through the
// consent prompt, with no arguments, and this instance asks to exit with code 0 once that start has
// returned successfully. A refusal, or any other failure, leaves this instance running.
Resultado<void> relaunch_as_admin(casca::Aplicacao& app);

}  // namespace quelmo::app
