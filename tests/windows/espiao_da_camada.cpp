// Loaded into quelmo.exe by the stand-in game (jogo_substituto --espiar): each picture the program
// hands to UpdateLayeredWindow is kept beside this library, one file per window, so a test reads from
// outside what each window shows (Wine's null driver composes no screen to read it from). The file,
// camada_<the window's handle in hex>.bgra: width and height as two 32-bit numbers, then the picture's
// premultiplied BGRA, rows top to bottom. Only the program's import of the call is redirected (to a
// copy, then the call itself): nothing of the program changes.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using Entregar = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);
Entregar original = nullptr;
std::wstring pasta;

void guardar(HWND janela, HDC fonte, const POINT* origem, const SIZE* tamanho) {
  if (!fonte || !tamanho || tamanho->cx <= 0 || tamanho->cy <= 0) return;
  const LONG l = tamanho->cx, a = tamanho->cy;
  // Copied into a top-down section of its own: GDI does not say which way up the caller's section is.
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), l, -a, 1, 32, BI_RGB};
  void* bits = nullptr;
  const HDC dc = CreateCompatibleDC(nullptr);
  const HBITMAP copia = dc ? CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  std::vector<std::uint8_t> dados;
  if (copia) {
    const HGDIOBJ antes = SelectObject(dc, copia);
    if (BitBlt(dc, 0, 0, l, a, fonte, origem ? origem->x : 0, origem ? origem->y : 0, SRCCOPY)) {
      GdiFlush();
      dados.resize(8 + static_cast<std::size_t>(l) * a * 4);
      const std::uint32_t cabeca[2] = {static_cast<std::uint32_t>(l), static_cast<std::uint32_t>(a)};
      std::memcpy(dados.data(), cabeca, sizeof cabeca);
      std::memcpy(dados.data() + 8, bits, dados.size() - 8);
    }
    SelectObject(dc, antes);
    DeleteObject(copia);
  }
  if (dc) DeleteDC(dc);
  if (dados.empty()) return;
  // Written whole, then put in place: a reader sees one picture or the one before.
  wchar_t nome[64];
  std::swprintf(nome, 64, L"camada_%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(janela)));
  const std::wstring final = pasta + nome + L".bgra", parcial = pasta + nome + L".parcial";
  const HANDLE f = CreateFileW(parcial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD escritos = 0;
  const bool inteiro = WriteFile(f, dados.data(), static_cast<DWORD>(dados.size()), &escritos, nullptr) &&
                       escritos == dados.size();
  CloseHandle(f);
  if (inteiro) MoveFileExW(parcial.c_str(), final.c_str(), MOVEFILE_REPLACE_EXISTING);
}

BOOL WINAPI entregar(HWND janela, HDC destino, POINT* lugar, SIZE* tamanho, HDC fonte, POINT* origem, COLORREF chave,
                     BLENDFUNCTION* mistura, DWORD bandeiras) {
  guardar(janela, fonte, origem, tamanho);
  return original(janela, destino, lugar, tamanho, fonte, origem, chave, mistura, bandeiras);
}

// The program's import of UpdateLayeredWindow from user32.dll, by its name in the import table.
bool redirecionar() {
  auto* modulo = reinterpret_cast<std::uint8_t*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(modulo);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(modulo + dos->e_lfanew);
  const auto& importados = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!importados.VirtualAddress) return false;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(modulo + importados.VirtualAddress); d->Name; ++d) {
    if (_stricmp(reinterpret_cast<const char*>(modulo + d->Name), "user32.dll") != 0 || !d->OriginalFirstThunk) continue;
    auto* nomes = reinterpret_cast<IMAGE_THUNK_DATA*>(modulo + d->OriginalFirstThunk);
    auto* enderecos = reinterpret_cast<IMAGE_THUNK_DATA*>(modulo + d->FirstThunk);
    for (; nomes->u1.AddressOfData; ++nomes, ++enderecos) {
      if (IMAGE_SNAP_BY_ORDINAL(nomes->u1.Ordinal)) continue;
      const auto* nome = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(modulo + nomes->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(nome->Name), "UpdateLayeredWindow") != 0) continue;
      DWORD antes = 0;
      if (!VirtualProtect(&enderecos->u1.Function, sizeof enderecos->u1.Function, PAGE_READWRITE, &antes)) return false;
      original = reinterpret_cast<Entregar>(enderecos->u1.Function);
      enderecos->u1.Function = reinterpret_cast<ULONG_PTR>(&entregar);
      VirtualProtect(&enderecos->u1.Function, sizeof enderecos->u1.Function, antes, &antes);
      return true;
    }
  }
  return false;
}

}  // namespace

// Loading fails when the program has no such import to redirect.
BOOL WINAPI DllMain(HINSTANCE eu, DWORD motivo, LPVOID) {
  if (motivo != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t caminho[MAX_PATH];
  const DWORD n = GetModuleFileNameW(eu, caminho, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return FALSE;
  pasta.assign(caminho, n);
  pasta.erase(pasta.rfind(L'\\') + 1);
  return redirecionar() ? TRUE : FALSE;
}
