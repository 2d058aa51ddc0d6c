/*
 * Answers three questions about a game's window: where its picture lies, whether it is in front,
 * and whether a Direct3D program owns the screen. The platform layer is asked afresh on each call
 * and no state is kept here. A missing window service or a pid of 0 gives no area and no match.
 */
#include "overlay/janela_do_jogo.hpp"

#include "so/plataforma.hpp"

namespace quelmo::overlay {

std::optional<AreaDoJogo> janela_do_jogo(std::uint32_t pid) {
  so::Janelas* js = so::janelas();
  if (!js || pid == 0) return std::nullopt;
  std::uint64_t melhor = 0;
  std::int64_t maior = -1;
  for (const auto h : js->de_topo()) {
    if (js->pid_da_janela(h) != pid || !js->visivel(h)) continue;
    const auto r = js->retangulo_do_cliente(h);
    if (!r) continue;
    const std::int64_t area = static_cast<std::int64_t>(r->direita - r->esquerda) * (r->baixo - r->topo);
    if (area > maior) {
      maior = area;
      melhor = h;
    }
  }
  if (maior < AREA_MINIMA_DO_JOGO) return std::nullopt;
  // Read a second time because the window may have closed or shrunk since the scan; the size check
  // below covers that too.
  const auto r = js->retangulo_do_cliente(melhor);
  if (!r) return std::nullopt;
  const auto origem = js->cliente_para_tela(melhor, so::Ponto{0, 0});
  if (!origem) return std::nullopt;
  AreaDoJogo a{origem->x, origem->y, r->direita - r->esquerda, r->baixo - r->topo};
  if (a.largura <= 0 || a.altura <= 0) return std::nullopt;
  return a;
}

bool jogo_em_frente(std::uint32_t pid) {
  so::Janelas* js = so::janelas();
  if (!js || pid == 0) return false;
  const auto frente = js->em_primeiro_plano();
  return frente != 0 && js->pid_da_janela(frente) == pid;
}

bool em_tela_cheia_exclusiva() {
  const auto estado = so::telas().estado_de_notificacao();
  return estado && *estado == so::QUNS_RUNNING_D3D_FULL_SCREEN;
}

}  // namespace quelmo::overlay
