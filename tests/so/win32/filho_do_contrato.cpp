// The child programs the process contract names, in one Windows executable: the first argument
// picks the case. Output goes straight to the handles, untranslated.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

void escrever(DWORD qual, std::string_view s) {
  const HANDLE h = GetStdHandle(qual);
  while (!s.empty()) {
    DWORD n = 0;
    if (!WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &n, nullptr)) std::exit(8);
    s.remove_prefix(n);
  }
}

std::string utf8(const wchar_t* w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string r(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, r.data(), n, nullptr, nullptr);
  return r;
}

int neto_dorme() {
  wchar_t eu[MAX_PATH];
  GetModuleFileNameW(nullptr, eu, MAX_PATH);
  std::wstring linha = L"\"" + std::wstring(eu) + L"\" dorme";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(eu, linha.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return 9;
  escrever(STD_OUTPUT_HANDLE, std::to_string(pi.dwProcessId) + "\n");
  Sleep(600'000);
  return 0;
}

// A visible top-level window at 100,120 of 320x240, its handle (decimal) on a line; the window lives,
// its messages pumped, until standard input ends.
int janela() {
  const HWND w = CreateWindowExW(0, L"STATIC", L"quelmo-janela-do-filho", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 120,
                                 320, 240, nullptr, nullptr, nullptr, nullptr);
  if (!w) return 10;
  escrever(STD_OUTPUT_HANDLE, std::to_string(reinterpret_cast<std::uintptr_t>(w)) + "\n");
  const DWORD principal = GetCurrentThreadId();
  const HANDLE leitor = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        char b[256];
        DWORD n = 0;
        while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), b, sizeof b, &n, nullptr) && n > 0) {
        }
        PostThreadMessageW(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(p)), WM_QUIT, 0, 0);
        return 0;
      },
      reinterpret_cast<void*>(static_cast<std::uintptr_t>(principal)), 0, nullptr);
  if (!leitor) return 11;
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  DestroyWindow(w);
  CloseHandle(leitor);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring caso = argc > 1 ? argv[1] : L"";
  if (caso == L"eco") {
    escrever(STD_OUTPUT_HANDLE, "saida\n");
    escrever(STD_ERROR_HANDLE, "erro\n");
    return 0;
  }
  if (caso == L"codigo_3") return 3;
  if (caso == L"dorme") {
    Sleep(600'000);
    return 0;
  }
  if (caso == L"neto_dorme") return neto_dorme();
  if (caso == L"janela") return janela();
  if (caso == L"inunda") {
    const std::string o(64 * 1024, 'o'), e(16 * 1024, 'e');
    for (int i = 0; i < 64; ++i) {
      escrever(STD_OUTPUT_HANDLE, o);
      escrever(STD_ERROR_HANDLE, e);
    }
    return 0;
  }
  if (caso == L"entrada_eco") {
    char b[64 * 1024];
    DWORD n = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), b, sizeof b, &n, nullptr) && n > 0)
      escrever(STD_OUTPUT_HANDLE, std::string_view(b, n));
    return 0;
  }
  // Every argument after the case, as the C runtime split them and as CommandLineToArgvW does,
  // each ended by a NUL; the two lists apart by a line "--".
  if (caso == L"argumentos") {
    for (int i = 2; i < argc; ++i) escrever(STD_OUTPUT_HANDLE, utf8(argv[i]) + '\0');
    escrever(STD_OUTPUT_HANDLE, "--\n");
    int n = 0;
    wchar_t** lidos = CommandLineToArgvW(GetCommandLineW(), &n);
    for (int i = 2; lidos && i < n; ++i) escrever(STD_OUTPUT_HANDLE, utf8(lidos[i]) + '\0');
    LocalFree(lidos);
    return 0;
  }
  // Whether the handle value given (decimal) is, in this process, the file mapping the test made
  // with its mark: another handle that happens to have the same value cannot map it.
  if (caso == L"tem_mapa" && argc > 2) {
    const auto valor = static_cast<std::uintptr_t>(_wcstoui64(argv[2], nullptr, 10));
    const void* vista = MapViewOfFile(reinterpret_cast<HANDLE>(valor), FILE_MAP_READ, 0, 0, 16);
    const bool herdado = vista && std::string_view(static_cast<const char*>(vista), 16) == std::string_view("quelmo-herdado!\0", 16);
    if (vista) UnmapViewOfFile(vista);
    escrever(STD_OUTPUT_HANDLE, herdado ? "herdado\n" : "nao\n");
    return 0;
  }
  return 99;
}
