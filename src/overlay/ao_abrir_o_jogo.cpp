/*
 * Opens the FPS card for a game only when the stored mode, the feature switch and the gate all
 * agree. Since nothing is returned to the caller, a refusal or a failure to open ends in the log.
 */
#include "overlay/ao_abrir_o_jogo.hpp"

#include "base/textos.hpp"
#include "hardware/jogo_aberto.hpp"
#include "overlay/cartao_de_fps.hpp"
#include "overlay/portao_da_sobreposicao.hpp"
#include "so/log.hpp"

namespace quelmo::overlay {

void abrir_overlay_no_inicio_do_jogo(const AlcaDaCasca& alca, const hardware::JogoAberto& jogo) {
  const auto config = ler_config_do_overlay();
  if (config.modo == ModoDoOverlay::Desligado) return;
  if (!interruptor_do_overlay_ligado()) return;
  const auto recusa = recusa_por_anticheat();
  const bool confirmado = jogo_confirmado(config.confirmados, jogo);
  // Names come from other programs' files: no control character reaches the log.
  if (const auto texto = texto_do_veredito_da_sobreposicao(jogo.perfil.sobreposicao, recusa, confirmado)) {
    base::anotar_no_log(base::NivelDoLog::Info,
                        base::escapar_controles("FPS por cima do jogo não ligou em " + jogo.nome + ": " + *texto));
    return;
  }
  // The false says that Frame Boost did not ask for this card, so the generator stopping will not
  // close it.
  if (auto r = abrir_overlay(alca, jogo.pid, jogo.nome, false); !r)
    base::anotar_no_log(base::NivelDoLog::Warn, base::escapar_controles("FPS por cima do jogo: " + r.error()));
}

}  // namespace quelmo::overlay
