/*
 * Feeds hand-built candidate results to pontuar_candidatos and checks the scores, winner, findings
 * and confidence that come back in an Escolha. R builds each input through chained calls and turns
 * into a ResultadoDoCandidato where a list needs one. Candidates are scored against the one whose
 * id is the second argument, "windows" here, so that id has to be in the list. The last two tests
 * push NaN and infinity through the scorer and send an Escolha through its JSON writer and reader.
 */
#include "motor_de_energia/pontuacao.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quelmo::motor_de_energia {

// GoogleTest finds PrintTo by argument-dependent lookup, which does not look inside the unnamed
// namespace below; moved in there, failed comparisons would lose this JSON output.
void PrintTo(const Escolha& e, std::ostream* os) { *os << json::escrever(e).dump(); }

namespace {

struct R {
  ResultadoDoCandidato r;
  explicit R(std::string id) { r.candidato = std::move(id); }
  R& quadros(double fps, double low_1 = 0, double p99 = 0) {
    // The third slot stays zero. The last one is a frame time in milliseconds, so there a smaller
    // number is the better one, unlike fps and the 1% low.
    r.quadros = Quadros{fps, low_1, 0, p99};
    return *this;
  }
  // Both clocks default to the same 4000, so a case that passes only a temperature shows no clock
  // difference between candidates.
  R& cpu(std::optional<double> temp, double efetivo = 4000, double reportado = 4000) {
    medicao::ResumoCpu c;
    c.amostras = 10;
    c.clock_efetivo_mhz = efetivo;
    c.clock_reportado_mhz = reportado;
    c.temperatura_max_c = temp;
    c.limite_termico = false;
    c.limite_eletrico = false;
    r.cpu = c;
    return *this;
  }
  R& reps(std::vector<double> v) {
    r.fps_repeticoes = std::move(v);
    return *this;
  }
  // Being implicit lets a braced list of R fill a std::vector<ResultadoDoCandidato>; with explicit
  // the tables below would not compile.
  operator ResultadoDoCandidato() const { return r; }
};

using Achados = std::vector<Achado>;
bool tem(const Escolha& e, Achado a) { return std::find(e.achados.begin(), e.achados.end(), a) != e.achados.end(); }

TEST(Pontuacao, NotaPonderadaELimites) {
  const auto e = pontuar_candidatos({R("windows").quadros(100, 100, 10).reps({100, 100}),
                                     R("x").quadros(108, 110, 10.0 / 1.05).reps({108, 108}),
                                     R("metade").quadros(50, 50, 20).reps({50, 50}),
                                     R("vazio")},
                                    "windows");
  ASSERT_TRUE(e);
  const Nota& base = e->notas.at(0).second;
  EXPECT_EQ(base.total, 100.0);
  EXPECT_EQ(base.fps, 100.0);
  // Scores are percentages of the base: fps 108/100 gives 108, the 1% low 110/100 gives 110, and
  // the frame time is inverted, 10 / (10 / 1.05) giving 105. The plain average of the three is
  // about 107.7, so 108.1 shows the weighting.
  const Nota& x = e->notas.at(1).second;
  EXPECT_EQ(x.total, 108.1);
  EXPECT_EQ(x.low_1, 110.0);
  EXPECT_EQ(x.p99, 105.0);
  EXPECT_EQ(e->notas.at(2).second.fps, 50.0);
  // A candidate with no measurement stays in the list with an empty score and keeps its position.
  EXPECT_EQ(e->notas.at(3).second, Nota{});
  EXPECT_EQ(e->vencedor, "x");
  EXPECT_EQ(e->fps_pct, 8.0);
  // The finding comes from "metade", at half the base's fps; it is reported even though "x" wins.
  EXPECT_TRUE(tem(*e, Achado::CandidatoTirariaFps));
  // Without the base in the list there is nothing to divide by, so no choice comes back at all.
  EXPECT_EQ(pontuar_candidatos({R("x")}, "windows"), std::nullopt);
}

// Who wins, with what findings and confidence: one case per rule.
TEST(Pontuacao, Escolhas) {
  struct Caso {
    const char* nome;
    std::vector<ResultadoDoCandidato> runs;
    std::optional<std::string> vencedor;
    // Findings that must be present and findings that must be absent; one in neither list is not
    // checked.
    std::vector<Achado> com, sem;
    std::optional<double> confianca;
  };
  // Several pairs sit on either side of a limit. A gain of 1.9% loses and 2.0% wins; a CPU 6 °C
  // hotter needs a 1% low 5% better, and 4% is not enough. 110 against 108.5 counts as a tie, won
  // by the colder CPU (38 against 40). Confidence is 95 with two equal repetitions, 85 when the
  // margin is short, 75 with one repetition, 74 (95 - 21) for repetitions of 100 and 90, and 70
  // (95 - 25) without frames.
  const Caso casos[] = {
      {"101.9 não vence", {R("windows").quadros(100).reps({100, 100}), R("c").quadros(101.9).reps({101.9, 101.9})},
       std::nullopt, {Achado::NenhumGanhouComMargem}, {}, std::nullopt},
      {"102.0 vence", {R("windows").quadros(100).reps({100, 100}), R("c").quadros(102).reps({102, 102})},
       "c", {}, {Achado::NenhumGanhouComMargem}, 95},
      {"6 °C mais quente com 1% low 4% melhor fica fora",
       {R("windows").quadros(100, 100).cpu(60).reps({100, 100}), R("c").quadros(110, 104).cpu(66).reps({110, 110})},
       std::nullopt, {}, {}, std::nullopt},
      {"6 °C mais quente com 1% low 5% melhor entra",
       {R("windows").quadros(100, 100).cpu(60).reps({100, 100}), R("c").quadros(110, 105).cpu(66).reps({110, 110})},
       "c", {}, {}, std::nullopt},
      {"empate desfeito pelo mais frio, margem curta custa 10",
       {R("windows").quadros(100).cpu(40).reps({100, 100}), R("quente").quadros(110).cpu(40).reps({110, 110}),
        R("frio").quadros(108.5).cpu(38).reps({108.5, 108.5})},
       "frio", {Achado::EmpateDesfeitoPelaTemperatura}, {}, 85},
      {"temperaturas iguais ficam com o de nota maior",
       {R("windows").quadros(100).cpu(40).reps({100, 100}), R("a").quadros(110).cpu(40).reps({110, 110}),
        R("b").quadros(108.5).cpu(40).reps({108.5, 108.5})},
       "a", {}, {Achado::EmpateDesfeitoPelaTemperatura}, 85},
      {"atual empatado com a base fica",
       {R("windows").quadros(100, 100).reps({100, 100}), R("atual").quadros(99.5, 99.5).reps({99.5, 99.5})}, "atual",
       {Achado::PlanoAtualJaEOMelhor, Achado::LimitesDeFirmwareIndisponiveis}, {Achado::NenhumGanhouComMargem}, std::nullopt},
      {"atual pior que a base não vence",
       {R("windows").quadros(100, 100).reps({100, 100}), R("atual").quadros(95, 95).reps({95, 95})}, std::nullopt,
       {Achado::NenhumGanhouComMargem, Achado::CandidatoTirariaFps}, {}, std::nullopt},
      {"vencedor que tira FPS do atual perde para ele",
       {R("windows").quadros(100, 100).cpu(60).reps({100, 100}), R("atual").quadros(110, 103).cpu(70).reps({110, 110}),
        R("c").quadros(106, 106).cpu(60).reps({106, 106})},
       "atual", {Achado::PlanoAtualJaEOMelhor}, {}, std::nullopt},
      {"uma repetição com jogo: começa em 75",
       {R("windows").quadros(100).cpu(60).reps({100}), R("c").quadros(110).cpu(60).reps({110})}, "c",
       {Achado::PoucasRepeticoes}, {}, 75},
      {"100 e 90 qps: instável, 21 pontos a menos",
       {R("windows").quadros(100).cpu(60).reps({100, 90}), R("c").quadros(110).cpu(60).reps({110, 110})}, "c",
       {Achado::MedicaoInstavel}, {}, 74},
      {"sem quadros: 25 a menos e sem jogo", {R("windows").cpu(60), R("c").cpu(60)}, std::nullopt,
       {Achado::SemJogoMedido, Achado::NenhumGanhouComMargem}, {Achado::PoucasRepeticoes}, 70},
      {"clock mostrado sobe e o real cai", {R("windows").cpu(60).quadros(100).reps({100, 100}),
        R("c").cpu(60, 3800, 4200).quadros(120).reps({120, 120})},
       std::nullopt, {Achado::ClockReportadoSubiuEfetivoCaiu}, {}, std::nullopt},
  };
  for (const auto& c : casos) {
    const auto e = pontuar_candidatos(c.runs, "windows");
    ASSERT_TRUE(e) << c.nome;
    EXPECT_EQ(e->vencedor, c.vencedor) << c.nome << ": " << json::escrever(*e).dump();
    for (auto a : c.com) EXPECT_TRUE(tem(*e, a)) << c.nome << ": falta " << nome_do_achado(a);
    for (auto a : c.sem) EXPECT_FALSE(tem(*e, a)) << c.nome << ": sobra " << nome_do_achado(a);
    if (c.confianca) {
      EXPECT_EQ(e->confianca_pct, *c.confianca) << c.nome;
    }
    // The range 5 to 99 is checked in every case, including those that give no exact confidence.
    EXPECT_GE(e->confianca_pct, 5) << c.nome;
    EXPECT_LE(e->confianca_pct, 99) << c.nome;
  }
}

TEST(Pontuacao, NadaNaoFinitoChegaAEscolha) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  ResultadoDoCandidato b = R("windows").quadros(100, nan, inf).cpu(nan).reps({100, 10, nan});
  b.resposta = RespostaMedida{nan, 0, 0, inf, 3};
  ResultadoDoCandidato c = R("c").quadros(inf, 100, 5).cpu(inf).reps({inf, 1});
  c.resposta = RespostaMedida{5, 0, 0, 50, 3};
  const auto e = pontuar_candidatos({b, c}, "windows");
  ASSERT_TRUE(e);
  EXPECT_TRUE(std::isfinite(e->confianca_pct));
  EXPECT_GE(e->confianca_pct, 5);
  // An absent value is acceptable here; a value that is present must be finite.
  for (auto v : {e->fps_pct, e->low_1_pct, e->p99_pct, e->resposta_pct, e->temperatura_delta_c})
    if (v) {
      EXPECT_TRUE(std::isfinite(*v));
    }
  for (const auto& [id, n] : e->notas) {
    EXPECT_TRUE(std::isfinite(n.total)) << id;
    for (auto v : {n.low_1, n.p99, n.fps, n.resposta, n.clock, n.termica, n.estabilidade})
      if (v) {
        EXPECT_TRUE(std::isfinite(*v)) << id;
      }
  }
}

TEST(Pontuacao, LeituraDaEscolha) {
  const auto e = pontuar_candidatos({R("windows").quadros(100).reps({100, 100}), R("c").quadros(110).reps({110, 110})},
                                    "windows");
  ASSERT_TRUE(e);
  EXPECT_EQ(ler_escolha(json::escrever(*e).dump()).value(), *e);
  // The R before the quote starts a raw string literal and has nothing to do with the struct R. A
  // missing winner or missing partial score reads as an empty optional.
  const auto sem_vencedor = ler_escolha(R"({"notas":[["windows",{"total":100}]],"confianca_pct":50,"achados":[]})");
  ASSERT_TRUE(sem_vencedor) << sem_vencedor.error();
  EXPECT_EQ(sem_vencedor->vencedor, std::nullopt);
  EXPECT_EQ(sem_vencedor->notas.at(0).second.fps, std::nullopt);
  // Unlike the winner, the findings list is required, and the error has to name the missing key.
  const auto sem_achados = ler_escolha(R"({"notas":[],"confianca_pct":50})");
  ASSERT_FALSE(sem_achados);
  EXPECT_NE(sem_achados.error().find("achados"), std::string::npos) << sem_achados.error();
  const auto desconhecido = ler_escolha(R"({"notas":[],"confianca_pct":50,"achados":["Inventado"]})");
  ASSERT_FALSE(desconhecido);
  EXPECT_NE(desconhecido.error().find("Inventado"), std::string::npos) << desconhecido.error();
}

}  // namespace
}  // namespace quelmo::motor_de_energia
