#pragma once
// The least of the match history that the self-check needs until the match pipeline brings the
// whole record: medicoes.json read strictly, the comparable matches picked, and the per-game
// comparison of matches before and with the changes in place now.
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
#include "base/resultado.hpp"

namespace quelmo::ajustes {

enum class GeracaoVista : std::uint8_t { NenhumaVisivel = 0, QuelmoFg = 1, LosslessScaling = 2, IdentificadaNosQuadros = 3 };

// The fields of one stored match this area reads; the record's other keys are skipped.
struct MedicaoAutomatica {
  std::string jogo;
  std::uint64_t quando = 0;  // Unix seconds
  double fps = 0;
  double low_1pct = 0;
  bool confiavel = false;
  std::uint64_t mudancas_aplicadas = 0;  // history entries when measured
  std::optional<GeracaoVista> geracao;
  bool com_presentmon = false;  // measured through the PresentMon capture (its summary is stored)
  // The history ids in place when measured; none in records written before the list existed.
  std::optional<std::vector<std::string>> aplicadas;
  bool operator==(const MedicaoAutomatica&) const = default;
};

// <data folder>\medicoes.json.
std::string montar_caminho_das_medicoes();

// A whole medicoes.json text: one bad record refuses the file (the reader's reason, positioned).
Resultado<std::vector<MedicaoAutomatica>> ler_medicoes_do_texto(std::string_view texto);

// Per game key, only the records measured the same way as the game's newest (the later one in the
// list on equal `quando`); input order kept.
std::vector<MedicaoAutomatica> filtrar_medicoes_do_mesmo_tipo(std::vector<MedicaoAutomatica> medicoes);

// The matches measured without frame generation, then filtered as above. A missing file is an empty
// list; otherwise "não consegui ler o histórico de medições: ..." or
// "o histórico de medições está ilegível: ...". Writes nothing.
Resultado<std::vector<MedicaoAutomatica>> carregar_medicoes_comparaveis();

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

enum class Desfecho : std::uint8_t { SemAmostra = 0, Igual = 1, Melhorou = 2, Piorou = 3, PiorouMuito = 4 };
std::string_view nome_do_desfecho(Desfecho d);

struct ResumoDoLado {
  double fps = 0;       // median
  double low_1pct = 0;  // median
  std::uint64_t amostras = 0;
  bool operator==(const ResumoDoLado&) const = default;
};

struct ComparacaoPorJogo {
  std::string jogo;
  Desfecho desfecho = Desfecho::SemAmostra;
  std::optional<ResumoDoLado> antes;
  std::optional<ResumoDoLado> depois;
  std::optional<double> variacao_fps_pct;
  std::optional<double> variacao_low_pct;
  bool operator==(const ComparacaoPorJogo&) const = default;
};

// The reliable matches of `jogo` (ASCII case ignored) split by `lado_da_partida`; a side is
// summarised from two matches up. Never fails.
ComparacaoPorJogo comparar_antes_e_depois(std::string_view jogo, std::span<const MedicaoAutomatica> medicoes,
                                          std::span<const MudancaEmVigor> em_vigor);

// {"jogo","desfecho":{"desfecho":"<name>"},"antes","depois","variacao_fps_pct","variacao_low_pct"}.
json::JsonOrdenado serializar_comparacao_por_jogo(const ComparacaoPorJogo& c);

}  // namespace quelmo::ajustes
