// Reads the message box a player would read and closes it as a click on OK does.
//   leitor_de_aviso.exe <arquivo> [<segundos>]
// Waits (at most the given seconds, 300 unless told) for a top-level dialog titled "QUELMO" of any
// process, writes its text to <arquivo> in UTF-8 and presses its OK button. Exit code 0, or 2 when no
// such box came.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

std::string utf8(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// The message box's text is its static control with this id.
constexpr int ID_DO_TEXTO = 0xFFFF;

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 64;
  const ULONGLONG limite = GetTickCount64() + 1000ULL * (argc > 2 ? std::wcstoul(argv[2], nullptr, 10) : 300);
  HWND caixa = nullptr;
  while (!(caixa = FindWindowW(L"#32770", L"QUELMO"))) {
    if (GetTickCount64() > limite) return 2;
    Sleep(100);
  }
  // The box is made before its text is set: wait until it is shown.
  while (!IsWindowVisible(caixa) && GetTickCount64() <= limite) Sleep(50);
  wchar_t texto[8192] = L"";
  GetDlgItemTextW(caixa, ID_DO_TEXTO, texto, static_cast<int>(std::size(texto)));
  const std::string saida = utf8(texto) + "\n";
  HANDLE h = CreateFileW(argv[1], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    DWORD escritos = 0;
    WriteFile(h, saida.data(), static_cast<DWORD>(saida.size()), &escritos, nullptr);
    CloseHandle(h);
  }
  PostMessageW(caixa, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(caixa, IDOK)));
  return 0;
}
