// The card over SPIR-V compiled ahead (as the Windows build gets the generator's program): the table
// answers only for the text and the entries it was made from, and the card runs what it answers.
#include <gtest/gtest.h>

#include <cstring>

#include "gerador/comparacao.hpp"
#include "so/vulkan/compilador_glslang.hpp"
#include "so/vulkan/spirv_embutido.hpp"

namespace quelmo::gerador {
namespace {

// Compiles a two-entry HLSL program with glslang, packs the results into an embedded table, then
// checks the lookup by itself and a drawing made through it. SetUp builds the table for both
// tests; the first calls the lookup function directly, the second hands it to the Vulkan card
// where a compiler would go and reads the pixels back. The table is tied to this exact text, so
// requests must pass the same constant. In VS, ids 0, 1 and 2 land on (-1,1), (3,1) and (-1,-3),
// one triangle that covers the viewport.
constexpr std::string_view PROGRAMA_DA_TABELA = R"(
float4 VS(uint id : SV_VertexID) : SV_Position {
  float2 p = float2((id << 1) & 2, id & 2);
  return float4(p * float2(2, -2) + float2(-1, 1), 0, 1);
}
float4 Meio(float4 pos : SV_Position) : SV_Target { return float4(0.25, 0.5, 0.75, 1); }
)";

struct Compilado {
  std::string_view entrada;
  so::EstagioDoShader estagio;
  so::vulkan::SpirV spirv;
};

class SpirvEmbutido : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto [e, s] : {std::pair{"VS", so::EstagioDoShader::Vertice}, std::pair{"Meio", so::EstagioDoShader::Pixel}}) {
      auto c = so::vulkan::compilar_com_glslang(PROGRAMA_DA_TABELA, e, s);
      // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a half-built
      // table.
      ASSERT_TRUE(c) << c.error().texto_do_compilador;
      compilados_.push_back({e, s, std::move(*c)});
    }
    // Runs once compilados_ has stopped growing, so a later push_back cannot move the elements the
    // rows are made from.
    for (const auto& c : compilados_) tabela_.push_back({c.entrada, c.estagio, c.spirv});
    programa_ = {so::vulkan::impressao_do_programa(PROGRAMA_DA_TABELA), tabela_};
  }
  std::vector<Compilado> compilados_;
  std::vector<so::vulkan::ShaderEmbutido> tabela_;
  so::vulkan::ProgramaEmbutido programa_;
};

TEST_F(SpirvEmbutido, SoOTextoEAsEntradasDaTabela) {
  const auto compilar = so::vulkan::compilador_embutido(programa_);
  // Must outlive casos, which keeps a string_view of it.
  const std::string editado = std::string(PROGRAMA_DA_TABELA) + "\n";
  struct Caso {
    std::string_view programa, entrada;
    so::EstagioDoShader estagio;
    bool achou;
  } casos[] = {
      {PROGRAMA_DA_TABELA, "Meio", so::EstagioDoShader::Pixel, true},
      {PROGRAMA_DA_TABELA, "VS", so::EstagioDoShader::Vertice, true},
      {PROGRAMA_DA_TABELA, "Meio", so::EstagioDoShader::Computacao, false},  // another stage
      {PROGRAMA_DA_TABELA, "Outra", so::EstagioDoShader::Pixel, false},
      {editado, "Meio", so::EstagioDoShader::Pixel, false},  // one byte more than the compiled text
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.entrada));
    const auto r = compilar(c.programa, c.entrada, c.estagio);
    // Stops here on a mismatch, so neither *r nor r.error() below is read in the wrong state.
    ASSERT_EQ(r.has_value(), c.achou);
    if (c.achou) {
      // Indices follow the order of the list in SetUp: VS is 0, Meio is 1.
      EXPECT_EQ(*r, c.entrada == "VS" ? compilados_[0].spirv : compilados_[1].spirv);
    } else {
      EXPECT_FALSE(r.error().compilou);
      EXPECT_FALSE(r.error().texto_do_compilador.empty());
    }
  }
}

TEST_F(SpirvEmbutido, APlacaDesenhaComOQueVeioCompilado) {
  auto sistema = so::vulkan::fonte_do_sistema();
  ASSERT_TRUE(sistema) << sistema.error();
  auto aberta = so::vulkan::abrir_placa_vulkan({sistema->obter, so::vulkan::compilador_embutido(programa_)});
  ASSERT_TRUE(aberta) << aberta.error();
  so::DispositivoDaPlaca& placa = **aberta;
  ASSERT_TRUE(placa.criar_shader(PROGRAMA_DA_TABELA, "VS", so::EstagioDoShader::Vertice));
  const auto meio = placa.criar_shader(PROGRAMA_DA_TABELA, "Meio", so::EstagioDoShader::Pixel);
  ASSERT_TRUE(meio);
  const auto alvo = placa.criar_textura({.largura = 2, .altura = 2, .formato = so::FormatoDaPlaca::Rgba16f}, {}, "alvo");
  const auto copia = placa.criar_textura(
      {.largura = 2, .altura = 2, .formato = so::FormatoDaPlaca::Rgba16f, .alvo = false, .leitura = true}, {}, "l");
  ASSERT_TRUE(alvo && copia);
  placa.desenhar({.shader = *meio, .alvo = *alvo, .viewport = {0, 0, 2, 2}});
  placa.copiar(*alvo, {0, 0, 2, 2}, *copia);
  const auto bytes = placa.ler(*copia);
  ASSERT_TRUE(bytes) << bytes.error();
  // 2 x 2 pixels of four 2-byte channels make 32 bytes, with no row padding.
  ASSERT_EQ(bytes->size(), 2u * 2 * 8);
  // These four values are exact in half precision, so equality needs no tolerance.
  const float esperado[] = {0.25f, 0.5f, 0.75f, 1};
  for (std::size_t i = 0; i < 16; ++i) {
    std::uint16_t h;
    std::memcpy(&h, bytes->data() + 2 * i, 2);
    EXPECT_EQ(meia_para_float(h), esperado[i % 4]) << "canal " << i;
  }
}

}  // namespace
}  // namespace quelmo::gerador
