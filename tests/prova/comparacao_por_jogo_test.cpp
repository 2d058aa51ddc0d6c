// The check of the program's own work: matches placed before or after by what was applied when each
// was measured, one verdict per game, through the command over medicoes.json.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ajustes/ambiente_de_leitura.hpp"
#include "base/textos.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "jogos/primeiro_plano.hpp"
#include "prova/comparacao_por_jogo.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::prova {
namespace {

using Json = nlohmann::ordered_json;
using Textos = std::vector<std::string>;

// One stored record with every key the writer puts, the unused ones null.
std::string registro(std::string_view jogo, double fps, double low, bool confiavel, std::uint64_t contagem,
                     std::optional<Textos> aplicadas, std::uint64_t quando = 1'000,
                     std::string_view geracao = R"("NenhumaVisivel")", std::string_view presentmon = "null") {
  // Doubled braces are literal ones to fmt; each single pair takes the next argument. `geracao`
  // and `presentmon` go in as raw JSON, so a caller passes the quotes itself, and `jogo` is not
  // escaped, so it must hold no quote or backslash. The count and the list are separate arguments:
  // a record without the list gets `"aplicadas":null` but still carries a count.
  return fmt::format(
      R"({{"jogo":"{}","quando":{},"fps":{},"low_1pct":{},"engasgos_por_minuto":0.5,"segundos":600.0,)"
      R"("confiavel":{},"mudancas_aplicadas":{},"ambiente":null,"frametime_medio_ms":null,"frametime_p95_ms":null,)"
      R"("frametime_p99_ms":null,"placa":null,"cpu_uso_pct":null,"gpu_uso_pct":null,"trancos_com_disco_pct":null,)"
      R"("trancos_medidos":null,"governador":null,"geracao":{},"presentmon":{},"quadros":null,)"
      R"("configuracao_do_jogo":null,"versao_do_formato":1,"eventos":null,"aplicadas":{},"pid":null}})",
      jogo, quando, fps, low, confiavel, contagem, geracao, presentmon,
      aplicadas ? nlohmann::json(*aplicadas).dump() : "null");
}

// Builds the record in memory, with the count taken from the list. Without a list the count is 0,
// so a case that needs another count sets it afterwards.
MedicaoAutomatica partida(std::string jogo, double fps, double low, std::optional<Textos> aplicadas,
                          bool confiavel = true, std::uint64_t quando = 1'000) {
  MedicaoAutomatica m;
  m.jogo = std::move(jogo);
  m.fps = fps;
  m.low_1pct = low;
  m.confiavel = confiavel;
  m.quando = quando;
  // Must come before the move further down: once `aplicadas` is moved from, its size no longer
  // tells how many changes there were.
  m.mudancas_aplicadas = aplicadas ? aplicadas->size() : 0;
  m.geracao = partida::GeracaoVista::NenhumaVisivel;
  m.aplicadas = std::move(aplicadas);
  return m;
}

// All the changes get the same start time. The default of 500 lies before the default `quando` of
// 1000, so by default a match was measured with the changes already in force.
std::vector<MudancaEmVigor> em_vigor(const Textos& ids, std::uint64_t desde = 500) {
  std::vector<MudancaEmVigor> r;
  for (const auto& id : ids) r.push_back(MudancaEmVigor{id, desde});
  return r;
}

// What each match was measured with against what is recorded now.
TEST(AntesEDepois, LadoPeloQueEstavaAplicadoNaPartida) {
  // `aplicadas` decides when present. When it is nullopt, the side has to come from `contagem` and
  // `quando` against the start time of the changes in force.
  struct Caso {
    const char* nome;
    std::optional<Textos> aplicadas;
    std::uint64_t contagem;  // for records without the list
    std::uint64_t quando;
    Textos agora;
    LadoDaPartida lado;
  };
  // With a list: the same set as now, in any order, is after; a proper part of it, the empty list
  // included, is before; a list holding something not in force now is outside. Without one, the
  // count must match what was in force at that time. At 1000 the change from 500 counts, so 1
  // matches and gives after, while 2 does not and falls outside; at 100 nothing was in force yet,
  // so 0 gives before.
  const Caso casos[] = {
      {"nada aplicado, nada agora", Textos{}, 0, 1000, {}, LadoDaPartida::Depois},
      {"os mesmos, em outra ordem", Textos{"b", "a"}, 2, 1000, {"a", "b"}, LadoDaPartida::Depois},
      {"parte dos de agora", Textos{"a"}, 1, 1000, {"a", "b"}, LadoDaPartida::Antes},
      {"nenhum dos de agora", Textos{}, 0, 1000, {"a"}, LadoDaPartida::Antes},
      // The same count as now, but another change: the count alone would call it after.
      {"outra mudança com a mesma contagem", Textos{"a"}, 1, 1000, {"b"}, LadoDaPartida::Fora},
      // Undone since: the count alone, now smaller, would call it after.
      {"medida com uma mudança já desfeita", Textos{"a", "b"}, 2, 1000, {"a"}, LadoDaPartida::Fora},
      {"histórico esvaziado", Textos{"a"}, 1, 1000, {}, LadoDaPartida::Fora},
      {"registro antigo: contagem bate com o que já estava", std::nullopt, 1, 1000, {"a"}, LadoDaPartida::Depois},
      {"registro antigo: antes da mudança", std::nullopt, 0, 100, {"a"}, LadoDaPartida::Antes},
      {"registro antigo: contagem não bate", std::nullopt, 2, 1000, {"a"}, LadoDaPartida::Fora},
      {"registro antigo, histórico vazio, medido com mudanças", std::nullopt, 3, 1000, {}, LadoDaPartida::Fora},
  };
  for (const Caso& c : casos) {
    MedicaoAutomatica m = partida("x.exe", 60, 40, c.aplicadas);
    // Replaces the count `partida` derived, which is 0 for every row without a list.
    m.mudancas_aplicadas = c.contagem;
    m.quando = c.quando;
    // The changes start at 500, between the two times the table uses, 100 and 1000.
    EXPECT_EQ(lado_da_partida(m, em_vigor(c.agora, 500)), c.lado) << c.nome;
  }
}

TEST(AntesEDepois, VereditoPelasVariacoes) {
  struct Caso {
    const char* nome;
    double fps_antes, low_antes, fps_depois, low_depois;
    DesfechoDaComparacao desfecho;
    std::optional<double> var_fps, var_low;
  };
  // The limits are inclusive: +8% is already an improvement, -8% a loss and -20% a big loss, while
  // +7% counts as equal. The worse of the two variations wins, so +20% in frames with -8% in the
  // low is still a loss. A zero before leaves that variation empty instead of dividing by it, and
  // the other one decides alone; with both empty there is no verdict.
  const Caso casos[] = {
      {"ganho de 8% no FPS", 100, 50, 108, 50, DesfechoDaComparacao::Melhorou, 8.0, 0.0},
      {"ganho abaixo de 8%", 100, 50, 107, 50, DesfechoDaComparacao::Igual, 7.0, 0.0},
      {"1% pior caiu 8%", 100, 50, 120, 46, DesfechoDaComparacao::Piorou, 20.0, -8.0},
      {"FPS caiu 20%", 100, 50, 80, 50, DesfechoDaComparacao::PiorouMuito, -20.0, 0.0},
      {"1% pior zerado antes: só o FPS conta", 100, 0, 92, 30, DesfechoDaComparacao::Piorou, -8.0, std::nullopt},
      {"nada antes para comparar", 0, 0, 90, 30, DesfechoDaComparacao::SemAmostra, std::nullopt, std::nullopt},
      {"FPS zerado antes, 1% pior caiu 30%", 0, 50, 90, 35, DesfechoDaComparacao::PiorouMuito, std::nullopt, -30.0},
      {"FPS +10% e 1% pior -25%: o pior decide", 100, 40, 110, 30, DesfechoDaComparacao::PiorouMuito, 10.0, -25.0},
  };
  for (const Caso& c : casos) {
    // Two matches on each side, as one alone does not make a side. The upper-case name in the
    // third checks that games are matched without regard to case: otherwise the after side would
    // be one short.
    const std::vector<MedicaoAutomatica> ms = {
        partida("x.exe", c.fps_antes, c.low_antes, Textos{}), partida("x.exe", c.fps_antes, c.low_antes, Textos{}),
        partida("X.EXE", c.fps_depois, c.low_depois, Textos{"a"}),
        partida("x.exe", c.fps_depois, c.low_depois, Textos{"a"})};
    const auto r = comparar_antes_e_depois("x.exe", ms, em_vigor({"a"}));
    EXPECT_EQ(r.desfecho, c.desfecho) << c.nome;
    // Fatal on purpose: the check below dereferences both optionals, which is only valid when they
    // agree on having a value.
    ASSERT_EQ(r.variacao_fps_pct.has_value(), c.var_fps.has_value()) << c.nome;
    if (c.var_fps) {
      EXPECT_NEAR(*r.variacao_fps_pct, *c.var_fps, 1e-9) << c.nome;
    }
    ASSERT_EQ(r.variacao_low_pct.has_value(), c.var_low.has_value()) << c.nome;
    if (c.var_low) {
      EXPECT_NEAR(*r.variacao_low_pct, *c.var_low, 1e-9) << c.nome;
    }
    // Holds for the all-zero row too: a side exists because it has enough matches, whatever their
    // values, and only the variation is missing there.
    ASSERT_TRUE(r.antes && r.depois) << c.nome;
    EXPECT_EQ(r.depois->amostras, 2u);
  }
}

TEST(AntesEDepois, UmJogoPorNomeOrdenadoPelaQuedaDeFps) {
  const std::vector<MedicaoAutomatica> ms = {
      partida("FiveM", 100, 50, Textos{}),      partida("fivem", 110, 50, Textos{}),
      partida("FIVEM", 108, 50, Textos{"a"}),   partida("fivem", 108, 50, Textos{"a"}),  // +2.9%
      partida("so_nao_confiavel", 99, 1, Textos{}, false), partida("so_nao_confiavel", 1, 1, Textos{"a"}, false),
      partida("cs2", 200, 80, Textos{}),        partida("cs2", 200, 80, Textos{}),
      partida("cs2", 176, 80, Textos{"a"}),     partida("cs2", 176, 80, Textos{"a"}),      // -12%
      partida("um_antes", 60, 30, Textos{}),    partida("um_antes", 61, 30, Textos{"a"}),
      partida("um_antes", 62, 30, Textos{"a"}), partida("um_antes", 63, 30, Textos{"a"}),
      partida("um_antes", 64, 30, Textos{"a"}), partida("um_antes", 65, 30, Textos{"a"}),
  };
  // The three spellings of FiveM must fall into one row under the first spelling seen. Rows go
  // from the largest loss of frames upwards: cs2 at -12%, FiveM at +2.9%, then the two games with
  // no variation to sort by.
  const auto r = comparar_medicoes_por_jogo(ms, em_vigor({"a"}));
  Textos nomes;
  for (const auto& c : r) nomes.push_back(c.jogo);
  EXPECT_EQ(nomes, (Textos{"cs2", "FiveM", "so_nao_confiavel", "um_antes"}));
  Textos titulos;
  for (const auto& c : r) titulos.push_back(c.titulo);
  EXPECT_EQ(titulos, (Textos{"Counter-Strike 2", "FiveM", "so_nao_confiavel", "um_antes"}));
  EXPECT_NEAR(*r[0].variacao_fps_pct, -12.0, 1e-9);
  EXPECT_EQ(r[0].desfecho, DesfechoDaComparacao::Piorou);
  // 100 and 110 give 105. The after side is at 108, and 3 / 105 is about 2.9%, below the 8% an
  // improvement needs.
  EXPECT_EQ(r[1].antes, (LadoDaComparacao{105, 50, 2}));
  EXPECT_EQ(r[1].desfecho, DesfechoDaComparacao::Igual);

  // Unreliable matches enter neither side, or 99 against 1 would show as a collapse. The game
  // keeps its row all the same, with both sides null.
  EXPECT_EQ(serializar_comparacao_por_jogo(r[2]).dump(),
            R"({"jogo":"so_nao_confiavel","titulo":"so_nao_confiavel","desfecho":{"desfecho":"SemAmostra"},"antes":null,"depois":null,)"
            R"("variacao_fps_pct":null,"variacao_low_pct":null})");
  // One match before is too few, so that side is null and there is no verdict, even with five
  // matches after. The after side is still reported: 61 to 65 give 63.0.
  EXPECT_EQ(serializar_comparacao_por_jogo(r[3]).dump(),
            R"({"jogo":"um_antes","titulo":"um_antes","desfecho":{"desfecho":"SemAmostra"},"antes":null,)"
            R"("depois":{"fps":63.0,"low_1pct":30.0,"amostras":5},"variacao_fps_pct":null,"variacao_low_pct":null})");
}

// After an undo of `a` and an apply of `b` the history holds one entry, as before: the matches
// measured with `a` are not matches of the machine as it is now.
TEST(AntesEDepois, TrocaDeMudancaNaoPassaPorDepois) {
  const std::vector<MedicaoAutomatica> ms = {
      partida("cs2", 200, 80, Textos{}),    partida("cs2", 200, 80, Textos{}),
      partida("cs2", 100, 40, Textos{"a"}), partida("cs2", 100, 40, Textos{"a"}),
  };
  // With `b` in force, the empty lists are a part of it and land before, while the lists with `a`
  // hold something no longer there and land outside. That leaves two before and none after, so no
  // verdict. Counting alone would have compared 200 with 100 and blamed `b` for the halving.
  const auto agora_b = comparar_medicoes_por_jogo(ms, em_vigor({"b"}));
  ASSERT_EQ(agora_b.size(), 1u);
  EXPECT_EQ(agora_b[0].desfecho, DesfechoDaComparacao::SemAmostra);
  EXPECT_FALSE(agora_b[0].depois);
  EXPECT_EQ(agora_b[0].antes, (LadoDaComparacao{200, 80, 2}));
  // With nothing recorded any more, only the matches with nothing applied describe this machine.
  const auto nada = comparar_medicoes_por_jogo(ms, {});
  // The same two matches at 200 change sides: an empty list now equals what is in force.
  EXPECT_EQ(nada[0].depois, (LadoDaComparacao{200, 80, 2}));
  EXPECT_FALSE(nada[0].antes);
}

// Runs the command's handler straight from the command table, over a simulated PC and an
// application state owned by the test. The handler sees two sources that the tests fill
// separately: the changes in `estado_.historico`, in memory, and the matches in medicoes.json, on
// disk.
class ConferirOProprioTrabalho : public ::testing::Test {
 protected:
  Resultado<Json> chamar() {
    const app::LinhaDeComando* linha = app::tabela_de_comandos().achar("conferir_o_proprio_trabalho");
    // A command missing from the table becomes an ordinary failure with a message, instead of a
    // call through a null pointer.
    if (!linha) return falha("sem a linha");
    const nlohmann::json args = nlohmann::json::object();
    app::ArgumentosDoComando a("conferir_o_proprio_trabalho", args);
    app::ContextoDoComando c{estado_, nullptr, a, *estado_.execucao};
    return linha->tratador(c);
  }
  // Replaces medicoes.json whole, creating the data folder first because a fresh PC may not have
  // it. The ASSERTs stop only this helper; the calling test goes on.
  void gravar(const std::string& texto) {
    const std::string pasta = base::obter_pasta_de_dados();
    ASSERT_TRUE(so::arquivos().criar_pastas(pasta));
    ASSERT_TRUE(so::arquivos().escrever(base::juntar_caminho(pasta, "medicoes.json"), texto));
  }

  // Declared before the state, so the simulated PC is built first and destroyed last, and the
  // state lives wholly within it.
  quelmo::teste::PcDeLeitura pc_;
  app::AppState estado_;
};

TEST_F(ConferirOProprioTrabalho, ResponderComOHistoricoDeAgora) {
  auto r = chamar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->dump(), "[]");  // no medicoes.json

  auto e = quelmo::teste::entrada("plano_quelmo");
  // Earlier than the 1000 that `registro` gives its matches by default.
  e.timestamp = 500;
  estado_.historico.valor.entradas.push_back(e);
  // The empty lists land before and the ones naming the recorded change after. 100 to 110 and 50
  // to 55 are both +10%, past the 8% for an improvement.
  gravar("[" + registro("cs2.exe", 100, 50, true, 0, Textos{}) + "," + registro("cs2.exe", 100, 50, true, 0, Textos{}) +
         "," + registro("cs2.exe", 110, 55, true, 1, Textos{"plano_quelmo"}) + "," +
         registro("cs2.exe", 110, 55, true, 1, Textos{"plano_quelmo"}) + "]");
  r = chamar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->dump(),
            R"([{"jogo":"cs2.exe","titulo":"Counter-Strike 2","desfecho":{"desfecho":"Melhorou"},)"
            R"("antes":{"fps":100.0,"low_1pct":50.0,"amostras":2},)"
            R"("depois":{"fps":110.0,"low_1pct":55.0,"amostras":2},"variacao_fps_pct":10.0,"variacao_low_pct":10.0}])");

  // A game outside the catalogue goes by the name it was seen running under.
  const auto vistos = jogos::caminho_de_jogos_vistos();
  ASSERT_TRUE(vistos);
  // The record knows only `eldenring.exe`; the title has to be found through the path stored with
  // the seen game. One match gives no side to compare, but the row and its title still appear.
  ASSERT_TRUE(so::arquivos().escrever(*vistos, jogos::escrever_jogos_vistos({{"Elden Ring", R"(C:\Jogos\eldenring.exe)", 1, 2, 1}})));
  gravar("[" + registro("eldenring.exe", 60, 30, true, 0, Textos{}) + "]");
  r = chamar();
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0]["titulo"], "Elden Ring");

  // The error must carry the parser's own reason, here the key it found missing first.
  gravar("[{\"jogo\":\"cs2.exe\"}]");
  r = chamar();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("o histórico de medições está ilegível: missing field `quando`")) << r.error();
}

}  // namespace
}  // namespace quelmo::prova
