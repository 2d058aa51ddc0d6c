#pragma once
// The FPS card that comes up by itself when a game session begins, after the overlay gate.
#include "overlay/janelas_por_cima.hpp"

namespace quelmo::hardware {
struct JogoAberto;
}

namespace quelmo::overlay {

// Nothing with the card switched off (in overlay.json or the "overlay" feature switch); a refusal or
// a consent still missing is one INFO line, a card that cannot open one WARN line.
void abrir_overlay_no_inicio_do_jogo(const AlcaDaCasca& alca, const hardware::JogoAberto& jogo);

}  // namespace quelmo::overlay
