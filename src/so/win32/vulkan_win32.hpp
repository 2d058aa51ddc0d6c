#pragma once
// The generator's card on Windows: the Vulkan loader found at run time, so a PC without one starts
// and only the generator refuses.
#include <string_view>

#include "so/vulkan/placa_vulkan.hpp"

namespace quelmo::so::win32 {

// vkGetInstanceProcAddr of that DLL, looked for in System32 only; the refusal text when it is absent.
ResultadoDaPlaca<vulkan::ObterProcDoVulkan> carregar_vulkan(std::wstring_view dll);

}  // namespace quelmo::so::win32
