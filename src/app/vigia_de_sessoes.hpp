#pragma once
// The game-session watcher's place in the shell: its pass (src/partida) wired to the page's events,
// the change history, the tray and the exit, in the roster every 4 s.
#include <functional>
#include <optional>

#include "hardware/jogo_aberto.hpp"

namespace quelmo::app {

class Execucao;

struct AppState;

// One pass on a blocking worker. A pass while the previous one still runs does nothing.
void rodada_da_vigia_de_sessoes(Execucao& execucao);

// Work other areas want done on every pass of this run, before the probe (FiveM's settings
// waiting for the game to close, for one).
void acrescentar_a_vigia(Execucao& execucao, std::function<void()> trabalho);

// The game the watcher knows as open.
std::optional<hardware::ProcessoDoJogo> jogo_conhecido_pela_vigia();

// Hands the game catalogue to the access layer and the watcher's pass to the roster. Once, at start.
// `estado` gives the pass the change history (null: no history, the pending profile waits).
void registrar_vigia_de_sessoes(Execucao& execucao, AppState* estado = nullptr);

}  // namespace quelmo::app
