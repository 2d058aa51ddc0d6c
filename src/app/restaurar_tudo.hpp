#pragma once
// Undo-everything started by the uninstaller ("--restaurar-tudo"): no window, one message box, a
// one-character result file, and the exit code that tells the uninstaller what happened.
#include <optional>
#include <string>

#include "mudancas/restaurar_tudo_partes.hpp"

namespace quelmo::app {

// The change model's neighbours with the shell's own pieces filled in (preferences, FiveM's view),
// for both entries of undo-everything.
mudancas::VizinhosDoRestaurarTudo vizinhos_do_restaurar_tudo();

// `dados`: the absolute folder given after --dados, if any. Answers the process exit code.
int restaurar_tudo_pela_desinstalacao(const std::optional<std::string>& dados);

}  // namespace quelmo::app
