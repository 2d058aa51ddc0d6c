#include "app/vigia_da_biblioteca.hpp"

#include <fmt/core.h>

#include "app/estado.hpp"
#include "app/tarefas.hpp"
#include "app/vigia_de_sessoes.hpp"
#include "base/log.hpp"
#include "base/textos.hpp"
#include "jogos/configuracoes_gta.hpp"
#include "mudancas/espera_do_jogo.hpp"
#include "turbo/pedido_de_perfil.hpp"

namespace quelmo::app {

void aplicar_pedido_de_perfil_do_jogo(AppState& estado) {
  if (modo_seguro_agora()) return;
  const auto perfil = turbo::ler_pedido_de_perfil_do_jogo();
  if (!perfil) return;
  // The game writes its settings back when it closes: the request waits for that.
  if (jogos::processos_do_fivem().fivem) return;
  auto linhas = estado.historico.com([&](mudancas::HistoricoCarregado& h) {
    auto r = jogos::aplicar_perfil_grafico_gta(*perfil, h);
    // Tried once, whatever the outcome: a profile that cannot be written is not retried every pass.
    if (auto apagado = turbo::gravar_pedido_de_perfil_do_jogo(std::nullopt); !apagado)
      base::anotar_no_log(base::NivelDoLog::Warn, "turbo: não apaguei o pedido de perfil: " + apagado.error());
    return r;
  });
  std::string texto;
  if (!linhas) {
    texto = fmt::format("perfil {} do jogo não aplicado: {}", *perfil, linhas.error());
  } else if (linhas->empty()) {
    texto = fmt::format("perfil {} do jogo: já estava assim", *perfil);
  } else {
    std::string juntas;
    for (const auto& l : *linhas) juntas += (juntas.empty() ? "" : "; ") + l;
    texto = fmt::format("perfil {} do jogo aplicado: {}", *perfil, juntas);
  }
  base::anotar_no_log(linhas ? base::NivelDoLog::Info : base::NivelDoLog::Warn, "turbo: " + texto);
}

void concluir_desfazer_que_esperava_o_jogo(AppState& estado) {
  // Most passes have nothing waiting: the history lock is not taken for them.
  if (mudancas::desfazer_esperando_o_jogo().empty()) return;
  auto feitos = estado.historico.com(
      [](mudancas::HistoricoCarregado& h) { return mudancas::concluir_desfazer_esperando(h); });
  for (const auto& f : feitos) {
    const std::string id = base::escapar_controles(f.id);
    if (!f.resultado)
      base::anotar_no_log(base::NivelDoLog::Warn, fmt::format("desfazer `{}` depois do jogo fechar: {}", id,
                                                              base::escapar_controles(f.resultado.error())));
    else
      base::anotar_no_log(f.resultado->success ? base::NivelDoLog::Info : base::NivelDoLog::Warn,
                          fmt::format("desfazer `{}` depois do jogo fechar: {}", id,
                                      base::escapar_controles(f.resultado->message)));
  }
}

void registrar_vigia_da_biblioteca(AppState& estado) {
  acrescentar_a_vigia([&estado] { concluir_desfazer_que_esperava_o_jogo(estado); });
  acrescentar_a_vigia([&estado] { aplicar_pedido_de_perfil_do_jogo(estado); });
}

}  // namespace quelmo::app
