#pragma once
// Other programs' top-level windows (user32): which one is in the foreground, who owns it, where it
// is, and the monitor it is on. Handles are HWND values; 0 is none.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "so/erros.hpp"

namespace quelmo::so {

// RECT: right and bottom are one past the last pixel.
struct Retangulo {
  std::int32_t esquerda = 0;
  std::int32_t topo = 0;
  std::int32_t direita = 0;
  std::int32_t baixo = 0;
  bool operator==(const Retangulo&) const = default;
};

struct Ponto {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Ponto&) const = default;
};

// The two messages Windows sends every top-level window at the end of the session (WM_QUERYENDSESSION,
// then WM_ENDSESSION with wparam 0 when the end was cancelled). Named apart from windows.h's macros.
inline constexpr std::uint32_t MENSAGEM_PEDE_FIM_DA_SESSAO = 0x0011;
inline constexpr std::uint32_t MENSAGEM_FIM_DA_SESSAO = 0x0016;
// The class of the hidden window that takes them.
inline constexpr std::string_view CLASSE_DA_JANELA_DO_FIM_DA_SESSAO = "QuelmoFimDaSessao";
using AoFimDaSessao = std::function<void(std::uint32_t mensagem, std::uintptr_t wparam)>;

// Delivery of those messages; it ends, its thread joined, when this goes.
class EscutaDoFimDaSessao {
 public:
  virtual ~EscutaDoFimDaSessao() = default;
};

class Janelas {
 public:
  virtual ~Janelas() = default;
  // GetForegroundWindow.
  virtual std::uint64_t em_primeiro_plano() = 0;
  // EnumWindows: every top-level window, front to back.
  virtual std::vector<std::uint64_t> de_topo() = 0;
  // IsWindowVisible.
  virtual bool visivel(std::uint64_t janela) = 0;
  // GetWindowThreadProcessId: 0 for a handle that names no window.
  virtual std::uint32_t pid_da_janela(std::uint64_t janela) = 0;
  // GetWindowRect, in screen coordinates.
  virtual ResultadoDoSo<Retangulo> retangulo(std::uint64_t janela) = 0;
  // GetClientRect: the client area, its top left at 0, 0.
  virtual ResultadoDoSo<Retangulo> retangulo_do_cliente(std::uint64_t janela) = 0;
  // ClientToScreen.
  virtual ResultadoDoSo<Ponto> cliente_para_tela(std::uint64_t janela, Ponto p) = 0;
  // MonitorFromWindow(MONITOR_DEFAULTTONEAREST) + GetMonitorInfoW: the monitor's whole rectangle
  // (rcMonitor, not the work area); none when no monitor answers.
  virtual std::optional<Retangulo> monitor_da_janela(std::uint64_t janela) = 0;
  // The same monitor's device name (GetMonitorInfoW with MONITORINFOEXW: "\\.\DISPLAY1").
  virtual std::optional<std::string> dispositivo_do_monitor(std::uint64_t /*janela*/) { return std::nullopt; }
  // WS_EX_TOPMOST in GetWindowLongPtrW(GWL_EXSTYLE).
  virtual bool sempre_por_cima(std::uint64_t /*janela*/) { return false; }

  // IsWindow, IsIconic, IsZoomed.
  virtual bool existe(std::uint64_t janela) { return pid_da_janela(janela) != 0; }
  virtual bool minimizada(std::uint64_t /*janela*/) { return false; }
  virtual bool maximizada(std::uint64_t /*janela*/) { return false; }
  // SetWindowPos with SWP_NOZORDER | SWP_NOACTIVATE: the outer rectangle, in screen coordinates.
  virtual ResultadoDoSo<void> posicionar(std::uint64_t /*janela*/, Retangulo /*retangulo*/) {
    return std::unexpected(ERRO_NAO_SUPORTADO);
  }
  enum class Mostrar : std::uint8_t { Restaurar, Maximizar, Minimizar };
  // ShowWindow with SW_RESTORE, SW_SHOWMAXIMIZED or SW_MINIMIZE.
  virtual void mostrar(std::uint64_t /*janela*/, Mostrar /*como*/) {}

  // FindWindowW(nullptr, titulo): a top-level window with exactly this title; 0 for none.
  virtual std::uint64_t achar_por_titulo(std::string_view /*titulo*/) { return 0; }
  // SetForegroundWindow: false when Windows keeps the foreground where it is.
  virtual bool trazer_para_frente(std::uint64_t /*janela*/) { return false; }

  // The calling thread's hotkey (RegisterHotKey with no window) and its message queue: `tratar_mensagens`
  // removes every waiting message and tells whether a WM_HOTKEY with `id` was among them.
  virtual bool registrar_atalho(std::uint32_t /*id*/, std::uint32_t /*modificadores*/, std::uint32_t /*tecla*/) {
    return false;
  }
  virtual void desregistrar_atalho(std::uint32_t /*id*/) {}
  virtual bool tratar_mensagens(std::uint32_t /*id*/) { return false; }

  // GetClipCursor / ClipCursor: the rectangle the mouse is kept in.
  virtual ResultadoDoSo<Retangulo> clip_do_cursor() { return std::unexpected(ERRO_NAO_SUPORTADO); }
  virtual ResultadoDoSo<void> prender_cursor(Retangulo /*retangulo*/) { return std::unexpected(ERRO_NAO_SUPORTADO); }
  // The Magnification API's use for the system cursor: MagInitialize, MagShowSystemCursor, MagUninitialize.
  virtual bool iniciar_lupa() { return false; }
  virtual bool mostrar_cursor_do_sistema(bool /*mostrar*/) { return false; }
  virtual void encerrar_lupa() {}

  // A hidden top-level window of this process (message-only windows miss the broadcast) on a thread of
  // its own: its procedure calls `f` for the two session-end messages, on that thread, and answers what
  // DefWindowProcW answers, so the end of the session is never held up. Nothing when it cannot be made.
  virtual std::unique_ptr<EscutaDoFimDaSessao> ouvir_fim_da_sessao(AoFimDaSessao /*f*/) { return nullptr; }

  // SetWindowSubclass on one of this program's own top-level windows, with reference data 0: the
  // subclass calls `f` for the two session-end messages, on the window's thread, and answers what
  // DefSubclassProc answers, so the end of the session is never held up. Stays for the window's life.
  // False when Windows refuses (or the window is not one the program can reach the thread of).
  virtual bool subclassificar_para_fim_da_sessao(std::uint64_t /*janela*/, AoFimDaSessao /*f*/) { return false; }

  // GetAsyncKeyState(VK_RBUTTON) with its top bit set: the right mouse button is held now.
  virtual bool botao_direito_apertado() { return false; }
};

}  // namespace quelmo::so
