/*
 * Writes one Info line to the log naming the executable, passed through escapar_controles first,
 * and opens no window.
 */
#include "overlay/fps_ao_abrir.hpp"

#include <string>

#include "base/log.hpp"
#include "base/textos.hpp"

namespace quelmo::overlay {

void abrir_fps_ao_abrir_jogo(std::string_view executavel) {
  base::anotar_no_log(base::NivelDoLog::Info,
                      "FPS por cima do jogo não ligou em " + base::escapar_controles(executavel) + ": ainda não disponível");
}

}  // namespace quelmo::overlay
