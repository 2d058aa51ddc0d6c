/*
 * Logs one line at each end of a match, with the executable name's control characters escaped; the
 * closing call also removes the network priority.
 */
#include "frame_boost/ao_trocar_de_jogo.hpp"

#include <string>

#include "base/log.hpp"
#include "base/textos.hpp"
#include "rede/prioridade_na_rede.hpp"

namespace quelmo::frame_boost {

void conferir_teto_do_driver(std::string_view executavel) {
  base::anotar_no_log(base::NivelDoLog::Info,
                      "teto do driver em " + base::escapar_controles(executavel) + ": nenhum limite gravado pelo QUELMO");
}

void guardar_frame_boost_ao_fechar(std::string_view executavel) {
  base::anotar_no_log(base::NivelDoLog::Info,
                      "frame boost: nada a lembrar para " + base::escapar_controles(executavel));
  // Runs at every close; the call is not told which game ended.
  rede::remover_prioridade_na_rede();
}

}  // namespace quelmo::frame_boost
