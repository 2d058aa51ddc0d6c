#pragma once
// The FPS card over a game that just opened. The overlay is not built yet: the call notes it in the log.
#include <string_view>

namespace quelmo::overlay {

void abrir_fps_ao_abrir_jogo(std::string_view executavel);

}  // namespace quelmo::overlay
