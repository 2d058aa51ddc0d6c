#include "so/win32/vulkan_win32.hpp"

#include <string>

#include "so/vulkan/spirv_embutido.hpp"
#include "so/win32/comum_win32.hpp"
#include "so/win32/sistema_win32.hpp"

namespace quelmo::so::win32 {

ResultadoDaPlaca<vulkan::ObterProcDoVulkan> carregar_vulkan(std::wstring_view dll) {
  // System32 only: a vulkan-1.dll beside the program or in the working folder is never taken.
  HMODULE m = LoadLibraryExW(std::wstring(dll).c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  const DWORD erro = m ? ERROR_SUCCESS : GetLastError();
  FARPROC f = m ? GetProcAddress(m, "vkGetInstanceProcAddr") : nullptr;
  if (!f) {
    const DWORD codigo = m ? GetLastError() : erro;
    if (m) FreeLibrary(m);
    return std::unexpected("a placa não criou o dispositivo Direct3D 11: " + estreito(dll) + ": " +
                           SistemaWin32().texto_do_erro(codigo));
  }
  // Kept loaded for the process's life: the card's pointers point into it.
  return reinterpret_cast<vulkan::ObterProcDoVulkan>(reinterpret_cast<void (*)()>(f));
}

}  // namespace quelmo::so::win32

namespace quelmo::so::vulkan {

ResultadoDaPlaca<FonteDoVulkan> fonte_do_sistema() {
  static const auto obter = win32::carregar_vulkan(L"vulkan-1.dll");
  if (!obter) return std::unexpected(obter.error());
  return FonteDoVulkan{*obter, compilador_embutido(programa_embutido())};
}

}  // namespace quelmo::so::vulkan
