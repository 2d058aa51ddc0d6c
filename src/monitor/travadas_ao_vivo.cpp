/*
 * Finds the frames that stalled and counts which unusual counter readings sat next to them. Frame
 * times are filtered and classed against their own median, and the running sum of the kept frames
 * dates each stutter. Separately, each counter sample gets a list of suspects by comparing its
 * readings with fixed floors and with the window's medians. The two meet on the samples' clock,
 * where a stutter takes the suspects of the sample before it and the sample after it. The totals
 * become ranked clues, which the last function turns into JSON.
 */
#include "monitor/travadas_ao_vivo.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>

#include "medicao/estatistica.hpp"

namespace quelmo::monitor {
namespace {

constexpr double EPSILON = 2.220446049250313e-16;

// The median as `calcular_mediana` gives it (the mean of the two middle values for an even count),
// without sorting the whole list.
std::optional<double> mediana_sem_ordenar(std::vector<double> v) {
  // The list is taken by value because nth_element reorders it; the caller's frames must stay in
  // time order.
  if (v.empty()) return std::nullopt;
  const std::size_t meio = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(meio), v.end());
  const double alto = v[meio];
  if (v.size() % 2 == 1) return alto;
  // After nth_element everything before the middle is no greater than it, so the largest of that
  // part is the other middle value. For 4, 1, 3, 2 that gives 3 and 2, hence 2.5.
  const double baixo = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(meio));
  return (baixo + alto) / 2;
}

}  // namespace

// Both the ratio and the excess must pass, so a fast game is not flagged for tiny differences.
// With a median of 4 ms, a 12 ms frame has ratio 3 but an excess of only 8, so it is Perceptivel
// and not Severo. Micro is never returned.
std::optional<Gravidade> classificar_travada(double t, double m) {
  // This comes before the median check, so a frame of 100 ms or more counts even when the median
  // is unusable.
  if (t >= 100) return Gravidade::Extremo;
  // Written as a negation so that a NaN median is turned away along with zero and negatives.
  if (!(m > 0)) return std::nullopt;
  const double razao = t / m, excesso = t - m;
  if (razao >= 3 && excesso >= 16.7) return Gravidade::Severo;
  if (razao >= 2 && excesso >= 8) return Gravidade::Perceptivel;
  return std::nullopt;
}

AnaliseDeTravadas analisar_travadas(std::span<const double> tempos_ms,
                                    std::span<const medicao::AmostraDeContadores> amostras, double base_ms,
                                    bool tem_placa, double vram_total_mb) {
  AnaliseDeTravadas r;
  std::vector<double> mantidos;
  mantidos.reserve(tempos_ms.size());
  // Dropped frames add nothing to the running time below, so instants count kept frames only.
  for (double t : tempos_ms)
    if (std::isfinite(t) && t > 0) mantidos.push_back(t);
  if (const auto m = mediana_sem_ordenar(mantidos)) {
    double soma = 0;
    for (double t : mantidos) {
      soma += t;
      if (const auto g = classificar_travada(t, *m)) r.travadas.push_back({soma, t, *g});
    }
  }

  const auto dm = medicao::mediana_do_campo(amostras, [](const auto& a) { return a.disco_latencia_ms; });
  const auto pm = medicao::mediana_do_campo(amostras, [](const auto& a) { return a.paginas_lidas_s; });
  const auto vm = medicao::mediana_do_campo(amostras, [](const auto& a) { return a.vram_compartilhada_mb; });
  const auto cm = medicao::mediana_do_campo(amostras, [](const auto& a) { return a.cpu_nucleo_max_pct; });
  // With a median that is absent or zero, the relative threshold is nearly nothing and the fixed
  // floor decides alone. A median latency of 4 ms gives 12, so the floor of 20 rules; a median of
  // 10 gives 30, which then rules.
  const double ld = 3 * std::max(dm.value_or(EPSILON), EPSILON);
  const double lp = 3 * std::max(pm.value_or(EPSILON), EPSILON);

  // Each process's median share over the whole window, the samples that do not list it counted as 0.
  std::map<std::string, std::vector<double>> series;
  for (const auto& a : amostras)
    for (const auto& p : a.processos) series[p.nome].push_back(p.cpu);
  std::map<std::string, double> medianas;
  for (auto& [nome, serie] : series) {
    // A process seen in 2 of 5 samples at 0.2 gets three zeros and a median of 0. The max keeps
    // every value when one sample lists the same name more than once.
    serie.resize(std::max(serie.size(), amostras.size()), 0.0);
    medianas.emplace(nome, mediana_sem_ordenar(serie).value_or(0));
  }

  // A sample's suspects do not depend on the stutter: they are found once per sample, and each
  // stutter only merges its two neighbours' lists.
  std::vector<std::vector<Suspeito>> da_amostra(amostras.size());
  std::set<Suspeito> todos;
  for (std::size_t k = 0; k < amostras.size(); ++k) {
    const auto& a = amostras[k];
    auto& s = da_amostra[k];
    if (a.disco_latencia_ms && *a.disco_latencia_ms >= 20 && (!dm || *a.disco_latencia_ms >= ld))
      s.push_back({TipoDeSuspeito::Disco, {}});
    if (a.paginas_lidas_s && *a.paginas_lidas_s >= 200 && (!pm || *a.paginas_lidas_s >= lp))
      s.push_back({TipoDeSuspeito::Paginacao, {}});
    // Shared memory is judged by its rise over the median, dedicated memory by how full the card
    // is; either one is enough for a single Vram suspect.
    const bool compartilhada = a.vram_compartilhada_mb && vm && *a.vram_compartilhada_mb - *vm >= 100;
    const bool dedicada = tem_placa && vram_total_mb > 0 && a.vram_usada_mb && *a.vram_usada_mb / vram_total_mb >= 0.95;
    if (dedicada || compartilhada) s.push_back({TipoDeSuspeito::Vram, {}});
    // A core that is busy for the whole window is no news at the moment of a stutter, hence the
    // limit on the median.
    if (a.cpu_nucleo_max_pct && *a.cpu_nucleo_max_pct >= 95 && cm && *cm < 85)
      s.push_back({TipoDeSuspeito::ThreadPrincipal, {}});
    // A process with median share 0.04 must reach 0.12; one that is normally idle only needs the
    // 0.08 floor. The lookup finds every name because the first pass over the samples entered them
    // all.
    for (const auto& p : a.processos)
      if (p.cpu >= 0.08 && p.cpu >= 3 * std::max(medianas.at(p.nome), 0.005)) s.push_back({TipoDeSuspeito::SegundoPlano, p.nome});
    todos.insert(s.begin(), s.end());
  }
  // Every suspect by its place in suspect order; each sample's list as sorted places.
  const std::vector<Suspeito> ordem(todos.begin(), todos.end());
  std::vector<std::vector<std::size_t>> lugares(amostras.size());
  for (std::size_t k = 0; k < amostras.size(); ++k) {
    for (const auto& x : da_amostra[k])
      lugares[k].push_back(static_cast<std::size_t>(std::lower_bound(ordem.begin(), ordem.end(), x) - ordem.begin()));
    // Two processes of one name in a sample give the same place twice. Without the removal,
    // set_union would keep both and one stutter would be counted double.
    std::sort(lugares[k].begin(), lugares[k].end());
    lugares[k].erase(std::unique(lugares[k].begin(), lugares[k].end()), lugares[k].end());
  }

  std::vector<std::uint64_t> contagem(ordem.size(), 0);
  std::vector<std::size_t> uniao;
  const std::vector<std::size_t> nenhum;
  for (const auto& t : r.travadas) {
    const double instante = base_ms + t.instante_ms;
    // Finds the first sample at or after the stutter, which needs the samples in ascending time.
    // With samples at 1000 and 2000, an instant of 1500 gives k = 1, so samples 0 and 1 are
    // merged. Before the first or after the last sample only one neighbour exists.
    const auto k = static_cast<std::size_t>(
        std::lower_bound(amostras.begin(), amostras.end(), instante,
                         [](const medicao::AmostraDeContadores& a, double x) { return static_cast<double>(a.instante_ms) < x; }) -
        amostras.begin());
    const auto& antes = k >= 1 ? lugares[k - 1] : nenhum;
    const auto& depois = k < amostras.size() ? lugares[k] : nenhum;
    uniao.clear();
    std::set_union(antes.begin(), antes.end(), depois.begin(), depois.end(), std::back_inserter(uniao));
    if (uniao.empty()) ++r.sem_causa_visivel;
    for (std::size_t i : uniao) ++contagem[i];
  }
  const std::uint64_t n = r.travadas.size();
  // Alta means at least half of the stutters: of 5, a count of 3 gives 6 >= 5, while 2 gives 4 and
  // stays Media.
  for (std::size_t i = 0; i < ordem.size(); ++i)
    if (contagem[i] > 0)
      r.pistas.push_back({ordem[i], 2 * contagem[i] >= std::max<std::uint64_t>(n, 1) ? ForcaDaPista::Alta : ForcaDaPista::Media,
                          contagem[i]});
  // Stable, so clues with equal counts stay in suspect order.
  std::stable_sort(r.pistas.begin(), r.pistas.end(), [](const Pista& a, const Pista& b) { return a.travadas > b.travadas; });
  if (n > 0) {
    // Disco is the first type and its process name is empty, so it can only sit at the front of
    // the order. The percentage stays empty when there were no stutters.
    const auto d = std::lower_bound(ordem.begin(), ordem.end(), Suspeito{TipoDeSuspeito::Disco, {}});
    const bool tem_disco = d != ordem.end() && d->tipo == TipoDeSuspeito::Disco;
    const double com_disco = tem_disco ? static_cast<double>(contagem[static_cast<std::size_t>(d - ordem.begin())]) : 0.0;
    r.com_disco_pct = 100.0 * com_disco / static_cast<double>(n);
  }
  return r;
}

json::JsonOrdenado travadas_para_json(const std::optional<AnaliseDeTravadas>& a) {
  if (!a) return nullptr;
  // Both tables are indexed by the enum's numeric value and must follow the declaration order in
  // the header.
  static constexpr std::string_view GRAVIDADES[] = {"Micro", "Perceptivel", "Severo", "Extremo"};
  static constexpr std::string_view TIPOS[] = {"Disco", "Paginacao", "Vram", "ThreadPrincipal", "SegundoPlano"};
  json::JsonOrdenado j = json::JsonOrdenado::object();
  json::JsonOrdenado travadas = json::JsonOrdenado::array();
  for (const auto& t : a->travadas) {
    json::JsonOrdenado x = json::JsonOrdenado::object();
    x["instante_ms"] = t.instante_ms;
    x["duracao_ms"] = t.duracao_ms;
    x["gravidade"] = GRAVIDADES[static_cast<std::size_t>(t.gravidade)];
    travadas.push_back(std::move(x));
  }
  j["travadas"] = std::move(travadas);
  json::JsonOrdenado pistas = json::JsonOrdenado::array();
  for (const auto& p : a->pistas) {
    json::JsonOrdenado s = json::JsonOrdenado::object();
    s["tipo"] = TIPOS[static_cast<std::size_t>(p.suspeito.tipo)];
    if (p.suspeito.tipo == TipoDeSuspeito::SegundoPlano) s["processo"] = p.suspeito.processo;
    json::JsonOrdenado x = json::JsonOrdenado::object();
    x["suspeito"] = std::move(s);
    x["forca"] = p.forca == ForcaDaPista::Alta ? "Alta" : "Media";
    x["travadas"] = p.travadas;
    pistas.push_back(std::move(x));
  }
  j["pistas"] = std::move(pistas);
  j["sem_causa_visivel"] = a->sem_causa_visivel;
  return j;
}

}  // namespace quelmo::monitor
