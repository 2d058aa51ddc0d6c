#pragma once
// Closing the console while a game runs keeps the program in the tray, because ending it would end
// what it does for that game; opening it from the tray brings the window back.
#include <atomic>

namespace quelmo::casca {
class Aplicacao;
class Janela;
struct EventoDaJanela;
}  // namespace quelmo::casca

namespace quelmo::app {

// The main window was hidden to the tray because a game was in play, and nobody has opened it since.
// Read by the game-session watcher, which ends the program when the game closes meanwhile.
// The run's.
std::atomic<bool>& janela_so_na_bandeja();

// Every event of every window, on the window thread.
void tratar_evento_de_janela(casca::Janela& janela, casca::EventoDaJanela& evento);

// The tray's "abrir" and a left click on the icon.
void mostrar_janela_principal(casca::Aplicacao& aplicacao);

}  // namespace quelmo::app
