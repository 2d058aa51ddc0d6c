/*
 * Compiles one HLSL entry point to SPIR-V in memory: glslang parses the text, links the single
 * stage, assigns the bindings and emits the words. A failed parse, link or mapping returns
 * glslang's log as the error. Only the library's start-up is shared between calls.
 */
#include "so/vulkan/compilador_glslang.hpp"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <mutex>
#include <string>

namespace quelmo::so::vulkan {

namespace {
std::once_flag glslang_iniciado;
}  // namespace

std::expected<SpirV, FalhaDoShader> compilar_com_glslang(std::string_view programa, std::string_view entrada,
                                                         EstagioDoShader estagio) {
  std::call_once(glslang_iniciado, [] { glslang::InitializeProcess(); });
  // Any stage other than Vertice and Pixel is compiled as compute.
  const EShLanguage lingua = estagio == EstagioDoShader::Vertice  ? EShLangVertex
                             : estagio == EstagioDoShader::Pixel ? EShLangFragment
                                                                 : EShLangCompute;
  glslang::TShader shader(lingua);
  const char* texto = programa.data();
  // The length goes along because a string_view need not end in NUL.
  const int tamanho = static_cast<int>(programa.size());
  const char* nome = "geracao.hlsl";
  shader.setStringsWithLengthsAndNames(&texto, &tamanho, &nome, 1);
  const std::string ponto(entrada);
  // `entrada` is the function looked up in the HLSL, while the SPIR-V exports it as "main", the
  // name a pipeline must ask for.
  shader.setEntryPoint("main");
  shader.setSourceEntryPoint(ponto.c_str());
  shader.setEnvInput(glslang::EShSourceHlsl, lingua, glslang::EShClientVulkan, 100);
  shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_2);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_5);
  shader.setHlslIoMapping(true);
  // HLSL counts t, s, b and u registers separately, but Vulkan bindings share one numbering per
  // set. The shifts keep them apart: t1 stays at 1, s1 lands on LIGACAO_AMOSTRADOR + 1.
  shader.setShiftBinding(glslang::EResTexture, 0);
  shader.setShiftBinding(glslang::EResSampler, LIGACAO_AMOSTRADOR);
  shader.setShiftBinding(glslang::EResUbo, LIGACAO_PARAMETROS);
  shader.setShiftBinding(glslang::EResUav, LIGACAO_SAIDA);
  shader.setShiftBinding(glslang::EResImage, LIGACAO_SAIDA);
  const auto mensagens = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgSpvRules | EShMsgVulkanRules);
  if (!shader.parse(GetDefaultResources(), 100, false, mensagens)) {
    return std::unexpected(FalhaDoShader{false, "E_FAIL", shader.getInfoLog()});
  }
  // Declared after the shader so that it is destroyed first, as glslang requires.
  glslang::TProgram programa_ligado;
  programa_ligado.addShader(&shader);
  if (!programa_ligado.link(mensagens) || !programa_ligado.mapIO()) {
    return std::unexpected(FalhaDoShader{false, "E_FAIL", programa_ligado.getInfoLog()});
  }
  SpirV spirv;
  glslang::SpvOptions opcoes;
  opcoes.disableOptimizer = false;
  glslang::GlslangToSpv(*programa_ligado.getIntermediate(lingua), spirv, &opcoes);
  return spirv;
}

}  // namespace quelmo::so::vulkan
