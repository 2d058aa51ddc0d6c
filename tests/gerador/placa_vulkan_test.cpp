// The Vulkan card on whatever device the loader gives (a CPU rasteriser here): HLSL entries compiled
// in-process, the fixed bindings and the 80-byte block, copies, mips, read-back and timestamps, read back
// against closed forms.
#include <gtest/gtest.h>

#include <cstring>

#include "gerador/comparacao.hpp"
#include "gerador/cronometro.hpp"
#include "gerador/parametros.hpp"
#include "gerador/na_placa_vulkan.hpp"

namespace quelmo::gerador {
namespace {

// The cbuffer fields sum to 80 bytes (64 up to ajusteFluxo, then 16 for extra), and no field
// straddles a 16-byte register, so HLSL adds no padding. Reordering or inserting a field here
// shifts what the shaders read from the block made by bloco(p). VS needs no vertex buffer: ids 0,
// 1 and 2 give (-1, 1), (3, 1) and (-1, -3), one triangle that covers the whole viewport.
constexpr std::string_view PROGRAMA = R"(
cbuffer Parametros : register(b0) {
  float2 texelDestino; float2 texelOrigem; int2 tamanhoOrigem; int2 tamanhoAux;
  float t; float lambda; float limiarErro; float faixaErro; float hdr; float rotacao;
  float2 ajusteFluxo; float4 extra;
};
Texture2D<float4> T0 : register(t0);
Texture2D<float4> T1 : register(t1);
Texture2D<float4> T4 : register(t4);
SamplerState Linear : register(s0);
RWTexture2D<float4> Saida : register(u0);

float4 VS(uint id : SV_VertexID) : SV_Position {
  float2 p = float2((id << 1) & 2, id & 2);
  return float4(p * float2(2, -2) + float2(-1, 1), 0, 1);
}
float4 Soma(float4 pos : SV_Position) : SV_Target {
  int3 q = int3(pos.xy, 0);
  return T0.Load(q) * lambda + T1.Load(q) + float4(extra.x, tamanhoAux.y, T4.Load(int3(0, 0, 0)).x, 0);
}
float4 Amostra(float4 pos : SV_Position) : SV_Target {
  return T0.SampleLevel(Linear, pos.xy * texelDestino, 0);
}
float4 Meio(float4 pos : SV_Position) : SV_Target { return float4(0.25, 0.5, 0.75, 0.5); }
[numthreads(8, 8, 1)]
void Escreve(uint3 id : SV_DispatchThreadID) {
  Saida[id.xy] = float4(id.x, id.y, extra.y, 1);
}
)";

// The string the tests pass to shader() is the name of an entry point in this program.
struct Lavapipe : teste::NaPlacaVulkan {
  std::string_view programa() const override { return PROGRAMA; }
};

using teste::bloco;

TEST_F(Lavapipe, PassePorPixelLeAsLigacoesEOBloco) {
  const auto soma = shader("Soma");
  const auto a = textura(2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  const auto b = textura(2, 1, {0.5f, 0.5f, 0.5f, 0.5f, 1, 1, 1, 1});
  const auto quatro = textura(1, 1, {9, 0, 0, 0});
  const auto alvo = textura(2, 1);
  Parametros p;
  p.lambda = 2;
  p.extra[0] = 0.25f;
  p.tamanho_aux[1] = 3;
  // A texture's place in the list is its t register, so the two zeros fill t2 and t3 and put
  // quatro at t4, where Soma reads it. T4 is loaded at (0, 0) for both pixels because it has a
  // single texel.
  so::PasseDePixel passe{soma, alvo, {0, 0, 2, 1}, {a, b, 0, 0, quatro}, bloco(p)};
  placa->desenhar(passe);
  // First pixel: 1·2 + 0.5 + 0.25 = 2.75, 2·2 + 0.5 + 3 = 7.5, 3·2 + 0.5 + 9 = 15.5 and 4·2 + 0.5
  // = 8.5. The inputs and results are exact in binary, which is why plain equality works. A
  // swapped slot or a shifted block field changes at least one channel.
  EXPECT_EQ(lido(alvo, 2, 1), (std::vector<float>{2.5f + 0.25f, 4.5f + 3, 6.5f + 9, 8.5f, 11.25f, 16, 24, 17}));
}

TEST_F(Lavapipe, ViewportDeUmPixelEAmostragemLinear) {
  const auto amostra = shader("Amostra");
  const auto origem = textura(2, 1, {0, 0, 0, 0, 1, 1, 1, 1});
  // The fill of 7 is a value the ramp cannot produce, so a texel the viewport should have left
  // alone shows up if it was drawn.
  const auto alvo = textura(3, 1, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
  Parametros p;
  // SV_Position counts from the target's corner, not the viewport's, so the middle pixel has x =
  // 1.5 and u = 1.5 / 2 = 0.75, the centre of the second source texel.
  p.texel_destino[0] = 1.0f / 2;
  p.texel_destino[1] = 1;
  // Only the middle texel is drawn; at x = 1.5 the sample of the 2-texel ramp is its far edge, clamped.
  placa->desenhar({amostra, alvo, {1, 0, 1, 1}, {origem}, bloco(p)});
  const auto r = lido(alvo, 3, 1);
  // Four floats per texel: indices 0, 4 and 8 are the red of texels 0, 1 and 2.
  EXPECT_EQ(r[0], 7);
  EXPECT_EQ(r[8], 7);
  EXPECT_NEAR(r[4], 1.0f, 1e-3);
  p.texel_destino[0] = 1.0f / 4;  // x = 1.5 → u = 0.375 → halfway between the two texels' centres is 0.25 … 0.75
  placa->desenhar({amostra, alvo, {1, 0, 1, 1}, {origem}, bloco(p)});
  // The source centres lie at u = 0.25 and 0.75, so u = 0.375 weighs the second texel by (0.375 -
  // 0.25) / 0.5 = 0.25.
  EXPECT_NEAR(lido(alvo, 3, 1)[4], 0.25f, 2e-3);
}

TEST_F(Lavapipe, DespachoEscreveNaSaidaUmGrupoPorBloco) {
  const auto escreve = shader("Escreve", so::EstagioDoShader::Computacao);
  const auto saida = textura(16, 8, {}, true);
  Parametros p;
  p.extra[1] = 0.5f;
  // Two groups by one, at 8×8 threads a group, cover the 16×8 image exactly; other sizes would
  // leave texels unwritten or write outside it.
  so::PasseDeComputacao passe{escreve, saida, 2, 1, {}, bloco(p)};
  placa->despachar(passe);
  const auto r = lido(saida, 16, 8);
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) {
      const float* px = r.data() + (y * 16 + x) * 4;
      ASSERT_EQ(px[0], static_cast<float>(x));
      ASSERT_EQ(px[1], static_cast<float>(y));
      ASSERT_EQ(px[2], 0.5f);
    }
  }
}

TEST_F(Lavapipe, CopiaDeCaixaMipsEMisturaPremultiplicada) {
  std::vector<float> xadrez;
  for (int i = 0; i < 16; ++i) xadrez.insert(xadrez.end(), {float(i), 1, 0, 1});
  const auto origem = textura(4, 4, xadrez);
  const auto destino = textura(2, 2);
  // The box is left, top, right, bottom with the last two exclusive, unlike the viewport's x, y,
  // width, height. Columns 1 and 2 of rows 2 and 3 hold y·4 + x = 9, 10, 13 and 14.
  placa->copiar(origem, {1, 2, 3, 4}, destino);
  const auto r = lido(destino, 2, 2);
  EXPECT_EQ((std::vector<float>{r[0], r[4], r[8], r[12]}), (std::vector<float>{9, 10, 13, 14}));

  // The final 0 gives this texture a mip chain of 4×4, 2×2 and 1×1, so mip 2 is a single texel.
  const auto chain = textura(4, 4, xadrez, false, 0);
  placa->gerar_mips(chain);
  const so::DescricaoDeTextura d{.largura = 1, .altura = 1, .formato = so::FormatoDaPlaca::Rgba16f, .alvo = false,
                                 .leitura = true};
  const auto um = placa->criar_textura(d, {}, "leitura").value();
  placa->copiar_mip(chain, 2, um);
  const auto bytes = placa->ler(um).value();
  std::uint16_t h;
  std::memcpy(&h, bytes.data(), 2);
  // The mean of 0 to 15 is 120 / 16 = 7.5. Only the red half float, the first two bytes, is
  // decoded.
  EXPECT_NEAR(meia_para_float(h), 7.5f, 0.01f) << "o último mip é a média";

  const auto meio = shader("Meio");
  const auto fundo = textura(1, 1, {1, 1, 1, 1});
  // Meio reads neither textures nor the block, so both stay empty. Premultiplied blending gives
  // source + destination · (1 - alpha): red 0.25 + 0.5 = 0.75, blue 0.75 + 0.5 = 1.25. Blue above
  // 1 also shows that the target does not clamp.
  placa->desenhar({meio, fundo, {0, 0, 1, 1}, {}, {}, so::MisturaDaPlaca::Premultiplicada});
  const auto m = lido(fundo, 1, 1);
  EXPECT_NEAR(m[0], 0.75f, 1e-3);
  EXPECT_NEAR(m[2], 1.25f, 1e-3);
  EXPECT_NEAR(m[3], 1.0f, 1e-3);
  placa->limpar(fundo, {0, 0, 0, 1});
  EXPECT_EQ(lido(fundo, 1, 1), (std::vector<float>{0, 0, 0, 1}));
}

TEST_F(Lavapipe, LeituraDiretaDeUmaCaixaSoEscreveOPedidoNaMemoriaDoChamador) {
  // Texel i of a 5×3 image holds i in red; read into the middle of a larger buffer of 0xAB bytes.
  std::vector<float> numerados;
  for (int i = 0; i < 15; ++i) numerados.insert(numerados.end(), {float(i), 0.5f, 0, 1});
  const auto imagem = textura(5, 3, numerados);
  const auto copia = placa->criar_textura({.largura = 5, .altura = 3, .formato = so::FormatoDaPlaca::Rgba16f,
                                           .alvo = false, .leitura = true},
                                          {}, "leitura")
                         .value();
  struct Caso {
    const char* nome;
    so::IdDaPlaca id;
    so::Caixa caixa;
    std::size_t deslocamento, tamanho;  // of the span inside the buffer, in bytes
    std::vector<float> vermelhos;       // empty: refused, buffer untouched
  };
  // Offsets and sizes count 8 bytes per texel, four half floats, with rows packed without padding.
  // Box {1, 1, 4, 3} is 3×2 texels, 48 bytes, and red is y·5 + x: 6, 7, 8 and then 11, 12, 13. The
  // crossing case starts 40 bytes before a page boundary and puts its other 80 bytes after it.
  const Caso casos[] = {
      {"imagem inteira, destino no começo de uma página", imagem, {0, 0, 5, 3}, 0, 15 * 8,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {"caixa, destino no meio de uma página", imagem, {1, 1, 4, 3}, 4096 + 24, 6 * 8, {6, 7, 8, 11, 12, 13}},
      {"destino atravessando páginas", imagem, {0, 0, 5, 3}, 2 * 4096 - 40, 15 * 8,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {"destino menor que a caixa", imagem, {0, 0, 5, 3}, 64, 15 * 8 - 8, {}},
      {"destino desalinhado ao texel", imagem, {0, 0, 1, 1}, 4, 8, {}},
      {"caixa fora da imagem", imagem, {3, 0, 6, 1}, 0, 3 * 8, {}},
      {"cópia de leitura não é imagem", copia, {0, 0, 5, 3}, 0, 15 * 8, {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Aligning the start skips at most 4095 bytes, which leaves three pages, enough for the
    // farthest span, ending at 8272.
    std::vector<std::byte> memoria(4 * 4096, std::byte{0xAB});
    // Page-aligned, so each case's offset says where in a page the span starts.
    const std::size_t inicio = (4096 - reinterpret_cast<std::uintptr_t>(memoria.data()) % 4096) % 4096;
    const auto destino = std::span(memoria).subspan(inicio + c.deslocamento, c.tamanho);
    const auto r = placa->ler_imagem_em(c.id, c.caixa, destino);
    ASSERT_EQ(r.has_value(), !c.vermelhos.empty());
    // Stays 0 for a refused case, so the sweep below then demands that the whole buffer still
    // holds 0xAB.
    std::size_t escritos = 0;
    for (std::size_t i = 0; i < c.vermelhos.size(); ++i) {
      std::uint16_t h[4];
      std::memcpy(h, destino.data() + i * 8, 8);
      EXPECT_EQ(meia_para_float(h[0]), c.vermelhos[i]) << i;
      EXPECT_EQ(meia_para_float(h[1]), 0.5f) << i;
      escritos += 8;
    }
    for (std::size_t i = 0; i < memoria.size(); ++i) {
      const bool dentro = i >= inicio + c.deslocamento && i < inicio + c.deslocamento + escritos;
      if (!dentro) { ASSERT_EQ(memoria[i], std::byte{0xAB}) << "byte " << i << " fora do pedido"; }
    }
  }
}

TEST_F(Lavapipe, ErroDeSintaxeTrazOTextoDoCompilador) {
  // The broken entry is appended to a program that compiles on its own, so the missing return
  // value is the only error to report.
  const std::string quebrado = std::string(PROGRAMA) + "\nfloat4 Luma(float4 p : SV_Position) : SV_Target { return }\n";
  const auto r = placa->criar_shader(quebrado, "Luma", so::EstagioDoShader::Pixel);
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().compilou);
  EXPECT_NE(r.error().texto_do_compilador.find("geracao.hlsl"), std::string::npos) << r.error().texto_do_compilador;
}

TEST_F(Lavapipe, CronometroColheCarimbosReais) {
  const auto soma = shader("Soma");
  const auto alvo = textura(64, 64);
  auto c = CronometroDaPlaca::criar(*placa);
  ASSERT_TRUE(c);
  c->medir([&] { placa->desenhar({soma, alvo, {0, 0, 64, 64}, {alvo}, {}}); });
  // Collecting neither submits nor waits: the work is still being recorded, so it stays pending.
  c->colher();
  EXPECT_EQ(c->medidas, 0u);
  (void)lido(alvo, 64, 64);  // a read-back submits and waits, as the next frame's does
  c->colher();
  EXPECT_EQ(c->medidas, 1u);
  // Zero is accepted because a short draw may take less than the device's clock can resolve.
  EXPECT_GE(c->total_ms, 0.0);
  EXPECT_EQ(c->perdidas, 0u);
}

}  // namespace
}  // namespace quelmo::gerador
