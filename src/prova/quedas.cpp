/*
 * Decides whether a game has become slower and scores its last reliable match. Records are sorted
 * by time and split in two groups, at the newest environment change with enough matches around it
 * or, failing that, just before the last three. Both ways end in comparar_fps_antes_e_depois,
 * which accepts only a fall clear of both margins. The public detectors differ only in which
 * records they let in.
 */
#include "prova/quedas.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "jogos/catalogo.hpp"
#include "medicao/estatistica.hpp"

namespace quelmo::prova {
namespace {

using partida::MedicaoAutomatica;
using Registros = std::vector<const MedicaoAutomatica*>;

constexpr std::size_t ATE_POR_LADO = 8;
constexpr std::size_t MINIMO_POR_LADO = 3;

std::optional<medicao::repeticoes::Resumo> resumo_do_fps(std::span<const MedicaoAutomatica* const> lado) {
  std::vector<double> fps;
  fps.reserve(lado.size());
  for (const auto* m : lado) fps.push_back(m->fps);
  return medicao::repeticoes::resumir_repeticoes("fps", fps);
}

// A value missing on either side is not taken as a change. The driver is tested first, so when
// both changed between two matches only the driver is named.
std::optional<MudancaDeAmbiente> mudanca_entre(const MedicaoAutomatica& velho, const MedicaoAutomatica& novo) {
  if (!velho.ambiente || !novo.ambiente) return std::nullopt;
  const auto& a = *velho.ambiente;
  const auto& b = *novo.ambiente;
  if (a.driver && b.driver && *a.driver != *b.driver) return MudouODriver{*a.driver, *b.driver};
  if (a.windows && b.windows && *a.windows != *b.windows) return MudouOWindows{*a.windows, *b.windows};
  return std::nullopt;
}

QuedaDeDesempenho queda_de(std::string_view jogo, MudancaDeAmbiente mudou, const FpsAntesEDepois& f, std::size_t antes,
                           std::size_t depois) {
  return QuedaDeDesempenho{std::string(jogo), std::move(mudou), f.antes, f.depois, f.queda_pct, antes, depois};
}

}  // namespace

std::optional<FpsAntesEDepois> comparar_fps_antes_e_depois(std::span<const MedicaoAutomatica* const> antes,
                                                           std::span<const MedicaoAutomatica* const> depois) {
  const auto a = resumo_do_fps(antes);
  const auto d = resumo_do_fps(depois);
  if (!a || !d || !a->margem || !d->margem) return std::nullopt;
  // The overlap of the two intervals; zero or more means they touch. With 100±3 before and 90±4
  // after it is min(103, 94) - max(97, 86) = -3, so they are apart and the fall is 10%.
  const double folga = std::min(a->media + *a->margem, d->media + *d->margem) -
                       std::max(a->media - *a->margem, d->media - *d->margem);
  if (folga >= 0) return std::nullopt;
  const double delta = d->media - a->media;
  // A zero mean cannot be divided by, and the negated test also turns away a NaN.
  if (a->media == 0 || !(delta < 0)) return std::nullopt;
  const double pct = delta / std::abs(a->media) * 100.0;
  if (!(pct <= -5.0)) return std::nullopt;
  return FpsAntesEDepois{a->media, d->media, -pct};
}

namespace {

// Takes its own vector of pointers, so sorting leaves the caller's order alone. The records
// themselves must outlive the call.
std::optional<QuedaDeDesempenho> detectar_entre(std::string_view jogo, Registros r) {
  std::stable_sort(r.begin(), r.end(), [](const auto* a, const auto* b) { return a->quando < b->quando; });
  const std::span<const MedicaoAutomatica* const> todos(r);
  // The newest change first; the first pair with enough matches on both sides decides.
  for (std::size_t novo = r.size(); novo-- > 1;) {
    const auto mudou = mudanca_entre(*r[novo - 1], *r[novo]);
    if (!mudou) continue;
    // Up to 8 on each side of the change: with 20 records and novo at 12, before is 4 to 11 and
    // after is 12 to 19.
    const std::size_t inicio = novo >= ATE_POR_LADO ? novo - ATE_POR_LADO : 0;
    const auto antes = todos.subspan(inicio, novo - inicio);
    const auto depois = todos.subspan(novo, std::min(ATE_POR_LADO, r.size() - novo));
    // Too few matches around this change, so an older one is tried.
    if (antes.size() < MINIMO_POR_LADO || depois.size() < MINIMO_POR_LADO) continue;
    const auto f = comparar_fps_antes_e_depois(antes, depois);
    // Enough matches but no clear fall is an answer too: neither older changes nor the split below
    // are tried.
    if (!f) return std::nullopt;
    return queda_de(jogo, *mudou, *f, antes.size(), depois.size());
  }
  // With no usable change, the last 3 are set against up to 8 before them. Six records give 3
  // against 3; twelve give 8 against 3.
  if (r.size() < 2 * MINIMO_POR_LADO) return std::nullopt;
  const std::size_t novo = r.size() - MINIMO_POR_LADO;
  const std::size_t inicio = novo >= ATE_POR_LADO ? novo - ATE_POR_LADO : 0;
  const auto antes = todos.subspan(inicio, novo - inicio);
  const auto depois = todos.subspan(novo);
  const auto f = comparar_fps_antes_e_depois(antes, depois);
  if (!f) return std::nullopt;
  return queda_de(jogo, NadaMudou{}, *f, antes.size(), depois.size());
}

}  // namespace

std::optional<QuedaDeDesempenho> detectar_queda(std::string_view jogo, std::span<const MedicaoAutomatica> medicoes) {
  Registros r;
  for (const auto& m : medicoes)
    if (m.confiavel) r.push_back(&m);
  return detectar_entre(jogo, std::move(r));
}

std::optional<QuedaDeDesempenho> detectar_queda_apos_mudanca(std::string_view jogo,
                                                             std::span<const MedicaoAutomatica* const> janelas) {
  return detectar_entre(jogo, Registros(janelas.begin(), janelas.end()));
}

json::JsonOrdenado serializar_queda(const QuedaDeDesempenho& q) { return json::escrever(q); }

// Sorting and removing repeated keys gives one pass per game. Each key came from a record, so
// do_jogo is never empty when back() is read.
std::vector<QuedaDeDesempenho> quedas_por_jogo(std::span<const MedicaoAutomatica> medicoes) {
  std::vector<std::string> chaves;
  for (const auto& m : medicoes) chaves.push_back(jogos::obter_chave_do_jogo(m.jogo));
  std::sort(chaves.begin(), chaves.end());
  chaves.erase(std::unique(chaves.begin(), chaves.end()), chaves.end());
  std::vector<QuedaDeDesempenho> r;
  for (const auto& chave : chaves) {
    std::vector<MedicaoAutomatica> do_jogo;
    for (const auto& m : medicoes)
      if (jogos::obter_chave_do_jogo(m.jogo) == chave) do_jogo.push_back(m);
    if (auto q = detectar_queda(do_jogo.back().jogo, do_jogo)) r.push_back(std::move(*q));
  }
  return r;
}

std::optional<NotaCalculada> calcular_nota_do_jogo(std::span<const MedicaoAutomatica> medicoes) {
  // Searched from the end without sorting, so the span must already run from oldest to newest.
  const auto it = std::find_if(medicoes.rbegin(), medicoes.rend(), [](const auto& m) { return m.confiavel; });
  if (it == medicoes.rend() || !(it->fps > 0)) return std::nullopt;
  NotaCalculada n;
  n.fps_medio = it->fps;
  n.low_1pct = it->low_1pct;
  // An average of 105 with a 1% low of 49 gives 49/70 of 60 = 42 here and 105/140 of 40 = 30
  // below, a score of 72. Rates above the references earn nothing more.
  n.pontos_do_um_por_cento = it->low_1pct > 0 ? std::min(it->low_1pct / 70.0, 1.0) * 0.6 * 100.0 : 0.0;
  n.pontos_da_media = std::min(it->fps / 140.0, 1.0) * 0.4 * 100.0;
  const double soma = std::round(n.pontos_do_um_por_cento + n.pontos_da_media);
  // Clamped before the cast, since converting an out-of-range double to an integer is undefined.
  n.nota = static_cast<std::uint32_t>(std::clamp(soma, 0.0, double(std::numeric_limits<std::uint32_t>::max())));
  return n;
}

json::JsonOrdenado nota_para_json(const std::optional<NotaCalculada>& n) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["estado"] = n ? "Calculada" : "SemAmostra";
  if (n) j.update(json::escrever(*n));
  return j;
}

}  // namespace quelmo::prova
