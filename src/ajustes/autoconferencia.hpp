#pragma once
// The program's check of its own work against measured play: per game, the matches played before
// the changes now recorded against the matches played with all of them in place.
#include <span>
#include <vector>

#include "ajustes/partidas_minimas.hpp"
#include "base/json.hpp"
#include "base/resultado.hpp"
#include "mudancas/historico.hpp"

namespace quelmo::ajustes {

// The ids and timestamps of the history's entries, in history order.
std::vector<MudancaEmVigor> mudancas_em_vigor(const mudancas::HistoricoCarregado& historico);

// One comparison per game (names equal ignoring ASCII case; the first spelling seen names it, and
// unreliable matches count for that), sorted by FPS change, largest drop first, those without a
// change last; stable.
std::vector<ComparacaoPorJogo> comparar_medicoes_por_jogo(std::span<const MedicaoAutomatica> medicoes,
                                                          std::span<const MudancaEmVigor> em_vigor);

json::JsonOrdenado comparacoes_para_json(std::span<const ComparacaoPorJogo> comparacoes);

}  // namespace quelmo::ajustes
