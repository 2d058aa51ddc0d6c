#pragma once
// What the tests' stand-ins of Windows programs and libraries share: the folder of the module they are
// built into (their state and log files go beside it), UTF-8 from Windows' text, and a log line
// appended with one write (processes and threads may write at once).
#include <windows.h>

#include <string>

namespace substituto {

inline std::wstring pasta_do_modulo() {
  HMODULE m = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&pasta_do_modulo), &m);
  wchar_t caminho[MAX_PATH];
  const DWORD n = GetModuleFileNameW(m, caminho, MAX_PATH);
  std::wstring p(caminho, n);
  return p.substr(0, p.find_last_of(L'\\') + 1);
}

inline std::string utf8(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// `linha` and a line feed at the end of the file of that name beside the module.
inline void anotar_ao_lado(const wchar_t* arquivo, const std::string& linha) {
  const std::string l = linha + "\n";
  const HANDLE f = CreateFileW((pasta_do_modulo() + arquivo).c_str(), FILE_APPEND_DATA,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD escritos = 0;
  WriteFile(f, l.data(), static_cast<DWORD>(l.size()), &escritos, nullptr);
  CloseHandle(f);
}

}  // namespace substituto
