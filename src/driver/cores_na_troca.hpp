#pragma once
// Per-game display colours at a change of game. The colour profiles are not built yet: the call only
// notes the change of game in the log.
#include <optional>
#include <string_view>

namespace quelmo::driver {

// `novo`: the new game's executable, none when the game is gone; `havia_jogo`: a game was watched.
// `aplicar`: false in safe mode (only the give-back of the old colours may run).
void aplicar_cores_na_troca_de_jogo(std::optional<std::string_view> novo, bool havia_jogo, bool aplicar = true);

}  // namespace quelmo::driver
