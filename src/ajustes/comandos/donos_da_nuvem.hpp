#pragma once
// How a cloud restore writes back the files that have writers of their own: under their lock, so a
// write of theirs is neither lost nor interleaved with the restore's.
#include "base/resultado.hpp"
#include "comunidade/nuvem.hpp"

namespace quelmo::app {

// preferences.json under the preferences' lock, keeping this PC's `comunidade`; medicoes.json under
// the match history's lock; the others as they come.
Resultado<void> gravar_restaurado_com_o_dono(const comunidade::ArquivoDaNuvem& a, const comunidade::GravarArquivo& gravar);

}  // namespace quelmo::app
