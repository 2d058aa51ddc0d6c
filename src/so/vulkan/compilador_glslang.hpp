#pragma once
// HLSL to SPIR-V in-process with glslang, with the card's bindings: the Linux card's compiler, and the
// one that builds the program's SPIR-V into the Windows build.
#include <string_view>

#include "so/vulkan/placa_vulkan.hpp"

namespace quelmo::so::vulkan {

std::expected<SpirV, FalhaDoShader> compilar_com_glslang(std::string_view programa, std::string_view entrada,
                                                         EstagioDoShader estagio);

}  // namespace quelmo::so::vulkan
