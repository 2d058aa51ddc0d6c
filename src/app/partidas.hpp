#pragma once
// The match pipeline's place in the shell: the hooks other areas wait for, installed before anything
// runs (both entries of undo-everything included); the automatic match measurement in the roster;
// and game mode switched off in the exit sequence.
namespace quelmo::app {

class Execucao;

struct AppState;

// Game mode for undo-everything, the gate's watch for game profiles, the frame-generator question,
// the collector's reader of the newest match, the tweak table for the gate's undo. Once, at start.
void ligar_partidas(Execucao& execucao);

// The roster piece "processar_partidas" (one tick per round) over this state, which the exit
// sequence also uses to switch game mode off. Once, at start.
void registrar_partidas(Execucao& execucao, AppState& estado);

// When game mode is on or governador.json still owes records: game mode off under the history
// lock, its answer logged. Nothing without a registered state; a history lock held past 10 s
// leaves it to the next start.
void desligar_modo_jogo_ao_sair();

}  // namespace quelmo::app
