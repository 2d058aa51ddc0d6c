#pragma once
// The game in play: what the game-session watcher found running. Read from any thread; the watcher
// writes it under the same lock.
#include <cstdint>
#include <optional>
#include <string>

namespace quelmo::partida {

struct JogoAberto {
  std::uint32_t pid = 0;
  std::string executavel;
  std::string nome;
};

// A copy of the record, or none when no game is in play.
std::optional<JogoAberto> ler_jogo_em_andamento();

// The watcher's store: the new game, or none when it is gone.
void guardar_jogo_em_andamento(std::optional<JogoAberto> jogo);

}  // namespace quelmo::partida
