#pragma once
// Game mode's governor while a game runs: each game session acts (calms the background programs that
// compete with the game) or stands aside as a comparison session, so that the gate can judge by
// measured matches whether it costs the game frames; a game it made worse keeps it idle.
//
// Lock order: the change history (held by the callers that have it), portao.json, the game-mode
// state. A round may open a session, which writes portao.json, so it always runs under both locks.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "jogos/primeiro_plano.hpp"
#include "partida/portao.hpp"

namespace quelmo::partida {

// What the governor asks the shell (the run's record, filled at start); an empty member: measuring
// on, no safe mode.
struct ConsultasDoGovernador {
  std::function<bool()> medir_sozinho;  // the preference medir_quadros_sozinho
  std::function<bool()> modo_seguro;
};

// The game being played: the open-game record while its process still runs (a game that lost the
// foreground to alt-tab still runs), else the game the game library finds running.
std::optional<jogos::JogoRodando> jogo_em_partida();

// The decision for a new session of the game with key `chave`.
struct DecisaoDaSessao {
  enum class Tipo : std::uint8_t { ParadoPeloVeredito, Agir, Comparar, Parado };
  Tipo tipo = Tipo::Parado;
  std::optional<Decidido> decidido;  // ParadoPeloVeredito
  std::string motivo;                // Parado
};
DecisaoDaSessao decidir_sessao(std::string_view chave, const ConsultasDoGovernador& consultas);

// One round for the game `jogo` (its name) with pid `pid`; its texts for the player, in order. The
// caller holds the portao.json lock and the game-mode state lock for the whole call.
std::vector<std::string> rodada_do_governador(std::string_view jogo, std::uint32_t pid,
                                              const ConsultasDoGovernador& consultas);

// Finds the game and runs one round under both locks; "Modo jogo ligado para <jogo>." when the round
// had nothing to say. No game: "Nenhum jogo aberto agora. O modo age enquanto um jogo está rodando."
Resultado<std::vector<std::string>> governar_jogo_aberto(const ConsultasDoGovernador& consultas);

inline constexpr std::string_view NENHUM_JOGO_ABERTO = "Nenhum jogo aberto agora. O modo age enquanto um jogo está rodando.";

}  // namespace quelmo::partida
