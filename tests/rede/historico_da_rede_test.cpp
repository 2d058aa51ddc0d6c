// The network history: periods of the day, the sentence comparing them, the provider report, the
// match windows as records, and the page command over seeded files.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "base/textos.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "rede/historico_da_rede.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::testes {
namespace {

using rede::JanelaDeRede;
using rede::PeriodoDoDia;
using rede::RegistroDaRota;
using rede::TrechoDaRota;
using rede::VereditoDaRota;

// A zero offset in seconds, so expected hours can be read straight from the epoch value.
const rede::FusoHorario UTC = [](std::int64_t) { return 0; };

// Every record gets the same moment, 2027-01-15 08:00 UTC, whatever its hour. Tests that spread
// records over periods therefore show that the period comes from hora and not from quando.
RegistroDaRota reg(std::uint8_t hora, std::optional<std::uint32_t> mediana, double perda,
                   VereditoDaRota v = VereditoDaRota::limpa) {
  RegistroDaRota r;
  r.quando = 1'800'000'000;
  r.hora = hora;
  r.destino = "8.8.8.8";
  r.mediana_ms = mediana;
  r.perda_pct = perda;
  r.veredito = v;
  return r;
}

// Builds on reg() and then replaces its fixed moment. Setting trecho to operadora is what makes a
// record count for the provider report.
RegistroDaRota na_operadora(std::int64_t quando, VereditoDaRota v, std::optional<std::uint8_t> salto,
                            std::optional<std::uint32_t> mediana, std::optional<double> jitter, double perda,
                            std::optional<std::string> operadora = std::nullopt) {
  RegistroDaRota r = reg(10, mediana, perda, v);
  r.quando = quando;
  r.trecho = TrechoDaRota::operadora;
  r.salto = salto;
  r.jitter_ms = jitter;
  r.operadora = std::move(operadora);
  return r;
}

// Hours 5, 6, 17 and 18 sit on the edges of the periods: 5 is still madrugada, 6 opens manha, 17
// is the last of tarde and 18 opens noite.
TEST(ResumirPeriodos, HoraPeriodoMedianaEPerda) {
  const auto p = rede::resumir_periodos({reg(5, 30, 1), reg(6, 30, 0), reg(6, 50, 4), reg(17, 30, 0), reg(17, 90, 0),
                                         reg(17, 40, 3, VereditoDaRota::perda), reg(18, std::nullopt, 0),
                                         reg(23, 10, 0, VereditoDaRota::nao_mediu)});
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0].periodo, PeriodoDoDia::madrugada);
  EXPECT_EQ(p[1].periodo, PeriodoDoDia::manha);
  EXPECT_EQ(p[2].periodo, PeriodoDoDia::tarde);
  EXPECT_EQ(p[3].periodo, PeriodoDoDia::noite);
  EXPECT_EQ(p[1].ping_ms, 50u);  // even count: the higher middle
  // 30, 90 and 40 sort to 30, 40, 90, so the middle is 40; the record with a loss verdict still
  // takes part in the median.
  EXPECT_EQ(p[2].ping_ms, 40u);
  EXPECT_DOUBLE_EQ(p[1].perda_pct, 2);
  EXPECT_EQ(p[2].com_problema, 1u);
  EXPECT_EQ(p[3].medidas, 1u);  // the nao_mediu one is left out
  // A record without a median counts as a measurement but gives the period no ping.
  EXPECT_FALSE(p[3].ping_ms);
  EXPECT_TRUE(rede::resumir_periodos({reg(3, 1, 0, VereditoDaRota::nao_mediu)}).empty());
}

// Loss is compared first and ping only if the loss gap is too small: 12 against 7 is enough, 12
// against 7.5 is not. For ping, 100 to 130 is a rise and 100 to 129 is not, while 5 to 14 stays
// similar although it nearly triples, so a small absolute gap is not reported.
TEST(FraseDoHistorico, PerdaAntesDoPing) {
  using V = VereditoDaRota;
  struct Caso {
    const char* nome;
    // A period needs two records to take part, so a lone one with 300 ms and 50% loss is ignored.
    // On equal pings the worst period is the latest and the best is the earliest: tarde over manha
    // at 100 ms, madrugada over noite at 50 ms.
    std::vector<RegistroDaRota> registros;
    // No value means no sentence at all, which differs from the sentence saying that the hours are
    // alike: that one needs at least one eligible period with a ping.
    std::optional<std::string> frase;
  } casos[] = {
      {"perda 12 contra 7", {reg(2, 20, 12), reg(3, 20, 12), reg(14, 20, 7), reg(15, 20, 7)},
       "De madrugada a conexão perde mais pacotes: 12% em média, contra 7% à tarde."},
      {"perda com problemas no horário", {reg(2, 20, 12, V::perda), reg(3, 20, 12), reg(14, 20, 7), reg(15, 20, 7)},
       "De madrugada a conexão perde mais pacotes: 12% em média, contra 7% à tarde. 1 de 2 medidas desse horário "
       "tiveram problema."},
      {"perda 12 contra 7,5 vai ao ping", {reg(2, 20, 12), reg(3, 20, 12), reg(14, 20, 7.5), reg(15, 20, 7.5)},
       "O ping fica parecido em todos os horários que você mediu."},
      {"100 contra 130 sobe", {reg(8, 100, 0), reg(9, 100, 0), reg(20, 130, 0), reg(21, 130, 0)},
       "À noite o ping sobe: 130 ms, contra 100 ms de manhã."},
      {"100 contra 129 parecido", {reg(8, 100, 0), reg(9, 100, 0), reg(20, 129, 0), reg(21, 129, 0)},
       "O ping fica parecido em todos os horários que você mediu."},
      {"5 contra 14 parecido", {reg(8, 5, 0), reg(9, 5, 0), reg(20, 14, 0), reg(21, 14, 0)},
       "O ping fica parecido em todos os horários que você mediu."},
      {"empate no ping fica com o mais tarde e o mais cedo",
       {reg(1, 50, 0), reg(2, 50, 0), reg(8, 100, 0), reg(9, 100, 0), reg(14, 100, 0), reg(15, 100, 0), reg(20, 50, 0),
        reg(21, 50, 0)},
       "À tarde o ping sobe: 100 ms, contra 50 ms de madrugada."},
      {"um período com um registro só não conta", {reg(8, 100, 0), reg(9, 100, 0), reg(20, 300, 50)}, std::nullopt},
      {"sem ping em nenhum período elegível",
       {reg(8, std::nullopt, 0), reg(9, std::nullopt, 0), reg(20, std::nullopt, 0), reg(21, std::nullopt, 0)},
       std::nullopt},
      {"um só período com ping", {reg(8, 10, 0), reg(9, 10, 0), reg(20, std::nullopt, 0), reg(21, std::nullopt, 0)},
       "O ping fica parecido em todos os horários que você mediu."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(rede::montar_historico_da_rede(c.registros, {}, UTC).resumo.frase, c.frase);
  }
}

TEST(RelatorioDaOperadora, VinteMaisNovosDeVinteECinco) {
  std::vector<RegistroDaRota> rotas;
  // 2027-01-15 08:00 UTC plus one hour per record.
  for (int i = 0; i < 25; ++i)
    rotas.push_back(na_operadora(1'800'000'000 + i * 3600, VereditoDaRota::perda, 3, 40, 2.0, 12.4,
                                 i == 10 ? std::optional<std::string>("Vivo") : std::nullopt));
  // A clean record enters the total of the report's count but not its problems; the nao_mediu one
  // below enters neither. Hence 26 of 27 in the text, while resumo.medidas counts all 28.
  rotas.push_back(reg(10, 20, 0));
  rotas.push_back(reg(10, 20, 0, VereditoDaRota::nao_mediu));
  // The newest record, with hop, median and jitter all absent, to show what the report prints in
  // their place: "?", "sem resposta" and 0 ms.
  rotas.push_back(na_operadora(1'800'000'000 + 30 * 3600, VereditoDaRota::variacao, std::nullopt, std::nullopt,
                               std::nullopt, 0));
  const auto h = rede::montar_historico_da_rede(rotas, {}, UTC);
  ASSERT_TRUE(h.relatorio);
  // Splits the report into owned strings. It counts on every line, the last included, ending in a
  // newline, which is removed together with the line.
  const auto linhas = [&] {
    std::vector<std::string> v;
    std::string_view t = *h.relatorio;
    while (!t.empty()) {
      const auto n = t.find('\n');
      v.emplace_back(t.substr(0, n));
      t.remove_prefix(n + 1);
    }
    return v;
  }();
  // Four heading lines, twenty entries, then a blank line and the closing paragraph.
  ASSERT_EQ(linhas.size(), 4u + 20 + 2);
  EXPECT_EQ(linhas[0], "Relatório de rota (medido pelo QUELMO, no estilo do MTR: 10 pacotes por salto)");
  // Only the record with i == 10 carries a name, so the name is looked for among the records and
  // not just taken from the newest.
  EXPECT_EQ(linhas[1], "Operadora: Vivo");
  EXPECT_EQ(linhas[2], "Medidas com problema dentro da rede da operadora: 26 de 27");
  EXPECT_EQ(linhas[3], "");
  EXPECT_EQ(linhas[4], "- 16/01/2027 14:00 · destino 8.8.8.8 · começa no salto ? · variação de 0 ms · ping sem resposta");
  // The record with i = 24, 24 hours after the base; its loss of 12.4 is printed as 12%.
  EXPECT_EQ(linhas[5], "- 16/01/2027 08:00 · destino 8.8.8.8 · começa no salto 3 · perda de 12% · ping 40 ms");
  // The twentieth entry is i = 6, at 08:00 plus 6 hours. The records with i from 0 to 5 are left
  // out of the list but still counted in the 26.
  EXPECT_EQ(linhas[23], "- 15/01/2027 14:00 · destino 8.8.8.8 · começa no salto 3 · perda de 12% · ping 40 ms");
  EXPECT_EQ(linhas[24], "");
  EXPECT_EQ(linhas[25], "O problema persiste do salto indicado até o fim da rota (regra do MTR: não é roteador poupando "
                        "resposta). Peço a verificação do trecho e da rota até o destino.");
  EXPECT_TRUE(h.relatorio->ends_with(".\n"));
  EXPECT_EQ(h.resumo.na_operadora, 26u);
  EXPECT_EQ(h.resumo.medidas, 28u);
}

TEST(RelatorioDaOperadora, SemNomeEAOperadoraESemProblemaNaoHa) {
  auto h = rede::montar_historico_da_rede({na_operadora(5, VereditoDaRota::perda, 4, 9, 1, 50)}, {}, UTC);
  ASSERT_TRUE(h.relatorio);
  EXPECT_NE(h.relatorio->find("Operadora: a operadora\n"), std::string::npos);
  RegistroDaRota fora = na_operadora(5, VereditoDaRota::perda, 4, 9, 1, 50);
  // The same loss placed outside the provider's network: this field alone decides that there is no
  // report.
  fora.trecho = TrechoDaRota::internet;
  EXPECT_FALSE(rede::montar_historico_da_rede({fora, reg(1, 1, 0)}, {}, UTC).relatorio);
}

// Loss is judged before variation, and both limits are inclusive: 2.0% is perda even with a
// variation of 20, 15.0 ms is variacao, and just under both is limpa.
TEST(JanelasDasPartidas, ViramRegistrosDoJogo) {
  struct Caso {
    double perda, variacao;
    VereditoDaRota veredito;
  } casos[] = {{2.0, 20, VereditoDaRota::perda}, {1.9, 15.0, VereditoDaRota::variacao}, {1.9, 14.9, VereditoDaRota::limpa}};
  for (const auto& c : casos) {
    const auto r = rede::registro_da_partida({"cs2.exe", 1'800'000'000, 24.6, c.variacao, c.perda}, UTC);
    EXPECT_EQ(r.veredito, c.veredito) << c.perda << " " << c.variacao;
    // 24.6 is rounded to the nearest whole number, not cut to 24.
    EXPECT_EQ(r.mediana_ms, 25u);
    EXPECT_EQ(r.destino, "1.1.1.1");
    EXPECT_TRUE(r.do_jogo && r.chegou);
    // With no trecho, a match window cannot count as a provider problem, however much it lost.
    EXPECT_FALSE(r.trecho || r.salto || r.operadora);
  }
  // 2027-01-15 04:00 UTC was a Friday; at UTC-3 it is 01:00.
  const auto r = rede::registro_da_partida({"x", 1'800'000'000 - 4 * 3600, 0, 0, 0}, [](std::int64_t) { return -3 * 3600; });
  EXPECT_EQ(r.hora, 1);
  EXPECT_EQ(r.dia_da_semana, 5);
  // A moment too large to be a date falls back to hour 12 and weekday 0, and a ping of 1e12 is
  // held at the largest 32-bit value.
  const auto sem_data = rede::registro_da_partida({"x", ~std::uint64_t{0}, 1e12, 0, 0}, UTC);
  EXPECT_EQ(sem_data.hora, 12);
  EXPECT_EQ(sem_data.dia_da_semana, 0);
  EXPECT_EQ(sem_data.mediana_ms, 4294967295u);
}

TEST(HistoricoDaRede, SoAsPartidasDaoPeriodosEFraseSemRecentesNemRelatorio) {
  std::vector<JanelaDeRede> j;
  // Loss of 10% gives both windows the perda verdict, the source of "2 de 2" in the sentence; the
  // 14:00 pair at 1% stays limpa. The gap of 9 points settles it on loss, with equal pings.
  for (int i = 0; i < 2; ++i) j.push_back({"a", 1'800'000'000 - 6 * 3600, 20, 1, 10});  // 02:00
  for (int i = 0; i < 2; ++i) j.push_back({"a", 1'800'000'000 + 6 * 3600, 20, 1, 1});   // 14:00
  const auto h = rede::montar_historico_da_rede({}, j, UTC);
  // Windows feed the periods and the sentence, but the recent list takes route records only.
  EXPECT_TRUE(h.recentes.empty());
  EXPECT_FALSE(h.relatorio);
  EXPECT_EQ(h.das_partidas, 4u);
  EXPECT_EQ(h.resumo.periodos.size(), 2u);
  EXPECT_EQ(h.resumo.frase, "De madrugada a conexão perde mais pacotes: 10% em média, contra 1% à tarde. 2 de 2 "
                            "medidas desse horário tiveram problema.");
}

// ---- The page command ----

class ComandoRedeHistorico : public ::testing::Test {
 protected:
  ComandoRedeHistorico() : pc_(so::simulado::MaquinaDeTeste().criar()), guarda_(pc_.plataforma) {}
  // Goes through the real command table, so a missing or renamed row fails the test as an error
  // instead of dereferencing null.
  Resultado<nlohmann::ordered_json> chamar() {
    const app::LinhaDeComando* linha = app::tabela_de_comandos().achar("rede_historico");
    if (!linha) return std::unexpected(std::string("sem a linha"));
    app::ArgumentosDoComando a("rede_historico", nlohmann::json::object());
    app::ContextoDoComando c{estado_, nullptr, a, *estado_.execucao};
    return linha->tratador(c);
  }
  // Returns void because the ASSERT macros need it; a failure in here leaves this helper but does
  // not stop the test that called it.
  void gravar(std::string_view nome, std::string_view texto) {
    const auto pasta = base::obter_pasta_de_dados();
    ASSERT_TRUE(so::arquivos().criar_pastas(pasta));
    ASSERT_TRUE(so::arquivos().escrever(base::juntar_caminho(pasta, nome), texto));
  }
  // The order of these three members matters: the guard is built from pc_.plataforma, and the
  // state is created once the simulated platform is in place. Destruction runs the other way
  // round.
  so::simulado::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
  app::AppState estado_;
};

TEST_F(ComandoRedeHistorico, SemArquivosARespostaVazia) {
  auto r = chamar();
  ASSERT_TRUE(r) << r.error();
  // Compares the exact text, so the order of the keys is part of what is checked; absent values
  // are written as null, not dropped.
  EXPECT_EQ(r->dump(), R"({"recentes":[],"resumo":{"medidas":0,"periodos":[],"frase":null,"na_operadora":0},)"
                       R"("relatorio":null,"das_partidas":0})");
}

TEST_F(ComandoRedeHistorico, Os30MaisNovosPrimeiroEAsPartidasNosPeriodos) {
  std::vector<std::string> v;
  // The records are stored oldest first, with quando from 0 to 34. The reply turns them round and
  // keeps 30, so it runs from 34 down to 5.
  for (int i = 0; i < 35; ++i)
    v.push_back(fmt::format(R"({{"quando":{},"hora":10,"dia_da_semana":3,"destino":"1.1.1.1","do_jogo":false,)"
                            R"("chegou":true,"mediana_ms":20,"perda_pct":0.0,"veredito":"limpa"}})",
                            i));
  gravar("rota-historico.json", "[" + base::juntar(v, ",") + "]");
  gravar("rede-partidas.json",
         R"([{"jogo":"cs2.exe","quando":1800000000,"ping_ms":30.0,"variacao_ms":2.0,"perda_pct":0.0}])");
  auto r = chamar();
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ((*r)["recentes"].size(), 30u);
  EXPECT_EQ((*r)["recentes"][0]["quando"], 34);
  EXPECT_EQ((*r)["recentes"][29]["quando"], 5);
  // Nine fields were seeded and thirteen come back: the optional ones missing from the file are
  // still written.
  EXPECT_EQ((*r)["recentes"][0].size(), 13u);
  // All 35 route records plus the one match window; the limit of 30 applies to the recent list,
  // not to the summary.
  EXPECT_EQ((*r)["resumo"]["medidas"], 36);
  EXPECT_EQ((*r)["das_partidas"], 1);
}

// An unreadable route history fails the whole command, unlike a missing one, which counts as
// empty.
TEST_F(ComandoRedeHistorico, HistoricoIlegivelEOErroMesmoComPartidas) {
  gravar("rota-historico.json", "{");
  gravar("rede-partidas.json", "[]");
  auto r = chamar();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("o histórico da rede está ilegível: ")) << r.error();
}

// Broken match data costs only the matches: the command still succeeds and counts none.
TEST_F(ComandoRedeHistorico, PartidasIlegiveisSaoNenhumaPartida) {
  gravar("rede-partidas.json", "não é json");
  auto r = chamar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["das_partidas"], 0);
}

}  // namespace
}  // namespace quelmo::testes
