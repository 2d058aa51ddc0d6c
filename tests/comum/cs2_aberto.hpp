#pragma once
// Counter-Strike 2 open, as the session watcher records the game it follows.
#include <cstdint>

#include "hardware/jogo_aberto.hpp"

namespace quelmo::teste {

inline void guardar_cs2_aberto(std::uint32_t pid) {
  hardware::JogoAberto j;
  j.pid = pid;
  j.executavel = "cs2.exe";
  j.nome = "Counter-Strike 2";
  hardware::guardar_jogo_aberto(j);
}

}  // namespace quelmo::teste
