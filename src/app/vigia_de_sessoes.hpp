#pragma once
// The game-session watcher: every 4 s it runs the open-game probe on a blocking worker with the game
// it knows as open, logs openings and closings, keeps the shell's game-in-play cell, and tells the
// page about each opening with "jogo:sessao".
#include <cstdint>
#include <functional>
#include <optional>

#include "hardware/jogo_aberto.hpp"

namespace quelmo::app {

// One pass. A pass while the previous probe still runs does nothing.
void rodada_da_vigia_de_sessoes();

// What the watcher does with one probe's answer (the pass calls it from the probe's worker).
void tratar_sondagem(const hardware::ResultadoDaSondagem& r);

// Work other areas want done on every pass, after the probe (FiveM's settings waiting for the game to
// close, for one). Each runs on the probe's worker; one that throws ends only that pass.
void acrescentar_a_vigia(std::function<void()> trabalho);

// The game the watcher knows as open.
std::optional<hardware::ProcessoDoJogo> jogo_conhecido_pela_vigia();

// Hands the game catalogue to the access layer and the watcher's pass to the roster. Once, at start.
void registrar_vigia_de_sessoes();

namespace teste {
void esquecer_vigia_de_sessoes();
}  // namespace teste

}  // namespace quelmo::app
