#pragma once
// The card seam over Vulkan: any Vulkan device (a CPU rasteriser on Linux builds), HLSL compiled to
// SPIR-V in-process. The API headers stay inside the source.
#include <memory>

#include "so/gpu.hpp"

namespace quelmo::so::vulkan {

// The first device the loader offers; an error text when there is none.
ResultadoDaPlaca<std::unique_ptr<DispositivoDaPlaca>> abrir_placa_vulkan();

}  // namespace quelmo::so::vulkan
