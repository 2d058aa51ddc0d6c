#pragma once
// A window drawn over everything by the program itself: a layered popup that lets clicks through,
// stays on top, is never activated and has no taskbar button, fed whole pictures through
// UpdateLayeredWindow. The frame generator's output and the windows over a game are such windows.
#include "so/win32/windows.hpp"

#include <cstdint>

#include "so/erros.hpp"

namespace quelmo::so::win32 {

inline constexpr DWORD ESTILO_ESTENDIDO_EM_CAMADA =
    WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;

// A hidden window of that kind over `area` (screen pixels), of the class `classe` (registered on
// first use), on the calling thread, whose message loop then serves it. Null with the last error set
// when Windows refuses.
HWND criar_janela_em_camada(const wchar_t* classe, const wchar_t* titulo, const RECT& area);

// A top-down 32-bit DIB section selected into a memory DC: the picture UpdateLayeredWindow takes,
// BGRA in memory order.
class QuadroDaCamada {
 public:
  QuadroDaCamada() = default;
  ~QuadroDaCamada() { soltar(); }
  QuadroDaCamada(const QuadroDaCamada&) = delete;
  QuadroDaCamada& operator=(const QuadroDaCamada&) = delete;

  // Replaces the picture by one of the given size, all zeros; the error code when Windows refuses.
  ResultadoDoSo<void> criar(LONG largura, LONG altura);
  std::uint8_t* bits() const { return bits_; }
  LONG largura() const { return largura_; }
  LONG altura() const { return altura_; }
  HDC dc() const { return dc_; }

  // Hands the picture to the window, which takes its size (and `destino` as its place, when given).
  // Opaque: alpha ignored; otherwise the bytes are premultiplied and their alpha is the window's.
  bool entregar(HWND janela, const POINT* destino, bool opaco) const;
  // Frees the picture; nothing is left to hand over.
  void soltar();

 private:
  HDC dc_ = nullptr;
  HBITMAP dib_ = nullptr;
  HGDIOBJ anterior_ = nullptr;
  std::uint8_t* bits_ = nullptr;
  LONG largura_ = 0, altura_ = 0;
};

}  // namespace quelmo::so::win32
