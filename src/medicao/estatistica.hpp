#pragma once
// The statistics every measuring feature shares: order statistics over samples, and the rule that
// summarises repeated measurements with a 95% margin and calls two sides different only when their
// intervals are disjoint. Values keep full precision; whoever shows or stores one rounds it.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"

namespace quelmo::medicao {

// ---------------------------------------------------------------------------------------------
// Order statistics.

// The bits of a double as a signed key whose integer order is the IEEE total order.
inline std::int64_t chave_da_ordem_total(double x) {
  const auto k = std::bit_cast<std::int64_t>(x);
  return k ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(k >> 63) >> 1);
}

// IEEE 754 total order: -NaN < -inf < negatives < -0 < +0 < positives < +inf < +NaN.
inline bool antes_na_ordem_total(double a, double b) { return chave_da_ordem_total(a) < chave_da_ordem_total(b); }
void ordenar_em_ordem_total(std::span<double> valores);

// Puts at each position of `postos` (any order, each below the size) and at every position from
// `cauda` on the value a sort in total order puts there; the other values stay before `cauda` in no
// given order. For the order statistics of a long list whose full order nothing reads.
void ordenar_nos_postos(std::span<double> valores, std::span<const std::size_t> postos, std::size_t cauda);

// The index percentil_dos_ordenados reads in `n` sorted values (n > 0).
std::size_t posto_do_percentil(std::size_t n, double p);

// None for an empty list; otherwise the middle value (the mean of the two middle ones for an even
// count) of a sorted copy, in total order. The caller's list is left as it was.
std::optional<double> calcular_mediana(std::span<const double> valores);

// Nearest-rank percentile (p in percent; above 100 counts as 100; negative, 0 and NaN give the
// smallest sample) of a sorted copy, in total order. None for an empty list.
std::optional<double> calcular_percentil(std::span<const double> valores, double p);

// The same rank rule over values already sorted in total order; no copy. None when empty.
std::optional<double> percentil_dos_ordenados(std::span<const double> ordenados, double p);

// Sums in the list's order: the plain sum, and the sum of the squared differences from `media`.
double somar_em_ordem(std::span<const double> valores);
double somar_quadrados_em_ordem(std::span<const double> valores, double media);

// Percentile with linear interpolation between neighbouring ranks; sorts the caller's list in place
// (ascending; any NaN goes last). p is clamped to 0..100. 0 for an empty list.
double percentil_interpolado(std::vector<double>& valores, double p);

}  // namespace quelmo::medicao

namespace quelmo::medicao::repeticoes {

// Below this many usable repetitions a side has no margin of error.
inline constexpr std::size_t REPETICOES_MINIMAS = 3;

// Two-sided 95% Student t for n samples (n - 1 degrees of freedom); none below 3 samples.
std::optional<double> valor_t_95(std::size_t n);

// The summary of one side's repetitions; JSON keys in field order.
struct Resumo {
  std::string id;
  std::uint64_t n = 0;             // usable (finite) samples, at least 1
  double media = 0;
  double mediana = 0;
  std::optional<double> desvio;    // sample deviation (n - 1), exactly when n >= 2
  std::optional<double> margem;    // half-width of the 95% interval of the mean, exactly when n >= 3
  bool operator==(const Resumo&) const = default;
};

// First side "antes" against second side "depois": one of the three below.
struct DiferencaReal {
  double delta = 0;            // second mean - first mean
  std::optional<double> pct;   // delta / |first mean| * 100; none when the first mean is 0
  double folga = 0;            // the gap between the intervals, > 0
  bool operator==(const DiferencaReal&) const = default;
};
struct DiferencaIndistinguivel {
  double delta = 0;
  double sobreposicao = 0;     // overlap length, 0 when the intervals only touch
  bool operator==(const DiferencaIndistinguivel&) const = default;
};
struct DiferencaSemRepeticoes {
  std::string falta;           // the sentence for the user naming the side(s) without a margin
  bool operator==(const DiferencaSemRepeticoes&) const = default;
};
struct Diferenca {
  using Real = DiferencaReal;
  using Indistinguivel = DiferencaIndistinguivel;
  using SemRepeticoes = DiferencaSemRepeticoes;
  std::variant<Real, Indistinguivel, SemRepeticoes> valor;
  bool operator==(const Diferenca&) const = default;
};

// The compact per-game verdict of the frame-boost summary: one of the three below.
struct GanhoMedidoMedido {
  double pct = 0;
  double folga_pct = 0;
  bool operator==(const GanhoMedidoMedido&) const = default;
};
struct GanhoMedidoSemDiferenca {
  bool operator==(const GanhoMedidoSemDiferenca&) const = default;
};
struct GanhoMedidoMedindo {
  std::uint64_t antes = 0;   // samples given for each side, non-finite ones included
  std::uint64_t depois = 0;
  bool operator==(const GanhoMedidoMedindo&) const = default;
};
struct GanhoMedido {
  using Medido = GanhoMedidoMedido;
  using SemDiferenca = GanhoMedidoSemDiferenca;
  using Medindo = GanhoMedidoMedindo;
  std::variant<Medido, SemDiferenca, Medindo> valor;
  bool operator==(const GanhoMedido&) const = default;
};

// None when no sample is finite.
std::optional<Resumo> resumir_repeticoes(std::string id, std::span<const double> amostras);

Diferenca comparar_resumos(const Resumo& antes, const Resumo& depois);

struct ComparacaoDeAmostras {
  Diferenca diferenca;
  double media_antes = 0;
  double media_depois = 0;
  bool operator==(const ComparacaoDeAmostras&) const = default;
};
// None when either side has no finite sample (the second is not looked at when the first has none).
std::optional<ComparacaoDeAmostras> comparar_amostras(std::string id, std::span<const double> antes,
                                                      std::span<const double> depois);

// resumir_repeticoes, with "medição sem quadros" when no sample is usable.
Resultado<Resumo> resumir_medicao(std::string id, std::span<const double> amostras);

GanhoMedido comparar_antes_depois_pct(std::span<const double> antes, std::span<const double> depois);

// GanhoMedido's JSON form: {"estado": "<Variant>", fields...}. Resumo and Diferenca ({"<Variant>": {fields}})
// are read and written through json::Leitura / json::escrever.
json::JsonOrdenado ganho_para_json(const GanhoMedido& g);

}  // namespace quelmo::medicao::repeticoes

QUELMO_DESCRICAO(quelmo::medicao::repeticoes::Resumo) {
  static inline const auto campos = std::tuple{
      campo("id", &R::id),           campo("n", &R::n),           campo("media", &R::media),
      campo("mediana", &R::mediana), campo("desvio", &R::desvio), campo("margem", &R::margem),
  };
};
QUELMO_DESCRICAO(quelmo::medicao::repeticoes::DiferencaReal) {
  static constexpr std::string_view nome = "struct variant Diferenca::Real";
  static inline const auto campos =
      std::tuple{campo("delta", &R::delta), campo("pct", &R::pct), campo("folga", &R::folga)};
};
QUELMO_DESCRICAO(quelmo::medicao::repeticoes::DiferencaIndistinguivel) {
  static constexpr std::string_view nome = "struct variant Diferenca::Indistinguivel";
  static inline const auto campos = std::tuple{campo("delta", &R::delta), campo("sobreposicao", &R::sobreposicao)};
};
QUELMO_DESCRICAO(quelmo::medicao::repeticoes::DiferencaSemRepeticoes) {
  static constexpr std::string_view nome = "struct variant Diferenca::SemRepeticoes";
  static inline const auto campos = std::tuple{campo("falta", &R::falta)};
};
// Externally tagged: {"<Variant>": {fields}}.
template <>
struct quelmo::json::Leitura<quelmo::medicao::repeticoes::Diferenca> {
  static Resultado<medicao::repeticoes::Diferenca> ler(const Valor& v);
};
template <>
struct quelmo::json::Escrita<quelmo::medicao::repeticoes::Diferenca> {
  static JsonOrdenado escrever(const medicao::repeticoes::Diferenca& d);
};
