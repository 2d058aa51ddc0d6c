// The what-changed timeline per game: milestones, their order, and the judgement of a fall.
#include <gtest/gtest.h>

#include "janelas_de_teste.hpp"
#include "prova/linha_do_tempo.hpp"

namespace quelmo::prova {
namespace {

using quelmo::teste::Janela;
using quelmo::teste::T;

std::vector<Janela> oito_do_cs2() {
  const double fps[] = {150, 152, 148, 151, 130, 131, 129, 132};
  std::vector<Janela> js;
  for (int i = 0; i < 8; ++i) {
    Janela j;
    j.quando = T + static_cast<std::uint64_t>(i) * 3600;
    j.fps = fps[i];
    j.driver = i < 4 ? "31.0.15.5222" : "32.0.15.6094";
    j.windows = "26100.2605";
    js.push_back(j);
  }
  return js;
}

TEST(LinhaDoTempo, QuedaDepoisDoDriverComATrocaDepoisDaPartida) {
  const auto js = quelmo::teste::janelas(oito_do_cs2());
  const auto l = linhas_do_tempo(js, {{T + 4 * 3600, "Plano do QUELMO"}, {T - 5, "antes"}});
  ASSERT_EQ(l.size(), 1u);
  const auto* q = std::get_if<QuedaDeDesempenho>(&l[0].julgamento);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->mudou, MudancaDeAmbiente(MudouODriver{"31.0.15.5222", "32.0.15.6094"}));
  EXPECT_DOUBLE_EQ(q->fps_antes, 150.25);
  EXPECT_DOUBLE_EQ(q->fps_depois, 130.5);
  EXPECT_NEAR(q->queda_pct, 13.1448, 1e-4);
  EXPECT_EQ(q->partidas_antes, 4u);
  EXPECT_EQ(q->partidas_depois, 4u);
  EXPECT_EQ(l[0].quelmo_antes_da_primeira, 1u);
  EXPECT_EQ(l[0].partidas, 8u);
  // Newest first; at the change's instant the match, then the swap, then this program's change.
  const auto j = linha_do_tempo_para_json(l[0]);
  ASSERT_EQ(j["marcos"].size(), 10u);
  EXPECT_EQ(j["marcos"][3]["tipo"], "Partida");
  EXPECT_EQ(j["marcos"][3]["quando"], T + 4 * 3600);
  EXPECT_EQ(j["marcos"][4].dump(), R"({"tipo":"Troca","quando":1750014400,"troca":{"campo":"Driver","de":"31.0.15.5222","para":"32.0.15.6094"}})");
  EXPECT_EQ(j["marcos"][5]["tipo"], "QUELMO");
  EXPECT_EQ(j["julgamento"]["estado"], "Caiu");
}

TEST(LinhaDoTempo, JulgamentoPorMedidorEMediasQueNaoCaem) {
  auto js = oito_do_cs2();
  // The three newest by PresentMon: only they are of the newest's measurer.
  for (std::size_t i = 5; i < 8; ++i) js[i].gargalo = medicao::Gargalo::Gpu;
  auto l = linhas_do_tempo(quelmo::teste::janelas(js), {});
  ASSERT_TRUE(std::holds_alternative<PoucasPartidas>(l[0].julgamento));
  EXPECT_EQ(std::get<PoucasPartidas>(l[0].julgamento).comparaveis, 3u);
  EXPECT_EQ(linha_do_tempo_para_json(l[0])["julgamento"].dump(), R"({"estado":"PoucasPartidas","comparaveis":3,"precisa":6})");

  const double fps[] = {100, 101, 99, 100, 95, 96, 95.5, 95.5};  // 100 against 95.5: under 5 %
  js = oito_do_cs2();
  for (std::size_t i = 0; i < 8; ++i) js[i].fps = fps[i];
  l = linhas_do_tempo(quelmo::teste::janelas(js), {});
  EXPECT_TRUE(std::holds_alternative<NaoCaiu>(l[0].julgamento));
}

TEST(LinhaDoTempo, JogosDoMaisRecenteSemCaixaETrocasSoEntreAmbientes) {
  Janela a;
  a.jogo = "cs2.exe";
  a.quando = T;
  a.driver = "1.0.0.1";
  Janela b = a;
  b.jogo = "CS2.exe";
  b.quando = T + 10;
  b.driver = std::nullopt;  // no environment: the pair is skipped
  b.windows = std::nullopt;
  Janela c = a;
  c.quando = T + 20;
  c.driver = "1.0.0.2";
  Janela v;
  v.jogo = "valorant.exe";
  v.quando = T + 5;
  v.geracao = partida::GeracaoVista::QuelmoFg;
  const auto l = linhas_do_tempo(quelmo::teste::janelas({v, a, b, c}), {});
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].jogo, "cs2.exe");
  EXPECT_EQ(l[0].marcos.size(), 3u);
  EXPECT_EQ(l[1].jogo, "valorant.exe");
  EXPECT_EQ(std::get<PoucasPartidas>(l[1].julgamento).comparaveis, 0u);
  EXPECT_EQ(trocas_entre_ambientes({"1", "w1", "p", {}, "q1"}, {"2", "w2", "p", "b", "q2"}),
            (std::vector<Troca>{{CampoDaTroca::Driver, "1", "2"}, {CampoDaTroca::Windows, "w1", "w2"},
                                {CampoDaTroca::Quelmo, "q1", "q2"}}));
}

}  // namespace
}  // namespace quelmo::prova
