#pragma once
// Why the last match ran as it did: the match picked out of medicoes.json, its windows judged into
// ranked causes, and what could not be read. The hidden frame caps come from a scan kept ten
// minutes, since it reads driver profiles and game files.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jogos/tetos_escondidos.hpp"
#include "partida/medicoes.hpp"
#include "prova/diagnostico_da_partida.hpp"
#include "so/relogio.hpp"

namespace quelmo::prova {

using JanelasDaPartida = std::vector<const partida::MedicaoAutomatica*>;

// Matches run on while each window starts at most this long after the previous one, of the same game
// process when both windows say which.
inline constexpr std::uint64_t INTERVALO_MAXIMO_DA_PARTIDA = 2700;

// The window with the greatest `quando` (the later one in the file on ties); none when empty.
const partida::MedicaoAutomatica* janela_mais_recente(std::span<const partida::MedicaoAutomatica> janelas);

// The game's matches (names equal ignoring ASCII case), oldest first, each in time order.
std::vector<JanelasDaPartida> separar_partidas_do_jogo(std::string_view jogo,
                                                       std::span<const partida::MedicaoAutomatica> janelas);

// The caps that bear on the game; with no game only the machine-wide ones.
std::vector<jogos::TetoEscondido> tetos_do_jogo(std::span<const jogos::TetoEscondido> tetos,
                                                std::optional<std::string_view> jogo);

struct TetosConhecidos {
  std::vector<jogos::TetoEscondido> tetos;
  std::optional<std::uint32_t> monitor_hz;
};

// The rules over one match already picked (empty: no match). Never fails.
DiagnosticoDaPartida julgar_partida(std::span<const partida::MedicaoAutomatica* const> partida,
                                    const TetosConhecidos& tetos);

// One slot: the scan reruns once the last one is ten minutes old. A scan that throws leaves the
// slot as it was.
class CacheDeTetos {
 public:
  using Procura = std::function<jogos::TetosEscondidos()>;
  explicit CacheDeTetos(Procura procurar);
  TetosConhecidos obter();

 private:
  Procura procurar_;
  std::mutex trava_;
  std::optional<so::Duracao> quando_;
  jogos::TetosEscondidos ultimo_;
};

// The run's slot (a fresh machine has scanned nothing), over the driver's scan.
CacheDeTetos& cache_de_tetos_da_execucao();

DiagnosticoDaPartida diagnosticar_partida(std::span<const partida::MedicaoAutomatica> janelas, CacheDeTetos& cache);
DiagnosticoDaPartida diagnosticar_partida(std::span<const partida::MedicaoAutomatica> janelas);

}  // namespace quelmo::prova
