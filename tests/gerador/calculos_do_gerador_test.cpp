// Level, grid and mip sizes; fitting the game into the output; the scale advice; capture texts; the plan.
#include <gtest/gtest.h>

#include "gerador/encaixe.hpp"
#include "gerador/tamanhos.hpp"

namespace quelmo::gerador {
namespace {

using T = Tamanho;

// Covers both ends of the size calculation: a single pixel, where every size stays at 1 so that no
// texture or grid is empty, and 1080p, where the rounding shows.
TEST(TamanhosDoGerador, UmPixelNuncaDaZeroE1080pDaAsGradesConhecidas) {
  const auto um = tamanhos_do_gerador(1, 1);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(um.niveis[k], (T{1, 1})) << k;
    EXPECT_EQ(um.pedacos[k], (T{1, 1})) << k;
    EXPECT_EQ(um.blocos[k], (T{1, 1})) << k;
  }
  const auto hd = tamanhos_do_gerador(1920, 1080);
  // Coarsest level first, each side being half of the next finer one rounded up. For the height,
  // 1080 gives 540, 270, 135 and then 68, since 67.5 goes up.
  const T niveis[] = {{120, 68}, {240, 135}, {480, 270}, {960, 540}};
  const T pedacos[] = {{29, 16}, {59, 33}, {119, 67}, {239, 134}};
  // Blocks are 8 pixels wide at their own level, rounded up: 120 / 8 = 15 and 68 / 8 = 8.5, which
  // becomes 9.
  const T blocos[] = {{15, 9}, {30, 17}, {60, 34}, {120, 68}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(hd.niveis[k], niveis[k]) << k;
    EXPECT_EQ(hd.pedacos[k], pedacos[k]) << k;
    EXPECT_EQ(hd.blocos[k], blocos[k]) << k;
  }
  // Odd sides round up at every level.
  const auto impar = tamanhos_do_gerador(17, 9);
  // Halving 17 and rounding up each time gives 9, 5, 3, 2, and 9 gives 5, 3, 2, 1. The sixteenth
  // is therefore 2×1.
  EXPECT_EQ(impar.meio, (T{9, 5}));
  EXPECT_EQ(impar.quarto, (T{5, 3}));
  EXPECT_EQ(impar.dezesseis, (T{2, 1}));
}

TEST(TamanhosDoGerador, GradeDePedacosEMips) {
  // The pairs follow one patch for the first 8 pixels and one more for each further 4 begun. A
  // side of 13 has 5 beyond the first patch, so 1 + 2 = 3, and 120 gives 1 + 28 = 29. A side of 0
  // still gives 1.
  const std::pair<std::uint32_t, std::uint32_t> grade[] = {{0, 1}, {1, 1}, {8, 1}, {9, 2}, {12, 2}, {13, 3}, {120, 29}};
  for (const auto& [lado, n] : grade) EXPECT_EQ(lado_da_grade_de_pedacos(lado), n) << lado;
  // The larger side decides: 480 lies between 256 and 512 and needs 9 mips, and a 1×1024 strip
  // needs 11 although its width is already 1.
  const std::pair<T, std::uint32_t> mips[] = {{{1, 1}, 1}, {{2, 1}, 2}, {{480, 270}, 9}, {{1920, 1080}, 11}, {{1, 1024}, 11}};
  for (const auto& [t, n] : mips) EXPECT_EQ(mips_para(t), n) << t.largura << "x" << t.altura;
}

TEST(EncaixeNaTela, CentraMantendoOAspecto) {
  struct Caso {
    std::int32_t a, b, c, d;
    std::optional<Retangulo> esperado;
  };
  // The game size comes first, then the output. The smaller ratio wins and the rest is split
  // evenly: 1280×720 into 1920×1200 scales by 1.5 to 1920×1080, leaving 120 rows, 60 above. A game
  // side of 63 or an output side of zero or less gives no rectangle.
  const Caso casos[] = {
      {1280, 720, 1920, 1200, Retangulo{0, 60, 1920, 1080}},
      {1280, 720, 1920, 1080, Retangulo{0, 0, 1920, 1080}},
      {1024, 768, 1920, 1080, Retangulo{240, 0, 1440, 1080}},
      {63, 720, 1920, 1080, std::nullopt},
      {1280, 63, 1920, 1080, std::nullopt},
      {1280, 720, 0, 1080, std::nullopt},
      {1280, 720, 1920, -1, std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(encaixar_na_tela(c.a, c.b, c.c, c.d), c.esperado) << c.a << "x" << c.b;
}

TEST(AvisoDaEscala, SugereOTamanhoDoPresetSoQuandoOJogoVoltouAoTamanhoDaTela) {
  EXPECT_EQ(aviso_da_escala_para(1920, 1080, 1900, 1040, 1),
            "O jogo voltou para 1900×1040 sozinho: escolha 1280×720 em janela sem bordas no menu de vídeo dele e a "
            "escala passa a ganhar FPS.");
  // A width of 1800 is 93.75 % of 1920, so no advice is given even though the height matches in
  // full.
  EXPECT_EQ(aviso_da_escala_para(1920, 1080, 1800, 1080, 1), std::nullopt);
  EXPECT_EQ(aviso_da_escala_para(1920, 1080, 1920, 1026, 1).has_value(), true) << "95 % exatos ainda avisam";
  const auto doze = aviso_da_escala_para(100, 100, 100, 100, 3);
  ASSERT_TRUE(doze);
  EXPECT_NE(doze->find("escolha 64×64"), std::string::npos) << "nunca abaixo de 64";
}

TEST(ErroDaCaptura, CodigosConhecidosTemTextoProprio) {
  // Calling rfind with position 0 tests for a prefix, so the message must begin with this text.
  EXPECT_EQ(mensagem_do_erro_de_captura(0x80070005u, "x").rfind("O Windows está numa tela protegida", 0), 0u);
  EXPECT_EQ(mensagem_do_erro_de_captura(0x887A0022u, "x").rfind("Outros programas já capturam", 0), 0u);
  EXPECT_EQ(mensagem_do_erro_de_captura(0x887A0004u, "x").rfind("Neste computador o monitor", 0), 0u);
  EXPECT_EQ(mensagem_do_erro_de_captura(0x80004005u, "Falha não especificada"),
            "a captura da tela não abriu: Falha não especificada");
}

TEST(PlanoDeApresentacao, GeradosEmOrdemEORealPorUltimo) {
  // With a multiplier of 0 or 1, or an interval that is not positive, nothing can be placed
  // between frames: the plan is the real frame alone, shown at the base time.
  for (auto [m, d] : {std::pair<std::uint8_t, double>{0, 0.03}, {1, 0.03}, {4, 0.0}, {4, -1.0}}) {
    const auto p = plano_de_apresentacao(5.0, d, m);
    ASSERT_EQ(p.size(), 1u) << int(m);
    EXPECT_EQ(p[0].tipo, EntradaDoPlano::Real);
    EXPECT_EQ(p[0].quando, 5.0);
  }
  // An interval of 0.03 split in three gives steps of 0.01. The generated frames come at 10.0 and
  // 10.01 and the real one at 10.02, so the real frame is held back to let the others go first.
  const auto tres = plano_de_apresentacao(10.0, 0.03, 3);
  ASSERT_EQ(tres.size(), 3u);
  EXPECT_EQ(tres[0].tipo, EntradaDoPlano::Gerado);
  EXPECT_FLOAT_EQ(tres[0].t, 1.0f / 3);
  EXPECT_DOUBLE_EQ(tres[0].quando, 10.0);
  EXPECT_FLOAT_EQ(tres[1].t, 2.0f / 3);
  EXPECT_DOUBLE_EQ(tres[1].quando, 10.01);
  EXPECT_EQ(tres[2].tipo, EntradaDoPlano::Real);
  EXPECT_DOUBLE_EQ(tres[2].quando, 10.02);
  // A multiplier of 12 is capped at 8 entries: seven generated frames at k/8, then the real one.
  const auto doze = plano_de_apresentacao(0, 1, 12);
  ASSERT_EQ(doze.size(), 8u);
  for (int k = 1; k < 8; ++k) EXPECT_FLOAT_EQ(doze[k - 1].t, k / 8.0f);
}

}  // namespace
}  // namespace quelmo::gerador
