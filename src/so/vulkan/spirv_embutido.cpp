/*
 * Stands in for a shader compiler by lookup: the program text's hash must match the table's, then
 * entry and stage together pick the SPIR-V.
 */
#include "so/vulkan/spirv_embutido.hpp"

#include <string>

#include "base/resumos.hpp"

namespace quelmo::so::vulkan {

std::uint64_t impressao_do_programa(std::string_view programa) { return base::fnv1a_64(programa); }

CompiladorDeShader compilador_embutido(ProgramaEmbutido embutido) {
  // The capture copies only spans and views, so the shader table behind them must outlive the
  // returned function.
  return [embutido](std::string_view programa, std::string_view entrada,
                    EstagioDoShader estagio) -> std::expected<SpirV, FalhaDoShader> {
    if (impressao_do_programa(programa) != embutido.impressao) {
      return std::unexpected(
          FalhaDoShader{false, "E_FAIL", "este programa não é o que veio compilado com o QUELMO"});
    }
    for (const ShaderEmbutido& s : embutido.shaders) {
      // The first match wins, and its words are copied, so the caller's vector doesn't depend on
      // the table.
      if (s.entrada == entrada && s.estagio == estagio) return SpirV(s.spirv.begin(), s.spirv.end());
    }
    return std::unexpected(
        FalhaDoShader{false, "E_FAIL", "a entrada " + std::string(entrada) + " não veio compilada nesse estágio"});
  };
}

}  // namespace quelmo::so::vulkan
