// The judgement of the alternating rounds: what makes them incomparable, in its order, and which
// difference beyond the noise decides.
#include <gtest/gtest.h>

#include <variant>

#include "turbo/julgamento_da_prova.hpp"

namespace quelmo::turbo {
namespace {

using D = Divergencia;
using G = GeracaoVista;
constexpr auto SEM = LadoDaRodada::SemQuelmo;
constexpr auto COM = LadoDaRodada::ComQuelmo;
// Each side holds four places whose positions add up to 18 (1+4+6+7 and 2+3+5+8), so a steady
// drift during the session weighs the same on both. Counted from 0, rounds 4 and 7, which later
// tests alter, belong to COM.
constexpr LadoDaRodada ORDEM[] = {SEM, COM, COM, SEM, COM, SEM, SEM, COM};

TEST(DivergenciasEntreRodadas, SoValoresPresentesContamEmOrdemDeTipo) {
  struct Caso {
    const char* nome;
    std::vector<ObservacaoDaRodada> obs;
    std::vector<D> esperado;
  };
  // An absent value is skipped, not treated as different, so a setting seen in one round alone
  // proves nothing. A type is listed once however often it changes, and the result follows the
  // order configuration, generation, channel, whichever round shows it.
  const std::vector<Caso> casos = {
      {"nada", {}, {}},
      {"uma só não diverge de ninguém", {{"a", G::QuelmoFg, false}}, {}},
      {"ausentes não entram", {{"a", std::nullopt, std::nullopt}, {std::nullopt, G::NenhumaVisivel, true}, {"a", G::NenhumaVisivel, true}}, {}},
      {"configuração só de um lado não diverge", {{"a", G::NenhumaVisivel, true}, {std::nullopt, G::NenhumaVisivel, true}}, {}},
      {"a terceira difere da primeira", {{"a", G::NenhumaVisivel, true}, {"a", G::NenhumaVisivel, true}, {"b", G::NenhumaVisivel, true}}, {D::Configuracao}},
      {"os três, em ordem de tipo", {{"a", G::QuelmoFg, false}, {"b", G::NenhumaVisivel, true}}, {D::Configuracao, D::Geracao, D::Canal}},
      {"só o canal", {{"a", G::NenhumaVisivel, true}, {"a", G::NenhumaVisivel, false}, {"a", G::NenhumaVisivel, true}}, {D::Canal}},
      {"só a geração, repetida, uma vez", {{std::nullopt, G::QuelmoFg, true}, {std::nullopt, G::NenhumaVisivel, true}, {std::nullopt, G::QuelmoFg, true}}, {D::Geracao}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(achar_divergencias_entre_rodadas(c.obs), c.esperado);
  }
}

// Eight rounds in the schedule's order: each side's frame rates and 1% lows in its own order.
std::vector<Rodada> rodadas(std::vector<double> fps_sem, std::vector<double> fps_com,
                            std::vector<std::optional<double>> low_sem, std::vector<std::optional<double>> low_com) {
  // Generation, channel and frame count are the same in every round built here, so a divergence
  // can only come from what a test changes afterwards.
  std::vector<Rodada> v;
  std::size_t s = 0, c = 0;
  for (auto lado : ORDEM) {
    Rodada r;
    r.lado = lado;
    r.geracao = G::NenhumaVisivel;
    r.pelo_presentmon = true;
    r.quadros = 9000;
    if (lado == SEM && s < fps_sem.size()) {
      r.fps_do_jogo = fps_sem[s];
      // One counter indexes both lists of a side and advances here, after the frame rate was read.
      // The list of lows must be at least as long as that of frame rates; extra lows are ignored.
      r.low_1pct = low_sem[s++];
    } else if (lado == COM && c < fps_com.size()) {
      r.fps_do_jogo = fps_com[c];
      r.low_1pct = low_com[c++];
    } else {
      // A side that has run out of frame rates loses its remaining places while the other goes on.
      // Two values for SEM and four for COM leave six rounds.
      continue;
    }
    v.push_back(r);
  }
  return v;
}

TEST(JulgamentoDaProva, DesfechoPorCaso) {
  using L = std::vector<std::optional<double>>;
  const L lows{80, 80.5, 79.5, 80.2};
  struct Caso {
    const char* nome;
    std::vector<Rodada> r;
    DesfechoDaProva desfecho;
    std::string_view leitura;
  };
  // Starts from rounds that would win and alters one COM round, the one at 107 fps. A verdict
  // without a fair comparison can then come only from the change.
  auto com_mudanca = [&](auto muda) {
    auto v = rodadas({100, 101, 99, 100}, {108, 109, 107, 108}, lows, lows);
    muda(v[4]);
    return v;
  };
  // Divergence and missing rounds are settled before any gain or loss. Within the noise, the
  // averages of 100 and 100.5 differ by far less than the rounds of either side do. In the row
  // with a missing low, values near 200 against 80 would be a clear gain if they counted.
  const std::vector<Caso> casos = {
      {"melhor além do ruído", rodadas({100, 101, 99, 100}, {108, 109, 107, 108}, lows, lows), DesfechoDaProva::Ganhou, LEITURA_GANHOU},
      {"pior além do ruído", rodadas({100, 101, 99, 100}, {92, 93, 91, 92}, lows, lows), DesfechoDaProva::Piorou, LEITURA_PIOROU},
      {"dentro do ruído", rodadas({100, 104, 96, 100}, {101, 105, 97, 99}, lows, lows), DesfechoDaProva::Indistinguivel, LEITURA_INDISTINGUIVEL},
      // A real loss of the 1% low outweighs a real gain of the frame rate.
      {"FPS melhor, 1% pior", rodadas({100, 101, 99, 100}, {108, 109, 107, 108}, lows, L{70, 70.5, 69.5, 70}), DesfechoDaProva::Piorou, LEITURA_PIOROU},
      // A side with one round lacking its 1% low has no low summary: the FPS alone decides.
      {"1% faltando num lado não decide", rodadas({100, 101, 99, 100}, {100, 101, 99, 100}, lows, L{200, 201, std::nullopt, 199}), DesfechoDaProva::Indistinguivel, LEITURA_INDISTINGUIVEL},
      {"dois de um lado", rodadas({100, 101}, {108, 109, 107, 108}, lows, lows), DesfechoDaProva::SemComparacaoJusta, LEITURA_FALTARAM},
      {"nenhuma rodada", {}, DesfechoDaProva::SemComparacaoJusta, LEITURA_FALTARAM},
      {"canal misturado vence o ganho", com_mudanca([](Rodada& r) { r.pelo_presentmon = false; }), DesfechoDaProva::SemComparacaoJusta, LEITURA_CANAL_MUDOU},
      {"gerador ligou", com_mudanca([](Rodada& r) { r.geracao = G::LosslessScaling; }), DesfechoDaProva::SemComparacaoJusta, LEITURA_GERACAO_MUDOU},
      {"configuração numa rodada só não diverge", com_mudanca([](Rodada& r) {
         // The setting exists in this round alone and has nothing to differ from, so the reading
         // must name the generator.
         r.geracao = G::LosslessScaling;
         r.configuracao_do_jogo = "00000000000000aa";
       }), DesfechoDaProva::SemComparacaoJusta, LEITURA_GERACAO_MUDOU},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto r = julgar_rodadas_da_prova("cs2.exe", 1234, 30, c.r, true);
    EXPECT_EQ(r.desfecho, c.desfecho);
    EXPECT_EQ(r.leitura, c.leitura);
    // Only a proven loss takes the changes away; a tie or an unfair comparison keeps them, even
    // with no rounds at all.
    EXPECT_EQ(r.ficou_com_quelmo, c.desfecho != DesfechoDaProva::Piorou);
    EXPECT_EQ(r.rodadas, c.r);
    EXPECT_TRUE(r.contra_o_equilibrado);
    EXPECT_FALSE(r.falha_ao_desfazer);
  }
}

TEST(JulgamentoDaProva, ConfiguracaoDiferenteEntreRodadasVemPrimeiro) {
  // On frame rates alone these rounds would be a loss, 92 against 100. The last one differs in
  // both setting and channel, so the test shows that the setting is named first and that no loss
  // is declared.
  auto v = rodadas({100, 101, 99, 100}, {92, 93, 91, 92}, {80, 80, 80, 80}, {80, 80, 80, 80});
  for (auto& r : v) r.configuracao_do_jogo = "00000000000000aa";
  v[7].configuracao_do_jogo = "00000000000000bb";
  v[7].pelo_presentmon = false;
  const auto r = julgar_rodadas_da_prova("gta5.exe", 1, 30, v, false);
  EXPECT_EQ(r.desfecho, DesfechoDaProva::SemComparacaoJusta);
  EXPECT_EQ(r.leitura, LEITURA_CONFIGURACAO_MUDOU);
  EXPECT_TRUE(r.ficou_com_quelmo);
}

TEST(JulgamentoDaProva, ResumosComIdDoLadoEDiferencaDeComMenosSem) {
  // One missing low among the COM rounds removes that side's low summary and with it the low
  // difference, while the SEM summary remains. The frame rate is unaffected: 108 minus 100 gives a
  // delta of +8, positive when COM is faster.
  const auto r = julgar_rodadas_da_prova("cs2.exe", 77, 45,
                                         rodadas({100, 101, 99, 100}, {108, 109, 107, 108}, {80, 81, 79, 80},
                                                 {std::nullopt, 90, 90, 90}),
                                         false);
  ASSERT_TRUE(r.fps_sem && r.fps_com);
  EXPECT_EQ(r.fps_sem->id, "sem");
  EXPECT_EQ(r.fps_com->id, "com");
  EXPECT_DOUBLE_EQ(r.fps_sem->media, 100);
  EXPECT_DOUBLE_EQ(r.fps_com->media, 108);
  ASSERT_TRUE(r.low_sem);
  EXPECT_FALSE(r.low_com);
  EXPECT_FALSE(r.diferenca_low);
  ASSERT_TRUE(r.diferenca_fps);
  const auto* real = std::get_if<medicao::repeticoes::Diferenca::Real>(&r.diferenca_fps->valor);
  ASSERT_NE(real, nullptr);
  EXPECT_DOUBLE_EQ(real->delta, 8);
  EXPECT_EQ(r.quando, 77u);
  EXPECT_EQ(r.segundos_por_rodada, 45u);
  EXPECT_EQ(r.jogo, "cs2.exe");
}

}  // namespace
}  // namespace quelmo::turbo
