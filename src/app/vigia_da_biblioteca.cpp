#include "comandos/execucao.hpp"
#include "app/vigia_da_biblioteca.hpp"

#include <fmt/core.h>

#include "app/vigia_de_sessoes.hpp"
#include "base/textos.hpp"
#include "comandos/tarefas.hpp"
#include "estado/estado.hpp"
#include "mudancas/espera_do_jogo.hpp"
#include "so/log.hpp"

namespace quelmo::app {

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

void registrar_vigia_da_biblioteca(Execucao& execucao, AppState& estado) {
  acrescentar_a_vigia(execucao, [&estado] { concluir_desfazer_que_esperava_o_jogo(estado); });
}

}  // namespace quelmo::app
