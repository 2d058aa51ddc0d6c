#pragma once
// One monitor at the highest refresh rate Windows offers at its current resolution and depth, in one
// step, stored by Windows and recorded in the change history under "monitor:" + the lower-cased
// device name, so that the ordinary undo puts the previous rate back. One entry per monitor: a second
// run first undoes the first, so the rate recorded is always the one before the program touched it.
#include <string>
#include <string_view>
#include <vector>

#include "acesso/sondas.hpp"
#include "base/resultado.hpp"
#include "mudancas/historico.hpp"

namespace quelmo::hardware {

// `monitores`: `listar_monitores` with friendly names, taken before the history lock (the names'
// query may take long). The caller holds the history lock. Answers the user's text.
Resultado<std::string> colocar_hz_maximo(mudancas::HistoricoCarregado& historico,
                                         const std::vector<acesso::MonitorAtivo>& monitores,
                                         std::string_view dispositivo);

}  // namespace quelmo::hardware
