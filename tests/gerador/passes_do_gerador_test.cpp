// The passes the generator issues per real frame, per frame pair and per presented frame, over the
// recording card: which entry, into which texture, from which ones, with which constants.
#include <gtest/gtest.h>

#include <cstring>

#include "app/ambiente_do_app.hpp"
#include "frame_boost/escala.hpp"
#include "gerador/comparacao.hpp"
#include "gerador/cronometro.hpp"
#include "gerador/gpu_do_gerador.hpp"
#include "simulado/quadros/placa_gravadora.hpp"

namespace quelmo::gerador {
namespace {

using Op = so::simulado::OperacaoGravada;
using Linhas = std::vector<std::string>;

// Renders one recorded operation as a line that the tests compare as text. Copies read source
// first ("copia captura > anel0"), while draws and dispatches read target first ("Luma luma4_0 <
// anel0").
std::string resumo(const Op& o) {
  std::string origens;
  // An empty source becomes "-" so that its slot still counts. "Copia tela < -,anel0" therefore
  // tells that anel0 sits in the second slot, and the comma test, which looks at the text built so
  // far, still works after an empty first source.
  for (const auto& s : o.origens) origens += (origens.empty() ? "" : ",") + std::string(s.empty() ? "-" : s);
  const std::string alvo(o.alvo);
  switch (o.tipo) {
    case Op::Tipo::Copia: return "copia " + std::string(o.origens.at(0)) + " > " + alvo;
    case Op::Tipo::CopiaDeMip: return "copia_mip " + std::to_string(o.mip) + " " + std::string(o.origens.at(0)) + " > " + alvo;
    case Op::Tipo::Mips: return "mips " + alvo;
    case Op::Tipo::Limpeza: return "limpa " + alvo;
    case Op::Tipo::Leitura: return "le " + alvo;
    default: return std::string(o.entrada) + " " + alvo + " < " + origens;
  }
}

// Rebuilds the constants from the bytes recorded with the operation. The result is a copy, so it
// stays valid after the list of operations is cleared.
Parametros parametros_de(const Op& o) {
  Parametros p;
  std::memcpy(&p, o.parametros.data(), sizeof p);
  return p;
}

// Drives a real GpuDoGerador over a card that records operations, so a test can assert on the
// order, sources, viewports and constants of the passes without any drawing.
class PassesDoGerador : public teste::ComMaquina {
 protected:
  std::shared_ptr<so::simulado::PlacaGravadora> placa = std::make_shared<so::simulado::PlacaGravadora>();
  so::IdDaPlaca captura = 0;
  Textura tela;

  // Creates and prepares a generator, and as a side effect replaces captura and tela with new
  // textures on the current card. It returns null when creation fails, since a gtest ASSERT cannot
  // be used in a function that returns a value; callers therefore check the pointer themselves. A
  // failed preparar is reported but the generator is still returned.
  std::unique_ptr<GpuDoGerador> criar(std::uint32_t largura = 64, std::uint32_t altura = 48, bool hdr = false,
                                      std::uint32_t rotacao = 0) {
    auto g = GpuDoGerador::criar(placa, "");
    EXPECT_TRUE(g) << g.error();
    if (!g) return nullptr;
    EXPECT_TRUE((*g)->preparar(largura, altura, hdr, rotacao));
    captura = *placa->criar_textura({.largura = 200, .altura = 100}, {}, "captura");
    tela = {*placa->criar_textura({.largura = largura, .altura = altura}, {}, "tela"), largura, altura};
    return std::move(*g);
  }

  // Clears the record, runs f and returns one line per operation. The operations stay in
  // placa->operacoes afterwards, so a test can go on to check the viewport or constants of the
  // same run by index.
  Linhas gravado(const std::function<void()>& f) {
    placa->operacoes.clear();
    f();
    Linhas l;
    for (const auto& o : placa->operacoes) l.push_back(resumo(o));
    return l;
  }
};

// One configuration and the passes expected at each stage: first real frame, second real frame,
// motion estimation and generated frame. The cases are filled by position, so the order of these
// fields matters.
struct CasoDeVariante {
  const char* nome;
  std::vector<std::pair<const char*, const char*>> ambiente;
  bool so_copia = false;
  std::uint32_t niveis = 3;
  Linhas primeiro, segundo, movimento, gerado;
};

// Walks each configuration through the same sequence of calls and compares whole lists, so an
// extra, missing or reordered pass fails just as a wrong texture does.
TEST_F(PassesDoGerador, CadaVarianteEmiteExatamenteSeusPasses) {
  const Linhas entrada0 = {"copia captura > anel0", "Luma luma4_0 < anel0", "Luma luma16_0 < luma4_0"};
  const Linhas entrada1 = {"copia captura > anel1", "Luma luma4_1 < anel1", "Luma luma16_1 < luma4_1"};
  // Takes the first list by value, so the shared building blocks below are not altered when they
  // are joined.
  const auto mais = [](Linhas a, const Linhas& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Linhas camera = {"Camera candidatos_da_camera < luma16_0,luma16_1", "CameraMin camera < candidatos_da_camera"};
  // Builds the two passes of level k: patches first, then the dense field made from them. cima is
  // the result that seeds the level, the camera texture at level 0 and the previous dense field
  // after that. For k = 1 with cima "denso0" the first line is "DisPedaco pedacos1 <
  // gradiente1_0,gradiente1_1,denso0,camera".
  const auto nivel = [](const std::string& pedaco, const std::string& denso, int k, const std::string& cima) {
    const std::string g = "gradiente" + std::to_string(k);
    return Linhas{"DisPedaco " + pedaco + std::to_string(k) + " < " + g + "_0," + g + "_1," + cima + ",camera",
                  "DisDenso " + denso + std::to_string(k) + " < " + g + "_0," + g + "_1," + pedaco + std::to_string(k)};
  };
  const Linhas simetrico = mais(mais(nivel("pedacos", "denso", 0, "camera"), nivel("pedacos", "denso", 1, "denso0")),
                                nivel("pedacos", "denso", 2, "denso1"));
  // The forward and backward runs cover levels 0 and 1 in each case that has them, even with four
  // symmetric levels, and each level is seeded from its own direction.
  const Linhas frente = mais(nivel("frente_pedacos", "frente_denso", 0, "camera"),
                             nivel("frente_pedacos", "frente_denso", 1, "frente_denso0"));
  const Linhas tras = mais(nivel("tras_pedacos", "tras_denso", 0, "camera"),
                           nivel("tras_pedacos", "tras_denso", 1, "tras_denso0"));
  // Compares the level 1 fields of both directions, so it has to come after both runs; the mips
  // are then built from its result.
  const Linhas consistencia = {"Consistencia consistencia < frente_denso1,tras_denso1", "mips consistencia"};
  // Each search is seeded by the one before it, from luma16 down to luma2, so the order of the
  // first four lines is a data dependency.
  const Linhas blocos = {"Busca busca0 < luma16_0,luma16_1,camera", "Busca busca1 < luma8_0,luma8_1,busca0",
                         "Busca busca2 < luma4_0,luma4_1,busca1", "Busca busca3 < luma2_0,luma2_1,busca2",
                         "Amplia amplia < busca3,luma2_0,luma2_1", "Suave suave < amplia"};
  const Linhas antiga = {"Grossa grossa < luma16_0,luma16_1,camera", "Fina fina < luma4_0,luma4_1,grossa",
                         "Suave suave < fina"};
  const Linhas escolha_final = {"Escolha escolha < anel0,anel1,suave", "Final tela < anel0,anel1,escolha,mascara1"};
  // Lists the gradient passes of ring slot s for the first n levels, coarsest first. gradientes(1,
  // 3) ends with "Gradiente gradiente2_1 < luma4_1". The table of lumas has four entries, so n
  // must not exceed 4.
  const auto gradientes = [](int s, int n) {
    Linhas l;
    const char* lumas[] = {"luma16_", "luma8_", "luma4_", "luma2_"};
    for (int k = 0; k < n; ++k) {
      l.push_back("Gradiente gradiente" + std::to_string(k) + "_" + std::to_string(s) + " < " + lumas[k] +
                  std::to_string(s));
    }
    return l;
  };
  // The mask accumulates over time: the pass reads the previous mask and writes the other one,
  // which is why the final passes below read mascara1.
  const Linhas mascara = {"Mascara mascara1 < anel0,anel1,mascara0"};

  // Some expectations are easy to miss. luma2 is produced only for four levels and for the block
  // search. Without occlusion the final pass still binds consistencia, although no pass writes it
  // in that run. The value "x" for QUELMO_FG_FINAL gives the same final passes as leaving it unset
  // with the "antiga" search.
  const CasoDeVariante casos[] = {
      {"padrão",
       {},
       false,
       3,
       mais(mais(entrada0, {"LumaMeia luma8_0 < luma4_0"}), gradientes(0, 3)),
       mais(mais(mais(entrada1, {"LumaMeia luma8_1 < luma4_1"}), gradientes(1, 3)), mascara),
       mais(mais(mais(mais(camera, simetrico), frente), tras), consistencia),
       {"FinalBidirecional tela < anel0,anel1,denso2,mascara1,consistencia"}},
      {"sem oclusão",
       {{"QUELMO_FG_OCLUSAO", "0"}},
       false,
       3,
       mais(mais(entrada0, {"LumaMeia luma8_0 < luma4_0"}), gradientes(0, 3)),
       mais(mais(mais(entrada1, {"LumaMeia luma8_1 < luma4_1"}), gradientes(1, 3)), mascara),
       mais(camera, simetrico),
       {"FinalDenso tela < anel0,anel1,denso2,mascara1,consistencia"}},
      {"quatro níveis",
       {},
       false,
       4,
       mais(mais(entrada0, {"LumaMeia luma2_0 < anel0", "LumaMeia luma8_0 < luma4_0"}), gradientes(0, 4)),
       mais(mais(mais(entrada1, {"LumaMeia luma2_1 < anel1", "LumaMeia luma8_1 < luma4_1"}), gradientes(1, 4)),
            mascara),
       mais(mais(mais(mais(mais(camera, simetrico), nivel("pedacos", "denso", 3, "denso2")), frente), tras),
            consistencia),
       {"FinalBidirecional tela < anel0,anel1,denso3,mascara1,consistencia"}},
      {"blocos",
       {{"QUELMO_FG_BUSCA", "blocos"}, {"QUELMO_FG_FINAL", "x"}},
       false,
       3,
       mais(entrada0, {"LumaMeia luma2_0 < anel0", "LumaMeia luma8_0 < luma4_0"}),
       mais(mais(entrada1, {"LumaMeia luma2_1 < anel1", "LumaMeia luma8_1 < luma4_1"}), mascara),
       mais(camera, blocos),
       escolha_final},
      {"antiga",
       {{"QUELMO_FG_BUSCA", "antiga"}},
       false,
       3,
       entrada0,
       mais(entrada1, mascara),
       mais(camera, antiga),
       escolha_final},
      {"antiga suave",
       {{"QUELMO_FG_BUSCA", "antiga"}, {"QUELMO_FG_FINAL", "suave"}},
       false,
       3,
       entrada0,
       mais(entrada1, mascara),
       mais(camera, antiga),
       {"FinalSuave tela < anel0,anel1,suave,mascara1"}},
      {"suave só age nos blocos",
       {{"QUELMO_FG_FINAL", "suave"}},
       false,
       3,
       mais(mais(entrada0, {"LumaMeia luma8_0 < luma4_0"}), gradientes(0, 3)),
       mais(mais(mais(entrada1, {"LumaMeia luma8_1 < luma4_1"}), gradientes(1, 3)), mascara),
       mais(mais(mais(mais(camera, simetrico), frente), tras), consistencia),
       {"FinalBidirecional tela < anel0,anel1,denso2,mascara1,consistencia"}},
      {"só cópia",
       {},
       true,
       3,
       {"copia captura > anel0"},
       {"copia captura > anel1"},
       {},
       {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Variables outlive a case, so they are cleared before the next one sets its own. Otherwise
    // the "0" set for QUELMO_FG_OCLUSAO by "sem oclusão" would carry over to "quatro níveis",
    // which expects the consistency passes.
    for (const char* nome : {"QUELMO_FG_BUSCA", "QUELMO_FG_FINAL", "QUELMO_FG_OCLUSAO"}) {
      so::sistema().definir_ambiente(nome, std::nullopt);
    }
    for (const auto& [nome, valor] : c.ambiente) so::sistema().definir_ambiente(nome, std::string_view(valor));
    // A new generator per case starts again with no real frames, so the first one lands in slot 0
    // as the expected lists assume.
    auto g = criar();
    ASSERT_TRUE(g);
    // Both fields are set after preparar has run inside criar, and the next real frame must
    // already follow them.
    g->so_copia = c.so_copia;
    g->niveis_dis = c.niveis;
    const Retangulo area{10, 20, 64, 48};
    EXPECT_EQ(gravado([&] { g->estimar_movimento(); }), Linhas{}) << "sem par, sem movimento";
    EXPECT_EQ(gravado([&] { g->receber_quadro_real(captura, area); }), c.primeiro);
    EXPECT_EQ(g->atual(), 0u);
    // A generated frame needs two real ones. With one, the request for t = 0.5 falls back to
    // copying the frame in slot 0.
    EXPECT_EQ(gravado([&] { g->compor_quadro(tela, 64, 48, true, 0.5f); }), (Linhas{"Copia tela < -,anel0"}))
        << "gerado antes do segundo real é cópia";
    EXPECT_EQ(gravado([&] { g->receber_quadro_real(captura, area); }), c.segundo);
    EXPECT_EQ(g->atual(), 1u);
    EXPECT_EQ(g->reais(), 2u);
    // The copy-only case ends here, so its empty movement and generated lists are not compared.
    if (c.so_copia) continue;
    EXPECT_EQ(gravado([&] { g->estimar_movimento(); }), c.movimento);
    EXPECT_EQ(gravado([&] { g->compor_quadro(tela, 64, 48, true, 0.5f); }), c.gerado);
    // A non-generated frame shows the newest real one, now in slot 1.
    EXPECT_EQ(gravado([&] { g->compor_quadro(tela, 64, 48, false, 0); }), (Linhas{"Copia tela < -,anel1"}));
    // The third real frame goes back to slot 0 and blends into the other mask.
    const auto terceiro = gravado([&] { g->receber_quadro_real(captura, area); });
    // Must stop the test on an empty list, because front() and back() below are undefined on one.
    ASSERT_FALSE(terceiro.empty());
    EXPECT_EQ(terceiro.front(), "copia captura > anel0");
    // The older frame comes first among the sources: after the third frame that is anel1, with
    // anel0 the newer.
    EXPECT_EQ(terceiro.back(), "Mascara mascara0 < anel1,anel0,mascara1");
  }
}

// Uses 1920×1080 because 1080 does not divide evenly by 16: the coarsest level is 120×68, with
// 67.5 rounded up.
TEST_F(PassesDoGerador, ConstantesDosPasses) {
  auto g = criar(1920, 1080);
  ASSERT_TRUE(g);
  const Retangulo area{0, 0, 1920, 1080};
  g->receber_quadro_real(captura, area);
  g->receber_quadro_real(captura, area);
  placa->operacoes.clear();
  g->estimar_movimento();
  // A reference to the card's own list, so after each clear and new run ops shows the new
  // operations. References to single elements, such as p0 and d0, are valid only until the next
  // clear, while the constants taken out are copies.
  const auto& ops = placa->operacoes;
  ASSERT_GE(ops.size(), 4u);
  EXPECT_EQ(ops[0].viewport, (so::Janela2d{0, 0, 25, 25}));
  EXPECT_EQ(parametros_de(ops[0]).tamanho_origem[0], 120);
  EXPECT_EQ(ops[1].viewport, (so::Janela2d{0, 0, 1, 1}));
  // The patch dispatches use the one patch-grid rule: 29×16 at 1/16, 59×33 at 1/8.
  const Op& p0 = ops[2];
  EXPECT_EQ(p0.entrada, "DisPedaco");
  EXPECT_EQ(p0.grupos_x, 29u);
  EXPECT_EQ(p0.grupos_y, 16u);
  const auto k0 = parametros_de(p0);
  // lambda matches the reduction of the level: 16 at luma16 and 8 at luma8, checked further down
  // as k1.
  EXPECT_EQ(k0.lambda, 16);
  EXPECT_EQ(k0.limiar_erro, 2);
  EXPECT_EQ(k0.faixa_erro, 6);
  EXPECT_FLOAT_EQ(k0.ajuste_fluxo[0], 0.05f);
  EXPECT_FLOAT_EQ(k0.ajuste_fluxo[1], 0.2f);
  EXPECT_EQ(k0.extra[0], 0) << "o primeiro nível nunca propaga";
  const Op& d0 = ops[3];
  EXPECT_EQ(d0.viewport, (so::Janela2d{0, 0, 120, 68}));
  // The dense pass receives the width of the patch grid, 29, which must agree with the dispatch
  // that filled it.
  EXPECT_EQ(parametros_de(d0).tamanho_aux[0], 29);
  // Index 4 is the patch pass of level 1, after two camera passes and the two passes of level 0.
  // Here extra[0] is 1 because propagation is on by default from the second level.
  const auto k1 = parametros_de(ops[4]);
  EXPECT_EQ(ops[4].grupos_x, 59u);
  EXPECT_EQ(k1.lambda, 8);
  EXPECT_EQ(k1.extra[0], 1);
  // Changes the variable on a generator that already exists and has run, so a value cached at
  // creation or at the first estimate would fail the check below.
  so::sistema().definir_ambiente("QUELMO_FG_PROPAGA", std::string_view("0"));
  placa->operacoes.clear();
  g->estimar_movimento();
  EXPECT_EQ(parametros_de(ops[4]).extra[0], 0) << "lido a cada nível";
  so::sistema().definir_ambiente("QUELMO_FG_PROPAGA", std::nullopt);
  // Direction travels in rotacao: forward and backward runs follow the symmetric one.
  bool viu_frente = false, viu_tras = false;
  // The symmetric targets start with neither prefix and are passed over. One matching dispatch per
  // direction is enough to set its flag.
  for (const auto& o : ops) {
    if (o.entrada != "DisPedaco") continue;
    viu_frente |= o.alvo.starts_with("frente") && parametros_de(o).rotacao == 1;
    viu_tras |= o.alvo.starts_with("tras") && parametros_de(o).rotacao == 2;
  }
  EXPECT_TRUE(viu_frente && viu_tras);

  placa->operacoes.clear();
  g->compor_quadro(tela, 1920, 1080, true, 0.25f);
  ASSERT_EQ(ops.size(), 1u);
  const auto f = parametros_de(ops[0]);
  EXPECT_FLOAT_EQ(f.t, 0.25f);
  // The same fields carry different values per pass: the final pass gets 0.04 and 0.06 where the
  // patch passes got 2 and 6.
  EXPECT_FLOAT_EQ(f.limiar_erro, 0.04f);
  EXPECT_FLOAT_EQ(f.faixa_erro, 0.06f);
  EXPECT_FLOAT_EQ(f.texel_destino[0], 1.0f / 1920);
  EXPECT_EQ(f.hdr, 0);
}

// A rotated capture cannot be copied straight into the ring. It goes to captura_bruta in its
// captured orientation, and the Entrada pass then draws it into anel0.
TEST_F(PassesDoGerador, CapturaGiradaPassaPelaEntradaEHdrSoNaSaidaLinear) {
  auto g = criar(64, 48, true, 1);
  ASSERT_TRUE(g);
  auto* bruta = placa->textura_com_papel("captura_bruta");
  ASSERT_TRUE(bruta);
  EXPECT_EQ(bruta->descricao.largura, 48u) << "girada 90°: H×W";
  EXPECT_EQ(bruta->descricao.altura, 64u);
  // The ring texture must be a render target here, because Entrada draws into it instead of it
  // receiving a plain copy.
  EXPECT_TRUE(placa->textura_com_papel("anel0")->descricao.alvo);
  EXPECT_EQ(placa->textura_com_papel("anel0")->descricao.formato, so::FormatoDaPlaca::Rgba16f);
  const auto l = gravado([&] { g->receber_quadro_real(captura, {5, 6, 48, 64}); });
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l[0], "copia captura > captura_bruta");
  EXPECT_EQ(l[1], "Entrada anel0 < captura_bruta");
  // The copy box is given by its edges, not by its size: 5 + 48 = 53 on the right and 6 + 64 = 70
  // at the bottom.
  const auto& caixa = placa->operacoes[0].caixa;
  EXPECT_EQ(caixa.direita, 53u);
  EXPECT_EQ(caixa.base, 70u);
  const auto e = parametros_de(placa->operacoes[1]);
  EXPECT_EQ(e.rotacao, 1);
  // The source width sent is 64, that of the upright frame, and not the 48 of captura_bruta.
  EXPECT_EQ(e.tamanho_origem[0], 64);
  EXPECT_EQ(e.hdr, 1) << "HDR sem saída codificada";
}

// Preparing is all or nothing: the same arguments create no textures, and a failure halfway
// releases the new ones and leaves the earlier set in use.
TEST_F(PassesDoGerador, PreparacaoRepetidaNaoCriaEFalhaGuardaOConjuntoAnterior) {
  auto g = criar(64, 48);
  ASSERT_TRUE(g);
  const auto criadas = placa->texturas_criadas;
  const auto preparadas = g->texturas_preparadas();
  EXPECT_EQ(preparadas, 53u) << "o conjunto de um tamanho SDR sem giro";
  EXPECT_TRUE(g->preparar(64, 48, false, 0));
  EXPECT_EQ(placa->texturas_criadas, criadas) << "nada mudou, nada criado";
  // Makes one texture creation fail partway through the larger set, after others of that set have
  // been made.
  placa->textura_que_falha = 10;
  const auto r = g->preparar(128, 96, false, 0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "textura: Memória insuficiente (0x8007000E)");
  EXPECT_EQ(g->texturas_preparadas(), preparadas);
  EXPECT_EQ(placa->textura_com_papel("anel0")->descricao.largura, 64u) << "o conjunto antigo segue valendo";
  EXPECT_EQ(placa->texturas.size(), preparadas + 2) << "o que a tentativa fez foi solto (+ captura e tela)";
  // Size and format are those of the set in use and the rotation alone differs, which must still
  // count as a change. It also shows that a failed attempt does not block a later one.
  EXPECT_TRUE(g->preparar(64, 48, false, 1));
  EXPECT_TRUE(placa->textura_com_papel("captura_bruta")) << "só o giro mudou";
}

// The accounting misses no image the generator keeps: it equals what the card holds for it, summed from
// the card's own descriptions (every mip level at its own size).
TEST_F(PassesDoGerador, BytesNaPlacaSaoOsDasSuasTexturas) {
  // Sums the card's textures independently of the generator's own count. captura and tela are left
  // out because the fixture created them. A texel takes 8 bytes in Rgba16f, 2 in R16f and 4 in the
  // remaining formats.
  const auto da_placa = [&] {
    std::size_t n = 0;
    for (const auto& [id, t] : placa->texturas) {
      if (t.papel == "captura" || t.papel == "tela") continue;
      const std::size_t texel = t.descricao.formato == so::FormatoDaPlaca::Rgba16f ? 8
                                : t.descricao.formato == so::FormatoDaPlaca::R16f   ? 2
                                                                                    : 4;
      std::size_t w = t.descricao.largura, h = t.descricao.altura;
      // mips == 0 means a full chain down to 1×1; any other value counts as one level. mais is
      // decided before the sizes are halved, so the 1×1 level is included. A 4×3 texture with a
      // full chain adds 12 + 2 + 1 = 15 texels.
      for (bool mais = true; mais; w = std::max<std::size_t>(w / 2, 1), h = std::max<std::size_t>(h / 2, 1)) {
        n += w * h * texel;
        mais = t.descricao.mips == 0 && (w > 1 || h > 1);
      }
    }
    return n;
  };
  struct Caso {
    bool hdr;
    std::uint32_t rotacao;
  };
  for (const Caso c : {Caso{false, 0}, Caso{true, 1}}) {
    // A new card for each case keeps textures of the previous one out of the sum; criar then uses
    // this card.
    placa = std::make_shared<so::simulado::PlacaGravadora>();
    auto g = criar(64, 48, c.hdr, c.rotacao);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->bytes_na_placa(), da_placa()) << "só a preparação, hdr " << c.hdr;
    // The scale pair, the cursor and the read-back copy are made outside preparar, so each is
    // brought into being before the totals are compared again.
    ASSERT_TRUE(g->preparar_a_escala(96, 72));
    ASSERT_TRUE(g->subir_forma_do_cursor(std::vector<std::uint8_t>(16 * 16 * 4, 255), 16, 16));
    Pixels lido;
    ASSERT_TRUE(g->ler_textura_para_bgra(tela, so::FormatoDaPlaca::Bgra8, 1.0f, lido));
    EXPECT_EQ(g->bytes_na_placa(), da_placa()) << "com escala, cursor e cópia de leitura, hdr " << c.hdr;
    // A new size replaces the prepared set and the scale pair, and the total must drop the old
    // textures as well as add the new ones.
    ASSERT_TRUE(g->preparar(128, 96, c.hdr, c.rotacao));
    ASSERT_TRUE(g->preparar_a_escala(192, 144));
    EXPECT_EQ(g->bytes_na_placa(), da_placa()) << "o conjunto antigo não conta mais, hdr " << c.hdr;
  }
}

TEST_F(PassesDoGerador, ErroDeCompilacaoNaoDeixaObjeto) {
  placa->entrada_que_nao_compila = "Luma";
  // Calls the factory directly so that the error text can be read. No captura or tela exists
  // either, so the card must end up with no textures at all.
  const auto g = GpuDoGerador::criar(placa, "");
  ASSERT_FALSE(g);
  EXPECT_EQ(g.error(),
            "shader Luma não compilou: Falha não especificada (0x80004005) geracao.hlsl(1,1): error X3000: syntax "
            "error");
  EXPECT_TRUE(placa->texturas.empty());
  EXPECT_EQ(placa->entrada_de(1), "") << "o VS já criado foi solto";
}

TEST_F(PassesDoGerador, EscalaCursorEApresentacao) {
  auto g = criar(64, 48);
  ASSERT_TRUE(g);
  EXPECT_EQ(GpuDoGerador::criar(placa, "").value()->preparar_a_escala(96, 72).error(),
            "escala antes de preparar o gerador");
  const Retangulo area{0, 0, 64, 48};
  g->receber_quadro_real(captura, area);
  g->receber_quadro_real(captura, area);
  // A 16×16 shape needs 16 × 16 × 4 = 1024 bytes, so 10 bytes must be refused.
  EXPECT_EQ(g->subir_forma_do_cursor(std::vector<std::uint8_t>(10, 255), 16, 16).error(), "forma do cursor");
  std::vector<std::uint8_t> forma(16 * 16 * 4, 255);
  forma[0] = 200, forma[1] = 100, forma[2] = 50, forma[3] = 128;
  ASSERT_TRUE(g->subir_forma_do_cursor(forma, 16, 16));
  // Colour is multiplied by alpha before upload: 200 × 128 / 255 gives 100 and 50 × 128 / 255
  // gives 25. This agrees with the premultiplied blend checked on the cursor pass below.
  const auto& subida = placa->textura_com_papel("cursor")->conteudo;
  EXPECT_EQ(std::to_integer<int>(subida[0]), 100) << "sobe pré-multiplicada";
  EXPECT_EQ(std::to_integer<int>(subida[2]), 25);
  std::vector<std::uint32_t> apresentados;
  Textura bb{*placa->criar_textura({.largura = 128, .altura = 72}, {}, "back_buffer"), 128, 72};
  // The 96×72 picture is centred in a back buffer 128 wide, which leaves 16 pixels on each side.
  // The callback records its argument so that presentations can be counted.
  JanelaDeApresentacao janela{bb, so::FormatoDaPlaca::Bgra8, true, {16, 0, 96, 72}, true, {30, 40, 24, 24}, true, true,
                              [&](std::uint32_t i) { apresentados.push_back(i); }};
  // Without an upscale pair: composed at the fitted size, cursor still drawn.
  EXPECT_EQ(gravado([&] { g->apresentar_quadro(janela, false, 0, nullptr); }),
            (Linhas{"Copia back_buffer < -,anel1", "Cursor back_buffer < cursor"}));
  // Without the pair the picture is drawn from the origin, not at the 16-pixel offset of the fit.
  EXPECT_EQ(placa->operacoes[0].viewport, (so::Janela2d{0, 0, 96, 72}));
  ASSERT_TRUE(g->preparar_a_escala(96, 72));
  const auto criadas = placa->texturas_criadas;
  ASSERT_TRUE(g->preparar_a_escala(96, 72));
  EXPECT_EQ(placa->texturas_criadas, criadas);
  auto cronometro = CronometroDaPlaca::criar(*placa);
  ASSERT_TRUE(cronometro);
  // The frame is composed into escala_entrada, enlarged by Easu and written to the back buffer by
  // Rcas. The clear comes before Rcas because its viewport leaves the side bars uncovered, and the
  // cursor comes last so that it is neither scaled nor overwritten.
  EXPECT_EQ(gravado([&] { g->apresentar_quadro(janela, true, 0.5f, cronometro.get()); }),
            (Linhas{"FinalBidirecional escala_entrada < anel0,anel1,denso2,mascara1,consistencia",
                    "Easu escala_saida < escala_entrada", "limpa back_buffer", "Rcas back_buffer < escala_saida",
                    "Cursor back_buffer < cursor"}));
  const auto& ops = placa->operacoes;
  EXPECT_EQ(ops[3].viewport, (so::Janela2d{16, 0, 96, 72}));
  // The sharpness is sent as a power of two, 2^-0.2, about 0.87, and extra[0] carries the left
  // offset of the fitted picture.
  EXPECT_FLOAT_EQ(parametros_de(ops[3]).lambda, std::exp2(-0.2f));
  EXPECT_EQ(parametros_de(ops[3]).extra[0], 16);
  EXPECT_EQ(ops[4].mistura, so::MisturaDaPlaca::Premultiplicada);
  EXPECT_EQ(ops[4].viewport, (so::Janela2d{30, 40, 24, 24}));
  EXPECT_EQ(parametros_de(ops[4]).extra[3], 24);
  EXPECT_EQ(apresentados, (std::vector<std::uint32_t>{1, 1}));
  cronometro->colher();
  EXPECT_EQ(cronometro->medidas, 1u);
  // With an empty back buffer the call must record no pass and skip the callback, so the count
  // stays at 2.
  janela.back_buffer = {};
  EXPECT_EQ(gravado([&] { g->apresentar_quadro(janela, false, 0, nullptr); }), Linhas{});
  EXPECT_EQ(apresentados.size(), 2u) << "sem back buffer nada é apresentado";
}

// A comparison request stays pending until a real frame is presented in a visible window, and it
// is then served with the central third of both the game image and the screen image.
TEST_F(PassesDoGerador, ComparacaoDaEscalaNumQuadroRealPedido) {
  auto g = criar(64, 48);
  ASSERT_TRUE(g);
  g->receber_quadro_real(captura, {0, 0, 64, 48});
  ASSERT_TRUE(g->preparar_a_escala(96, 72));
  // Blue = column, green = row, so a crop tells where it came from.
  const auto padrao = [](so::simulado::TexturaGravada& t) {
    // Each coordinate is stored in a single byte, which works because these textures are at most
    // 128 wide. The contents are addressed as packed rows of 4 bytes per texel.
    for (std::uint32_t y = 0; y < t.descricao.altura; ++y) {
      for (std::uint32_t x = 0; x < t.descricao.largura; ++x) {
        auto* p = t.conteudo.data() + (std::size_t{y} * t.descricao.largura + x) * 4;
        p[0] = std::byte(x), p[1] = std::byte(y), p[2] = std::byte{0}, p[3] = std::byte{255};
      }
    }
  };
  Textura bb{*placa->criar_textura({.largura = 128, .altura = 72}, {}, "back_buffer"), 128, 72};
  padrao(*placa->textura_com_papel("back_buffer"));
  padrao(*placa->textura_com_papel("escala_entrada"));
  JanelaDeApresentacao janela{bb, so::FormatoDaPlaca::Bgra8, true, {16, 0, 96, 72}, false, {}, false, true, {}};
  // The slot is reached through a function and shared with the generator, which is how a request
  // made here is seen inside apresentar_quadro.
  auto& slot = frame_boost::comparacao_da_escala();
  slot.pedir();
  g->apresentar_quadro(janela, true, 0.5f, nullptr);
  EXPECT_EQ(slot.estado(), frame_boost::ComparacaoDaEscala::Estado::Pedida) << "quadro gerado não serve";
  janela.visivel = false;
  g->apresentar_quadro(janela, false, 0, nullptr);
  EXPECT_EQ(slot.estado(), frame_boost::ComparacaoDaEscala::Estado::Pedida) << "janela escondida não serve";
  janela.visivel = true;
  // The recording card draws nothing, so the contents set above reach the read-back unchanged.
  g->apresentar_quadro(janela, false, 0, nullptr);
  const auto pronta = slot.tomar();
  ASSERT_TRUE(pronta);
  EXPECT_EQ(pronta->jogo_largura, 64u);
  EXPECT_EQ(pronta->tela_largura, 96u);
  EXPECT_EQ(pronta->tela_altura, 72u);
  // Reads the width at byte 18 and the height at byte 22 of the BMP header. The height is stored
  // negative, meaning rows from top to bottom, so it is negated here and the first pixel, at byte
  // 54, is the top left one.
  const auto largura_do_bmp = [](const std::vector<std::uint8_t>& f) {
    std::int32_t l, a;
    std::memcpy(&l, f.data() + 18, 4);
    std::memcpy(&a, f.data() + 22, 4);
    return std::pair{l, -a};
  };
  // A third of 96×72 is 32×24, and a third of 64×48 is 21×16 with the fraction dropped.
  EXPECT_EQ(largura_do_bmp(pronta->tela), (std::pair{32, 24}));
  EXPECT_EQ(largura_do_bmp(pronta->jogo), (std::pair{21, 16}));
  EXPECT_EQ(pronta->tela[54], 16 + 32) << "coluna do encaixe mais a do terço central";
  EXPECT_EQ(pronta->tela[55], 24);
  // The game crop starts at its own third, column 21 and row 16, with no fit offset because
  // escala_entrada holds nothing but the picture.
  EXPECT_EQ(pronta->jogo[54], 21);
  EXPECT_EQ(pronta->jogo[55], 16);
  // The read copies stay for the next comparison: asking again creates nothing.
  const std::size_t criadas = placa->texturas_criadas;
  slot.pedir();
  g->apresentar_quadro(janela, false, 0, nullptr);
  ASSERT_TRUE(slot.tomar());
  EXPECT_EQ(placa->texturas_criadas, criadas) << "nenhuma cópia de leitura nova";
}

// Decides whether a capture repeats the last real frame from a single half-float, the mean
// difference, and counts each repeat in iguais.
TEST_F(PassesDoGerador, QuadroRepetidoPelaMediaDaDiferenca) {
  auto g = criar(64, 48, false, 1);
  ASSERT_TRUE(g);
  std::uint64_t iguais = 0;
  EXPECT_FALSE(g->quadro_repetido(captura, {0, 0, 64, 48}, iguais)) << "sem quadro real ainda";
  g->receber_quadro_real(captura, {0, 0, 64, 48});
  auto* leitura = placa->textura_com_papel("repetido_leitura");
  ASSERT_TRUE(leitura);
  // 0x0021 is 1.97e-6 and 0x0022 is 2.03e-6; a NaN keeps the frame.
  const std::pair<std::uint16_t, bool> casos[] = {{0x0000, true}, {0x0021, true}, {0x0022, false},
                                                  {0x3C00, false}, {0x7E00, false}};
  // The recording card computes nothing, so each value is planted in the read-back texture. These
  // small halves are subnormal, worth n / 2^24: 0x0021 is 33 / 2^24 and 0x0022 is 34 / 2^24, on
  // either side of the limit. 0x3C00 is 1.0.
  for (const auto& [meia, repetido] : casos) {
    std::memcpy(leitura->conteudo.data(), &meia, 2);
    const auto antes = iguais;
    EXPECT_EQ(g->quadro_repetido(captura, {0, 0, 64, 48}, iguais), repetido) << std::hex << meia;
    EXPECT_EQ(iguais, antes + (repetido ? 1 : 0));
  }
  placa->operacoes.clear();
  g->quadro_repetido(captura, {0, 0, 64, 48}, iguais);
  Linhas l;
  for (const auto& o : placa->operacoes) l.push_back(resumo(o));
  // The check works on its own repetido textures and leaves the ring alone. At 64×48 the luma4
  // difference is 16×12, so mip 4 is the 1×1 level that holds the mean; it has to be copied to the
  // readable texture before it is read.
  EXPECT_EQ(l, (Linhas{"copia captura > captura_bruta", "Entrada repetido_copia < captura_bruta",
                       "Luma repetido_luma4 < repetido_copia", "Luma repetido_luma16 < repetido_luma4",
                       "Diferenca repetido_diferenca < repetido_luma4,luma4_0", "mips repetido_diferenca",
                       "copia_mip 4 repetido_diferenca > repetido_leitura", "le repetido_leitura"}));
}

}  // namespace
}  // namespace quelmo::gerador
