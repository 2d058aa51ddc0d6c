// Stands in for a game and for the player's other windows in the Wine prefix, and reads the windows
// quelmo.exe draws over the game from outside.
//   rdr2.exe --jogo <largura> <altura>  a window "Jogo do teste" of that client size, shown, until closed
//   notas.exe --outra                   a window "Outra janela" of its own process, brought to the front
//   --frente <título>                   brings the window of that title to the foreground
//   --mover <x> <y>                     moves the game's window there
//   --ver                               one line for the game's client area on the screen, one for the
//                                       foreground window, one for each window over the game:
//                                         jogo <x> <y> <largura> <altura>
//                                         frente <título>
//                                         sobre <título> <estilo> <estendido> <x> <y> <largura> <altura> <visível>
//   --botao-direito <1|0>               the right mouse button pressed / let go over the game's window,
//                                       as the mouse sends it
//   --sair-do-quelmo                    the console tray menu's "Sair", chosen
// Exit code 0, or 2 when the window to reach is not there.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "casca/win32/console_win32.hpp"
#include "casca/win32/janelas_sobre_o_jogo_win32.hpp"

namespace {

constexpr wchar_t CLASSE[] = L"QuelmoJogoSubstituto";
constexpr wchar_t JOGO[] = L"Jogo do teste";
constexpr wchar_t OUTRA[] = L"Outra janela";
constexpr int SAIR = 1;  // the tray menu's second item

LRESULT CALLBACK procedimento(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

int janela(const wchar_t* titulo, int largura, int altura, int x, int y) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedimento;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = CLASSE;
  RegisterClassExW(&wc);
  RECT r{0, 0, largura, altura};
  AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
  HWND h = CreateWindowExW(0, CLASSE, titulo, WS_OVERLAPPEDWINDOW, x, y, r.right - r.left, r.bottom - r.top, nullptr,
                           nullptr, wc.hInstance, nullptr);
  if (!h) return 3;
  ShowWindow(h, SW_SHOWNORMAL);
  SetForegroundWindow(h);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

std::string utf8(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::wstring titulo_de(HWND h) {
  wchar_t b[256] = {};
  const int n = GetWindowTextW(h, b, 256);
  return std::wstring(b, static_cast<std::size_t>(n > 0 ? n : 0));
}

BOOL CALLBACK mostrar_sobreposta(HWND h, LPARAM) {
  wchar_t classe[128] = {};
  GetClassNameW(h, classe, 128);
  if (std::wcscmp(classe, quelmo::casca::win32::CLASSE_DA_JANELA_SOBRE_O_JOGO) != 0) return TRUE;
  RECT r{};
  GetWindowRect(h, &r);
  // Titles have spaces: underscores keep the line's fields apart.
  std::string t = utf8(titulo_de(h));
  for (char& c : t)
    if (c == ' ') c = '_';
  std::printf("sobre %s %lx %lx %ld %ld %ld %ld %d\n", t.c_str(), static_cast<unsigned long>(GetWindowLongPtrW(h, GWL_STYLE)),
              static_cast<unsigned long>(GetWindowLongPtrW(h, GWL_EXSTYLE)), r.left, r.top, r.right - r.left,
              r.bottom - r.top, IsWindowVisible(h) ? 1 : 0);
  return TRUE;
}

int ver() {
  if (HWND jogo = FindWindowW(CLASSE, JOGO)) {
    RECT c{};
    GetClientRect(jogo, &c);
    POINT o{0, 0};
    ClientToScreen(jogo, &o);
    std::printf("jogo %ld %ld %ld %ld\n", o.x, o.y, c.right - c.left, c.bottom - c.top);
  }
  std::string frente = utf8(titulo_de(GetForegroundWindow()));
  for (char& c : frente)
    if (c == ' ') c = '_';
  std::printf("frente %s\n", frente.empty() ? "-" : frente.c_str());
  EnumWindows(mostrar_sobreposta, 0);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring modo = argc >= 2 ? argv[1] : L"";
  if (modo == L"--jogo" && argc >= 4) return janela(JOGO, _wtoi(argv[2]), _wtoi(argv[3]), 60, 40);
  if (modo == L"--outra") return janela(OUTRA, 500, 400, 300, 200);
  if (modo == L"--ver") return ver();
  if (modo == L"--frente" && argc >= 3) {
    HWND h = FindWindowW(CLASSE, argv[2]);
    return h && SetForegroundWindow(h) ? 0 : 2;
  }
  if (modo == L"--mover" && argc >= 4) {
    HWND h = FindWindowW(CLASSE, JOGO);
    return h && SetWindowPos(h, nullptr, _wtoi(argv[2]), _wtoi(argv[3]), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)
               ? 0
               : 2;
  }
  if (modo == L"--botao-direito" && argc >= 3) {
    // Over the game, away from the windows drawn on it: a press elsewhere would activate what is there.
    HWND jogo = FindWindowW(CLASSE, JOGO);
    POINT p{40, 40};
    if (!jogo || !ClientToScreen(jogo, &p) || !SetCursorPos(p.x, p.y)) return 2;
    INPUT i{};
    i.type = INPUT_MOUSE;
    i.mi.dwFlags = _wtoi(argv[2]) ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
    return SendInput(1, &i, sizeof i) == 1 ? 0 : 2;
  }
  if (modo == L"--sair-do-quelmo") {
    const std::string c(quelmo::casca::win32::CLASSE_DA_JANELA_DO_CONSOLE);
    HWND q = FindWindowW(std::wstring(c.begin(), c.end()).c_str(), nullptr);
    return q && PostMessageW(q, WM_COMMAND, quelmo::casca::win32::PRIMEIRO_ITEM_DO_MENU + SAIR, 0) ? 0 : 2;
  }
  return 1;
}
