#pragma once
// The generator's program compiled ahead, by the Linux build's glslang, for a system that has no
// compiler in-process (Windows): every entry's SPIR-V with the fingerprint of the text it came from.
#include <cstdint>
#include <span>
#include <string_view>

#include "so/vulkan/placa_vulkan.hpp"

namespace quelmo::so::vulkan {

struct ShaderEmbutido {
  std::string_view entrada;
  EstagioDoShader estagio;
  std::span<const std::uint32_t> spirv;
};

struct ProgramaEmbutido {
  std::uint64_t impressao = 0;  // of the HLSL text
  std::span<const ShaderEmbutido> shaders;
};

// FNV-1a over the text: a program edited after the build is told apart from the one compiled.
std::uint64_t impressao_do_programa(std::string_view programa);

// Answers from `embutido` only: another program's text, or an entry it lacks, is a compile that failed.
CompiladorDeShader compilador_embutido(ProgramaEmbutido embutido);

// The table the build generated (the Windows build's gerado/spirv_do_gerador.cpp).
ProgramaEmbutido programa_embutido();

}  // namespace quelmo::so::vulkan
