#pragma once
// Every undo of a run hears the areas built on the change model through its history's hooks; this
// fills them wherever a run loads its history (the console's state, the uninstaller's start).
#include "mudancas/ganchos_do_desfazer.hpp"

namespace quelmo::app {

// The tweak table and its conditions, a game's own file waiting for its game, game power before the
// product plan's entry.
void preencher_ganchos_do_desfazer(mudancas::GanchosDoDesfazer& ganchos);

}  // namespace quelmo::app
