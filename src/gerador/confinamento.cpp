/*
 * Confines the mouse to a screen rectangle and puts the earlier clip back, returns the system
 * cursor, and tells which process is in front and where a client area lies on screen. The caller's
 * ClipDoCursor carries the saved clip from confinar_cursor to soltar_cursor.
 */
#include "gerador/confinamento.hpp"

#include "so/plataforma.hpp"

namespace quelmo::gerador {

void confinar_cursor(ClipDoCursor& clip, const AreaDoGerador& a) {
  so::Janelas* j = so::janelas();
  if (!j) return;
  // Saved once per confinement: a second call would otherwise store our own rectangle as the clip
  // to restore.
  if (!clip.guardado)
    if (const auto atual = j->clip_do_cursor()) {
      clip.anterior = *atual;
      clip.guardado = true;
    }
  (void)j->prender_cursor({a.x, a.y, a.x + a.largura, a.y + a.altura});
}

void soltar_cursor(ClipDoCursor& clip) {
  const bool tinha = clip.guardado;
  clip.guardado = false;
  if (!tinha) return;
  if (so::Janelas* j = so::janelas()) (void)j->prender_cursor(clip.anterior);
}

void devolver_cursor_do_sistema(CursorDoSistema& c) {
  if (c.estado != CursorDoSistema::Iniciado) return;
  so::Janelas* j = so::janelas();
  if (!j) return;
  // The flag clears only when showing succeeds; the magnifier is shut down either way.
  if (c.escondido && j->mostrar_cursor_do_sistema(true)) c.escondido = false;
  j->encerrar_lupa();
}

bool jogo_em_primeiro_plano(std::uint32_t pid) {
  so::Janelas* j = so::janelas();
  return j && j->pid_da_janela(j->em_primeiro_plano()) == pid;
}

std::optional<AreaDoGerador> area_cliente_na_tela(std::uint64_t janela) {
  so::Janelas* j = so::janelas();
  if (!j) return std::nullopt;
  const auto c = j->retangulo_do_cliente(janela);
  if (!c) return std::nullopt;
  const auto p = j->cliente_para_tela(janela, {0, 0});
  if (!p) return std::nullopt;
  return AreaDoGerador{p->x, p->y, c->direita - c->esquerda, c->baixo - c->topo};
}

}  // namespace quelmo::gerador
