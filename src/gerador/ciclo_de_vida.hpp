#pragma once
// The generator's front door: start a session for a game, stop it, read where it stands.
#include <cstdint>

#include "base/resultado.hpp"
#include "gerador/estado_do_gerador.hpp"

namespace quelmo::gerador {

inline constexpr std::string_view ERRO_DIGA_O_JOGO = "Diga qual é o jogo.";
inline constexpr std::string_view ERRO_GERADOR_ANTERIOR_TERMINANDO =
    "O gerador anterior ainda está terminando; tente de novo em alguns segundos.";

// Stops any running session, starts a new one and answers the status 400 ms later.
Resultado<EstadoDoGerador> ligar_o_gerador(PedidoDoGerador pedido);
// Stops the running session, waiting up to 5 s for its thread, and marks the status stopped.
void parar_o_gerador();
// Generating now: status Gerando with automatic mode on or a multiplier above 1 (scale only is not).
bool gerador_gerando_agora();
// This program's process id: the process whose window presents the generated frames.
std::uint32_t pid_do_gerador();

}  // namespace quelmo::gerador
