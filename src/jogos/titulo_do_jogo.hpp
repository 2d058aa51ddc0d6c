#pragma once
// The name a player knows a game by, from the one key every game is stored under.
#include <span>
#include <string>
#include <string_view>

#include "jogos/primeiro_plano.hpp"

namespace quelmo::jogos {

// The catalogue's title, else the known executables' name, else the name kept when the game was seen
// running (`vistos`), each found by obter_chave_do_jogo; with none of them, the executable's file name
// without ".exe". `executavel` may be a process name, a full path or a key already.
std::string titulo_do_jogo(std::string_view executavel, std::span<const JogoVisto> vistos);

// The same over jogos_vistos.json as it stands (a missing or unreadable file counts as empty).
std::string titulo_do_jogo(std::string_view executavel);

}  // namespace quelmo::jogos
