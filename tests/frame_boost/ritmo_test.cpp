// The pacing summary of a list of frame times: which times count, the tail, the lows, the spikes and
// the consistency, and from how many frames it is trusted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "frame_boost/ritmo.hpp"

namespace quelmo::testes {
namespace {

using frame_boost::calcular_ritmo;
using frame_boost::Ritmo;

std::vector<double> repetido(double x, std::size_t n) { return std::vector<double>(n, x); }

std::vector<double> alternado(double a, double b, std::size_t n) {
  std::vector<double> v;
  for (std::size_t i = 0; i < n; ++i) v.push_back(i % 2 ? b : a);
  return v;
}

std::vector<double> com_um_lento(std::size_t rapidos, double rapido, double lento) {
  auto v = repetido(rapido, rapidos);
  v.push_back(lento);
  return v;
}

TEST(CalcularRitmo, CadaCampoNosCasosDeBorda) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Caso {
    const char* nome;
    std::vector<double> tempos;
    Ritmo esperado;
  } casos[] = {
      {"vazio", {}, {}},
      {"só zeros, negativos e não números", {0, -3, nan, inf, -inf}, {}},
      {"um quadro", {16}, {1, 16, 16, 16, 62.5, 62.5, 0, 0, 100, false}},
      // Even count: the upper middle is the median (20), the threshold 40.
      {"par", {10, 20}, {2, 15, 20, 20, 50, 50, 10, 0, 33, false}},
      // One spike over 60 ms of frames is 1000 a minute; oscillation 20/3 before rounding.
      {"um pico em quatro", {10, 10, 10, 30}, {4, 15, 30, 30, 33.3, 33.3, 6.67, 1000, 56, false}},
      // n = 101: the slowest 1 % is the one 50 ms frame.
      {"cem rápidos e um lento", com_um_lento(100, 10, 50), {101, 10.4, 10, 10, 20, 20, 0.4, 57.1, 96, false}},
      // Oscillation above the mean clamps the consistency at zero.
      {"alternado 8 e 25", alternado(8, 25, 400), {400, 16.5, 25, 25, 40, 40, 17, 0, 0, true}},
      {"299 não bastam", repetido(10, 299), {299, 10, 10, 10, 100, 100, 0, 0, 100, false}},
      {"300 bastam", repetido(10, 300), {300, 10, 10, 10, 100, 100, 0, 0, 100, true}},
      // A broken time in the middle is skipped and the oscillation taken across it.
      {"não número no meio", {10, nan, 14, 0, 10}, {3, 11.33, 14, 14, 71.4, 71.4, 4, 0, 65, false}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const Ritmo r = calcular_ritmo(c.tempos);
    EXPECT_EQ(r.amostras, c.esperado.amostras);
    EXPECT_DOUBLE_EQ(r.media_ms, c.esperado.media_ms);
    EXPECT_DOUBLE_EQ(r.p95_ms, c.esperado.p95_ms);
    EXPECT_DOUBLE_EQ(r.p99_ms, c.esperado.p99_ms);
    EXPECT_DOUBLE_EQ(r.low_1pct_fps, c.esperado.low_1pct_fps);
    EXPECT_DOUBLE_EQ(r.low_01pct_fps, c.esperado.low_01pct_fps);
    EXPECT_DOUBLE_EQ(r.oscilacao_ms, c.esperado.oscilacao_ms);
    EXPECT_DOUBLE_EQ(r.picos_por_minuto, c.esperado.picos_por_minuto);
    EXPECT_DOUBLE_EQ(r.consistencia, c.esperado.consistencia);
    EXPECT_EQ(r.confiavel, c.esperado.confiavel);
  }
}

// Nearest rank on the sorted copy, the lows over the slowest share, whatever the order of arrival.
TEST(CalcularRitmo, CaudaPeloPostoMaisProximoEmQualquerOrdem) {
  std::vector<double> v;
  for (int i = 1000; i >= 1; --i) v.push_back(i / 100.0);  // 10.00 down to 0.01
  const Ritmo r = calcular_ritmo(v);
  EXPECT_DOUBLE_EQ(r.p95_ms, 9.5);   // rank 950
  EXPECT_DOUBLE_EQ(r.p99_ms, 9.9);   // rank 990
  // Slowest 10: 9.91 … 10.00, mean 9.955; slowest 1: 10.
  EXPECT_DOUBLE_EQ(r.low_1pct_fps, 100.5);
  EXPECT_DOUBLE_EQ(r.low_01pct_fps, 100);
  EXPECT_DOUBLE_EQ(r.oscilacao_ms, 0.01);
}

// A long list of scattered times: the tail read off the sorted copy.
TEST(CalcularRitmo, ListaLongaComAMesmaCaudaDeUmaOrdenacaoComum) {
  std::vector<double> v;
  std::uint64_t x = 88172645463325252ull;
  for (int i = 0; i < 200'000; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    v.push_back(0.5 + static_cast<double>(x % 1'000'000) / 10'000.0);  // 0.5 … 100.5 ms
  }
  auto ordenados = v;
  std::sort(ordenados.begin(), ordenados.end());
  const Ritmo r = calcular_ritmo(v);
  const auto duas = [](double y) { return std::round(y * 100) / 100; };
  EXPECT_DOUBLE_EQ(r.p95_ms, duas(ordenados[190'000 - 1]));
  EXPECT_DOUBLE_EQ(r.p99_ms, duas(ordenados[198'000 - 1]));
  double lentos = 0;
  for (std::size_t i = ordenados.size() - 200; i < ordenados.size(); ++i) lentos += ordenados[i];
  EXPECT_DOUBLE_EQ(r.low_01pct_fps, std::round(1000 / (lentos / 200) * 10) / 10);
  EXPECT_TRUE(r.confiavel);
}

}  // namespace
}  // namespace quelmo::testes
