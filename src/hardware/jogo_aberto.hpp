#pragma once
// The game open now: which process it is, its catalogue row, the frame generation it brings of its
// own and the verdict of each play feature for it. The game-session watcher runs the probe every few
// seconds; everyone else reads the last record through `ler_jogo_aberto`.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "hardware/compatibilidade.hpp"
#include "jogos/catalogo.hpp"
#include "so/informacao.hpp"

namespace quelmo::hardware {

struct JogoAberto {
  std::uint32_t pid = 0;
  std::string executavel;  // as the process list gives it ("cs2.exe")
  std::string nome;
  jogos::JogoDoCatalogo perfil = jogos::PERFIL_DE_JOGO_DESCONHECIDO;
  bool no_catalogo = false;
  std::vector<std::string> geracao_propria;
  std::vector<ItemDeCompatibilidade> recursos;
  std::optional<ItemDeCompatibilidade> frame_boost_auto;
  // The process's start (UNIX seconds): a later process handed the same pid is another game.
  std::uint64_t inicio_unix = 0;
};

// A process told apart from any later one with the same pid.
struct ProcessoDoJogo {
  std::uint32_t pid = 0;
  std::uint64_t inicio_unix = 0;
  bool operator==(const ProcessoDoJogo&) const = default;
};

struct ResultadoDaSondagem {
  enum class Tipo : std::uint8_t { Igual, Fechou, Abriu };
  Tipo tipo = Tipo::Igual;
  std::optional<JogoAberto> jogo;  // Abriu
  // Abriu while another game was known: that one ended (or left the foreground for good) first, and is
  // reported closed before the new one opens.
  bool fechou_o_anterior = false;
};

struct OpcoesDaSondagem {
  // The feature switch smooth_motion_drs (the program turns Smooth Motion on in the driver profile).
  bool smooth_motion_pelo_driver = false;
};

// One pass of the probe, given the game the caller knows as open. Blocking: foreground detection with
// a GPU reading, the hardware profile (probed when 600 s old), process and folder listings.
ResultadoDaSondagem sondar_jogo_aberto(std::optional<ProcessoDoJogo> anterior, const OpcoesDaSondagem& opcoes = {});

// A copy of the last record, or none.
std::optional<JogoAberto> ler_jogo_aberto();

// The game the player's own commands act on and protect: the watcher's record, or, before the watcher
// has taken a game (younger than the foreground rules' age, a round not yet run), the catalogue game
// with the largest visible window running now.
struct JogoEmExecucao {
  std::uint32_t pid = 0;
  std::string executavel;
};
std::optional<JogoEmExecucao> jogo_em_execucao();
// Replaces the record (none: no game open).
void guardar_jogo_aberto(std::optional<JogoAberto> jogo);

// null, or {pid, executavel, nome, perfil, no_catalogo, geracao_propria, recursos, frame_boost_auto}.
json::JsonOrdenado serializar_jogo_aberto(const std::optional<JogoAberto>& jogo);

// The libraries that show a game brings frame generation of its own.
struct ArquivoDeGeracao {
  std::string_view arquivo;  // lower case, compared with the whole lower-cased file name
  std::string_view tecnologia;
};
extern const std::span<const ArquivoDeGeracao> ARQUIVOS_DE_GERACAO_DE_QUADROS;
std::optional<std::string_view> tecnologia_do_arquivo(std::string_view nome_do_arquivo);

// Appends the names of at most 4000 entries of the folder, in the listing's order; a folder that
// cannot be listed adds nothing.
void listar_arquivos_da_pasta(std::string_view pasta, std::vector<std::string>& nomes);

// The frame-generation technologies found beside the executable and one folder up: sorted, no repeats.
std::vector<std::string> geracao_propria_do_jogo(std::string_view caminho_do_executavel);

struct CandidatoPorJanela {
  std::string executavel;
  std::uint32_t pid = 0;
  std::uint64_t area = 0;  // client area, pixels
  std::uint64_t inicio_unix = 0;
  std::optional<std::string> caminho;
  bool operator==(const CandidatoPorJanela&) const = default;
};

// Every catalogue game of the process list with a visible top-level window, by its largest client
// area, when that area is more than 64000 pixels. Processes whose windows cannot be measured are skipped.
std::vector<CandidatoPorJanela> candidatos_por_janela(const std::vector<so::InformacaoDeProcesso>& processos);

}  // namespace quelmo::hardware
