#pragma once
// The least of the game-mode governor's calming that the game-mode switch needs, until the governor
// itself is built: switching game mode on notes the running game in the game-mode state and calms
// nothing. The state, the calmed-process record and the give-back live with the match pipeline.
#include <string>
#include <vector>

#include "base/resultado.hpp"

namespace quelmo::ajustes {

// Finds the running game and notes game mode for it; "Modo jogo ligado para <jogo>." when the
// governor had nothing else to report.
Resultado<std::vector<std::string>> governar_jogo_aberto();

}  // namespace quelmo::ajustes
