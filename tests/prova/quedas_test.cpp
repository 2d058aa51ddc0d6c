// Drops of a game's frame rate with what changed in the machine then, and the last match's score.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "prova/quedas.hpp"

namespace quelmo::prova {
namespace {

using partida::MedicaoAutomatica;

// Builds one match record. The 1% low is derived as half the average (150 gives 75) and the
// Windows version is fixed, so two records with different drivers differ in nothing else the
// machine reports. A missing driver leaves the whole ambiente out, not just its driver field.
MedicaoAutomatica partida_em(std::uint64_t quando, double fps, std::optional<std::string> driver,
                             std::string jogo = "cs2.exe", bool confiavel = true) {
  MedicaoAutomatica m;
  m.jogo = std::move(jogo);
  m.quando = quando;
  m.fps = fps;
  m.low_1pct = fps / 2;
  m.confiavel = confiavel;
  if (driver) m.ambiente = partida::Ambiente{driver, std::string("26100.2605"), {}, {}, {}};
  return m;
}

// Pairs fps[i] with drivers[i], so drivers must be at least as long as fps. The times 1000 + i
// keep the list in oldest-to-newest order. A null driver is turned into nullopt first, because
// building a std::string from a null pointer is undefined.
std::vector<MedicaoAutomatica> com_drivers(const std::vector<double>& fps, const std::vector<const char*>& drivers) {
  std::vector<MedicaoAutomatica> r;
  for (std::size_t i = 0; i < fps.size(); ++i)
    r.push_back(partida_em(1000 + i, fps[i], drivers[i] ? std::optional<std::string>(drivers[i]) : std::nullopt));
  return r;
}

constexpr const char* A = "31.0.15.5222";
constexpr const char* B = "32.0.15.6094";

TEST(Quedas, TrocaDeDriverComQuedaForaDasMargens) {
  // Four matches on each side of the change: 601 / 4 = 150.25 before and 522 / 4 = 130.5 after, so
  // the drop is 19.75 / 150.25, or 13.14%.
  const auto ms = com_drivers({150, 152, 148, 151, 130, 131, 129, 132}, {A, A, A, A, B, B, B, B});
  const auto q = detectar_queda("cs2.exe", ms);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->mudou, MudancaDeAmbiente(MudouODriver{A, B}));
  EXPECT_DOUBLE_EQ(q->fps_antes, 150.25);
  EXPECT_DOUBLE_EQ(q->fps_depois, 130.5);
  EXPECT_NEAR(q->queda_pct, 13.1447587354, 1e-9);
  const auto j = serializar_queda(*q);
  EXPECT_EQ(j["mudou"].dump(), R"({"tipo":"Driver","de":"31.0.15.5222","para":"32.0.15.6094"})");
  EXPECT_EQ(j["partidas_antes"], 4);
  EXPECT_EQ(j["partidas_depois"], 4);
  // The first five only: one match after the change, and too few for the comparison without one.
  EXPECT_FALSE(detectar_queda("cs2.exe", std::vector<MedicaoAutomatica>(ms.begin(), ms.begin() + 5)));
}

TEST(Quedas, CasosDaRegra) {
  struct Caso {
    const char* nome;
    std::vector<MedicaoAutomatica> ms;
    std::optional<std::string> tipo;  // none: no drop
  };
  auto troca_no_fim = com_drivers({100, 101, 99, 100, 100, 81, 79, 80}, {A, A, A, A, A, A, A, B});  // one after
  // Six matches on one driver are enough for a drop with no change to be reported. The table also
  // cuts this list to five, which yields none.
  auto so_nada = com_drivers({100, 101, 99, 80, 81, 79}, {A, A, A, A, A, A});
  // The record without an ambiente sits exactly between A and B, so no two neighbouring records
  // show the driver changing. The drop is still found, but it is reported as one with no change.
  auto sem_ambiente_no_meio = com_drivers({100, 101, 99, 80, 81, 79}, {A, A, nullptr, B, B, B});
  auto nao_confiaveis = com_drivers({100, 101, 99, 100, 80, 81, 79, 80}, {A, A, A, A, B, B, B, B});
  // Dropping the last four leaves four matches around 100 FPS on driver A, with no drop among
  // them.
  for (std::size_t i = 4; i < 8; ++i) nao_confiaveis[i].confiavel = false;
  auto windows = com_drivers({100, 101, 99, 80, 81, 79}, {A, A, A, A, A, A});
  for (std::size_t i = 3; i < 6; ++i) windows[i].ambiente->windows = "26100.3000";
  // Copied after the Windows edit above, so these records carry both changes from the fourth match
  // on. The driver is the one reported.
  auto ambos = windows;
  for (std::size_t i = 3; i < 6; ++i) ambos[i].ambiente->driver = B;
  // The averages are 100 and 95.5, a 4.5% fall that stays under the limit even though the driver
  // changed.
  auto pequena = com_drivers({100, 100.2, 99.8, 95.6, 95.5, 95.4}, {A, A, A, B, B, B});  // −4.5%
  const Caso casos[] = {
      {"troca com uma só depois: cai na comparação sem mudança", troca_no_fim, "Nada"},
      {"sem mudança, seis partidas", so_nada, "Nada"},
      {"cinco partidas iguais", std::vector<MedicaoAutomatica>(so_nada.begin(), so_nada.begin() + 5), std::nullopt},
      {"registro sem ambiente esconde a troca", sem_ambiente_no_meio, "Nada"},
      {"só partidas confiáveis contam", nao_confiaveis, std::nullopt},
      {"troca de Windows", windows, "Windows"},
      {"driver e Windows juntos: Driver", ambos, "Driver"},
      {"queda abaixo de 5%", pequena, std::nullopt},
  };
  for (const auto& c : casos) {
    const auto q = detectar_queda("cs2.exe", c.ms);
    // Stops the test on a mismatch, which also makes the *c.tipo below valid: past this line, q
    // and tipo are either both present or both empty.
    ASSERT_EQ(q.has_value(), c.tipo.has_value()) << c.nome;
    if (q) { EXPECT_EQ(serializar_queda(*q)["mudou"]["tipo"], *c.tipo) << c.nome; }
  }
}

TEST(Quedas, UmPorJogoComONomeDoUltimoRegistro) {
  auto ms = com_drivers({150, 152, 148, 151, 130, 131, 129, 132}, {A, A, A, A, B, B, B, B});
  ms.back().jogo = "CS2.exe";
  // A newer match of another game. Alone it has no history to compare, so it adds no entry and
  // doesn't lend its name to the cs2 one.
  ms.push_back(partida_em(5000, 60, A, "fivem"));
  const auto r = quedas_por_jogo(ms);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].jogo, "CS2.exe");
}

// One game's matches recorded under different spellings are one history: its key decides.
TEST(Quedas, AgrupadasPelaChaveDoJogo) {
  struct Caso {
    const char* nome;
    const char* antes;   // the first three matches, about 141 FPS
    const char* depois;  // the last three, about 56 FPS
    std::size_t quedas;
  };
  const Caso casos[] = {
      {"com e sem .exe", "cs2.exe", "cs2", 1},
      {"caixa diferente", "CS2.EXE", "cs2.exe", 1},
      {"duas builds do FiveM", "FiveM_b2944_GTAProcess.exe", "FiveM_b3095_GTAProcess.exe", 1},
      {"jogos diferentes", "cs2.exe", "valorant.exe", 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::vector<MedicaoAutomatica> ms;
    const double fps[] = {140, 141, 142, 55, 56, 57};
    // Every match uses driver A, so the spelling of the name is what varies. If the two names
    // share a key, six matches are compared; if not, each game has three and nothing is reported.
    for (std::size_t i = 0; i < 6; ++i) ms.push_back(partida_em(1000 + i, fps[i], A, i < 3 ? c.antes : c.depois));
    const auto r = quedas_por_jogo(ms);
    ASSERT_EQ(r.size(), c.quedas);
    if (!c.quedas) continue;
    EXPECT_EQ(r[0].jogo, c.depois);
    EXPECT_DOUBLE_EQ(r[0].fps_antes, 141);
    EXPECT_DOUBLE_EQ(r[0].fps_depois, 56);
    // (141 − 56) / 141 = 60.28%.
    EXPECT_NEAR(r[0].queda_pct, 60.28, 0.01);
  }
}

TEST(Nota, PelaUltimaPartidaConfiavel) {
  struct Caso {
    const char* nome;
    std::vector<std::pair<double, double>> partidas;  // fps, low; a negative fps marks an unreliable one
    // Null skips the comparison in the loop. The notas of those two rows are checked with exact
    // values after it.
    const char* json;
  };
  const Caso casos[] = {
      {"70 e 35", {{70, 35}},
       R"({"estado":"Calculada","nota":50,"fps_medio":70.0,"low_1pct":35.0,"pontos_do_um_por_cento":30.0,"pontos_da_media":20.0})"},
      {"72,5 arredonda para 73", {{70, 61.25}}, nullptr},
      {"acima dos tetos", {{210, 105}}, nullptr},
      {"a mais nova não confiável", {{70, 35}, {-1, 0}},
       R"({"estado":"Calculada","nota":50,"fps_medio":70.0,"low_1pct":35.0,"pontos_do_um_por_cento":30.0,"pontos_da_media":20.0})"},
      {"fps zero na mais nova confiável", {{70, 35}, {0, 0}}, R"({"estado":"SemAmostra"})"},
      {"nenhuma", {}, R"({"estado":"SemAmostra"})"},
  };
  for (const auto& c : casos) {
    std::vector<MedicaoAutomatica> ms;
    for (const auto& [fps, low] : c.partidas) {
      MedicaoAutomatica m;
      // An unreliable match gets 300 FPS, a figure that would change the nota if it were counted.
      // A zero FPS in a reliable match is different: it gives SemAmostra instead of falling back
      // to the older match.
      m.fps = fps < 0 ? 300 : fps;
      m.low_1pct = low;
      m.confiavel = fps >= 0;
      ms.push_back(m);
    }
    // No quando is set on these records, so the position in the list says which match is the
    // newest.
    const auto n = calcular_nota_do_jogo(ms);
    if (c.json) { EXPECT_EQ(nota_para_json(n).dump(), c.json) << c.nome; }
  }
  std::vector<MedicaoAutomatica> um(1);
  um[0].confiavel = true;
  um[0].fps = 70;
  um[0].low_1pct = 61.25;
  // At the rates of the 70 and 35 row, a low of 61.25 earns 52.5 points and an average of 70 earns
  // 20. The sum, 72.5, rounds up to 73.
  EXPECT_EQ(calcular_nota_do_jogo(um)->nota, 73u);
  um[0].fps = 210;
  um[0].low_1pct = 105;
  // Uncapped, the same rates would give 90 + 60 = 150 here; the nota stops at 100.
  EXPECT_EQ(calcular_nota_do_jogo(um)->nota, 100u);
  um[0].fps = 140;
  um[0].low_1pct = -3;
  // A negative low counts as zero points instead of taking some away, so what remains is the 40 of
  // the average.
  EXPECT_EQ(calcular_nota_do_jogo(um)->nota, 40u);
}

}  // namespace
}  // namespace quelmo::prova
