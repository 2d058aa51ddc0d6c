// Stands in for msedge.exe in the Wine prefix, and drives the console's windows from outside.
//   msedge.exe --app=... [args]  shows a window titled as the console's page, then appends its
//                                arguments (one a line, then "==") to inicios.txt beside itself; what
//                                happens to that window goes to eventos.txt: minimizada, restaurada,
//                                fechada
//   msedge.exe --minimizar | --fechar | --quebrar
//                                minimises that window / closes it as its button would / makes its
//                                process end as a crash does (0xC0000005)
//   msedge.exe --bandeja <n>     the tray icon's message with the mouse message n, to the console
//   msedge.exe --menu <i>        the tray menu's item i chosen, to the console
//   msedge.exe --fim-da-sessao   the two messages of a sign-out, as Windows sends them, to the
//                                program's session-end window
//   msedge.exe --evento-do-console <n>
//                                the console event n (2: its window closed, 5: sign-out, 6: shutdown)
//                                to the console's process, as Windows delivers one: a thread started
//                                in it at kernelbase's CtrlRoutine with the event as its argument
// Exit code 0, or 2 when the window to reach is not there.
#include <windows.h>

#include <cwchar>
#include <string>

#include "casca/win32/console_win32.hpp"
#include "so/janelas.hpp"

namespace {

constexpr wchar_t CLASSE[] = L"QuelmoSubstitutoDoEdge";
constexpr UINT MENSAGEM_DE_QUEBRAR = WM_APP + 9;
bool minimizada = false;

std::wstring ao_lado(const wchar_t* nome) {
  wchar_t caminho[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, caminho, MAX_PATH);
  std::wstring s(caminho, n);
  return s.substr(0, s.find_last_of(L'\\') + 1) + nome;
}

// One write in append mode: blocks of two starts never mix.
void acrescentar(const wchar_t* nome, const std::wstring& texto) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), utf8.data(), n, nullptr, nullptr);
  HANDLE h = CreateFileW(ao_lado(nome).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD escritos = 0;
  WriteFile(h, utf8.data(), static_cast<DWORD>(utf8.size()), &escritos, nullptr);
  CloseHandle(h);
}

void evento(const wchar_t* nome) {
  acrescentar(L"eventos.txt", std::to_wstring(GetCurrentProcessId()) + L" " + nome + L"\n");
}

LRESULT CALLBACK procedimento(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_SIZE:
      if (w == SIZE_MINIMIZED && !minimizada) {
        minimizada = true;
        evento(L"minimizada");
      } else if (w == SIZE_RESTORED && minimizada) {
        minimizada = false;
        evento(L"restaurada");
      }
      return 0;
    case WM_CLOSE:
      evento(L"fechada");
      DestroyWindow(h);
      return 0;
    case MENSAGEM_DE_QUEBRAR:
      ExitProcess(0xC0000005);
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(h, m, w, l);
  }
}

int como_edge(int argc, wchar_t** argv) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedimento;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = CLASSE;
  RegisterClassExW(&wc);
  HWND h = CreateWindowExW(0, CLASSE, L"QUELMO", WS_OVERLAPPEDWINDOW, 10, 10, 400, 300, nullptr, nullptr,
                           wc.hInstance, nullptr);
  if (!h) return 3;
  ShowWindow(h, SW_SHOWNORMAL);
  // Only once the window exists: a start seen in the file is a window the other verbs can reach.
  std::wstring bloco;
  for (int i = 1; i < argc; ++i) bloco += std::wstring(argv[i]) + L"\n";
  acrescentar(L"inicios.txt", bloco + L"==\n");
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

HWND console() {
  const std::string c(quelmo::casca::win32::CLASSE_DA_JANELA_DO_CONSOLE);
  return FindWindowW(std::wstring(c.begin(), c.end()).c_str(), nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 2 && std::wcsncmp(argv[1], L"--app=", 6) == 0) return como_edge(argc, argv);
  const std::wstring modo = argc >= 2 ? argv[1] : L"";
  HWND edge = FindWindowW(CLASSE, nullptr);
  if (modo == L"--minimizar") return edge && ShowWindow(edge, SW_MINIMIZE) >= 0 ? 0 : 2;
  if (modo == L"--fim-da-sessao") {
    const std::string c(quelmo::so::CLASSE_DA_JANELA_DO_FIM_DA_SESSAO);
    HWND s = FindWindowW(std::wstring(c.begin(), c.end()).c_str(), nullptr);
    DWORD_PTR r = 0;
    return s && SendMessageTimeoutW(s, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 30000, &r) &&
                   SendMessageTimeoutW(s, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 30000, &r)
               ? 0
               : 2;
  }
  if (modo == L"--fechar") return edge && PostMessageW(edge, WM_CLOSE, 0, 0) ? 0 : 2;
  if (modo == L"--quebrar") return edge && PostMessageW(edge, MENSAGEM_DE_QUEBRAR, 0, 0) ? 0 : 2;
  const LPARAM n = argc >= 3 ? static_cast<LPARAM>(_wtoi(argv[2])) : 0;
  HWND q = console();
  if (modo == L"--bandeja") return q && PostMessageW(q, quelmo::casca::win32::MENSAGEM_DA_BANDEJA, 1, n) ? 0 : 2;
  if (modo == L"--menu")
    return q && PostMessageW(q, WM_COMMAND, quelmo::casca::win32::PRIMEIRO_ITEM_DO_MENU + static_cast<WPARAM>(n), 0) ? 0 : 2;
  if (modo == L"--evento-do-console") {
    DWORD pid = 0;
    if (!q || !GetWindowThreadProcessId(q, &pid)) return 2;
    // kernelbase sits at the same address in every process of the session.
    const auto rotina = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
    HANDLE p = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION, FALSE, pid);
    if (!rotina || !p) return 3;
    HANDLE t = CreateRemoteThread(p, nullptr, 0, rotina, reinterpret_cast<void*>(static_cast<ULONG_PTR>(n)), 0, nullptr);
    if (t) CloseHandle(t);
    CloseHandle(p);
    return t ? 0 : 3;
  }
  return 1;
}
