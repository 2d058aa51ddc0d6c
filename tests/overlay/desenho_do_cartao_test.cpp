// The FPS card's picture: what each mode shows and where (the pixels themselves are compared with the
// page's in the browser, tests/navegador/desenhos_por_cima.test.js).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "overlay/desenho_do_cartao.hpp"

namespace quelmo::overlay {
namespace {

std::vector<const base::Texto*> textos(const base::Desenho& d) {
  std::vector<const base::Texto*> r;
  for (const auto& p : d.pecas)
    if (const auto* t = std::get_if<base::Texto>(&p)) r.push_back(t);
  return r;
}

std::vector<base::Forma> formas(const base::Desenho& d) {
  std::vector<base::Forma> r;
  for (const auto& p : d.pecas)
    if (const auto* f = std::get_if<base::Forma>(&p)) r.push_back(*f);
  return r;
}

std::string corridos(const base::Texto& t) {
  std::string s;
  for (const auto& r : t.trechos) s += (s.empty() ? "" : "|") + r.texto;
  return s;
}

LeituraDoOverlay detalhada() {
  return {.modo = ModoDoOverlay::Detalhado, .fps = 144, .low_1pct = 98, .quadro_ms = 8.333};
}

TEST(DesenhoDoCartao, CompactoComoOContadorDoJogoEOMascoteSoAceso) {
  const auto apagado = desenho_do_cartao(cartao_da_leitura({.modo = ModoDoOverlay::Minimo, .fps = 1240}, false));
  EXPECT_EQ(std::pair(apagado.largura, apagado.altura), tamanho_do_cartao(ModoDoOverlay::Minimo));
  EXPECT_TRUE(formas(apagado).empty()) << "no frame, no mascot";
  ASSERT_EQ(textos(apagado).size(), 1u);
  const auto& t = *textos(apagado)[0];
  EXPECT_EQ(corridos(t), "1.240|fps");
  EXPECT_EQ(t.x, 6);
  EXPECT_EQ(t.familia, "Segoe UI");
  EXPECT_EQ(t.trechos[1].espaco_antes, 0) << "no gap between number and unit";

  const auto aceso = desenho_do_cartao(cartao_da_leitura({.modo = ModoDoOverlay::Minimo, .fps = 117}, true));
  const auto f = formas(aceso);
  ASSERT_FALSE(f.empty());
  // After the text; the body amber; the whole mascot right of the number and inside the card.
  EXPECT_TRUE(std::holds_alternative<base::Texto>(aceso.pecas.front()));
  const auto& corpo = f[f.size() - 4];
  EXPECT_EQ(corpo.preenchimento, (base::Rgba{0xf0, 0xa0, 0x20, 255}));
  EXPECT_GT(corpo.cx - corpo.meia_largura, 6 + largura_estimada("117fps", 15));
  EXPECT_LT(corpo.cx + corpo.meia_largura, aceso.largura);
}

TEST(DesenhoDoCartao, DetalhadoComMolduraMascoteNumeroEEtiqueta) {
  auto l = detalhada();
  const auto d = desenho_do_cartao(cartao_da_leitura(l, false));
  EXPECT_EQ(std::pair(d.largura, d.altura), tamanho_do_cartao(ModoDoOverlay::Detalhado));
  const auto f = formas(d);
  ASSERT_EQ(f.size(), 6u) << "background, border, the mascot's four shapes";
  EXPECT_EQ(f[0].preenchimento, (base::Rgba{6, 6, 8, 184}));
  EXPECT_EQ(f[0].raio, 14);
  EXPECT_EQ(f[1].traco, (base::Rgba{255, 255, 255, 31}));
  EXPECT_EQ(f[2].preenchimento, (base::Rgba{0xf2, 0xf2, 0xf3, 255}));
  // The mascot's 22-pixel box at the content's left edge, inside the 1 + 12 pixel frame and padding.
  EXPECT_DOUBLE_EQ(f[2].cx - 11, 13);
  auto t = textos(d);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(corridos(*t[0]), "144|FPS");
  EXPECT_EQ(t[0]->x, 13 + 22 + 2 + 6);
  EXPECT_EQ(corridos(*t[1]), "1% pior |98");
  EXPECT_EQ(corridos(*t[2]), "quadro |8,3| ms");
  EXPECT_LT(t[0]->y_da_base, t[1]->y_da_base);
  EXPECT_LT(t[1]->y_da_base, t[2]->y_da_base);

  l.boost = 2;
  l.na_tela = 288;
  const auto com_boost = desenho_do_cartao(cartao_da_leitura(l, false));
  t = textos(com_boost);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(corridos(*t[1]), "2×");
  EXPECT_EQ(t[1]->ancora, base::Ancora::Fim);
  EXPECT_EQ(t[1]->x, 220 - 13 - 1 - 6) << "the tag's border and padding end at the content's right edge";
  EXPECT_TRUE(t[1]->caixa);
}

TEST(DesenhoDoCartao, OsItensFicamCentradosNaAlturaDoCartao) {
  // Fewer lines under the number move the first line down by half the room they leave.
  auto l = detalhada();
  const double com_duas = textos(desenho_do_cartao(cartao_da_leitura(l, false)))[0]->y_da_base;
  l.boost = 2;
  const double com_uma = textos(desenho_do_cartao(cartao_da_leitura(l, false)))[0]->y_da_base;
  EXPECT_DOUBLE_EQ(com_uma - com_duas, (15 + 4) / 2.0);
}

TEST(DesenhoDoCartao, ANotaQuebraNaLarguraDoCartao) {
  EXPECT_EQ(quebrar_em_linhas(NOTA_SEM_ADMINISTRADOR, 10.5, 194),
            (std::vector<std::string>{"Abra o QUELMO como administrador", "para medir"}));
  EXPECT_EQ(quebrar_em_linhas("  um  dois ", 10, 1000), (std::vector<std::string>{"um dois"}));
  EXPECT_EQ(quebrar_em_linhas("anticonstitucionalissimamente curto", 10, 50),
            (std::vector<std::string>{"anticonstitucionalissimamente", "curto"}));
  const LeituraDoOverlay l{.modo = ModoDoOverlay::Detalhado, .nota = std::string(NOTA_SEM_ADMINISTRADOR)};
  const auto d = desenho_do_cartao(cartao_da_leitura(l, false));
  const auto t = textos(d);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(corridos(*t[1]), "Abra o QUELMO como administrador");
  EXPECT_DOUBLE_EQ(t[2]->y_da_base - t[1]->y_da_base, 10.5 * 1.25);
}

// At a monitor's scale every length of the layout is that many device pixels: the box, its corners,
// the text, the gaps; the lines keep their order and places relative to the box.
TEST(DesenhoDoCartao, NaEscalaDoMonitorTudoCresceJunto) {
  auto l = detalhada();
  l.boost = 2;
  for (const double s : {1.25, 1.5, 2.0}) {
    const auto um = desenho_do_cartao(cartao_da_leitura(l, false));
    const auto d = desenho_do_cartao(cartao_da_leitura(l, false), s);
    EXPECT_EQ(std::pair(d.largura, d.altura), tamanho_do_cartao(ModoDoOverlay::Detalhado, s)) << s;
    EXPECT_EQ(d.largura, std::lround(220 * s)) << s;
    const auto f1 = formas(um), fs = formas(d);
    ASSERT_EQ(f1.size(), fs.size()) << s;
    EXPECT_DOUBLE_EQ(fs[0].raio, 14 * s);
    EXPECT_DOUBLE_EQ(fs[1].espessura_do_traco, 1 * s);
    const auto t1 = textos(um), ts = textos(d);
    ASSERT_EQ(t1.size(), ts.size()) << s;
    for (std::size_t i = 0; i < t1.size(); ++i) {
      EXPECT_EQ(corridos(*t1[i]), corridos(*ts[i]));
      for (std::size_t j = 0; j < t1[i]->trechos.size(); ++j)
        EXPECT_DOUBLE_EQ(ts[i]->trechos[j].tamanho_px, t1[i]->trechos[j].tamanho_px * s) << corridos(*ts[i]);
    }
    EXPECT_EQ(ts[0]->x, (13 + 22 + 2 + 6) * s);
    EXPECT_EQ(ts[1]->x, d.largura - (13 + 1 + 6) * s) << "the tag still ends at the content's right edge";
  }
  const auto compacto = desenho_do_cartao(cartao_da_leitura({.modo = ModoDoOverlay::Minimo, .fps = 117}, true), 1.5);
  EXPECT_EQ(std::pair(compacto.largura, compacto.altura), std::pair(177, 48));
  EXPECT_DOUBLE_EQ(textos(compacto)[0]->trechos[0].tamanho_px, 22.5);
  // A scale that is no number is no scale.
  EXPECT_EQ(desenho_do_cartao(cartao_da_leitura(l, false), std::nan("")), desenho_do_cartao(cartao_da_leitura(l, false)));
}

// The platform's measure of its font, not the estimate, says where the note wraps and where the
// compact mascot goes: in a font wider than the estimate the note wraps sooner, and no line is
// measured wider than the box's content.
TEST(DesenhoDoCartao, ANotaEOMascoteSeguemAMedidaDaFonte) {
  const LeituraDoOverlay l{.modo = ModoDoOverlay::Detalhado, .nota = std::string(NOTA_SEM_ADMINISTRADOR)};
  std::vector<std::string> medidos;
  const base::MedidorDeTexto larga = [&](const base::Texto& t) {
    double w = 0;
    for (const auto& r : t.trechos) w += r.espaco_antes + 1.6 * largura_estimada(r.texto, r.tamanho_px, r.espacamento);
    medidos.push_back(t.trechos.empty() ? "" : t.trechos.front().texto);
    return w;
  };
  const auto d = desenho_do_cartao(cartao_da_leitura(l, false), 1.5, larga);
  const auto t = textos(d);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(corridos(*t[1]), "Abra o QUELMO como") << "the estimate would keep \"administrador\" on this line";
  const double conteudo = d.largura - 2 * 13 * 1.5;
  std::string junto;
  for (std::size_t i = 1; i < t.size(); ++i) {
    EXPECT_LE(larga(*t[i]), conteudo) << corridos(*t[i]);
    EXPECT_EQ(t[i]->x, 13 * 1.5);
    junto += (junto.empty() ? "" : " ") + corridos(*t[i]);
  }
  EXPECT_EQ(junto, NOTA_SEM_ADMINISTRADOR) << "every word, in order";
  EXPECT_FALSE(medidos.empty());

  // The compact mascot right after the measured number and unit, 6 logical units on.
  const base::MedidorDeTexto fixa = [](const base::Texto&) { return 50.0; };
  const auto c = desenho_do_cartao(cartao_da_leitura({.modo = ModoDoOverlay::Minimo, .fps = 117}, true), 2.0, fixa);
  const auto f = formas(c);
  ASSERT_GE(f.size(), 4u);
  const auto& corpo = f[f.size() - 4];
  EXPECT_DOUBLE_EQ(corpo.cx - 15 * 2.0 / 2, std::floor(6 * 2.0 + 50 + 6 * 2.0 + 0.5));
}

}  // namespace
}  // namespace quelmo::overlay
