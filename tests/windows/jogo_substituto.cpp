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
//   --espiar <biblioteca>               loads espiao_da_camada.dll into quelmo.exe (found by its console
//                                       window): from then on the pictures its windows over the game
//                                       hand over are kept beside the library, which is beside this program
//   --pixels <título> <#rrggbb> <d>     the last picture the window over the game of that title handed
//                                       over, in one line:
//                                         <largura> <altura> <cobertos> <da cor> <x0> <y0> <x1> <y1>
//                                       the pixels not transparent, then those at least half opaque whose
//                                       colour is within d of the given one in each channel, and their
//                                       bounds (-1 when there are none)
// Exit code 0, 2 when the window to reach (or its picture) is not there, 3 when the library did not load.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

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

HWND console_do_quelmo() {
  const std::string c(quelmo::casca::win32::CLASSE_DA_JANELA_DO_CONSOLE);
  return FindWindowW(std::wstring(c.begin(), c.end()).c_str(), nullptr);
}

std::wstring pasta_deste_programa() {
  wchar_t b[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, b, MAX_PATH);
  std::wstring c(b, n);
  return c.substr(0, c.rfind(L'\\') + 1);
}

// LoadLibraryW run by a thread of quelmo.exe's own, waited for within a bound.
int espiar(const std::wstring& biblioteca) {
  DWORD pid = 0;
  const HWND q = console_do_quelmo();
  if (!q || !GetWindowThreadProcessId(q, &pid)) return 2;
  const HANDLE p = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION,
                               FALSE, pid);
  if (!p) return 2;
  const SIZE_T bytes = (biblioteca.size() + 1) * sizeof(wchar_t);
  void* remoto = VirtualAllocEx(p, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  int codigo = 3;
  if (remoto && WriteProcessMemory(p, remoto, biblioteca.c_str(), bytes, nullptr)) {
    // kernel32.dll is at the same place in every process of the prefix.
    const auto carregar = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
    if (const HANDLE t = CreateRemoteThread(p, nullptr, 0, carregar, remoto, 0, nullptr)) {
      DWORD modulo = 0;
      if (WaitForSingleObject(t, 120000) == WAIT_OBJECT_0 && GetExitCodeThread(t, &modulo) && modulo != 0) codigo = 0;
      CloseHandle(t);
    }
  }
  if (remoto) VirtualFreeEx(p, remoto, 0, MEM_RELEASE);
  CloseHandle(p);
  return codigo;
}

int pixels(const wchar_t* titulo, const wchar_t* hex, int distancia) {
  const HWND h = FindWindowW(quelmo::casca::win32::CLASSE_DA_JANELA_SOBRE_O_JOGO, titulo);
  if (!h || std::wcslen(hex) != 7 || hex[0] != L'#') return 2;
  const unsigned long cor = std::wcstoul(hex + 1, nullptr, 16);
  const int alvo[3] = {static_cast<int>(cor >> 16 & 0xff), static_cast<int>(cor >> 8 & 0xff), static_cast<int>(cor & 0xff)};
  wchar_t nome[64];
  std::swprintf(nome, 64, L"camada_%llx.bgra", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(h)));
  // Shared for deleting too: the library puts the next picture in its place meanwhile.
  const HANDLE f = CreateFileW((pasta_deste_programa() + nome).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 2;
  std::vector<std::uint8_t> dados;
  std::uint8_t b[65536];
  DWORD lidos = 0;
  while (ReadFile(f, b, sizeof b, &lidos, nullptr) && lidos > 0) dados.insert(dados.end(), b, b + lidos);
  CloseHandle(f);
  std::uint32_t l = 0, a = 0;
  if (dados.size() < 8) return 2;
  std::memcpy(&l, dados.data(), 4);
  std::memcpy(&a, dados.data() + 4, 4);
  if (dados.size() != 8 + static_cast<std::size_t>(l) * a * 4) return 2;
  long cobertos = 0, da_cor = 0;
  int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
  for (std::uint32_t y = 0; y < a; ++y) {
    for (std::uint32_t x = 0; x < l; ++x) {
      const std::uint8_t* p = &dados[8 + (static_cast<std::size_t>(y) * l + x) * 4];
      if (p[3] == 0) continue;
      ++cobertos;
      if (p[3] < 128) continue;
      // Premultiplied BGRA: the colour is each channel over the alpha.
      const int rgb[3] = {p[2] * 255 / p[3], p[1] * 255 / p[3], p[0] * 255 / p[3]};
      bool perto = true;
      for (int k = 0; k < 3; ++k) perto = perto && std::abs(rgb[k] - alvo[k]) <= distancia;
      if (!perto) continue;
      ++da_cor;
      x0 = std::min(x0, static_cast<int>(x));
      y0 = std::min(y0, static_cast<int>(y));
      x1 = std::max(x1, static_cast<int>(x));
      y1 = std::max(y1, static_cast<int>(y));
    }
  }
  if (!da_cor) x0 = y0 = -1;
  std::printf("%u %u %ld %ld %d %d %d %d\n", l, a, cobertos, da_cor, x0, y0, x1, y1);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Device pixels, as quelmo.exe's own: at a scale other than 100 % an unaware program is handed
  // coordinates scaled for it.
  if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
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
    HWND q = console_do_quelmo();
    return q && PostMessageW(q, WM_COMMAND, quelmo::casca::win32::PRIMEIRO_ITEM_DO_MENU + SAIR, 0) ? 0 : 2;
  }
  if (modo == L"--espiar" && argc >= 3) return espiar(argv[2]);
  if (modo == L"--pixels" && argc >= 5) return pixels(argv[2], argv[3], _wtoi(argv[4]));
  return 1;
}
