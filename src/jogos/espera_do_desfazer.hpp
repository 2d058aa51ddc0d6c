#pragma once
// Hands an undo's hooks the test of which game holds a recorded settings file, so that an undo of
// that file waits while the game runs (the console's history and the uninstaller's start both get it).
#include <optional>
#include <string>

#include "mudancas/historico.hpp"

namespace quelmo::jogos {

// The label of the running game whose file the entry edited: Fortnite, Counter-Strike 2 and Apex
// Legends by their executables, FiveM and GTA V while FiveM, gta5.exe or gta5_enhanced.exe runs. An
// unreadable process list counts as running.
std::optional<std::string> jogo_aberto_da_entrada(const mudancas::AppliedOptimization& entrada);

void preencher_espera_do_desfazer(mudancas::GanchosDoDesfazer& ganchos);

}  // namespace quelmo::jogos
