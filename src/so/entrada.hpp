#pragma once
// Raw input from the mouse: a message-only window of the class "STATIC" (CreateWindowExW with
// HWND_MESSAGE), the raw-input registration for usage page 1 / usage 2 (RegisterRawInputDevices),
// and its pump (MsgWaitForMultipleObjects, PeekMessageW, GetRawInputData, DispatchMessageW). The
// window belongs to the thread that created it; only that thread pumps it.
#include <cstdint>
#include <memory>
#include <vector>

#include "so/erros.hpp"

namespace quelmo::so {

inline constexpr std::uint32_t ENTRADA_DO_MOUSE = 0;  // RIM_TYPEMOUSE

// One WM_INPUT as GetRawInputData read it.
struct RelatoBruto {
  std::uint64_t dispositivo = 0;  // RAWINPUTHEADER.hDevice
  std::int64_t qpc = 0;           // QueryPerformanceCounter when the message left the queue
  std::uint32_t tipo = ENTRADA_DO_MOUSE;  // RAWINPUTHEADER.dwType
  std::int32_t dx = 0;            // RAWMOUSE.lLastX
  std::int32_t dy = 0;            // RAWMOUSE.lLastY
};

class JanelaDeEntrada {
 public:
  // DestroyWindow.
  virtual ~JanelaDeEntrada() = default;
  // RegisterRawInputDevices {1, 2, RIDEV_INPUTSINK, this window}.
  virtual ResultadoDoSo<void> registrar_mouse() = 0;
  // RegisterRawInputDevices {1, 2, RIDEV_REMOVE, no window}: the registration is the process's.
  virtual ResultadoDoSo<void> remover_mouse() = 0;
  // Waits up to `ms` for queued input and drains the queue: the reports read, in queue order; a
  // message whose report cannot be read is left out.
  virtual std::vector<RelatoBruto> esperar_entrada(std::uint32_t ms) = 0;
};

class EntradaBruta {
 public:
  virtual ~EntradaBruta() = default;
  virtual ResultadoDoSo<std::unique_ptr<JanelaDeEntrada>> criar_janela() = 0;
};

}  // namespace quelmo::so
