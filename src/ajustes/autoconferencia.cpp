/*
 * Reduces the history to dated ids and groups measured matches by game, collecting the names first
 * so that comparar_antes_e_depois runs once for each game before the results are sorted and
 * written as JSON.
 */
#include "ajustes/autoconferencia.hpp"

#include <algorithm>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/textos.hpp"

namespace quelmo::ajustes {

std::vector<MudancaEmVigor> mudancas_em_vigor(const mudancas::HistoricoCarregado& historico) {
  std::vector<MudancaEmVigor> r;
  r.reserve(historico.entradas.size());
  for (const auto& e : historico.entradas) r.push_back(MudancaEmVigor{e.optimization_id, e.timestamp});
  return r;
}

std::vector<ComparacaoPorJogo> comparar_medicoes_por_jogo(std::span<const MedicaoAutomatica> medicoes,
                                                          std::span<const MudancaEmVigor> em_vigor) {
  // Views into `medicoes`, which has to stay alive until the comparisons below are done.
  std::vector<std::string_view> nomes;
  for (const auto& m : medicoes)
    if (std::none_of(nomes.begin(), nomes.end(),
                     [&](std::string_view n) { return base::iguais_sem_caixa_ascii(n, m.jogo); }))
      nomes.push_back(m.jogo);
  std::vector<ComparacaoPorJogo> r;
  r.reserve(nomes.size());
  for (std::string_view n : nomes) r.push_back(comparar_antes_e_depois(n, medicoes, em_vigor));
  std::stable_sort(r.begin(), r.end(), [](const ComparacaoPorJogo& a, const ComparacaoPorJogo& b) {
    // Tested first so that two games without a change rank as equal and keep their order. Changes
    // of -3, none, -8 and +2 come out as -8, -3, +2, none.
    if (!a.variacao_fps_pct) return false;
    if (!b.variacao_fps_pct) return true;
    return *a.variacao_fps_pct < *b.variacao_fps_pct;
  });
  return r;
}

json::JsonOrdenado comparacoes_para_json(std::span<const ComparacaoPorJogo> comparacoes) {
  json::JsonOrdenado r = json::JsonOrdenado::array();
  for (const auto& c : comparacoes) r.push_back(serializar_comparacao_por_jogo(c));
  return r;
}

}  // namespace quelmo::ajustes
