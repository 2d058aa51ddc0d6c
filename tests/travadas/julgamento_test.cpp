// The stutter-cause test's windows and judgement: what invalidates a window, and the decisions the
// interval and the paired frame rate lead to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "travadas/julgamento.hpp"

namespace quelmo::travadas {
namespace {

using medicao::QuadroDoJogo;
constexpr std::int64_t TICKS = 10'000'000;
constexpr LadoDaJanela N = LadoDaJanela::Normal;
constexpr LadoDaJanela A = LadoDaJanela::Acalmado;

// A valid window. The default of 28 s is what a planned window of 30 s keeps once its first 2 s of
// settling are skipped.
JanelaMedida janela(LadoDaJanela lado, std::uint64_t travadas, double fps, double segundos = 28) {
  return {lado, travadas, segundos / 60.0, fps, true, std::nullopt};
}

// Normal 5, 4, 6, 5 against calmed 1, 2, 1, 2 in the plan's order, FPS 100 against 99.
std::vector<JanelaMedida> oito_janelas() {
  // Read in pairs, the order N A, A N, A N, N A gives each pair one window of each side, which the
  // paired frame rate needs. The totals are 20 stutters against 6 over equal minutes.
  return {janela(N, 5, 100), janela(A, 1, 99), janela(A, 2, 99), janela(N, 4, 100),
          janela(A, 1, 99),  janela(N, 6, 100), janela(N, 5, 100), janela(A, 2, 99)};
}

TEST(Julgamento, IntervaloSequencialEstreitaDaEtapaUmParaADois) {
  const auto j1 = julgar_teste_da_travada(oito_janelas(), "updater.exe", 1);
  EXPECT_EQ(j1.decisao, DecisaoDoTeste::Continuar);
  ASSERT_TRUE(j1.ic);
  // The ends are exp(ln 0.3 ± 3.471 * sqrt(1/20 + 1/6)), about 0.06 to 1.51. The range still holds
  // 1, so stage 1 can only go on.
  EXPECT_NEAR(j1.ic->first, 0.0596, 5e-5);
  EXPECT_NEAR(j1.ic->second, 1.509, 5e-4);
  EXPECT_DOUBLE_EQ(*j1.razao, 0.3);
  // The counts scatter less than chance would make them, and the dispersion stops at 1 so that a
  // lucky calm spread cannot narrow the interval.
  EXPECT_DOUBLE_EQ(j1.dispersao, 1);
  EXPECT_NEAR(*j1.variacao_do_fps, -0.01, 1e-12);
  EXPECT_EQ(j1.frase.rfind("Ainda sem resposta: ", 0), 0u) << j1.frase;

  // The same counts at a later stage get a smaller multiplier. The upper end drops to about 0.94,
  // below 1, and that turns Continuar into Manter.
  const auto j2 = julgar_teste_da_travada(oito_janelas(), "updater.exe", 2);
  EXPECT_EQ(j2.decisao, DecisaoDoTeste::Manter);
  // Rates are per valid minute: each side has 4 * 28 s = 1.87 minutes, so 20 stutters read as 10,7
  // and 6 as 3,2. Decimals use a comma.
  EXPECT_EQ(j2.frase,
            "Causa demonstrada: acalmar o updater.exe diminuiu as travadas. 10,7 travadas por minuto normal, 3,2 com o "
            "updater.exe acalmado (-70%, faixa de -90% a -6%). O FPS médio variou -1,0%.");
  // Stage 0 is stage 1; stage 7 is stage 3.
  EXPECT_EQ(julgar_teste_da_travada(oito_janelas(), "x", 0).decisao, DecisaoDoTeste::Continuar);
  EXPECT_EQ(julgar_teste_da_travada(oito_janelas(), "x", 7).ic, julgar_teste_da_travada(oito_janelas(), "x", 3).ic);
}

// Eight windows with the given stutters per side (spread evenly) and calmed/normal FPS.
std::vector<JanelaMedida> lados(std::uint64_t por_normal, std::uint64_t por_acalmado, double fps_acalmado,
                                double segundos = 60) {
  std::vector<JanelaMedida> v;
  // Equal counts within a side keep the dispersion at 1, so the outcome rests on the totals, the
  // frame rate and the stage alone.
  for (LadoDaJanela l : {N, A, A, N, A, N, N, A})
    v.push_back(janela(l, l == N ? por_normal : por_acalmado, l == N ? 100 : fps_acalmado, segundos));
  return v;
}

// At stage 1, 80 against 20 gives 0.25 with a range of about 0.11 to 0.60, a clear gain. 800
// against 640 gives 0.8 with 0.67 to 0.96: surely below 1, yet too small to matter. 40 against 40
// spans 1 and waits until stage 3. A 10% FPS drop overrides the clear gain at once, but the small
// one only at stage 3.
TEST(Julgamento, ArvoreDeDecisao) {
  struct Caso {
    const char* nome;
    std::vector<JanelaMedida> janelas;
    unsigned etapa;
    DecisaoDoTeste esperada;
  } casos[] = {
      {"menos travadas, FPS igual", lados(20, 5, 100), 1, DecisaoDoTeste::Manter},
      {"menos travadas, FPS -10%", lados(20, 5, 90), 1, DecisaoDoTeste::PiorouOFps},
      {"razão 0.8, sem queda", lados(200, 160, 100), 1, DecisaoDoTeste::SemMelhoriaQueImporta},
      {"razão 0.8, -10% na etapa 2", lados(200, 160, 90), 2, DecisaoDoTeste::SemMelhoriaQueImporta},
      {"razão 0.8, -10% na etapa 3", lados(200, 160, 90), 3, DecisaoDoTeste::PiorouOFps},
      {"mais travadas", lados(5, 20, 100), 1, DecisaoDoTeste::PiorouAsTravadas},
      {"igual na etapa 1", lados(10, 10, 100), 1, DecisaoDoTeste::Continuar},
      {"igual na etapa 3", lados(10, 10, 100), 3, DecisaoDoTeste::SemMelhoriaConfiavel},
      {"igual com -20%", lados(10, 10, 80), 1, DecisaoDoTeste::PiorouOFps},
      {"duas travadas na etapa 1", lados(0, 0, 100), 1, DecisaoDoTeste::Continuar},
      {"duas travadas na etapa 3", lados(0, 0, 100), 3, DecisaoDoTeste::Invalido},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto j = julgar_teste_da_travada(c.janelas, "p.exe", c.etapa);
    EXPECT_EQ(j.decisao, c.esperada) << j.frase;
    // The ratio and its interval come together or not at all, so a caller may test either one.
    EXPECT_EQ(j.razao.has_value(), j.ic.has_value());
  }
}

// These counts earn Manter when both sides have a frame rate. Without the calmed side's there is
// no pair to compare, the cost in FPS is unknown, and the gain alone is not enough to keep the
// change.
TEST(Julgamento, SemFpsPareadoNaoMantem) {
  auto v = lados(20, 5, 100);
  for (auto& w : v)
    if (w.lado == A) w.fps.reset();
  const auto j = julgar_teste_da_travada(v, "p.exe", 2);
  EXPECT_EQ(j.decisao, DecisaoDoTeste::SemMelhoriaConfiavel);
  EXPECT_NE(j.frase.find("não teve comparação pareada"), std::string::npos) << j.frase;
}

TEST(Julgamento, LadoSemMinutosValidosEInvalidoComOPrimeiroMotivo) {
  auto v = lados(5, 5, 100);
  // With every calmed window invalid, that side has no minutes to divide by, so there is no ratio,
  // and the sentence quotes the first reason found. An empty list has no reason to quote and gets
  // its own text.
  for (auto& w : v)
    if (w.lado == A) {
      w.valida = false;
      w.motivo = "nenhum quadro do jogo (fechado, minimizado ou a medição parou)";
    }
  const auto j = julgar_teste_da_travada(v, "p.exe", 1);
  EXPECT_EQ(j.decisao, DecisaoDoTeste::Invalido);
  EXPECT_EQ(j.frase, "O teste não vale: faltou medir um dos lados (nenhum quadro do jogo (fechado, minimizado ou a "
                     "medição parou)).");
  EXPECT_FALSE(j.razao);
  EXPECT_EQ(julgar_teste_da_travada({}, "p.exe", 1).frase, "O teste não vale: faltou medir um dos lados (sem janelas medidas).");
}

TEST(Julgamento, ZeroDoLadoAcalmadoSomaMeioAosDoisEJanelasDeFora) {
  auto v = lados(10, 0, 100);
  // These two are left out of the counts and show up only in the note at the end of the sentence.
  v.push_back({N, 0, 0.5, std::nullopt, false, "x"});
  v.push_back({A, 0, 0.5, std::nullopt, false, "y"});
  const auto j = julgar_teste_da_travada(v, "p.exe", 1);
  // 40 normal stutters against 0 would give a ratio of zero, whose logarithm does not exist. Half
  // a stutter is added to both sides, and the equal minutes cancel out. The sentence still shows
  // the raw 0,0.
  EXPECT_DOUBLE_EQ(*j.razao, 0.5 / 40.5);
  EXPECT_NE(j.frase.find("0,0 com o p.exe acalmado"), std::string::npos) << j.frase;
  EXPECT_NE(j.frase.find(" 2 janela(s) ficaram de fora por não valerem."), std::string::npos) << j.frase;
}

TEST(Julgamento, SobredispersaoAlargaOIntervalo) {
  // Normal windows of one minute with 0 and 10: chi-square 10 on one degree of freedom.
  std::vector<JanelaMedida> v{janela(N, 0, 100, 60), janela(A, 5, 100, 60), janela(N, 10, 100, 60)};
  const auto j = julgar_teste_da_travada(v, "p.exe", 1);
  // The normal mean is 5, so the sum is 25/5 + 25/5 = 10. The lone calmed window has nothing to
  // differ from and adds no degree of freedom.
  EXPECT_DOUBLE_EQ(j.dispersao, 10);
  // 3.471 is the stage 1 multiplier. The dispersion multiplies the variance of the log ratio, so a
  // value of 10 makes the half-width sqrt(10) times larger.
  const double h = 3.471 * std::sqrt(10 * (1.0 / 5 + 1.0 / 10));
  EXPECT_NEAR(std::log(j.ic->second / *j.razao), h, 1e-12);
}

// Frames of 10 ms from `de` to `ate` seconds.
void quadros_entre(std::vector<QuadroDoJogo>& q, double de, double ate, double ms = 10) {
  // The step is in whole ticks, 100,000 for 10 ms. `ate` itself is excluded, so ranges that touch
  // do not repeat a frame.
  const auto passo = static_cast<std::int64_t>(ms / 1000 * TICKS);
  for (auto t = static_cast<std::int64_t>(de * TICKS); t < static_cast<std::int64_t>(ate * TICKS); t += passo)
    q.push_back({std::nullopt, std::nullopt, t, ms});
}

TEST(JanelasMedidas, MotivosDeUmaJanelaQueNaoVale) {
  std::vector<QuadroDoJogo> q;
  quadros_entre(q, 0, 30);      // window 1: full
  // These start just as the 2 s settling skip ends, so all 60 count. A full window would hold 28 s
  // at 100 FPS, or 2800.
  quadros_entre(q, 32, 32.6);   // window 2: 60 frames of ~2800 expected
  quadros_entre(q, 60, 70);     // window 3: a hole of 1.5 s in the middle
  quadros_entre(q, 71.5, 90);
  quadros_entre(q, 120, 150);   // window 5: a hole of exactly 1.0 s at its end
  std::vector<QuadroDoJogo> fim;
  // The frame at exactly 149 s is kept, which leaves 1.0 s without frames up to the window's end.
  // That is still valid; the 1.5 s hole in window 3 is not.
  for (auto& x : q)
    if (!(x.inicio_qpc > 149 * TICKS && x.inicio_qpc < 150 * TICKS)) fim.push_back(x);
  const std::vector<JanelaPlanejada> plano{{0, 30 * TICKS, N},      {30 * TICKS, 60 * TICKS, A},   {60 * TICKS, 90 * TICKS, A},
                                           {90 * TICKS, 120 * TICKS, N}, {120 * TICKS, 150 * TICKS, A}, {150 * TICKS, 151 * TICKS, N}};
  const auto m = medir_janela_do_teste(fim, plano, TICKS);
  ASSERT_EQ(m.size(), 6u);
  EXPECT_TRUE(m[0].valida);
  EXPECT_NEAR(*m[0].fps, 100, 1e-9);
  EXPECT_NEAR(m[0].minutos, 28.0 / 60, 1e-12);
  EXPECT_EQ(m[1].motivo, "só 60 de ~2800 quadros esperados (menu, carregamento ou minimizado)");
  EXPECT_EQ(m[2].motivo, "1,5 s sem nenhum quadro (PC suspenso ou jogo pausado)");
  EXPECT_EQ(m[3].motivo, "nenhum quadro do jogo (fechado, minimizado ou a medição parou)");
  // A window without frames has no frame rate at all, rather than a rate of 0 that would drag the
  // comparison down.
  EXPECT_FALSE(m[3].fps);
  EXPECT_TRUE(m[4].valida) << m[4].motivo.value_or("");
  // The last window lasts 1 s, less than the settling skip, so its measured time stops at zero
  // instead of going negative.
  EXPECT_EQ(m[5].minutos, 0);
  EXPECT_FALSE(m[5].valida);
}

TEST(JanelasMedidas, TravadaContaNaJanelaDoSeuPiorQuadro) {
  std::vector<QuadroDoJogo> q;
  quadros_entre(q, 0, 60);
  // One episode whose first hitch falls in window 2's settling skip and whose worst is past it.
  auto perto = [&](double s) {
    // Finds the first frame at or after `s` seconds; the frames must be in order of start.
    return std::lower_bound(q.begin(), q.end(), static_cast<std::int64_t>(s * TICKS),
                            [](const QuadroDoJogo& x, std::int64_t v) { return x.inicio_qpc < v; });
  };
  // The two hitches are 0.2 s apart, within the quarter second that joins them into one episode.
  // Its worst frame, 60 ms at 32.1 s, is past the skip that ends at 32 s, so the episode counts
  // once, though it began in the skipped part.
  perto(31.9)->tempo_ms = 40;
  perto(32.1)->tempo_ms = 60;
  const std::vector<JanelaPlanejada> plano{{0, 30 * TICKS, N}, {30 * TICKS, 60 * TICKS, A}};
  const auto m = medir_janela_do_teste(q, plano, TICKS);
  EXPECT_EQ(m[0].travadas, 0u);
  EXPECT_EQ(m[1].travadas, 1u);
}

}  // namespace
}  // namespace quelmo::travadas
