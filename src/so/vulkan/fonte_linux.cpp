// The Linux card: the loader linked in, and glslang in-process.
#include "so/vulkan/compilador_glslang.hpp"
#include "so/vulkan/funcoes_vulkan.hpp"

// The linked loader's one entry (the header leaves prototypes out for the card).
extern "C" VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL vkGetInstanceProcAddr(VkInstance instancia, const char* nome);

namespace quelmo::so::vulkan {

ResultadoDaPlaca<FonteDoVulkan> fonte_do_sistema() {
  return FonteDoVulkan{reinterpret_cast<ObterProcDoVulkan>(&::vkGetInstanceProcAddr), compilar_com_glslang};
}

}  // namespace quelmo::so::vulkan
