#pragma once
// The card seam over Vulkan: any Vulkan device (a CPU rasteriser on Linux builds), HLSL compiled to
// SPIR-V in-process. The API headers stay inside the source.
#include <memory>

#include "so/gpu.hpp"

namespace quelmo::so::vulkan {

// The device of the adapter asked for (by LUID, then UUID), else the first the loader offers, with a
// log line saying which; an error text when there is none.
ResultadoDaPlaca<std::unique_ptr<DispositivoDaPlaca>> abrir_placa_vulkan(const IdentidadeDaPlaca& pedida = {});

}  // namespace quelmo::so::vulkan
