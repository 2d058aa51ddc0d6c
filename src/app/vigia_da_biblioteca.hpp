#pragma once
// What the session watcher does for the game library on each pass: an undo of a game's file asked
// while the game ran is done once it has closed (also in safe mode: it gives back).
namespace quelmo::app {

class Execucao;

struct AppState;

// One pass of the undos of game files that waited for their game: done once it has closed.
void concluir_desfazer_que_esperava_o_jogo(AppState& estado);

// Adds the pass to the watcher. Once, at start.
void registrar_vigia_da_biblioteca(Execucao& execucao, AppState& estado);

}  // namespace quelmo::app
