#include "ajustes/desfazer_ajuste.hpp"

#include "ajustes/aplicar.hpp"
#include "ajustes/portao_minimo.hpp"
#include "base/log.hpp"
#include "mudancas/desfazer.hpp"

namespace quelmo::ajustes {

Resultado<mudancas::OptimizationResult> desfazer_ajuste(mudancas::HistoricoCarregado& historico,
                                                       std::string_view id_pedido) {
  const std::string id(id_pedido);  // may be a view of the entry the undo removes
  ligar_tabela_ao_desfazer();
  auto r = mudancas::desfazer_do_historico(id, historico);
  if (!r || !r->success) return r;
  EstadoDoPortao portao = carregar_portao();
  if (tirar_vigiados(portao, id) == 0) return r;
  // The undo stands either way; a gate still watching an undone change must at least show in the log.
  if (auto g = gravar_portao(portao); !g)
    base::anotar_no_log(base::NivelDoLog::Warn, "desfazer `" + std::string(id) + "`: o portão continua vigiando: " + g.error());
  return r;
}

}  // namespace quelmo::ajustes
