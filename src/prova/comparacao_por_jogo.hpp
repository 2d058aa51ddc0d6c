#pragma once
// One game's matches before and after the changes now recorded, by their median FPS and 1% low: the
// program's check of its own work, the group protocol's verdict and the first low-FPS suspect.
//
// Matches are placed by what was applied when each was measured: the history ids recorded with the
// match (`aplicadas`). Counting entries alone would call a match measured with a change since undone,
// or with another change of the same count, a match of the current machine.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "mudancas/historico.hpp"
#include "partida/medicoes.hpp"

namespace quelmo::prova {

using partida::MedicaoAutomatica;

// ---- Before and after ----

// One entry of the change history as the comparison needs it.
struct MudancaEmVigor {
  std::string id;
  std::uint64_t desde = 0;  // the entry's timestamp
};

enum class LadoDaPartida : std::uint8_t { Antes, Depois, Fora };

// Depois: measured with exactly the changes in place now. Antes: with only some of them and nothing
// else. Fora: with a change that is not in place now (or, for an old record without its list, when
// its count does not match the entries already recorded at its time).
LadoDaPartida lado_da_partida(const MedicaoAutomatica& m, std::span<const MudancaEmVigor> em_vigor);

enum class DesfechoDaComparacao : std::uint8_t { SemAmostra = 0, Igual = 1, Melhorou = 2, Piorou = 3, PiorouMuito = 4 };

struct LadoDaComparacao {
  double fps = 0;       // median
  double low_1pct = 0;  // median
  std::uint64_t amostras = 0;
  bool operator==(const LadoDaComparacao&) const = default;
};

struct ComparacaoPorJogo {
  std::string jogo;
  std::string titulo;  // the game as the player knows it
  DesfechoDaComparacao desfecho = DesfechoDaComparacao::SemAmostra;
  std::optional<LadoDaComparacao> antes;
  std::optional<LadoDaComparacao> depois;
  std::optional<double> variacao_fps_pct;
  std::optional<double> variacao_low_pct;
  bool operator==(const ComparacaoPorJogo&) const = default;
};

// The reliable matches of `jogo` (ASCII case ignored) split by `lado_da_partida`; a side is
// summarised from two matches up. The title is the catalogue's (jogos::titulo_do_jogo without the games
// seen running: a caller with the disk sets it again). Never fails.
ComparacaoPorJogo comparar_antes_e_depois(std::string_view jogo, std::span<const MedicaoAutomatica> medicoes,
                                          std::span<const MudancaEmVigor> em_vigor);

json::JsonOrdenado serializar_comparacao_por_jogo(const ComparacaoPorJogo& c);


// The ids and timestamps of the history's entries, in history order.
std::vector<MudancaEmVigor> mudancas_em_vigor(const mudancas::HistoricoCarregado& historico);

// One comparison per game (names equal ignoring ASCII case; the first spelling seen names it, and
// unreliable matches count for that), sorted by FPS change, largest drop first, those without a
// change last; stable.
std::vector<ComparacaoPorJogo> comparar_medicoes_por_jogo(std::span<const MedicaoAutomatica> medicoes,
                                                          std::span<const MudancaEmVigor> em_vigor);

json::JsonOrdenado comparacoes_para_json(std::span<const ComparacaoPorJogo> comparacoes);

}  // namespace quelmo::prova

QUELMO_VARIANTES(quelmo::prova::DesfechoDaComparacao, "SemAmostra", "Igual", "Melhorou", "Piorou", "PiorouMuito");
