#pragma once
// Whether a game is being played right now, told from the foreground window with no list of games:
// a visible window that fills its monitor, owned by a process that has run for a while, that is not
// a known non-game, and that keeps the GPU's 3D engine busy. Each game found so is remembered in
// %APPDATA%\brevane\jogos_vistos.json.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "mudancas/historico.hpp"

namespace quelmo::jogos {

struct JogoEmPrimeiroPlano {
  std::string executavel;              // the process name ("cs2.exe")
  std::string nome;                    // display name
  std::optional<std::string> caminho;  // full path of the executable, when the process list gives it
  std::uint32_t pid = 0;
  bool conhecido = false;  // the name came from JOGOS_CONHECIDOS
  // The process's start, UNIX seconds: with the pid, what tells this process from a later one that
  // was handed the same pid.
  std::uint64_t inicio_unix = 0;
  bool operator==(const JogoEmPrimeiroPlano&) const = default;
};

struct NaoJogo {
  std::string_view executavel;  // lower case, compared with the whole name
  std::string_view motivo;
};

// Programs that fill the screen and use the 3D engine like a game but are not games.
extern const std::span<const NaoJogo> NAO_JOGOS;

// The row for a process name (trimmed, lower-cased), or nothing.
const NaoJogo* motivo_de_nao_ser_jogo(std::string_view nome);

// The name before its last "." with the first character upper-cased: eldenring.exe → Eldenring.
std::string nome_a_partir_do_executavel(std::string_view nome);

struct LeituraDeGpu {
  bool ok = false;
  double percentual = 0;
  bool operator==(const LeituraDeGpu&) const = default;
};

// The 3D-engine use of one process over about a second: the sum of its GPU engines of type 3D,
// capped at 100. Not ok when the counters cannot be read or the process has no such engine.
LeituraDeGpu medir_gpu_3d_do_processo(std::uint32_t pid);

// The 3D reading through the run's single-entry cache: a reading of 20 % or more lives 300 s,
// any other 60 s, and a different pid queries again. One query at a time runs, outside the cache's
// lock; callers meanwhile take the stored reading of their pid, or no reading.
LeituraDeGpu ler_gpu_3d(std::uint32_t pid);

inline constexpr double LIMIAR_DE_GPU_3D_PCT = 20.0;
inline constexpr std::uint64_t IDADE_MINIMA_S = 20;
inline constexpr double COBERTURA_MINIMA = 0.9;

// The game in the foreground, or nothing. Blocking (a GPU reading, a file write): run it on a
// blocking worker. A game with a known executable path is recorded in jogos_vistos.json.
std::optional<JogoEmPrimeiroPlano> detectar_jogo_em_primeiro_plano();

struct JogoRodando {
  std::string nome;
  std::uint32_t pid = 0;
  bool operator==(const JogoRodando&) const = default;
};

// The foreground game, else the first process of the list whose name is a known game executable.
std::optional<JogoRodando> achar_jogo_rodando();

// Game mode is on: the run's game-mode state is present (asked of the match pipeline, an area built
// on this one; empty: there is none), or the history holds "gamemode:energia".
bool verificar_modo_jogo_ligado(const std::vector<mudancas::AppliedOptimization>& aplicadas,
                                const std::function<bool()>& ha_estado_do_governador);

// ---- Games seen ----

struct JogoVisto {
  std::string nome;
  std::string executavel;  // full path
  std::uint64_t primeira_vez = 0;
  std::uint64_t ultima_vez = 0;
  std::uint32_t vezes = 0;  // stops at 4294967295
  bool operator==(const JogoVisto&) const = default;
};

// %APPDATA%\brevane\jogos_vistos.json; nothing when APPDATA is unset or not an absolute path (the
// file is then never made, least of all in the current folder).
std::optional<std::string> caminho_de_jogos_vistos();

// A missing file is an empty list. Errors: "jogos_vistos.json: <system text>" for a file that cannot
// be read, "jogos_vistos.json ilegível: <parser's message>" for one that does not parse.
Resultado<std::vector<JogoVisto>> ler_jogos_vistos(std::string_view caminho);

// The file's text: pretty JSON with two-space indentation, "[]" when empty.
std::string escrever_jogos_vistos(const std::vector<JogoVisto>& jogos);

// Counts one visit of a detected game (at most one write an hour per executable). Detection calls it;
// exposed for the tests and for callers that found a game by other means.
void registrar_jogo_visto(std::string_view caminho, std::string_view nome);

}  // namespace quelmo::jogos

QUELMO_DESCRICAO(quelmo::jogos::JogoVisto) {
  static inline const auto campos = std::tuple{
      campo("nome", &R::nome),
      campo("executavel", &R::executavel),
      campo("primeira_vez", &R::primeira_vez),
      campo("ultima_vez", &R::ultima_vez),
      campo("vezes", &R::vezes),
  };
};
