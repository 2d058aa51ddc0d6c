#include "so/win32/entrada_win32.hpp"

#include <cstring>

#include "so/win32/comum_win32.hpp"

namespace quelmo::so::win32 {
namespace {

class JanelaDeEntradaWin32 : public JanelaDeEntrada {
 public:
  explicit JanelaDeEntradaWin32(HWND h) : h_(h) {}
  ~JanelaDeEntradaWin32() override { DestroyWindow(h_); }

  ResultadoDoSo<void> registrar_mouse() override {
    const RAWINPUTDEVICE d{1, 2, RIDEV_INPUTSINK, h_};
    if (!RegisterRawInputDevices(&d, 1, sizeof d)) return ultimo_erro();
    return {};
  }

  ResultadoDoSo<void> remover_mouse() override {
    const RAWINPUTDEVICE d{1, 2, RIDEV_REMOVE, nullptr};
    if (!RegisterRawInputDevices(&d, 1, sizeof d)) return ultimo_erro();
    return {};
  }

  std::vector<RelatoBruto> esperar_entrada(std::uint32_t ms) override {
    std::vector<RelatoBruto> r;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLINPUT);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_INPUT) {
        LARGE_INTEGER agora;
        QueryPerformanceCounter(&agora);
        if (auto relato = ler(reinterpret_cast<HRAWINPUT>(m.lParam))) {
          relato->qpc = agora.QuadPart;
          r.push_back(*relato);
        }
      }
      // WM_INPUT too: its default handling frees the report.
      DispatchMessageW(&m);
    }
    return r;
  }

 private:
  std::optional<RelatoBruto> ler(HRAWINPUT h) {
    UINT tamanho = 0;
    if (GetRawInputData(h, RID_INPUT, nullptr, &tamanho, sizeof(RAWINPUTHEADER)) != 0 || tamanho == 0)
      return std::nullopt;
    buffer_.resize((tamanho + 7) / 8);
    if (GetRawInputData(h, RID_INPUT, buffer_.data(), &tamanho, sizeof(RAWINPUTHEADER)) == static_cast<UINT>(-1))
      return std::nullopt;
    const auto* entrada = reinterpret_cast<const RAWINPUT*>(buffer_.data());
    RelatoBruto relato;
    relato.dispositivo = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(entrada->header.hDevice));
    relato.tipo = entrada->header.dwType;
    if (entrada->header.dwType == RIM_TYPEMOUSE && tamanho >= sizeof(RAWINPUTHEADER) + sizeof(RAWMOUSE)) {
      relato.dx = entrada->data.mouse.lLastX;
      relato.dy = entrada->data.mouse.lLastY;
    }
    return relato;
  }

  HWND h_;
  std::vector<std::uint64_t> buffer_;
};

}  // namespace

ResultadoDoSo<std::unique_ptr<JanelaDeEntrada>> EntradaWin32::criar_janela() {
  const HWND h = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!h) return ultimo_erro();
  return std::unique_ptr<JanelaDeEntrada>(std::make_unique<JanelaDeEntradaWin32>(h));
}

}  // namespace quelmo::so::win32
