#pragma once
// Following a game's window from the windows drawn over it: its largest visible window and whether
// the game is the one in front.
#include <cstdint>
#include <optional>

namespace quelmo::overlay {

// The client area on the screen, in device pixels.
struct AreaDoJogo {
  std::int32_t x = 0, y = 0, largura = 0, altura = 0;
  bool operator==(const AreaDoJogo&) const = default;
};

// More than 320 x 200: a launcher or a splash screen is not the game's picture.
inline constexpr std::int64_t AREA_MINIMA_DO_JOGO = 64'001;

// Among the visible top-level windows of `pid`, the one with the largest client area (the first on a
// tie), when that area is at least AREA_MINIMA_DO_JOGO and its origin can be read.
std::optional<AreaDoJogo> janela_do_jogo(std::uint32_t pid);

// The process of the foreground window is `pid` (0 never matches).
bool jogo_em_frente(std::uint32_t pid);

// A Direct3D program holds the screen in exclusive full screen; a failed query says no.
bool em_tela_cheia_exclusiva();

}  // namespace quelmo::overlay
