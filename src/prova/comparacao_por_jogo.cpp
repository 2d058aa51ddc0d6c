/*
 * Places a game's reliable matches on one of two sides by checking the changes each was measured
 * with against those in place now, reduces each side to medians and turns the percentage changes
 * into an outcome. A match with a recorded id list is placed by that list, an older one by its
 * count and the entries' timestamps. The per-game list first collects the distinct names, then
 * runs the single-game comparison for each and sorts the results. Nothing is kept between calls,
 * but the work goes through views and pointers into the caller's spans, which must stay unchanged
 * meanwhile.
 */
#include "prova/comparacao_por_jogo.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json_opcional.hpp"
#include "base/textos.hpp"
#include "jogos/titulo_do_jogo.hpp"
#include "medicao/estatistica.hpp"
#include "medicao/telemetria.hpp"

QUELMO_DESCRICAO(quelmo::prova::LadoDaComparacao) {
  static inline const auto campos = std::tuple{
      campo("fps", &R::fps),
      campo("low_1pct", &R::low_1pct),
      campo("amostras", &R::amostras),
  };
};
// The outcome sits in an object of its own: the page reads it as a tagged variant.
QUELMO_DESCRICAO(quelmo::prova::ComparacaoPorJogo) {
  // JSON has no number for infinity or NaN, which is why the two percentages pass through a writer
  // function of their own.
  static inline const auto campos = std::tuple{
      campo("jogo", &R::jogo),
      campo("titulo", &R::titulo),
      escrito<R>("desfecho",
                 [](const R& c) { return JsonOrdenado::object({{"desfecho", json::escrever(c.desfecho)}}); }),
      campo("antes", &R::antes),
      campo("depois", &R::depois),
      campo("variacao_fps_pct", &R::variacao_fps_pct).com(nullptr, json::finito_ou_nulo),
      campo("variacao_low_pct", &R::variacao_low_pct).com(nullptr, json::finito_ou_nulo),
  };
};

namespace quelmo::prova {
namespace {

// The ids in place now, sorted once per comparison: a full history against every match's list
// would otherwise cost a scan per id.
std::vector<std::string_view> ids_ordenados(std::span<const MudancaEmVigor> em_vigor) {
  // Views of the strings in `em_vigor`, not copies: the result must not outlive that span.
  std::vector<std::string_view> r;
  r.reserve(em_vigor.size());
  for (const auto& e : em_vigor) r.push_back(e.id);
  std::sort(r.begin(), r.end());
  return r;
}

// With A and B in place, a match recorded with {A, B} is Depois, {A} or an empty list is Antes,
// and {A, C} is Fora because C is not in place. With nothing in place, an empty list is Depois.
LadoDaPartida lado_entre(const MedicaoAutomatica& m, std::span<const MudancaEmVigor> em_vigor,
                         const std::vector<std::string_view>& em_vigor_ordenados) {
  if (m.aplicadas) {
    std::vector<std::string_view> ids(m.aplicadas->begin(), m.aplicadas->end());
    // Sorted so that `unique` finds repeats. Without removing them, {A, A} would have size 2 and
    // pass for the full set when A and B are in place.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (std::string_view id : ids)
      if (!std::binary_search(em_vigor_ordenados.begin(), em_vigor_ordenados.end(), id)) return LadoDaPartida::Fora;
    // Each id was found in place by now, so the list is a subset and equal size means the same
    // set. This counts on `em_vigor` holding each id once.
    return ids.size() == em_vigor.size() ? LadoDaPartida::Depois : LadoDaPartida::Antes;
  }
  // An older record holds only its count. An entry in the history now has stayed in place since its
  // timestamp (an undo removes it, a redo records it anew), so when the count equals the entries
  // already recorded at the match, those were exactly what it was measured with.
  const auto ja_estavam = static_cast<std::uint64_t>(
      std::count_if(em_vigor.begin(), em_vigor.end(), [&](const MudancaEmVigor& e) { return e.desde <= m.quando; }));
  // With entries dated 100 and 200, a match at 150 finds one already there: a recorded count of 1
  // gives Antes, a count of 2 gives Fora. A match at 250 with a count of 2 gives Depois. An entry
  // dated exactly at the match counts as present.
  if (m.mudancas_aplicadas != ja_estavam) return LadoDaPartida::Fora;
  return ja_estavam == em_vigor.size() ? LadoDaPartida::Depois : LadoDaPartida::Antes;
}

// No summary below two matches, so a single unusual match cannot stand for a side. That check also
// means the medians below are taken from lists that are not empty, which the dereferences rely on.
std::optional<LadoDaComparacao> resumir(const std::vector<const MedicaoAutomatica*>& lado) {
  if (lado.size() < 2) return std::nullopt;
  std::vector<double> fps, low;
  for (const auto* m : lado) {
    fps.push_back(m->fps);
    low.push_back(m->low_1pct);
  }
  return LadoDaComparacao{*medicao::calcular_mediana(fps), *medicao::calcular_mediana(low), lado.size()};
}

std::optional<double> variacao(double antes, double depois) {
  // Written as a negation so that NaN is turned away along with zero and negatives. From 50 to 60
  // the result is +20.
  if (!(antes > 0)) return std::nullopt;
  return (depois - antes) / antes * 100.0;
}

}  // namespace

// Sorts the ids on each call; `comparar_antes_e_depois` sorts them once and goes straight to
// `lado_entre` for its many matches.
LadoDaPartida lado_da_partida(const MedicaoAutomatica& m, std::span<const MudancaEmVigor> em_vigor) {
  return lado_entre(m, em_vigor, ids_ordenados(em_vigor));
}

ComparacaoPorJogo comparar_antes_e_depois(std::string_view jogo, std::span<const MedicaoAutomatica> medicoes,
                                          std::span<const MudancaEmVigor> em_vigor) {
  std::vector<const MedicaoAutomatica*> antes, depois;
  const auto ordenados = ids_ordenados(em_vigor);
  for (const auto& m : medicoes) {
    if (!m.confiavel || !base::iguais_sem_caixa_ascii(m.jogo, jogo)) continue;
    switch (lado_entre(m, em_vigor, ordenados)) {
      case LadoDaPartida::Antes: antes.push_back(&m); break;
      case LadoDaPartida::Depois: depois.push_back(&m); break;
      case LadoDaPartida::Fora: break;
    }
  }
  ComparacaoPorJogo c;
  c.jogo = std::string(jogo);
  c.titulo = jogos::titulo_do_jogo(jogo, {});
  c.antes = resumir(antes);
  c.depois = resumir(depois);
  // With a side missing, the outcome stays at its default SemAmostra and both variations stay
  // empty, while the side that does exist is still reported.
  if (!c.antes || !c.depois) return c;
  c.variacao_fps_pct = variacao(c.antes->fps, c.depois->fps);
  c.variacao_low_pct = variacao(c.antes->low_1pct, c.depois->low_1pct);
  // A variation that is not a number is passed over; none left, or an infinite one, judges nothing.
  double pior = std::numeric_limits<double>::infinity();
  // Keeps the lower of the two changes, so the worse metric decides: FPS +12 with 1% low -9 is
  // Piorou. Improvement is read from FPS alone: +12 with -3 is Melhorou, but +5 with +15 is Igual.
  // The limits are inclusive, and -20 is tested before -8 because it also satisfies the milder
  // test.
  for (const auto& v : {c.variacao_fps_pct, c.variacao_low_pct})
    if (v && !std::isnan(*v) && *v < pior) pior = *v;
  if (!std::isfinite(pior)) c.desfecho = DesfechoDaComparacao::SemAmostra;
  else if (pior <= -20) c.desfecho = DesfechoDaComparacao::PiorouMuito;
  else if (pior <= -8) c.desfecho = DesfechoDaComparacao::Piorou;
  else if (c.variacao_fps_pct && *c.variacao_fps_pct >= 8) c.desfecho = DesfechoDaComparacao::Melhorou;
  else c.desfecho = DesfechoDaComparacao::Igual;
  return c;
}

json::JsonOrdenado serializar_comparacao_por_jogo(const ComparacaoPorJogo& c) { return json::escrever(c); }


std::vector<MudancaEmVigor> mudancas_em_vigor(const mudancas::HistoricoCarregado& historico) {
  std::vector<MudancaEmVigor> r;
  r.reserve(historico.entradas.size());
  for (const auto& e : historico.entradas) r.push_back(MudancaEmVigor{e.optimization_id, e.timestamp});
  return r;
}

// A game whose matches are all unreliable still gets its row, with SemAmostra. The names are views
// into `medicoes`.
std::vector<ComparacaoPorJogo> comparar_medicoes_por_jogo(std::span<const MedicaoAutomatica> medicoes,
                                                          std::span<const MudancaEmVigor> em_vigor) {
  std::vector<std::string_view> nomes;
  for (const auto& m : medicoes)
    if (std::none_of(nomes.begin(), nomes.end(),
                     [&](std::string_view n) { return base::iguais_sem_caixa_ascii(n, m.jogo); }))
      nomes.push_back(m.jogo);
  std::vector<ComparacaoPorJogo> r;
  r.reserve(nomes.size());
  for (std::string_view n : nomes) r.push_back(comparar_antes_e_depois(n, medicoes, em_vigor));
  std::stable_sort(r.begin(), r.end(), [](const ComparacaoPorJogo& a, const ComparacaoPorJogo& b) {
    // Testing `a` first also settles the case where both lack a change: the answer is false in
    // either direction, so they count as equal and the stable sort keeps their order.
    if (!a.variacao_fps_pct) return false;
    if (!b.variacao_fps_pct) return true;
    return *a.variacao_fps_pct < *b.variacao_fps_pct;
  });
  return r;
}

// Starts from an explicit array so that no comparisons are written as [] and not as null.
json::JsonOrdenado comparacoes_para_json(std::span<const ComparacaoPorJogo> comparacoes) {
  json::JsonOrdenado r = json::JsonOrdenado::array();
  for (const auto& c : comparacoes) r.push_back(serializar_comparacao_por_jogo(c));
  return r;
}

}  // namespace quelmo::prova
