#pragma once
// Per-game display colours at a change of game: the old game's colours go back, then the new game's
// profile goes on. Blocking; the session watcher runs it and waits.
#include <optional>
#include <string>
#include <string_view>

#include "driver/dados_das_cores.hpp"

namespace quelmo::driver {

// `novo`: the new game's executable, none when the game is gone; `havia_jogo`: a game was watched.
// `aplicar`: false in safe mode (only the give-back of the old colours runs).
void aplicar_cores_na_troca_de_jogo(std::optional<std::string_view> novo, bool havia_jogo, bool aplicar = true);

// The game's stored key and profile: the key identification gives, else the one that names the same
// game (a profile saved as "cs2" serves cs2.exe). None when the game has no profile or a neutral one.
std::optional<std::pair<std::string, Ajuste>> perfil_do_jogo_de_cores(const Perfis& perfis, std::string_view executavel);

}  // namespace quelmo::driver
