// The generator's own shader program on the Vulkan card: tiny fixtures read back against closed forms.
#include <gtest/gtest.h>

#include <map>

#include "app/ambiente_do_app.hpp"
#include "casos_do_gerador/figuras.hpp"
#include "casos_do_gerador/placa_com_papeis.hpp"
#include "gerador/gpu_do_gerador.hpp"
#include "gerador/na_placa_vulkan.hpp"
#include "gerador/programa_de_geracao.hpp"

namespace quelmo::gerador {
namespace {

using teste::bloco;

// Runs single entry points of the shader program on a real Vulkan card and compares the texels
// read back with values worked out by hand. Pixel entries mostly go through passe, which draws one
// entry over a fresh target; compute entries, blending and passes that reuse a shader call the
// card directly. The last three tests build a whole GpuDoGerador instead and follow its order:
// prepare, receive two real frames, estimate motion, then compose at a time t between them.
// Results come back as four floats per texel, row by row, so texel (x, y) of a target w wide
// starts at (y * w + x) * 4.
struct ProgramaDeGeracao : teste::NaPlacaVulkan {
  std::string_view programa() const override { return programa_de_geracao(); }

  // One pass into a fresh w×h target; returns its RGBA.
  std::vector<float> passe(std::string_view entrada, std::uint32_t w, std::uint32_t h,
                           std::array<so::IdDaPlaca, 5> origens, const Parametros& p) {
    // Callers list just the sources an entry reads; the array slots they leave out are
    // zero-initialised, and a 0 also fills a slot that has to be skipped, as the Copia calls do.
    const auto s = shader(entrada);
    const auto alvo = textura(w, h);
    placa->desenhar({s, alvo, {0, 0, w, h}, origens, bloco(p)});
    return lido(alvo, w, h);
  }

  // Repeats each value in red, green and blue with alpha 1, so input index i is found again at r[i
  // * 4].
  static std::vector<float> cinza(const std::vector<float>& valores) {
    std::vector<float> r;
    for (float v : valores) r.insert(r.end(), {v, v, v, 1});
    return r;
  }
};

TEST_F(ProgramaDeGeracao, MediasDeLuma) {
  // 8×4 luminance with the left 4×4 block at 0.25 and the right at 0.75.
  std::vector<float> v;
  // Rows are the outer loop because the texture data is laid out row by row; swapping the loops
  // would turn the two blocks into stripes.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) v.push_back(x < 4 ? 0.25f : 0.75f);
  const auto fonte = textura(8, 4, cinza(v));
  Parametros p;
  // The texel size is the reciprocal of the source size, 1/8 across and 1/4 down, and has to
  // follow any change to the fixture's dimensions.
  p.texel_origem[0] = 1.0f / 8, p.texel_origem[1] = 1.0f / 4;
  // Set when the source already holds luminance; the colour case further down leaves it at its
  // default so that the weights are applied.
  p.tamanho_aux[0] = 1;
  // Going from 8×4 to 2×1 gives each output pixel one 4×4 block, so r[0] is the left mean and
  // r[4], the red of the second pixel, is the right one.
  auto r = passe("Luma", 2, 1, {fonte}, p);
  EXPECT_NEAR(r[0], 0.25f, 1e-3);
  EXPECT_NEAR(r[4], 0.75f, 1e-3);
  // Colour in: the luminance weights apply.
  std::vector<float> vermelho;
  for (int i = 0; i < 16; ++i) vermelho.insert(vermelho.end(), {1, 0, 0, 1});
  const auto cor = textura(4, 4, vermelho);
  Parametros q;
  q.texel_origem[0] = q.texel_origem[1] = 0.25f;
  // With pure red the weighted sum collapses to the red weight alone, 0.299 × 1 + 0 + 0.
  EXPECT_NEAR(passe("Luma", 1, 1, {cor}, q)[0], 0.299f, 1e-3);
  // LumaMeia: one sample on the corner of a 2×2 block.
  std::vector<float> m = {0, 1, 0.5f, 0.5f};
  const auto meia = textura(2, 2, cinza(m));
  Parametros s;
  s.texel_origem[0] = s.texel_origem[1] = 0.5f;
  s.tamanho_aux[0] = 1;
  // The mean of the four texels is (0 + 1 + 0.5 + 0.5) / 4 = 0.5; a sample off the shared corner
  // would weight them unevenly.
  EXPECT_NEAR(passe("LumaMeia", 1, 1, {meia}, s)[0], 0.5f, 1e-3);
}

TEST_F(ProgramaDeGeracao, GradienteNumaRampa) {
  std::vector<float> v;
  // Both rows are the same ramp 0, 0.125, 0.25, 0.375, 0.5, which makes the vertical difference
  // zero everywhere.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) v.push_back(0.125f * x);
  const auto rampa = textura(5, 2, cinza(v));
  Parametros p;
  p.tamanho_origem[0] = 5, p.tamanho_origem[1] = 2;
  const auto r = passe("Gradiente", 5, 2, {rampa}, p);
  // Texel (2, 0) starts at index 8. Channel 0 carries the luminance through, channel 1 the
  // horizontal gradient and channel 2 the vertical one.
  EXPECT_NEAR(r[2 * 4 + 0], 0.25f, 1e-3);
  // (0.375 − 0.125) / 2 = 0.125, the slope of the ramp per texel.
  EXPECT_NEAR(r[2 * 4 + 1], 0.125f, 1e-3) << "meia diferença central";
  // At x = 0 the left read is clamped to the texel itself, giving (0.125 − 0) / 2 = 0.0625.
  EXPECT_NEAR(r[0 * 4 + 1], 0.0625f, 1e-3) << "na borda a leitura presa conta a metade";
  EXPECT_NEAR(r[2 * 4 + 2], 0.0f, 1e-3) << "nada muda na vertical";
}

TEST_F(ProgramaDeGeracao, MascaraSobePorOitoPorCentoACadaQuadroParado) {
  // The same texture is bound as both frames in the loop, so the 2×2 block under the single mask
  // texel counts as still.
  const auto imagem = textura(2, 2, cinza({0.5f, 0.5f, 0.5f, 0.5f}));
  auto mascara = textura(1, 1, {0, 0, 0, 1});
  Parametros p;
  p.texel_destino[0] = p.texel_destino[1] = 0.5f;
  const auto s = shader("Mascara");
  // Each still frame closes 8 % of the distance to 1: 0 + 0.08 × 1 = 0.08, then 0.08 + 0.08 × 0.92
  // = 0.1536.
  const float esperados[] = {0.08f, 0.1536f};
  for (float e : esperados) {
    const auto nova = textura(1, 1);
    placa->desenhar({s, nova, {0, 0, 1, 1}, {imagem, imagem, mascara}, bloco(p)});
    EXPECT_NEAR(lido(nova, 1, 1)[0], e, 2e-4);
    // The new mask becomes the next round's input. Every round draws into another texture, because
    // a pass must not sample the texture it is writing.
    mascara = nova;
  }
  const auto outra = textura(2, 2, cinza({0.9f, 0.9f, 0.9f, 0.9f}));
  const auto nova = textura(1, 1);
  // The frames now differ by 0.4, so the target is 0 and the mask keeps 92 % of its value: 0.1536
  // × 0.92 ≈ 0.1413.
  placa->desenhar({s, nova, {0, 0, 1, 1}, {imagem, outra, mascara}, bloco(p)});
  EXPECT_NEAR(lido(nova, 1, 1)[0], 0.1536f * 0.92f, 2e-4) << "o que mudou puxa para 0";
}

TEST_F(ProgramaDeGeracao, EntradaGiraEDecodificaOHdr) {
  // 3×2 source: texel (x, y) has red = x and green = y.
  std::vector<float> v;
  // Storing the coordinates as colour makes every output texel tell which source texel it was read
  // from.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) v.insert(v.end(), {float(x), float(y), 0, 1});
  const auto fonte = textura(3, 2, v);
  struct Caso {
    float rotacao;
    std::uint32_t w, h;
    std::pair<float, float> em_0_0, em_1_0;
  };
  // Cases 1 and 3 are quarter turns, so their targets swap to 2×3. For rotation 2, target (0, 0)
  // reads (3 − 1 − 0, 2 − 1 − 0) = (2, 1); for rotation 3, target (1, 0) reads (3 − 1 − 0, 1) =
  // (2, 1).
  const Caso casos[] = {
      {0, 3, 2, {0, 0}, {1, 0}},
      {1, 2, 3, {0, 1}, {0, 0}},  // q = (p.y, s.x − 1 − p.x) with s = the target size 2×3
      {2, 3, 2, {2, 1}, {1, 1}},
      {3, 2, 3, {2, 0}, {2, 1}},
  };
  for (const auto& c : casos) {
    Parametros p;
    // This entry takes the size of the rotated target here, not that of the 3×2 source; the two
    // differ for the quarter turns, where the formula subtracts from this size.
    p.tamanho_origem[0] = static_cast<std::int32_t>(c.w), p.tamanho_origem[1] = static_cast<std::int32_t>(c.h);
    p.rotacao = c.rotacao;
    const auto r = passe("Entrada", c.w, c.h, {fonte}, p);
    // Exact equality is intended: the texels hold small whole numbers, and any blending between
    // neighbours would show up as a fraction.
    EXPECT_EQ((std::pair{r[0], r[1]}), c.em_0_0) << c.rotacao;
    EXPECT_EQ((std::pair{r[4], r[5]}), c.em_1_0) << c.rotacao;
  }
  const auto quarto = textura(1, 1, {0.25f, 1, 0, 1});
  Parametros h;
  h.tamanho_origem[0] = h.tamanho_origem[1] = 1;
  h.hdr = 1;
  // The HDR input is linear light, and the entry encodes it with exponent 1/2.2, so 0.25 becomes
  // about 0.533.
  EXPECT_NEAR(passe("Entrada", 1, 1, {quarto}, h)[0], std::pow(0.25f, 1 / 2.2f), 2e-3);
}

TEST_F(ProgramaDeGeracao, CopiaInverteESaiLinearNoHdr) {
  const auto b = textura(1, 1, {0.25f, 0.5f, 1, 1});
  Parametros p;
  // The same parameter block serves all three draws below, so each step changes just the fields it
  // names and keeps the rest.
  p.texel_destino[0] = p.texel_destino[1] = 1;
  // Copia reads its picture from the second slot, hence the 0 in the first.
  auto r = passe("Copia", 1, 1, {0, b}, p);
  EXPECT_NEAR(r[0], 0.25f, 1e-3);
  p.lambda = -1;
  r = passe("Copia", 1, 1, {0, b}, p);
  // A lambda of −1 inverts the colour: 1 − 0.25 = 0.75 in red and 1 − 1 = 0 in blue.
  EXPECT_NEAR(r[0], 0.75f, 1e-3);
  EXPECT_NEAR(r[2], 0.0f, 1e-3);
  p.lambda = 0;
  p.hdr = 1;
  // Towards an HDR target the conversion runs the opposite way from Entrada: 0.5 to the power 2.2
  // is about 0.218.
  EXPECT_NEAR(passe("Copia", 1, 1, {0, b}, p)[1], std::pow(0.5f, 2.2f), 2e-3);
}

TEST_F(ProgramaDeGeracao, CameraMinEmpatesFicamParados) {
  // The 25×25 texels are the costs of candidate displacements from −12 to 12 on each axis, with no
  // motion at the centre, (12, 12). With all costs equal, picking the first one scanned would give
  // (−12, −12) instead of zero.
  std::vector<float> iguais(25 * 25 * 4, 0.5f);
  const auto empate = textura(25, 25, iguais);
  auto r = passe("CameraMin", 1, 1, {empate}, Parametros{});
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[1], 0);
  // One clearly better candidate at (15, 10): u = (3, −2), stored ×32.
  iguais[(10 * 25 + 15) * 4] = 0.1f;
  r = passe("CameraMin", 1, 1, {textura(25, 25, iguais)}, Parametros{});
  // The candidate's offset from the centre is (15 − 12, 10 − 12) = (3, −2), and × 32 that is (96,
  // −64). The third channel returns the winning cost.
  EXPECT_EQ(r[0], 96);
  EXPECT_EQ(r[1], -64);
  EXPECT_NEAR(r[2], 0.1f, 1e-3);
  // Within 2 % of stationary, stationary still wins.
  std::vector<float> quase(25 * 25 * 4, 0.5f);
  quase[(12 * 25 + 12) * 4] = 0.1f;
  // The corner is 1 % cheaper than the centre, 0.099 against 0.1, which misses the 2 % margin: it
  // would have to fall below 0.098 to win.
  quase[(0 * 25 + 0) * 4] = 0.099f;
  r = passe("CameraMin", 1, 1, {textura(25, 25, quase)}, Parametros{});
  EXPECT_EQ(r[0], 0);
}

TEST_F(ProgramaDeGeracao, ConsistenciaRcasECursor) {
  const auto zero = textura(4, 4, std::vector<float>(64, 0));
  Parametros p;
  p.tamanho_origem[0] = p.tamanho_origem[1] = 4;
  p.texel_destino[0] = p.texel_destino[1] = 1.0f / 32;
  // Two zero fields agree perfectly, so both confidence channels reach exactly 1.
  auto r = passe("Consistencia", 4, 4, {zero, zero}, p);
  EXPECT_EQ(r[0], 1);
  EXPECT_EQ(r[1], 1);
  std::vector<float> seis;
  for (int i = 0; i < 16; ++i) seis.insert(seis.end(), {6, 0, 0, 1});
  // One field says nothing moved while the other says 6 px, so following one and then the other
  // does not lead back to the start.
  r = passe("Consistencia", 4, 4, {zero, textura(4, 4, seis)}, p);
  EXPECT_EQ(r[0], 0) << "6 px de desacordo em movimento nulo são duas tolerâncias";

  // A flat picture has no contrast to sharpen, so even at lambda 1 all nine texels must keep their
  // value. Eight of them lie on the border, which also exercises the reads past the edge.
  const auto plano = textura(3, 3, cinza(std::vector<float>(9, 0.375f)));
  Parametros q;
  q.tamanho_origem[0] = q.tamanho_origem[1] = 3;
  q.lambda = 1;
  r = passe("Rcas", 3, 3, {plano}, q);
  for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(r[i * 4], 0.375f, 1e-3) << i;

  // The colour is already multiplied by its alpha, as the premultiplied blend mode expects: it
  // adds the source as it stands and scales the background by 1 − alpha.
  const auto cursor = textura(1, 1, {0.5f, 0.5f, 0.5f, 0.5f});
  Parametros c;
  c.extra[2] = c.extra[3] = 2;
  const auto s = shader("Cursor");
  const auto fundo = textura(2, 2, cinza({1, 1, 1, 1}));
  // Drawn straight onto the white background rather than through passe, because the blend needs
  // the target's earlier contents and passe starts from a fresh texture.
  placa->desenhar({s, fundo, {0, 0, 2, 2}, {cursor}, bloco(c), so::MisturaDaPlaca::Premultiplicada});
  EXPECT_NEAR(lido(fundo, 2, 2)[0], 1.0f, 1e-3) << "0.5 premultiplicado sobre branco: 0.5 + 1 × 0.5";
}

TEST_F(ProgramaDeGeracao, FluxoDensoNumaCenaParadaFicaEmZero) {
  // A 16×16 level with texture on both axes; the same in A and B.
  std::vector<float> g;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const float l = 0.5f + 0.25f * std::sin(x * 0.9f) * std::cos(y * 0.7f);
      // The layout is the one Gradiente writes: luminance first, then the horizontal and the
      // vertical gradient.
      g.insert(g.end(), {l, 0.1f * std::cos(x * 0.9f), -0.1f * std::sin(y * 0.7f), 1});
    }
  const auto nivel = textura(16, 16, g);
  // The camera texel proposes a motion other than zero, so a zero result has to come from matching
  // the two levels, not from the starting point.
  const auto camera = textura(1, 1, {32, 0, 0, 1});
  // The last argument is set for textures that a compute entry writes; the targets of drawn passes
  // leave it out.
  const auto pedacos = textura(3, 3, {}, true);
  Parametros p;
  p.texel_origem[0] = p.texel_origem[1] = 1.0f / 16;
  p.tamanho_origem[0] = p.tamanho_origem[1] = 16;
  p.lambda = 16;
  p.limiar_erro = 2;
  p.faixa_erro = 6;
  p.ajuste_fluxo[0] = 0.05f;
  p.ajuste_fluxo[1] = 0.2f;
  // Compute entries are dispatched with the size of the patch grid, 3×3, instead of being drawn
  // over a rectangle. The same level is bound as A and B.
  placa->despachar({shader("DisPedaco", so::EstagioDoShader::Computacao), pedacos, 3, 3, {nivel, nivel, camera, camera},
                    bloco(p)});
  const auto r = lido(pedacos, 3, 3);
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(r[i * 4 + 0], 0) << i;
    EXPECT_EQ(r[i * 4 + 1], 0) << i;
    EXPECT_EQ(r[i * 4 + 3], 1) << i;
  }
  // A level from 2 to 8 pixels has one patch per axis, and every pixel takes its vector.
  const auto plano = textura(6, 6, cinza(std::vector<float>(36, 0.5f)));
  // With a single patch there is nothing to blend between, so its vector (8, −4) must reach all 36
  // pixels unchanged.
  const auto um = textura(1, 1, {8, -4, 0, 1});
  Parametros d;
  d.texel_origem[0] = d.texel_origem[1] = 1.0f / 6;
  d.tamanho_origem[0] = d.tamanho_origem[1] = 6;
  // The patch grid's size, 1×1, which has to match the texture bound in the third slot.
  d.tamanho_aux[0] = d.tamanho_aux[1] = 1;
  d.lambda = 16;
  const auto denso = passe("DisDenso", 6, 6, {plano, plano, um}, d);
  for (std::size_t i = 0; i < 36; ++i) {
    // ASSERT stops at the first wrong pixel; EXPECT could print the same failure 36 times.
    ASSERT_EQ(denso[i * 4], 8) << i;
    ASSERT_EQ(denso[i * 4 + 1], -4) << i;
  }
}

TEST_F(ProgramaDeGeracao, ComposicaoComQuadrosIguaisDaOMaisNovo) {
  std::vector<float> img;
  // Red grows by 0.1 per column and green by 0.05 per row, far above the 1e-3 tolerance, so a read
  // that lands even slightly off its texel is noticed.
  for (int i = 0; i < 16; ++i) img.insert(img.end(), {0.1f * (i % 4), 0.05f * (i / 4), 0.5f, 1});
  const auto a = textura(4, 4, img);
  // With no motion, a zero mask and full consistency, both warped frames are the picture itself,
  // and at t = 0.5 a mix gives 0.5a + 0.5a = a.
  const auto campo = textura(4, 4, std::vector<float>(64, 0));
  const auto mascara = textura(2, 2, std::vector<float>(16, 0));
  const auto consistencia = textura(1, 1, {1, 1, 0, 1});
  Parametros p;
  p.texel_destino[0] = p.texel_destino[1] = 0.25f;
  p.t = 0.5f;
  p.limiar_erro = 0.04f;
  p.faixa_erro = 0.06f;
  // The four composition entries share one order of sources and one parameter block, so a change
  // to that layout has to keep all of them in step.
  for (const char* entrada : {"FinalBidirecional", "FinalDenso", "FinalSuave", "Final"}) {
    const auto r = passe(entrada, 4, 4, {a, a, campo, mascara, consistencia}, p);
    for (std::size_t i = 0; i < 16 * 4; ++i) EXPECT_NEAR(r[i], img[i], 1e-3) << entrada << " " << i;
  }
}

TEST_F(ProgramaDeGeracao, EasuFicaEntreOsQuatroVizinhos) {
  // A hard vertical edge with noise: every output lies within its four nearest source texels.
  std::vector<float> v;
  // The three left columns vary between 0.10 and 0.14 and the right ones are 0.9. An upscaler that
  // overshoots at such an edge would leave the range of its neighbours.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) v.push_back(x < 3 ? 0.1f + 0.01f * ((x * 7 + y * 3) % 5) : 0.9f);
  const auto fonte = textura(6, 6, cinza(v));
  Parametros p;
  p.tamanho_origem[0] = p.tamanho_origem[1] = 6;
  p.texel_destino[0] = p.texel_destino[1] = 1.0f / 9;
  const auto r = passe("Easu", 9, 9, {fonte}, p);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x) {
      // Maps the centre of the output pixel into source texels: at x = 0 that is 0.333 − 0.5 ≈
      // −0.167, and at x = 8 it is 5.333 − 0.167 ≈ 5.167.
      const float px = x * (6.0f / 9) + (0.5f * 6 / 9 - 0.5f), py = y * (6.0f / 9) + (0.5f * 6 / 9 - 0.5f);
      // floor is needed before the cast, which alone truncates towards zero and would turn −0.167
      // into 0 instead of −1.
      const int fx = static_cast<int>(std::floor(px)), fy = static_cast<int>(std::floor(py));
      // These starting bounds work because the source values lie between 0.1 and 0.9; a wider
      // range would need wider ones.
      float lo = 1, hi = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          // Positions outside the picture repeat its edge texel: −1 becomes 0 and 6 becomes 5.
          const int sx = std::clamp(fx + dx, 0, 5), sy = std::clamp(fy + dy, 0, 5);
          lo = std::min(lo, v[sy * 6 + sx]);
          hi = std::max(hi, v[sy * 6 + sx]);
        }
      const float o = r[(y * 9 + x) * 4];
      // The small slack absorbs rounding in the card's arithmetic and in the stored texels, which
      // are not full floats on both sides of the comparison.
      EXPECT_GE(o, lo - 2e-3f) << x << "," << y;
      EXPECT_LE(o, hi + 2e-3f) << x << "," << y;
    }
  }
}

TEST_F(ProgramaDeGeracao, BuscasDeBlocosComQuadrosIguaisDaoZero) {
  std::vector<float> v;
  // The pattern changes along both axes, so shifting the block by a pixel costs something and zero
  // is a real match rather than a tie on a flat picture.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) v.push_back(0.5f + 0.3f * std::sin(x * 1.3f + y * 0.4f));
  const auto luma = textura(16, 16, cinza(v));
  const auto camera = textura(1, 1, {0, 0, 0, 1});
  Parametros g;
  g.tamanho_origem[0] = g.tamanho_origem[1] = 16;
  g.tamanho_aux[0] = g.tamanho_aux[1] = 1;
  g.lambda = 0.02f;
  auto r = passe("Grossa", 4, 4, {luma, luma, camera}, g);
  for (int i = 0; i < 16; ++i) EXPECT_EQ((std::pair{r[i * 4], r[i * 4 + 1]}), (std::pair{0.0f, 0.0f})) << i;
  // The third slot changes from the single camera vector to a 4×4 coarse field, and this size has
  // to change with it.
  g.tamanho_aux[0] = g.tamanho_aux[1] = 4;
  const auto grossa = textura(4, 4, std::vector<float>(64, 0));
  r = passe("Fina", 4, 4, {luma, luma, grossa}, g);
  for (int i = 0; i < 16; ++i) EXPECT_EQ((std::pair{r[i * 4], r[i * 4 + 1]}), (std::pair{0.0f, 0.0f})) << i;
  // A fresh block, so that nothing set for Grossa and Fina carries over into the compute search.
  Parametros b;
  b.tamanho_origem[0] = b.tamanho_origem[1] = 16;
  b.tamanho_aux[0] = b.tamanho_aux[1] = 1;
  b.lambda = 2;
  b.limiar_erro = 1;
  b.ajuste_fluxo[0] = 0.02f;
  b.ajuste_fluxo[1] = 0.1f;
  const auto saida = textura(2, 2, {}, true);
  placa->despachar({shader("Busca", so::EstagioDoShader::Computacao), saida, 2, 2, {luma, luma, camera}, bloco(b)});
  r = lido(saida, 2, 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ((std::pair{r[i * 4], r[i * 4 + 1]}), (std::pair{0.0f, 0.0f})) << i;
  // A lone wrong vector in a still field is voted out by the median.
  std::vector<float> campo(9 * 4, 0);
  // Index 16 is the red of texel (1, 1), the centre of the 3×3 field.
  campo[4 * 4] = 40;
  const auto ruido = textura(3, 3, campo);
  Parametros s;
  s.tamanho_origem[0] = s.tamanho_origem[1] = 3;
  r = passe("Suave", 3, 3, {ruido}, s);
  // Among the nine vectors eight are zero, so the median is 0, where a mean would give 40 / 9 ≈
  // 4.4.
  EXPECT_EQ(r[4 * 4], 0);
}

// The whole object on the Vulkan card; its switches come from the installed platform's environment.
class GeradorNaPlacaVulkan : public ::quelmo::teste::ComMaquina {};

TEST_F(GeradorNaPlacaVulkan, AsVinteESeisEntradasCompilamEOObjetoNasce) {
  auto aberta = so::vulkan::abrir_placa_vulkan();
  ASSERT_TRUE(aberta) << aberta.error();
  // The opener hands over sole ownership; it becomes shared here because the generator and the
  // test both use the card.
  std::shared_ptr<so::DispositivoDaPlaca> compartilhada(std::move(*aberta));
  auto g = GpuDoGerador::criar(compartilhada, programa_de_geracao());
  ASSERT_TRUE(g) << g.error();
  ASSERT_TRUE((*g)->preparar(64, 48, false, 0));
  // Two equal frames through the default path: the generated frame equals the newest.
  std::vector<float> img;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) img.insert(img.end(), {0.2f + 0.01f * (x % 7), 0.3f, 0.05f * (y % 5), 1});
  std::vector<std::uint8_t> bgra;
  for (std::size_t i = 0; i < img.size(); i += 4) {
    // The floats are stored as red, green, blue, so the indices run backwards to write BGRA. The
    // cast truncates, which does no harm because the bytes themselves are the reference later.
    bgra.insert(bgra.end(), {static_cast<std::uint8_t>(img[i + 2] * 255), static_cast<std::uint8_t>(img[i + 1] * 255),
                             static_cast<std::uint8_t>(img[i] * 255), 255});
  }
  const auto captura = *compartilhada->criar_textura({.largura = 64, .altura = 48}, std::as_bytes(std::span(bgra)), "c");
  (*g)->receber_quadro_real(captura, {0, 0, 64, 48});
  (*g)->receber_quadro_real(captura, {0, 0, 64, 48});
  (*g)->estimar_movimento();
  const Textura alvo{*compartilhada->criar_textura({.largura = 64, .altura = 48}, {}, "alvo"), 64, 48};
  (*g)->compor_quadro(alvo, 64, 48, true, 0.5f);
  // The composed target is not read directly: it is copied into a texture created for reading back
  // and not for drawing.
  const auto copia = *compartilhada->criar_textura({.largura = 64, .altura = 48, .alvo = false, .leitura = true}, {}, "l");
  compartilhada->copiar(alvo.id, {0, 0, 64, 48}, copia);
  const auto lido_ = compartilhada->ler(copia).value();
  // The size has to be settled first, because std::equal with three iterators reads as many bytes
  // from the second range as the first one has.
  ASSERT_EQ(lido_.size(), bgra.size());
  EXPECT_TRUE(std::equal(bgra.begin(), bgra.end(), reinterpret_cast<const std::uint8_t*>(lido_.data())));
}

// The comparison's reads on the card: each size and format comes back as a read-back copy gives it,
// into the same Pixels from one read to the next.
TEST_F(GeradorNaPlacaVulkan, LeituraParaBgraDaOQueACopiaDeLeituraDa) {
  auto aberta = so::vulkan::abrir_placa_vulkan();
  ASSERT_TRUE(aberta) << aberta.error();
  std::shared_ptr<so::DispositivoDaPlaca> placa(std::move(*aberta));
  auto g = GpuDoGerador::criar(placa, programa_de_geracao());
  ASSERT_TRUE(g) << g.error();
  struct Caso {
    std::uint32_t largura, altura;
    so::FormatoDaPlaca formato;
    float potencia;
  };
  // The odd widths give rows of 148 and 296 bytes, and the sizes go up and down between rounds:
  // after 1920×1080 comes 3×2, where any leftover from the larger picture in the reused Pixels
  // would show.
  const Caso casos[] = {{37, 5, so::FormatoDaPlaca::Bgra8, 1.0f},
                        {1920, 1080, so::FormatoDaPlaca::Bgra8, 1.0f},
                        {3, 2, so::FormatoDaPlaca::Bgra8, 1.0f},
                        {37, 5, so::FormatoDaPlaca::Rgba16f, 1.0f / 2.2f},
                        {64, 48, so::FormatoDaPlaca::Rgba16f, 1.0f}};
  Pixels lido;
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.largura << "x" << c.altura << " formato " << static_cast<int>(c.formato));
    const std::size_t bpp = c.formato == so::FormatoDaPlaca::Bgra8 ? 4 : 8;
    std::vector<std::byte> conteudo(std::size_t{c.largura} * c.altura * bpp);
    // In the half-float cases odd offsets are the high bytes and stay below 0x3C. Since 0x3C00 is
    // 1.0, every channel is a non-negative number under 1, never an infinity or a NaN.
    for (std::size_t i = 0; i < conteudo.size(); ++i) {
      // Half floats kept finite: the high byte of each stays below the exponent's top.
      conteudo[i] = std::byte(bpp == 8 && i % 2 == 1 ? (i / 2) % 0x3C : (i * 7 + i / 5) % 251);
    }
    const Textura t{*placa->criar_textura({.largura = c.largura, .altura = c.altura, .formato = c.formato}, conteudo,
                                          "jogo"),
                    c.largura, c.altura};
    ASSERT_TRUE((*g)->ler_textura_para_bgra(t, c.formato, c.potencia, lido));
    const auto copia = *placa->criar_textura(
        {.largura = c.largura, .altura = c.altura, .formato = c.formato, .alvo = false, .leitura = true}, {}, "l");
    placa->copiar(t.id, {0, 0, c.largura, c.altura}, copia);
    const auto bytes = placa->ler(copia).value();
    // BGRA8 bytes are expected untouched, while half floats go through the conversion on the CPU
    // with the same exponent, so the card's result is held to the CPU's byte for byte.
    const Pixels esperado = c.formato == so::FormatoDaPlaca::Bgra8
                                ? Pixels{c.largura, c.altura, {reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                               reinterpret_cast<const std::uint8_t*>(bytes.data()) +
                                                                   bytes.size()}}
                                : meias_para_bgra(bytes, c.largura, c.altura, c.potencia);
    EXPECT_EQ(lido.largura, c.largura);
    EXPECT_EQ(lido.altura, c.altura);
    EXPECT_EQ(lido.bgra, esperado.bgra);
    placa->liberar(copia);
    placa->liberar(t.id);
  }
}

using casos_do_gerador::PlacaComPapeis;

// A textured scene panned by 8 px between two real frames: the in-between frame must beat both repeating
// the nearest frame and blending the two.
TEST_F(GeradorNaPlacaVulkan, PanoramicaInterpoladaVenceRepetirEMisturar) {
  auto aberta = so::vulkan::abrir_placa_vulkan();
  ASSERT_TRUE(aberta) << aberta.error();
  // The wrapper stands in front of the real card and lets the test look up the generator's
  // internal textures by the name of their role.
  auto espiao = std::make_shared<PlacaComPapeis>();
  espiao->d = std::shared_ptr<so::DispositivoDaPlaca>(std::move(*aberta));
  std::shared_ptr<so::DispositivoDaPlaca> placa = espiao;
  auto g = GpuDoGerador::criar(placa, programa_de_geracao());
  ASSERT_TRUE(g) << g.error();
  constexpr std::uint32_t W = 640, H = 360;
  ASSERT_TRUE((*g)->preparar(W, H, false, 0));
  std::uint32_t semente = 7;
  // The seed is captured by reference, so assigning it later makes the same lambda draw a
  // different scene.
  const auto imagem = [&](double deslocamento) { return casos_do_gerador::imagem_da_cena(W, H, deslocamento, 0, semente); };
  const auto A = imagem(0), B = imagem(8);
  // Order matters: A goes in first and B last, so t runs from A towards B, the newest frame.
  for (const auto* quadro : {&A, &B}) {
    const auto c = *placa->criar_textura({.largura = W, .altura = H}, std::as_bytes(std::span(*quadro)), "c");
    (*g)->receber_quadro_real(c, {0, 0, static_cast<std::int32_t>(W), static_cast<std::int32_t>(H)});
  }
  (*g)->estimar_movimento();
  // The finest symmetric field (1/4) holds the total motion, (8, 0), in image pixels.
  const auto campo = espiao->rgba("denso2");
  const std::uint32_t lq = W / 4, aq = H / 4;
  double erro = 0;
  int pontos = 0;
  // Leaves out 4 field texels, 16 image pixels, on each side: what pans in or out there has no
  // counterpart in the other frame.
  for (std::uint32_t y = 4; y < aq - 4; ++y)
    for (std::uint32_t x = 4; x < lq - 4; ++x) {
      // The HUD stands still while the scene moves, so the expected (8, 0) does not hold there.
      if (x * 4 < 120 && y * 4 < 76) continue;  // the HUD and its edge
      erro += std::hypot(campo[(y * lq + x) * 4] - 8.0, campo[(y * lq + x) * 4 + 1]);
      ++pontos;
    }
  EXPECT_LT(erro / pontos, 1.0) << "erro médio do campo";
  const Textura alvo{*placa->criar_textura({.largura = W, .altura = H}, {}, "alvo"), W, H};
  const auto copia = *placa->criar_textura({.largura = W, .altura = H, .alvo = false, .leitura = true}, {}, "l");
  for (const float t : {1.0f / 3, 0.5f, 2.0f / 3}) {
    // The scene is rendered again at the exact shift, 8t: about 2.67, 4 and 5.33 px for the three
    // times.
    const auto verdade = imagem(8.0 * t);
    (*g)->compor_quadro(alvo, W, H, true, t);
    placa->copiar(alvo.id, {0, 0, W, H}, copia);
    const auto bytes = placa->ler(copia).value();
    const auto psnr = [&](const auto& valor) {
      double soma = 0;
      int n = 0;
      for (std::uint32_t y = 16; y < H - 16; ++y)
        for (std::uint32_t x = 16; x < W - 16; ++x) {
          const double d = valor(x, y) - verdade[(y * W + x) * 4];
          soma += d * d;
          ++n;
        }
      // The floor on the mean error avoids dividing by zero for a perfect match, which then scores
      // about 138 dB.
      return 10 * std::log10(255.0 * 255.0 / std::max(soma / n, 1e-9));
    };
    // At t = 0.5 both real frames are equally near, and B is the one taken.
    const auto& perto = t < 0.5f ? A : B;
    const double gerado = psnr([&](auto x, auto y) { return double(std::to_integer<int>(bytes[(y * W + x) * 4])); });
    const double repetido = psnr([&](auto x, auto y) { return double(perto[(y * W + x) * 4]); });
    const double misturado =
        psnr([&](auto x, auto y) { return (1 - t) * A[(y * W + x) * 4] + t * B[(y * W + x) * 4]; });
    std::size_t hud_diferente = 0;
    // Counts pixels inside the HUD box that are not its flat level, 230. Even one would mean that
    // the scene's motion dragged or blended the HUD.
    for (std::uint32_t y = 20; y < 60; ++y)
      for (std::uint32_t x = 24; x < 104; ++x) hud_diferente += std::to_integer<int>(bytes[(y * W + x) * 4]) != 230;
    EXPECT_EQ(hud_diferente, 0u) << "o HUD sai igual ao quadro mais novo, t " << t;
    EXPECT_GT(gerado, repetido) << "t " << t;
    EXPECT_GT(gerado, misturado) << "t " << t;
  }
  // A cut to an unrelated scene: the in-between frame is the nearest real one, never a blend.
  semente = 99;
  const auto C = imagem(0);
  const auto c = *placa->criar_textura({.largura = W, .altura = H}, std::as_bytes(std::span(C)), "c");
  (*g)->receber_quadro_real(c, {0, 0, static_cast<std::int32_t>(W), static_cast<std::int32_t>(H)});
  (*g)->estimar_movimento();
  for (const float t : {0.25f, 0.75f}) {
    (*g)->compor_quadro(alvo, W, H, true, t);
    placa->copiar(alvo.id, {0, 0, W, H}, copia);
    const auto bytes = placa->ler(copia).value();
    // After the cut the pair is B and C, so t = 0.25 must show B and t = 0.75 must show C.
    const auto& perto = t < 0.5f ? B : C;
    std::size_t diferentes = 0;
    // Pixels that happen to match across the cut count as still and show the newest frame, one level off.
    for (std::size_t i = 0; i < perto.size(); ++i) {
      diferentes += std::abs(std::to_integer<int>(bytes[i]) - perto[i]) > 1;
    }
    EXPECT_EQ(diferentes, 0u) << "t " << t;
  }
}

}  // namespace
}  // namespace quelmo::gerador
