#pragma once
// The game and readiness screens' small commands: removing a permanent high priority fixed for a
// game by an older version, the executable of the game running now, and the one readiness fix
// offered (TRIM back on).
#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::ajustes {

// "prioridade:" + the executable fully lower-cased.
std::string chave_da_prioridade(std::string_view executavel);

// Fixing a new priority is refused; removing one undoes its history entry. Callers hold the history
// lock for a removal.
Resultado<mudancas::OptimizationResult> set_persistent_priority(mudancas::HistoricoCarregado& historico,
                                                               std::string_view executavel, bool enable);
// The text refusing to fix a priority (no history lock needed to answer it).
inline constexpr std::string_view PRIORIDADE_RETIRADA =
    "Fixar prioridade foi retirado na 2.9: não mostrava ganho medido. Ainda dá para remover o que foi fixado antes.";

// The foreground game's executable, else the first running process whose executable is a known game.
std::optional<std::string> running_game_executable();

// fsutil's DisableDeleteNotify as NTFS reports it: true when TRIM is on; none when unreadable.
std::optional<bool> interpretar_trim_ligado(std::string_view saida);
std::optional<bool> ler_trim_ligado();

// Only "trim"; needs administrator rights; the state read back decides the answer. Blocking.
Resultado<std::string> fix_readiness(std::string_view id);

}  // namespace quelmo::ajustes
