#pragma once
// Game mode's status and switching it off: every calmed program given back (what an earlier run
// left owed included), then the power plan recorded under "gamemode:energia".
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/resultado.hpp"
#include "mudancas/historico.hpp"

namespace quelmo::partida {

struct GameModeStatus {
  bool game_running = false;
  std::optional<std::string> game;
  bool active = false;
  std::vector<std::string> applied;  // names of what is calmed now (not what is owed)
};

GameModeStatus estado_do_modo_jogo(const std::vector<mudancas::AppliedOptimization>& historico);
// {game_running, game, active, applied}.
json::JsonOrdenado status_do_modo_jogo_para_json(const GameModeStatus& s);

// Game mode is on: a game-mode state exists, or the history holds "gamemode:energia".
bool modo_jogo_ligado(const std::vector<mudancas::AppliedOptimization>& historico);

// The caller holds the history lock for the whole call; the game-mode state lock is taken inside,
// for the give-back only. After it no game-mode state exists, whatever the outcome.
Resultado<std::string> desligar_modo_jogo(mudancas::HistoricoCarregado& historico);

}  // namespace quelmo::partida
