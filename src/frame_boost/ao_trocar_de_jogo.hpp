#pragma once
// What the game-session watcher asks of Frame Boost at the start and end of a match. The driver's
// FPS limit and the product's generator are not built yet: the calls note the match in the log.
#include <string_view>

namespace quelmo::frame_boost {

// At the start: the FPS limit the driver uses for the game, when the history holds one set for it.
void conferir_teto_do_driver(std::string_view executavel);
// At the end: the game's Frame Boost choice remembered (when the generator ran over it), then the
// per-game network priority removed.
void guardar_frame_boost_ao_fechar(std::string_view executavel);

}  // namespace quelmo::frame_boost
