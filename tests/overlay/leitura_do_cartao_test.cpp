// The FPS card's arithmetic: the frame windows, the worst 1%, smoothing and its 3 s hold, the reading
// chosen between PresentMon and the frame generator, the corners and the page's JSON.
#include <gtest/gtest.h>

#include "gerador/estado_do_gerador.hpp"
#include "overlay/cartao_de_fps.hpp"

namespace quelmo::overlay {
namespace {

// Frame starts `passo` seconds apart, the last at `fim`.
std::deque<double> quadros(std::size_t n, double passo, double fim) {
  std::deque<double> d;
  // Oldest first, as the measurement expects: quadros(3, 0.5, 10) gives 9, 9.5, 10. Counting back
  // from `fim` makes the last stamp exactly `fim`, with no summed rounding error.
  for (std::size_t i = 0; i < n; ++i) d.push_back(fim - static_cast<double>(n - 1 - i) * passo);
  return d;
}

TEST(MedidaDosQuadros, UltimoSegundoEPiorUmPorCento) {
  const double agora = 1000;
  // 999 gaps over 10 s: no low yet.
  auto d = quadros(1000, 0.0099, agora);
  auto m = medir_quadros(d, agora);
  EXPECT_FALSE(m.low_1pct);
  // 1000 gaps, ten of them long (50 ms): the low is 1000 / 50.
  d = quadros(991, 0.008, agora - 0.5);
  std::deque<double> antes;
  double t = d.front();
  // t starts at the oldest stamp and steps back before each push, so the ten long gaps join the
  // short ones without a seam. The oldest stamp ends up 0.5 + 7.92 + 0.5 = 8.92 s old, inside the
  // 10 s window.
  for (int i = 0; i < 10; ++i) antes.push_front(t -= 0.05);
  d.insert(d.begin(), antes.begin(), antes.end());
  ASSERT_EQ(d.size(), 1001u);
  m = medir_quadros(d, agora);
  ASSERT_TRUE(m.low_1pct);
  // 1% of 1000 gaps is ten, exactly the long ones. One short gap among them would raise the result
  // above 20.
  EXPECT_NEAR(*m.low_1pct, 20.0, 1e-6);
  ASSERT_TRUE(m.fps);
  // The newest stamp is 0.5 s old, and 0.5 / 0.008 = 62.5, so steps 0 to 62 back from it fall
  // inside the second: 63 frames.
  EXPECT_EQ(*m.fps, 63.0);  // the frames in (agora-1, agora]
  // The frame time comes from the gaps between frames. Dividing 1000 by the count of 63 would give
  // about 15.9.
  EXPECT_NEAR(*m.quadro_ms, 8.0, 1e-6);

  // One frame in the last second: nothing to count.
  m = medir_quadros({agora - 5, agora - 0.2}, agora);
  EXPECT_FALSE(m.fps);
  EXPECT_FALSE(m.quadro_ms);
  // A frame exactly one second old is out; repeated stamps give no frame time.
  m = medir_quadros({agora - 1, agora - 0.5, agora - 0.5, agora}, agora);
  // The two equal stamps count as two frames, which with the one at `agora` makes 3.
  EXPECT_EQ(m.fps, 3.0);
}

TEST(SuavizadorDoFps, SaltoSeguraENota) {
  SuavizadorDoFps s;
  LeituraDoOverlay l;
  // l is rebuilt on each call, so a number that survives an empty reading can come only from the
  // smoother's own state. It stays captured by reference so that its note can be checked
  // afterwards.
  auto passo = [&](std::optional<double> fps, double t, std::optional<std::string> nota = std::nullopt) {
    l = {};
    l.fps = fps;
    l.nota = nota;
    s.aplicar(l, t);
    return l.fps;
  };
  EXPECT_EQ(passo(60, 100), 60.0);
  EXPECT_EQ(passo(120, 100.5), 78.0);   // 60 + 0.3 x 60
  EXPECT_EQ(passo(120, 101), 110.0);    // a second big jump the same way: 78 + 0.75 x 42
  // The smoother keeps its value unrounded and rounds just what it shows: 109.5 + 0.3 x 5.5 =
  // 111.15, shown as 111. Going on from the shown 110 would give 111.5 and round to 112.
  EXPECT_EQ(passo(115, 101.5), 111.0);  // small change: 30%, streak reset
  EXPECT_EQ(passo(0.5, 102), 111.0);    // below 1: held
  EXPECT_EQ(passo(std::nullopt, 104.4, std::string(NOTA_SEM_ADMINISTRADOR)), 111.0);
  EXPECT_FALSE(l.nota) << "a held number hides the note";
  // The hold runs from the last valid reading, at 101.5: 104.4 is 2.9 s later and 104.6 is 3.1 s.
  // The 0.5 at 102 does not renew it, or this reading would still be held.
  EXPECT_EQ(passo(std::nullopt, 104.6, std::string(NOTA_SEM_ADMINISTRADOR)), std::nullopt);
  EXPECT_EQ(l.nota, std::string(NOTA_SEM_ADMINISTRADOR));
  EXPECT_EQ(passo(30, 105), 30.0) << "after the gap it starts afresh";

  SuavizadorDoFps novo;
  l = {};
  l.nota = std::string(NOTA_SEM_ADMINISTRADOR);
  novo.aplicar(l, 50);
  EXPECT_FALSE(l.fps);
  EXPECT_EQ(l.nota, std::string(NOTA_SEM_ADMINISTRADOR)) << "the note shows at once when nothing was valid";
}

TEST(EscolhaDaLeitura, MedidaGeradorOuNota) {
  MedidaDosQuadros medida{144.0, 6.9, 90.0};
  gerador::EstadoDoGerador parado;
  auto l = escolher_leitura(true, medida, parado, ModoDoOverlay::Detalhado);
  EXPECT_EQ(l.fps, 144.0);
  EXPECT_EQ(l.low_1pct, 90.0);
  EXPECT_FALSE(l.boost);
  l = escolher_leitura(false, {}, parado, ModoDoOverlay::Detalhado);
  EXPECT_EQ(l.nota, std::string(NOTA_SEM_ADMINISTRADOR));

  gerador::EstadoDoGerador g;
  g.situacao = gerador::SituacaoDoGerador::Gerando;
  g.multiplicador = 3;
  g.fps_reais = 70;
  g.fps_apresentados = 210;
  g.escala = gerador::NivelDeEscala::Equilibrado;
  // With nothing measured, the generator's real rate of 70 becomes the main number and the 210 it
  // presents goes to na_tela.
  l = escolher_leitura(false, {}, g, ModoDoOverlay::Minimo);
  EXPECT_EQ(l.fps, 70.0);
  EXPECT_FALSE(l.low_1pct);
  EXPECT_EQ(l.boost, 3);
  EXPECT_EQ(l.na_tela, 210.0);
  EXPECT_EQ(l.escala, "Equilibrado");
  g.fps_exibidos = 200;
  l = escolher_leitura(true, medida, g, ModoDoOverlay::Minimo);
  EXPECT_EQ(l.fps, 144.0) << "the measured count wins over the generator's";
  EXPECT_EQ(l.quadro_ms, 6.9);
  // Once fps_exibidos is set it takes the place of fps_apresentados, still 210 here.
  EXPECT_EQ(l.na_tela, 200.0);
  g.multiplicador = 0;
  g.automatico = true;
  l = escolher_leitura(true, medida, g, ModoDoOverlay::Minimo);
  EXPECT_EQ(l.boost, 0) << "automatic with no multiplier yet is sent as 0";
  g.fps_reais = 0;
  // The generator is still Gerando with 210 and 200 in its other counts, but with neither a
  // measured nor a real rate the boost is left out.
  l = escolher_leitura(true, {}, g, ModoDoOverlay::Minimo);
  EXPECT_FALSE(l.boost) << "no figures at all: the plain measured reading";
}

TEST(CartaoDeFps, CantosModoEfetivoEJson) {
  const AreaDoJogo tela{0, 0, 1920, 1080};
  const auto [dl, da] = tamanho_do_cartao(ModoDoOverlay::Detalhado);
  // A margin of 12 on both sides: 1920 - 220 - 12 = 1688 and 1080 - 104 - 12 = 964.
  EXPECT_EQ(posicao_do_cartao(CantoDoOverlay::InferiorDireito, tela, dl, da), std::make_pair(1688, 964));
  const auto [ml, ma] = tamanho_do_cartao(ModoDoOverlay::Minimo);
  EXPECT_EQ(std::make_pair(ml, ma), std::make_pair(118, 32));
  EXPECT_EQ(posicao_do_cartao(CantoDoOverlay::InferiorDireito, tela, ml, ma), std::make_pair(1790, 1036));
  const AreaDoJogo janela{100, 50, 800, 600};
  EXPECT_EQ(posicao_do_cartao(CantoDoOverlay::SuperiorEsquerdo, janela, ml, ma), std::make_pair(112, 62));
  // The area's own origin counts: 100 + 800 - 118 - 12 = 770 across and 50 + 12 = 62 down.
  EXPECT_EQ(posicao_do_cartao(CantoDoOverlay::SuperiorDireito, janela, ml, ma), std::make_pair(770, 62));
  EXPECT_EQ(posicao_do_cartao(CantoDoOverlay::InferiorEsquerdo, janela, ml, ma), std::make_pair(112, 606));

  using M = ModoDoOverlay;
  EXPECT_EQ(modo_efetivo(M::Detalhado, false, false), M::Detalhado);
  // The first flag shrinks an open card but does not bring back one that is Desligado; the second
  // gives even Desligado the compact card.
  EXPECT_EQ(modo_efetivo(M::Detalhado, true, false), M::Minimo);
  EXPECT_EQ(modo_efetivo(M::Desligado, true, false), M::Desligado);
  EXPECT_EQ(modo_efetivo(M::Desligado, false, true), M::Minimo);

  LeituraDoOverlay l;
  l.modo = M::Detalhado;
  l.fps = 60;
  l.quadro_ms = 16.5;
  // JSON has no infinity, so the raw field must come out as null and the card's text as a dash.
  l.low_1pct = std::numeric_limits<double>::infinity();
  EXPECT_EQ(script_da_leitura(l, cartao_da_leitura(l, false)),
            "window.fps && window.fps({\"modo\":\"Detalhado\",\"rotulo\":\"FPS\",\"fps\":60.0,\"low_1pct\":null,"
            "\"quadro_ms\":16.5,\"boost\":null,\"nota\":null,\"escala\":null,\"na_tela\":null,"
            "\"cartao\":{\"compacto\":false,\"fps\":\"60\",\"unidade\":\"FPS\",\"boost\":null,\"linhas\":["
            "{\"tipo\":\"mini\",\"texto\":\"1% pior\",\"forte\":\"—\",\"depois\":\"\"},"
            "{\"tipo\":\"mini\",\"texto\":\"quadro\",\"forte\":\"16,5\",\"depois\":\" ms\"}],\"aceso\":false}})");
}

}  // namespace
}  // namespace quelmo::overlay
