#pragma once
// The mouse kept inside the game while the generator's window shows in scale mode, and the system
// cursor hidden while the generator draws its own.
#include <cstdint>
#include <optional>

#include "gerador/estado_do_gerador.hpp"
#include "so/janelas.hpp"

namespace quelmo::gerador {

struct ClipDoCursor {
  bool guardado = false;
  so::Retangulo anterior;  // the clip in force before the generator's first confinement
};

struct CursorDoSistema {
  enum Estado : std::uint8_t { Falhou = 0, Iniciado = 1, SemLupa = 2 };
  Estado estado = SemLupa;
  bool escondido = false;
};

// Keeps the first clip seen until `soltar_cursor`; then confines to the area.
void confinar_cursor(ClipDoCursor& clip, const AreaDoGerador& area);
// Puts back the clip saved by the first confinement; nothing when none was saved.
void soltar_cursor(ClipDoCursor& clip);
// The system cursor shown again when it was hidden, and the Magnification API let go (state 1 only).
void devolver_cursor_do_sistema(CursorDoSistema& cursor);

// The foreground window belongs to that process.
bool jogo_em_primeiro_plano(std::uint32_t pid);
// The client area in screen coordinates; none when either step fails.
std::optional<AreaDoGerador> area_cliente_na_tela(std::uint64_t janela);

}  // namespace quelmo::gerador
