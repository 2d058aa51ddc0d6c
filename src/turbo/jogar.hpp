#pragma once
// What the game-session watcher asks of the Turbo: the pending graphics-profile request kept for a
// closed game (turbo/pedido_de_perfil.hpp), and the play task that prepares a match started from `jogar`.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/resultado.hpp"
#include "turbo/pedido_de_perfil.hpp"

namespace quelmo::turbo {


inline constexpr std::string_view TEXTO_MODO_SEGURO_NO_JOGAR =
    "O modo seguro está ligado: o QUELMO não aplica nada sozinho.";

using EmissorDoTurbo = std::function<void(std::string_view nome, const json::JsonOrdenado& carga)>;

// The play task. No remembered recipes exist yet, so nothing is applied: it tells the page the match
// is prepared ("partida:preparada" {jogo, passos, sem_receita, recusa}).
void tarefa_de_jogar(const EmissorDoTurbo& emitir, std::string_view jogo, std::string_view executavel,
                     bool modo_seguro);

}  // namespace quelmo::turbo
