#pragma once
// The card seam over Vulkan: any Vulkan device (a CPU rasteriser on Linux builds), running the
// generator's HLSL program as SPIR-V. The API headers stay inside the sources.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "so/gpu.hpp"

namespace quelmo::so::vulkan {

// The slots every shader is bound to: t0..t4, then s0, b0 and u0.
inline constexpr std::uint32_t LIGACAO_AMOSTRADOR = 5, LIGACAO_PARAMETROS = 6, LIGACAO_SAIDA = 7;

// The loader's vkGetInstanceProcAddr, with plain pointers so no API header is needed to hold one.
using ProcDoVulkan = void (*)();
using ObterProcDoVulkan = ProcDoVulkan (*)(void* instancia, const char* nome);

using SpirV = std::vector<std::uint32_t>;
// One entry of an HLSL program as SPIR-V, bound as the card lays out its slots.
using CompiladorDeShader =
    std::function<std::expected<SpirV, FalhaDoShader>(std::string_view programa, std::string_view entrada,
                                                      EstagioDoShader estagio)>;

// Where the card gets Vulkan and its shaders from.
struct FonteDoVulkan {
  ObterProcDoVulkan obter = nullptr;
  CompiladorDeShader compilar;
};

// This system's: the Vulkan loader and the compiler (or the program's SPIR-V built in); the text of
// the refusal when there is no loader. Each platform defines it.
ResultadoDaPlaca<FonteDoVulkan> fonte_do_sistema();

// The device of the adapter asked for (by LUID, then UUID), else the first the loader offers, with a
// log line saying which; an error text when there is none.
ResultadoDaPlaca<std::unique_ptr<DispositivoDaPlaca>> abrir_placa_vulkan(const FonteDoVulkan& fonte,
                                                                         const IdentidadeDaPlaca& pedida = {});
// The same over fonte_do_sistema().
ResultadoDaPlaca<std::unique_ptr<DispositivoDaPlaca>> abrir_placa_vulkan(const IdentidadeDaPlaca& pedida = {});

}  // namespace quelmo::so::vulkan
