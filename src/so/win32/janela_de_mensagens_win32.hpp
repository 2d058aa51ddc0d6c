#pragma once
#include "so/win32/windows.hpp"

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "so/erros.hpp"

namespace quelmo::so::win32 {

// A hidden top-level window on a thread of its own, which runs its message loop: what Windows sends
// only to top-level windows (the end of the session, Explorer's restart), a second copy's FindWindowW
// and the tray's clicks reach a process that may have no window of its own, or none on a free thread.
class JanelaDeMensagens {
 public:
  // On the window's thread, every message from WM_NCCREATE on (WM_DESTROY too, while the window still
  // exists); what it leaves unanswered goes to DefWindowProcW.
  using Tratador = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

  struct Pedido {
    std::wstring classe;
    std::wstring titulo;
    DWORD estilo = WS_POPUP;
    DWORD estilo_estendido = WS_EX_TOOLWINDOW;
    Tratador tratador;
    // A window a person sees: the program's icon and the arrow cursor for its class.
    bool com_icone = false;
    // The thread enters a single-threaded COM apartment first (what hosts COM controls need).
    bool com_apartamento = false;
  };

  // Kept for the stop: the users' own WM_APP messages stay below it.
  static constexpr UINT MENSAGEM_PARA_PARAR = WM_APP + 0x3FFF;
  // lparam: a std::function<void()>* run on the window's thread (sent, so the sender waits for it).
  static UINT mensagem_para_executar();

  JanelaDeMensagens() = default;
  ~JanelaDeMensagens() { parar(); }
  JanelaDeMensagens(const JanelaDeMensagens&) = delete;
  JanelaDeMensagens& operator=(const JanelaDeMensagens&) = delete;

  // The window exists once this answers; a failure carries the code the window's thread was given.
  ResultadoDoSo<void> iniciar(Pedido pedido);
  // Destroys the window on its own thread and joins that thread; nothing when it is not running.
  void parar();
  HWND janela() const { return janela_; }
  bool na_linha_da_janela() const { return thread_.get_id() == std::this_thread::get_id(); }
  // Runs `f` on the window's thread later; false when the window is gone (f then never runs).
  bool postar(std::function<void()> f);

 private:
  static LRESULT CALLBACK procedimento(HWND h, UINT m, WPARAM w, LPARAM l);
  void laco(std::promise<ResultadoDoSo<HWND>>& pronta);

  Pedido pedido_;
  HWND janela_ = nullptr;
  std::thread thread_;
};

}  // namespace quelmo::so::win32
