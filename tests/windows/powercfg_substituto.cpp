// Stands in for powercfg.exe, which Wine lacks: "powercfg /<comando> ..." writes to its standard output
// the bytes of powercfg-<comando>.txt beside it (the command in lower case) and exits with 0; a command
// without such a file exits with 1 and writes nothing.
#include <windows.h>

#include <cwctype>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 1;
  std::wstring comando = argv[1];
  if (!comando.empty() && (comando[0] == L'/' || comando[0] == L'-')) comando.erase(0, 1);
  for (auto& c : comando) c = static_cast<wchar_t>(std::towlower(c));
  wchar_t caminho[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, caminho, MAX_PATH);
  std::wstring arquivo(caminho, n);
  arquivo = arquivo.substr(0, arquivo.find_last_of(L'\\') + 1) + L"powercfg-" + comando + L".txt";
  HANDLE h = CreateFileW(arquivo.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  HANDLE saida = GetStdHandle(STD_OUTPUT_HANDLE);
  char bloco[4096];
  DWORD lidos = 0;
  while (ReadFile(h, bloco, sizeof bloco, &lidos, nullptr) && lidos > 0) {
    DWORD escritos = 0;
    WriteFile(saida, bloco, lidos, &escritos, nullptr);
  }
  CloseHandle(h);
  return 0;
}
