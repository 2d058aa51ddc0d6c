#pragma once
// The launch record of `jogar`: which game the player asked the console to open, and when. One per
// process; `jogar` replaces it at each launch and only the game-session watcher empties it.
#include <optional>
#include <string>
#include <string_view>

#include "so/relogio.hpp"

namespace quelmo::jogos {

struct PedidoDeJogar {
  std::string chave;                      // chave_do_jogo of the name the page asked for
  std::optional<std::string> executavel;  // the launched executable's path, when known
  so::Duracao quando{0};                  // monotonic instant of the launch
};

// Older than this, a launch no longer claims the game that appears.
inline constexpr so::Duracao VALIDADE_DO_PEDIDO_DE_JOGAR = std::chrono::seconds(480);

void registrar_pedido_de_jogar(PedidoDeJogar pedido);
std::optional<PedidoDeJogar> ler_pedido_de_jogar();

// The launch rule, at the start of a match: whether the record claims this game (then it is
// emptied); an expired record is emptied too; one that matches nothing stays.
bool consumir_pedido_de_jogar(std::string_view nome_do_jogo, std::string_view executavel, so::Duracao agora);

}  // namespace quelmo::jogos
