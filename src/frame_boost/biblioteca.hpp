#pragma once
// The measured library: per game, its counted matches, the newest one and whether the program's
// changes moved its frame rate. Only matches with no visible frame generation count: generated
// frames would make any change look like a gain.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frame_boost/geracao.hpp"
#include "medicao/estatistica.hpp"
#include "base/json.hpp"

namespace quelmo::frame_boost {

// What the library reads of one measured match.
struct PartidaDaBiblioteca {
  std::string jogo;  // the process name it was measured under
  std::uint64_t quando = 0;
  double fps = 0;
  double low_1pct = 0;
  std::optional<double> frametime_medio_ms;
  bool confiavel = false;
  std::optional<GeracaoVista> geracao;  // none: recorded before the field existed, counted as none visible
  bool depois = false;  // measured with the program's changes in place now
  bool fora = false;    // measured with a change that is no longer in place: on neither side
  bool com_presentmon = false;
  double fps_exibido = 0;
  std::optional<double> clique_ms;
};

struct UltimaPartida {
  std::uint64_t quando = 0;
  double fps_nativo = 0;
  std::optional<double> fps_na_tela;
  double low_1pct = 0;
  std::optional<double> frametime_ms;
  std::optional<double> clique_ms;
  bool operator==(const UltimaPartida&) const = default;
};

struct JogoNaBiblioteca {
  std::string id;
  std::string nome;
  std::uint64_t partidas = 0;
  std::optional<UltimaPartida> ultima;
  medicao::repeticoes::GanhoMedido ganho_fps;
  medicao::repeticoes::GanhoMedido ganho_low;
  std::optional<double> melhor_fps;
  bool operator==(const JogoNaBiblioteca&) const = default;
};

// Groups by the identified game id, newest match first between games (id order on ties).
std::vector<JogoNaBiblioteca> resumir_medicoes_por_jogo(std::span<const PartidaDaBiblioteca> partidas);
json::JsonOrdenado biblioteca_para_json(const std::vector<JogoNaBiblioteca>& jogos);

}  // namespace quelmo::frame_boost
