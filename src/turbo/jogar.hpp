#pragma once
// What the game-session watcher asks of the Turbo: the pending graphics-profile request kept for a
// closed game (turbo/pedido_de_perfil.hpp), the play task that prepares a match started from `jogar`,
// and the recipe measured during a match of a game that has none.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/emissor.hpp"
#include "base/json.hpp"
#include "base/resultado.hpp"
#include "turbo/pedido_de_perfil.hpp"

namespace quelmo::turbo {

struct AmbienteDoTurbo;

inline constexpr std::string_view TEXTO_MODO_SEGURO_NO_JOGAR =
    "O modo seguro está ligado: o QUELMO não aplica nada sozinho.";

// The remembered recipe switched on (not in safe mode), else the remembered Frame Boost choice, else the
// recipe measured in this match; then "partida:preparada" {jogo, passos, sem_receita, recusa}.
void tarefa_de_jogar(const AmbienteDoTurbo& a, const EmissorDeEventos& emitir, std::string_view jogo,
                     std::string_view executavel, bool modo_seguro);

// At 120 s and 480 s into the match, the game still open and still without a recipe: measured and, when
// something holds it back, stored ("partida:receita_medida" {jogo, explicacao}). Applies nothing.
void medir_receita_na_partida(const AmbienteDoTurbo& a, const EmissorDeEventos& emitir, std::string jogo,
                              std::string executavel);

}  // namespace quelmo::turbo
