#pragma once
// The console's game-mode switch, status and reset of the governor's note. Callers hold the history
// lock for the whole call (history first, then the game-mode state). Blocking: process calls and
// file work; run them where blocking is allowed.
#include <string>

#include "base/json.hpp"
#include "base/resultado.hpp"
#include "mudancas/historico.hpp"
#include "partida/governador_no_jogo.hpp"
#include "partida/modo_jogo.hpp"

namespace quelmo::partida {

// On: the governor for the running game, its lines joined by one space. Off: the switch-off's text.
// Either way Turbo no longer switches game mode off by itself afterwards.
Resultado<std::string> set_game_mode(mudancas::HistoricoCarregado& historico, bool active,
                                     const ConsultasDoGovernador& governador);

// Gives back what governador.json still owes and removes it; refused while game mode is on. An
// unparsable note is set aside as governador.ilegivel-<s>.json.
Resultado<std::string> zerar_modo_jogo(mudancas::HistoricoCarregado& historico);

}  // namespace quelmo::partida
