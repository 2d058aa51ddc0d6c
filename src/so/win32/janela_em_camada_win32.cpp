#include "so/win32/janela_em_camada_win32.hpp"

namespace quelmo::so::win32 {
namespace {

LRESULT CALLBACK procedimento_em_camada(HWND janela, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return DefWindowProcW(janela, msg, w, l);
  }
}

}  // namespace

HWND criar_janela_em_camada(const wchar_t* classe, const wchar_t* titulo, const RECT& area) {
  const HINSTANCE modulo = GetModuleHandleW(nullptr);
  WNDCLASSEXW c{};
  c.cbSize = sizeof c;
  c.lpfnWndProc = procedimento_em_camada;
  c.hInstance = modulo;
  c.lpszClassName = classe;
  if (!RegisterClassExW(&c) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  return CreateWindowExW(ESTILO_ESTENDIDO_EM_CAMADA, classe, titulo, WS_POPUP, area.left, area.top,
                         area.right - area.left, area.bottom - area.top, nullptr, nullptr, modulo, nullptr);
}

ResultadoDoSo<void> QuadroDaCamada::criar(LONG largura, LONG altura) {
  soltar();
  if (largura <= 0 || altura <= 0) return erro(ERROR_INVALID_PARAMETER);
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), largura, -altura, 1, 32, BI_RGB};  // top-down
  dc_ = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  dib_ = dc_ ? CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (!dib_) {
    const DWORD e = GetLastError();
    soltar();
    return erro(e ? e : ERROR_NOT_ENOUGH_MEMORY);
  }
  anterior_ = SelectObject(dc_, dib_);
  bits_ = static_cast<std::uint8_t*>(bits);
  largura_ = largura;
  altura_ = altura;
  return {};
}

bool QuadroDaCamada::entregar(HWND janela, const POINT* destino, bool opaco) const {
  if (!dc_) return false;
  POINT origem{0, 0};
  SIZE tamanho{largura_, altura_};
  BLENDFUNCTION mistura{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // GDI may still hold drawing into the section.
  GdiFlush();
  return UpdateLayeredWindow(janela, nullptr, const_cast<POINT*>(destino), &tamanho, dc_, &origem, 0,
                             opaco ? nullptr : &mistura, opaco ? ULW_OPAQUE : ULW_ALPHA);
}

void QuadroDaCamada::soltar() {
  if (dc_ && anterior_) SelectObject(dc_, anterior_);
  if (dib_) DeleteObject(dib_);
  if (dc_) DeleteDC(dc_);
  dc_ = nullptr;
  dib_ = nullptr;
  anterior_ = nullptr;
  bits_ = nullptr;
  largura_ = altura_ = 0;
}

}  // namespace quelmo::so::win32
