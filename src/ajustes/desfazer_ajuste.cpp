#include "ajustes/desfazer_ajuste.hpp"

#include <fmt/format.h>

#include "ajustes/aplicar.hpp"
#include "ajustes/estado_do_ajuste.hpp"
#include "base/textos.hpp"
#include "mudancas/desfazer.hpp"
#include "partida/portao.hpp"
#include "so/log.hpp"

namespace quelmo::ajustes {

Resultado<mudancas::OptimizationResult> desfazer_ajuste(mudancas::HistoricoCarregado& historico,
                                                       std::string_view id_pedido) {
  const std::string id(id_pedido);  // may be a view of the entry the undo removes
  // An entry already undone is nothing to do; a name that was never anything is the caller's mistake.
  if (!achar_ajuste(id) && !esta_no_historico(historico.entradas, id))
    return falha(fmt::format("{} não é um ajuste do catálogo nem está no histórico de mudanças.", base::citavel(id)));
  preencher_ganchos_da_tabela(historico.ganchos);
  auto r = mudancas::desfazer_do_historico(id, historico);
  if (!r || !r->success) return r;
  // The undo stands either way; a gate still watching an undone change must at least show in the log.
  if (auto g = partida::tirar_vigiados(id); !g)
    base::anotar_no_log(base::NivelDoLog::Warn, "desfazer `" + id + "`: o portão continua vigiando: " + g.error());
  return r;
}

}  // namespace quelmo::ajustes
