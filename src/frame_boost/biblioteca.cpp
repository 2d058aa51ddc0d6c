/*
 * Condenses measured matches into one entry per game and turns the entries into JSON. Matches that
 * pass the filter are grouped by game id, put in time order within each group, then split into
 * before and after samples for the gain figures. The groups hold pointers into the caller's span,
 * so its matches must stay in place during the call.
 */
#include "frame_boost/biblioteca.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "jogos/catalogo.hpp"

namespace quelmo::frame_boost {

std::vector<JogoNaBiblioteca> resumir_medicoes_por_jogo(std::span<const PartidaDaBiblioteca> partidas) {
  struct Grupo {
    std::string nome;
    std::vector<const PartidaDaBiblioteca*> lista;
  };
  // Iterates in id order, which the stable sort at the end keeps for games with equal times.
  std::map<std::string, Grupo> grupos;
  for (const auto& p : partidas) {
    if (!p.confiavel || (p.geracao && *p.geracao != GeracaoVista::NenhumaVisivel)) continue;
    auto id = jogos::identificar_jogo_do_executavel(p.jogo);
    // A game the catalogue lacks is shown by its name alone, ".exe" dropped from both.
    while (id.id.ends_with(".exe")) id.id.resize(id.id.size() - 4);
    auto& g = grupos[id.id];
    // The name comes from the first counted match in input order, not from the newest.
    if (g.lista.empty()) g.nome = std::move(id.nome);
    g.lista.push_back(&p);
  }
  std::vector<JogoNaBiblioteca> jogos;
  for (auto& [id, g] : grupos) {
    // Among equal times the later one in the input ends up last and so becomes the newest.
    std::stable_sort(g.lista.begin(), g.lista.end(), [](auto* a, auto* b) { return a->quando < b->quando; });
    JogoNaBiblioteca j;
    j.id = id;
    j.nome = g.nome;
    j.partidas = g.lista.size();
    const auto& u = *g.lista.back();
    UltimaPartida ultima;
    ultima.quando = u.quando;
    ultima.fps_nativo = u.fps;
    // Shown only when more than 15% above the native rate: at 60 fps, 68 is left out and 70 is
    // kept.
    if (u.com_presentmon && u.fps_exibido > 1.15 * u.fps) ultima.fps_na_tela = u.fps_exibido;
    ultima.low_1pct = u.low_1pct;
    ultima.frametime_ms = u.frametime_medio_ms;
    if (u.com_presentmon) ultima.clique_ms = u.clique_ms;
    j.ultima = ultima;
    std::vector<double> fps_antes, fps_depois, low_antes, low_depois;
    for (const auto* p : g.lista) {
      // A NaN stored first would stay the best, since no later value compares greater than it.
      if (!std::isnan(p->fps) && (!j.melhor_fps || p->fps > *j.melhor_fps)) j.melhor_fps = p->fps;
      // Such a match still counts in the total, the newest and the best; it only stays out of the
      // comparison.
      if (p->fora) continue;
      (p->depois ? fps_depois : fps_antes).push_back(p->fps);
      (p->depois ? low_depois : low_antes).push_back(p->low_1pct);
    }
    j.ganho_fps = medicao::repeticoes::comparar_antes_depois_pct(fps_antes, fps_depois);
    j.ganho_low = medicao::repeticoes::comparar_antes_depois_pct(low_antes, low_depois);
    jogos.push_back(std::move(j));
  }
  std::stable_sort(jogos.begin(), jogos.end(), [](const JogoNaBiblioteca& a, const JogoNaBiblioteca& b) {
    const auto qa = a.ultima ? a.ultima->quando : 0;
    const auto qb = b.ultima ? b.ultima->quando : 0;
    return qa > qb;
  });
  return jogos;
}

json::JsonOrdenado biblioteca_para_json(const std::vector<JogoNaBiblioteca>& jogos) {
  using J = json::JsonOrdenado;
  // Absent values are written as null, so the keys are present either way.
  const auto opcional = [](const std::optional<double>& v) { return v ? J(*v) : J(nullptr); };
  J lista = J::array();
  for (const auto& j : jogos) {
    J o;
    o["id"] = j.id;
    o["nome"] = j.nome;
    o["partidas"] = j.partidas;
    if (j.ultima) {
      const auto& u = *j.ultima;
      o["ultima"] = J{{"quando", u.quando},
                      {"fps_nativo", u.fps_nativo},
                      {"fps_na_tela", opcional(u.fps_na_tela)},
                      {"low_1pct", u.low_1pct},
                      {"frametime_ms", opcional(u.frametime_ms)},
                      {"clique_ms", opcional(u.clique_ms)}};
    } else {
      o["ultima"] = nullptr;
    }
    o["ganho_fps"] = medicao::repeticoes::ganho_para_json(j.ganho_fps);
    o["ganho_low"] = medicao::repeticoes::ganho_para_json(j.ganho_low);
    o["melhor_fps"] = opcional(j.melhor_fps);
    lista.push_back(std::move(o));
  }
  return lista;
}

}  // namespace quelmo::frame_boost
