/*
 * Finds a process's largest visible window by passing the top-level windows one by one through a
 * step that updates the search in place.
 */
#include "gerador/janela_do_processo.hpp"

#include "so/plataforma.hpp"

namespace quelmo::gerador {

bool achar_janela_do_processo(std::uint64_t janela, BuscaDeJanela& busca) {
  so::Janelas* j = so::janelas();
  if (!j || j->pid_da_janela(janela) != busca.pid || !j->visivel(janela)) return true;
  const auto r = j->retangulo_do_cliente(janela);
  if (!r) return true;
  const std::int64_t area =
      (static_cast<std::int64_t>(r->direita) - r->esquerda) * (static_cast<std::int64_t>(r->baixo) - r->topo);
  // Testing achou too lets a window of zero area be the first find; the strict comparison keeps
  // the earliest of equals.
  if (!busca.achou || area > busca.area) {
    busca.achou = true;
    busca.janela = janela;
    busca.area = area;
  }
  return true;
}

BuscaDeJanela janela_do_processo(std::uint32_t pid) {
  BuscaDeJanela busca{.pid = pid};
  if (so::Janelas* j = so::janelas())
    for (const std::uint64_t w : j->de_topo()) achar_janela_do_processo(w, busca);
  return busca;
}

}  // namespace quelmo::gerador
