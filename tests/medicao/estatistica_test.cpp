/*
 * Exercises the order statistics, the repeated-sample summaries and comparisons, and the JSON
 * forms built on them, mostly through tables of input and expected result. The first group fixes a
 * total order of doubles in which NaNs and signed zeros have ranks, then checks the fast sort and
 * the selection against a plain comparison sort. The second group follows samples into a summary
 * with a margin of error, two summaries into a Diferenca, and two sample lists into a GanhoMedido.
 * The last group checks the exact text written for these results, and reads summaries and
 * differences back.
 */
#include "medicao/estatistica.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace quelmo::medicao {
namespace {

using repeticoes::comparar_amostras;
using repeticoes::comparar_antes_depois_pct;
using repeticoes::comparar_resumos;
using repeticoes::Diferenca;
using repeticoes::GanhoMedido;
using ResumoDeRepeticoes = repeticoes::Resumo;
using repeticoes::resumir_medicao;
using repeticoes::resumir_repeticoes;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr double INF = std::numeric_limits<double>::infinity();
// The language does not fix the sign of quiet_NaN(), and the sign decides whether a NaN ranks
// first or last, so copysign sets it explicitly.
const double NAN_POS = std::copysign(std::numeric_limits<double>::quiet_NaN(), 1.0);
const double NAN_NEG = std::copysign(std::numeric_limits<double>::quiet_NaN(), -1.0);

// Equal as values, or both NaN with the same sign (a NaN result is a rank, not an accident).
bool mesmo_double(double a, double b) {
  // NaN compares unequal even to itself, so this case has to be settled before ==. Payloads are
  // ignored here; mesmos_bits is the strict check.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  // 0.0 == -0.0 is true, so the sign bit is what tells the two zeros apart.
  return a == b && std::signbit(a) == std::signbit(b);
}

// ---------------------------------------------------------------------------------------------
// Order statistics.

struct CasoDeMediana {
  std::vector<double> valores;
  // Empty only for an empty list: there is no median to report, and 0 would look like a measured
  // value.
  std::optional<double> esperado;
};

// An even count averages the two middle ranks. With {1, 2, 3, NaN} a positive NaN sorts last and
// the middle pair is 2 and 3, giving 2.5; a negative one sorts first, the pair becomes 1 and 2,
// and the result is 1.5.
TEST(Mediana, TabelaDeCasosComOrdemTotal) {
  const std::vector<CasoDeMediana> casos = {
      {{}, std::nullopt},
      {{7}, 7},
      {{3, 1, 2}, 2},
      {{4, 1, 3, 2}, 2.5},
      {{1, INF, 2}, 2},
      {{1, 2, 3, NAN_POS}, 2.5},  // a positive NaN ranks last
      {{1, 2, 3, NAN_NEG}, 1.5},  // a negative one ranks first
      {{-INF, 5, -1}, -1},
  };
  for (const auto& c : casos) {
    // Copied so the loop below can show that the input keeps its values and order. It compares
    // element by element because a NaN would make vector equality fail.
    const std::vector<double> antes = c.valores;
    const auto m = calcular_mediana(c.valores);
    // Fatal on purpose: the dereferences below are valid only when both sides agree on having a
    // value.
    ASSERT_EQ(m.has_value(), c.esperado.has_value()) << ::testing::PrintToString(c.valores);
    if (m) {
      EXPECT_TRUE(mesmo_double(*m, *c.esperado)) << ::testing::PrintToString(c.valores) << " deu " << *m;
    }
    ASSERT_EQ(c.valores.size(), antes.size());
    for (std::size_t i = 0; i < antes.size(); ++i) EXPECT_TRUE(mesmo_double(c.valores[i], antes[i]));
  }
}

struct CasoDePercentil {
  std::vector<double> valores;
  double p;
  double esperado;
};

// Nearest rank returns an element of the list and never a blend: p 75 of four values is rank 3 of
// 10, 20, 30, 40, hence 30. A p at or below 0, or NaN, gives the smallest value, and a p above 100
// gives the largest.
TEST(Percentil, PostoMaisProximoTabela) {
  const std::vector<double> quatro = {40, 10, 30, 20};
  const std::vector<CasoDePercentil> casos = {
      {quatro, 50, 20},
      {quatro, 75, 30},
      {quatro, 99, 40},
      {quatro, 100, 40},
      {quatro, 150, 40},
      {quatro, 0, 10},
      {quatro, -5, 10},
      {quatro, -INF, 10},
      {quatro, INF, 40},
      {quatro, NAN_POS, 10},
      {{5}, 0, 5},
      {{5}, 37, 5},
      {{5}, 100, 5},
      {{0.0, -0.0}, 0, -0.0},              // -0 before +0
      {{1, NAN_POS, 2}, 100, NAN_POS},     // a NaN takes its rank instead of being dropped
      {{1, NAN_NEG, 2}, 0, NAN_NEG},
      {{1, 2, -INF, INF}, 75, 2},
  };
  for (const auto& c : casos) {
    const auto r = calcular_percentil(c.valores, c.p);
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(mesmo_double(*r, c.esperado))
        << ::testing::PrintToString(c.valores) << " p=" << c.p << " deu " << *r << ", esperado " << c.esperado;
  }
}

// With 1 to 100 each percentile equals its own rank, so an off-by-one shows directly: a rank
// landing slightly above 99 and rounded up would return 100. The list is filled in descending
// order so that the answer depends on ordering.
TEST(Percentil, NoventaENoveDeCemEhONonagesimoNono) {
  std::vector<double> cem;
  for (int i = 100; i >= 1; --i) cem.push_back(i);
  EXPECT_EQ(calcular_percentil(cem, 99), 99);
  EXPECT_EQ(calcular_percentil(cem, 95), 95);
  EXPECT_EQ(calcular_percentil(cem, 50), 50);
}

// Both entry points, the one taking unsorted values and the one taking sorted ones, must report
// absence instead of indexing an empty list.
TEST(Percentil, ListaVaziaNaoTemPercentil) {
  EXPECT_FALSE(calcular_percentil(std::vector<double>{}, 50).has_value());
  EXPECT_FALSE(percentil_dos_ordenados({}, 99).has_value());
}

// Lists for the fast orderings, each checked against the comparison sort in total order: small and
// past the size where the digit sort takes over, odd and even, with ties, both zeros, both
// infinities, NaNs of both signs and other payloads, subnormals, and a list of one repeated value
// (every digit the same).
std::vector<std::pair<std::string, std::vector<double>>> listas_de_ordem() {
  // A positive NaN whose payload differs from NAN_POS. Only a bitwise comparison can notice if an
  // ordering swaps the two.
  const double nan_carga = std::bit_cast<double>(std::uint64_t{0x7FF8'0000'0000'0042});
  const double sub = std::numeric_limits<double>::denorm_min();
  std::vector<std::pair<std::string, std::vector<double>>> l = {
      {"um", {3.5}},
      {"par pequeno", {4, 1, 3, 2}},
      {"ímpar com empates", {2, 7, 2, 7, 7, 1, 2}},
      {"especiais", {NAN_POS, -0.0, INF, 1, NAN_NEG, 0.0, -INF, nan_carga, -sub, sub, -1}},
  };
  // A fixed recurrence with a given seed produces the same list on every run, so a failure can be
  // reproduced from the list name and index.
  auto aleatoria = [](std::size_t n, std::uint32_t semente, bool especiais) {
    std::vector<double> v;
    std::uint32_t x = semente;
    for (std::size_t i = 0; i < n; ++i) {
      // Unsigned arithmetic wraps modulo 2^32, which the recurrence relies on. The top 10 bits
      // then give one of 1024 steps of 1/64, from 6.9 to about 22.9, so a list of 4097 or more
      // plain values must contain ties.
      x = x * 1664525u + 1013904223u;
      // Frame-time-like values with many ties, and now and then anything at all.
      double y = 6.9 + static_cast<double>(x >> 22) / 64.0;
      // Builds a double from arbitrary bits, so any sign, exponent or NaN payload may turn up. The
      // product wraps at 32 bits and fills only the low half.
      if (especiais && x % 97 == 0) y = std::bit_cast<double>((std::uint64_t{x} << 32) | (x * 2654435761u));
      // Runs after the previous replacement and wins when both divisors match. Odd x gives the
      // negative NaN, even x the negative zero.
      if (especiais && x % 101 == 0) y = (x & 1) ? NAN_NEG : -0.0;
      v.push_back(y);
    }
    return v;
  };
  l.push_back({"grande ímpar", aleatoria(5001, 7, false)});
  l.push_back({"grande par com especiais", aleatoria(20000, 11, true)});
  l.push_back({"grande ímpar com especiais", aleatoria(4097, 13, true)});
  l.push_back({"um valor repetido", std::vector<double>(6000, 16.6667)});
  return l;
}

// The reference result. The parameter is taken by value, so the caller's list stays unsorted for
// the function under test.
std::vector<double> ordenada_pela_comparacao(std::vector<double> v) {
  std::sort(v.begin(), v.end(), antes_na_ordem_total);
  return v;
}

// Stricter than mesmo_double: NaNs with different payloads count as different. It suits results
// that are elements of the input, which must come through unchanged.
bool mesmos_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

TEST(OrdemTotal, OrdenacaoDaMesmaSequenciaQueAComparacao) {
  // Binds by value, since ordenar_em_ordem_total sorts v in place.
  for (auto [nome, v] : listas_de_ordem()) {
    const auto esperada = ordenada_pela_comparacao(v);
    ordenar_em_ordem_total(v);
    ASSERT_EQ(v.size(), esperada.size());
    for (std::size_t i = 0; i < v.size(); ++i)
      ASSERT_TRUE(mesmos_bits(v[i], esperada[i])) << nome << " [" << i << "]: " << v[i] << " vs " << esperada[i];
  }
}

// Selection promises less than a sort: each requested rank holds its sorted value, and everything
// from the tail index onward is fully sorted. Other positions may be in any order.
TEST(OrdemTotal, SelecaoPoeNosPostosOQueAOrdenacaoPoe) {
  for (const auto& [nome, v] : listas_de_ordem()) {
    const auto esperada = ordenada_pela_comparacao(v);
    // No list is empty, so n - 1 cannot wrap. The tail is a start index: n means no tail and 0
    // means the whole list. With n = 20000, n - n / 100 starts it at 19800; with n = 4 the max
    // keeps one element in it, where n / 100 alone would give none.
    const std::size_t n = v.size();
    // (ranks, tail): the middle ones, neighbours, both ends, repeated ranks, a tail or none.
    const std::vector<std::pair<std::vector<std::size_t>, std::size_t>> pedidos = {
        {{n / 2}, n},
        {{(n - 1) / 2, n / 2}, n},
        {{0, n - 1}, n},
        {{n / 2, n / 2, 0}, n - std::max<std::size_t>(1, n / 100)},
        {{posto_do_percentil(n, 95), posto_do_percentil(n, 99), n / 2}, n - n / 20},
        {{}, 0},
        {{n - 1}, n - 1},
    };
    for (const auto& [postos, cauda] : pedidos) {
      // Each request starts from the original order; reusing w would hand later requests a partly
      // sorted list and hide errors.
      auto w = v;
      ordenar_nos_postos(w, postos, cauda);
      for (std::size_t r : postos) ASSERT_TRUE(mesmos_bits(w[r], esperada[r])) << nome << " posto " << r;
      for (std::size_t i = cauda; i < n; ++i) ASSERT_TRUE(mesmos_bits(w[i], esperada[i])) << nome << " cauda " << i;
      // Sorting the outcome again must reproduce the reference, which proves that selection only
      // moved values and neither lost nor duplicated any.
      const auto mesmos_valores = ordenada_pela_comparacao(w);
      for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(mesmos_bits(mesmos_valores[i], esperada[i])) << nome;
    }
  }
}

TEST(OrdemTotal, MedianaEPercentilPorSelecaoComoPelaOrdenacao) {
  for (const auto& [nome, v] : listas_de_ordem()) {
    const auto o = ordenada_pela_comparacao(v);
    const std::size_t m = o.size() / 2;
    // Same rule as the median table: the middle element for odd sizes, the mean of the two middle
    // ones for even sizes.
    const double mediana = o.size() % 2 ? o[m] : (o[m - 1] + o[m]) * 0.5;
    // Compared by value and sign, because a median may be computed by a sum, and the payload of a
    // NaN coming out of arithmetic is not fixed. Percentiles are picked from the list, so below
    // they must match bit for bit.
    EXPECT_TRUE(mesmo_double(*calcular_mediana(v), mediana)) << nome;
    for (double p : {-1.0, 0.0, 1.0, 50.0, 95.0, 99.0, 99.9, 100.0, 250.0})
      EXPECT_TRUE(mesmos_bits(*calcular_percentil(v, p), *percentil_dos_ordenados(o, p))) << nome << " p" << p;
  }
}

struct CasoInterpolado {
  std::vector<double> valores;
  double p;
  double esperado;
};

// Interpolates at position p/100 * (n - 1): p 50 of 1, 2, 3, 4 falls at 1.5, halfway between 2 and
// 3, giving 2.5. Unlike calcular_percentil, an empty list yields 0 and not an empty optional.
TEST(PercentilInterpolado, TabelaDeCasos) {
  const std::vector<CasoInterpolado> casos = {
      {{4, 1, 3, 2}, 50, 2.5},
      {{4, 1, 3, 2}, 100, 4},
      {{4, 1, 3, 2}, 0, 1},
      {{4, 1, 3, 2}, -10, 1},
      {{4, 1, 3, 2}, 250, 4},  // beyond 100 is the largest, not a read past the end
      {{4, 1, 3, 2}, NAN_POS, 1},
      {{}, 50, 0},
      {{5}, 0, 5},
      {{5}, 63, 5},
      {{5}, 100, 5},
      {{3, NAN_POS, 1, 2}, 50, 2.5},  // a stray NaN sorts last instead of breaking the sort
  };
  for (const auto& c : casos) {
    // A mutable copy is needed because percentil_interpolado sorts the list it receives.
    auto v = c.valores;
    EXPECT_DOUBLE_EQ(percentil_interpolado(v, c.p), c.esperado) << ::testing::PrintToString(c.valores) << " p=" << c.p;
  }
}

// Callers can rely on the list being left sorted. For 1 to 100, p 99 falls at position 98.01, so
// the result is 99.01, where the nearest rank gives exactly 99.
TEST(PercentilInterpolado, OrdenaAListaDoChamadorESegueInterpolando) {
  std::vector<double> v = {4, 1, 3, 2};
  EXPECT_DOUBLE_EQ(percentil_interpolado(v, 50), 2.5);
  EXPECT_EQ(v, (std::vector<double>{1, 2, 3, 4}));

  std::vector<double> cem;
  for (int i = 100; i >= 1; --i) cem.push_back(i);
  EXPECT_NEAR(percentil_interpolado(cem, 50), 50.5, 1e-12);
  EXPECT_NEAR(percentil_interpolado(cem, 99), 99.01, 1e-9);
}

TEST(PercentilInterpolado, MuitosNaNNaoQuebramAOrdenacao) {
  // Enough values for the sort's non-insertion phases; with plain < this is undefined behaviour.
  std::vector<double> v;
  // Every seventh value is NaN, 715 in all. The minimum is still 0: i = 0 is a NaN, but i = 1000
  // is not a multiple of 7 and gives 0. The largest product stays under 40 million, so int does
  // not overflow.
  for (int i = 0; i < 5000; ++i) v.push_back(i % 7 == 0 ? NAN_POS : static_cast<double>((i * 7919) % 1000));
  const double p0 = percentil_interpolado(v, 0);
  EXPECT_EQ(p0, 0);
  // is_sorted uses plain <, which is a valid ordering only without NaNs, so the list is split at
  // the first one and the remainder must be nothing but NaNs.
  const auto primeiro_nan = std::find_if(v.begin(), v.end(), [](double x) { return std::isnan(x); });
  EXPECT_TRUE(std::is_sorted(v.begin(), primeiro_nan));
  EXPECT_TRUE(std::all_of(primeiro_nan, v.end(), [](double x) { return std::isnan(x); }));
}

// ---------------------------------------------------------------------------------------------
// Repeated samples.

TEST(ValorT, FaixasDaTabela) {
  // The key is the number of samples, not the degrees of freedom. Fewer than 3 give no value; 3 to
  // 10 have one each; after that whole bands share one, as 11 to 15 do with 2.145, and from 31 on
  // it is 1.96. Both ends of each band are listed.
  const std::vector<std::pair<std::size_t, std::optional<double>>> casos = {
      {0, std::nullopt}, {2, std::nullopt}, {3, 4.303},  {4, 3.182},   {5, 2.776},   {6, 2.571},
      {7, 2.447},        {8, 2.365},        {9, 2.306},  {10, 2.262},  {11, 2.145},  {15, 2.145},
      {16, 2.093},       {20, 2.093},       {21, 2.045}, {30, 2.045},  {31, 1.96},   {100000, 1.96},
  };
  for (const auto& [n, t] : casos) EXPECT_EQ(repeticoes::valor_t_95(n), t) << "n=" << n;
}

// The sizes cover the inside of a band (12), the end of one (30) and the start of the next (31).
// For n = 12 the deviation is sqrt(13), about 3.606, and the margin 2.145 * 3.606 / sqrt(12),
// about 2.233.
TEST(ResumirRepeticoes, MargemUsaOValorTDaFaixa) {
  // 1..n has sample deviation sqrt(n(n+1)/12).
  for (std::size_t n : {12u, 30u, 31u}) {
    std::vector<double> v;
    for (std::size_t i = 1; i <= n; ++i) v.push_back(static_cast<double>(i));
    const auto r = resumir_repeticoes("x", v);
    ASSERT_TRUE(r && r->margem);
    const double desvio = std::sqrt(static_cast<double>(n * (n + 1)) / 12);
    const double t = n == 12 ? 2.145 : n == 30 ? 2.045 : 1.96;
    EXPECT_NEAR(*r->desvio, desvio, 1e-12);
    EXPECT_NEAR(*r->margem, t * desvio / std::sqrt(static_cast<double>(n)), 1e-12) << "n=" << n;
  }
}

struct CasoDeResumo {
  std::vector<double> amostras;
  std::optional<ResumoDeRepeticoes> esperado;
};

// Non-finite samples are dropped before counting, so {60, NaN, 62, 64} has n = 3, mean 62,
// deviation 2 and margin 4.303 * 2 / sqrt(3), about 4.97. The deviation divides by n - 1 and so
// needs two samples: 60 and 62 give sqrt(2). The margin needs three.
TEST(ResumirRepeticoes, TabelaDeCasos) {
  const std::vector<CasoDeResumo> casos = {
      {{}, std::nullopt},
      {{NAN_POS, INF, -INF}, std::nullopt},
      {{60}, ResumoDeRepeticoes{"fps", 1, 60, 60, std::nullopt, std::nullopt}},
      {{60, 62}, ResumoDeRepeticoes{"fps", 2, 61, 61, std::sqrt(2.0), std::nullopt}},
      {{60, NAN_POS, 62, 64}, ResumoDeRepeticoes{"fps", 3, 62, 62, 2, 4.303 * 2 / std::sqrt(3.0)}},
      {{-INF, 7, 5}, ResumoDeRepeticoes{"fps", 2, 6, 6, std::sqrt(2.0), std::nullopt}},
  };
  for (const auto& c : casos) {
    const auto r = resumir_repeticoes("fps", c.amostras);
    ASSERT_EQ(r.has_value(), c.esperado.has_value()) << ::testing::PrintToString(c.amostras);
    // Both sides are empty here, as the assertion above established, so there are no fields to
    // compare.
    if (!r) continue;
    EXPECT_EQ(r->id, "fps");
    EXPECT_EQ(r->n, c.esperado->n);
    EXPECT_DOUBLE_EQ(r->media, c.esperado->media);
    EXPECT_DOUBLE_EQ(r->mediana, c.esperado->mediana);
    ASSERT_EQ(r->desvio.has_value(), c.esperado->desvio.has_value());
    if (r->desvio) {
      EXPECT_DOUBLE_EQ(*r->desvio, *c.esperado->desvio);
    }
    ASSERT_EQ(r->margem.has_value(), c.esperado->margem.has_value());
    if (r->margem) {
      EXPECT_DOUBLE_EQ(*r->margem, *c.esperado->margem);
    }
  }
}

// Sets mean and margin directly to place an interval exactly. The margin need not agree with n = 5
// and deviation 1, which would give about 1.24, so the expected results hold only if the
// comparison uses the stored margin.
ResumoDeRepeticoes lado(double media, double margem) { return ResumoDeRepeticoes{"x", 5, media, media, 1, margem}; }

struct CasoDeComparacao {
  const char* nome;
  ResumoDeRepeticoes antes;
  ResumoDeRepeticoes depois;
  Diferenca esperada;
};

// Each side is the interval mean ± margin, and a difference is Real only with a gap between them.
// 10 ± 2 and 14 ± 2 touch at 12, so they are indistinguishable with overlap 0; 14.5 ± 2 starts at
// 12.5 and leaves a gap of 0.5. The percentage is taken over the absolute earlier mean and is
// absent when that mean is 0.
TEST(CompararResumos, IntervalosDisjuntosSobrepostosEEncostados) {
  // Three equal samples have deviation 0 and therefore margin 0, so the interval shrinks to a
  // point and any change of mean counts as real.
  const auto tres = [](double x) { return *resumir_repeticoes("x", std::vector<double>{x, x, x}); };
  const std::vector<CasoDeComparacao> casos = {
      {"iguais com margem 0", tres(60), tres(60), {Diferenca::Indistinguivel{0, 0}}},
      {"um quadro a mais", tres(60), tres(61), {Diferenca::Real{1, 1.0 / 60 * 100, 1}}},
      {"encostados", lado(10, 2), lado(14, 2), {Diferenca::Indistinguivel{4, 0}}},
      {"sobrepostos", lado(10, 2), lado(13, 2), {Diferenca::Indistinguivel{3, 1}}},
      {"separados por meio", lado(10, 2), lado(14.5, 2), {Diferenca::Real{4.5, 45, 0.5}}},
      {"piorou", lado(14.5, 2), lado(10, 2), {Diferenca::Real{-4.5, -4.5 / 14.5 * 100, 0.5}}},
      {"antes com média 0", tres(0), tres(1), {Diferenca::Real{1, std::nullopt, 1}}},
      {"antes negativo", lado(-10, 1), lado(-5, 1), {Diferenca::Real{5, 50, 3}}},
  };
  for (const auto& c : casos) EXPECT_EQ(comparar_resumos(c.antes, c.depois), c.esperada) << c.nome;
}

// A side with fewer than 3 samples has no margin, and the text must say which side that is, or
// both. The pairs 2 x 5 and 4 x 1 tell the sides apart; 3 x 2 shows that 3 is already enough.
TEST(CompararResumos, CadaCombinacaoSemRepeticoesNomeiaOLado) {
  const auto de = [](std::size_t n) {
    std::vector<double> v;
    for (std::size_t i = 0; i < n; ++i) v.push_back(60 + static_cast<double>(i));
    return *resumir_repeticoes("x", v);
  };
  const std::string resto = " não tem as 3 repetições mínimas para haver margem de erro";
  const std::vector<std::tuple<std::size_t, std::size_t, std::string>> casos = {
      {2, 5, "a medição de antes" + resto},
      {2, 2, "as duas medições" + resto},
      {1, 1, "as duas medições" + resto},
      {4, 1, "a medição de depois" + resto},
      {3, 2, "a medição de depois" + resto},
  };
  for (const auto& [a, b, texto] : casos)
    EXPECT_EQ(comparar_resumos(de(a), de(b)), Diferenca{Diferenca::SemRepeticoes{texto}}) << a << " x " << b;
  EXPECT_TRUE(std::holds_alternative<Diferenca::Indistinguivel>(comparar_resumos(de(3), de(3)).valor));
}

// A side counts as missing when it is empty and also when all its samples are non-finite. In the
// valid case both margins are about 2.48, far less than the 10 between the means, so the result is
// Real.
TEST(CompararAmostras, LadoSemAmostraUtilNaoCompara) {
  const std::vector<double> cheio = {60, 61, 62};
  EXPECT_FALSE(comparar_amostras("fps.average", {}, cheio).has_value());
  EXPECT_FALSE(comparar_amostras("fps.average", cheio, std::vector<double>{NAN_POS}).has_value());
  const auto c = comparar_amostras("fps.average", cheio, std::vector<double>{70, 71, 72});
  ASSERT_TRUE(c);
  EXPECT_DOUBLE_EQ(c->media_antes, 61);
  EXPECT_DOUBLE_EQ(c->media_depois, 71);
  EXPECT_TRUE(std::holds_alternative<Diferenca::Real>(c->diferenca.valor));
}

// Unlike resumir_repeticoes, the absence of usable samples comes back as an error text that can be
// shown, not as an empty result.
TEST(ResumirMedicao, SemQuadroUtilEhErro) {
  EXPECT_EQ(resumir_medicao("fps", std::vector<double>{NAN_POS, INF}).error(), "medição sem quadros");
  const auto r = resumir_medicao("low", std::vector<double>{50, 52, 54});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->id, "low");
  EXPECT_EQ(r->n, 3u);
}

struct CasoDeGanho {
  const char* nome;
  std::vector<double> antes;
  std::vector<double> depois;
  GanhoMedido esperado;
};

// Medindo is the result while a side lacks the samples for a margin. Its counts are the list sizes
// as given: {NaN, 50} reports 2 although only one value is usable. An earlier mean of 0 allows no
// percentage, so it ends as SemDiferenca even though the intervals are apart.
TEST(CompararAntesDepoisPct, TabelaDeCasos) {
  const std::vector<CasoDeGanho> casos = {
      {"antes com um NaN", {NAN_POS, 50}, {60, 61, 62, 63}, {GanhoMedido::Medindo{2, 4}}},
      {"depois vazio", {50, 51, 52}, {}, {GanhoMedido::Medindo{3, 0}}},
      {"antes com média 0", {0, 0, 0}, {1, 1, 1}, {GanhoMedido::SemDiferenca{}}},
      {"sobrepostos", {60, 62, 64}, {61, 63, 65}, {GanhoMedido::SemDiferenca{}}},
      {"dez por cento", {100, 100, 100}, {110, 110, 110}, {GanhoMedido::Medido{10, 10}}},
      {"caiu dez por cento", {100, 100, 100}, {90, 90, 90}, {GanhoMedido::Medido{-10, 10}}},
      // The gap is a distance: over |mean| it stays positive when what was measured is negative.
      {"médias negativas", {-100, -100, -100}, {-90, -90, -90}, {GanhoMedido::Medido{10, 10}}},
  };
  for (const auto& c : casos) EXPECT_EQ(comparar_antes_depois_pct(c.antes, c.depois), c.esperado) << c.nome;
}

// ---------------------------------------------------------------------------------------------
// JSON forms.

TEST(JsonDasRepeticoes, ResumoEscreveTodasAsChavesEmOrdem) {
  // Two samples give a deviation but no margin, so one string covers both a present and an absent
  // optional. Absent ones are written as null, not left out, and whole doubles keep their .0 while
  // n stays an integer.
  const auto dois = *resumir_repeticoes("antes", std::vector<double>{60, 62});
  EXPECT_EQ(json::escrever_json_compacto(json::escrever(dois)),
            R"({"id":"antes","n":2,"media":61.0,"mediana":61.0,"desvio":1.4142135623730951,"margem":null})");
  EXPECT_EQ(json::escrever_json_compacto(json::escrever(std::optional<ResumoDeRepeticoes>())), "null");
}

TEST(JsonDasRepeticoes, ResumoLidoDeVoltaEChavesOpcionais) {
  const auto tres = *resumir_repeticoes("fps.average", std::vector<double>{60, 61.5, 63.25});
  const auto texto = json::escrever_json_indentado(json::escrever(tres));
  // Equality after the round trip requires doubles to be written with enough digits to restore the
  // same value; the mean and deviation here are not short decimals.
  EXPECT_EQ(json::ler_texto<ResumoDeRepeticoes>(texto), tres);

  // Reading is more lenient than writing: desvio and margem may be absent, and the unknown key is
  // ignored. The other fields are required, as the next case shows for mediana.
  const auto sem = json::ler_texto<ResumoDeRepeticoes>(R"({"id":"x","n":1,"media":5.0,"mediana":5.0,"outra":true})");
  ASSERT_TRUE(sem) << sem.error();
  EXPECT_FALSE(sem->desvio.has_value());
  EXPECT_FALSE(sem->margem.has_value());

  const auto falta = json::ler_texto<ResumoDeRepeticoes>(R"({"id":"x","n":1,"media":5.0})");
  ASSERT_FALSE(falta);
  EXPECT_THAT(falta.error(), StartsWith("missing field `mediana`"));
  // The array form is positional, so all 6 elements are needed, including the two that may be
  // absent from an object.
  const auto curto = json::ler_texto<ResumoDeRepeticoes>(R"(["x",1,5.0])");
  ASSERT_FALSE(curto);
  EXPECT_THAT(curto.error(), HasSubstr("struct Resumo with 6 elements"));
}

// The single outer key names the variant and its value holds the fields. Renaming a variant or
// field changes this text and stops stored results from being read.
TEST(JsonDasRepeticoes, DiferencaEmCadaVarianteEDeVolta) {
  const std::vector<std::pair<Diferenca, std::string>> casos = {
      {{Diferenca::Real{1, std::nullopt, 1}}, R"({"Real":{"delta":1.0,"pct":null,"folga":1.0}})"},
      {{Diferenca::Real{-2.5, -5, 0.25}}, R"({"Real":{"delta":-2.5,"pct":-5.0,"folga":0.25}})"},
      {{Diferenca::Indistinguivel{0, 0}}, R"({"Indistinguivel":{"delta":0.0,"sobreposicao":0.0}})"},
      {{Diferenca::SemRepeticoes{"as duas medições"}}, R"({"SemRepeticoes":{"falta":"as duas medições"}})"},
  };
  for (const auto& [d, texto] : casos) {
    EXPECT_EQ(json::escrever_json_compacto(json::escrever(d)), texto);
    const auto lida = json::ler_texto<Diferenca>(texto);
    EXPECT_EQ(lida, d) << texto;
  }
  EXPECT_EQ(json::escrever_json_compacto(json::escrever(std::optional<Diferenca>())), "null");
}

TEST(JsonDasRepeticoes, DiferencaMalFormadaFalha) {
  // Only pct may be missing, and it then reads as empty, the same as null. The cases after this
  // one are the ones that must fail.
  const auto sem_pct = json::ler_texto<Diferenca>(R"({"Real":{"delta":1.0,"folga":2.0}})");
  ASSERT_TRUE(sem_pct) << sem_pct.error();
  EXPECT_EQ(*sem_pct, (Diferenca{Diferenca::Real{1, std::nullopt, 2}}));

  const auto desconhecida = json::ler_texto<Diferenca>(R"({"Talvez":{"delta":1.0}})");
  ASSERT_FALSE(desconhecida);
  EXPECT_THAT(desconhecida.error(),
              StartsWith("unknown variant `Talvez`, expected one of `Real`, `Indistinguivel`, `SemRepeticoes`"));

  const auto sem_folga = json::ler_texto<Diferenca>(R"({"Real":{"delta":1.0,"pct":2.0}})");
  ASSERT_FALSE(sem_folga);
  EXPECT_THAT(sem_folga.error(), StartsWith("missing field `folga`"));

  const auto sem_sobreposicao = json::ler_texto<Diferenca>(R"({"Indistinguivel":{"delta":1.0}})");
  ASSERT_FALSE(sem_sobreposicao);
  EXPECT_THAT(sem_sobreposicao.error(), StartsWith("missing field `sobreposicao`"));
}

// Here the variant name sits in estado beside the fields, not as an outer key as in Diferenca, so
// SemDiferenca is reduced to that one key.
TEST(JsonDasRepeticoes, GanhoMarcadoPorEstado) {
  const std::vector<std::pair<GanhoMedido, std::string>> casos = {
      {{GanhoMedido::Medido{10, 2.5}}, R"({"estado":"Medido","pct":10.0,"folga_pct":2.5})"},
      {{GanhoMedido::SemDiferenca{}}, R"({"estado":"SemDiferenca"})"},
      {{GanhoMedido::Medindo{2, 4}}, R"({"estado":"Medindo","antes":2,"depois":4})"},
  };
  for (const auto& [g, texto] : casos) EXPECT_EQ(json::escrever_json_compacto(repeticoes::ganho_para_json(g)), texto);
}

}  // namespace
}  // namespace quelmo::medicao
