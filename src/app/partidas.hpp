#pragma once
// The match pipeline's place in the shell: the hooks other areas wait for, installed before anything
// runs (both entries of undo-everything included); the automatic match measurement in the roster;
// and game mode switched off in the exit sequence.
namespace quelmo::app {

class Execucao;

struct AppState;

// Fills the run's records of the match pieces: the governor's questions, the stutter test's
// environment, the gate's watch for game profiles, the own generator's answers, the
// collector's reader of the newest match. Once per run, at start.
void preencher_partidas(Execucao& execucao);

// The roster piece "processar_partidas" (one tick per round) over this state, which the exit
// sequence also uses to switch game mode off. Once, at start.
void registrar_partidas(Execucao& execucao, AppState& estado);

// When game mode is on or governador.json still owes records: game mode off under the history
// lock, its answer logged. Nothing without a registered state; a history lock held past 10 s
// leaves it to the next start.
void desligar_modo_jogo_ao_sair();

}  // namespace quelmo::app
