#pragma once
// The product power plan is switched by several features (the tweak engine, the alternating proof
// and its undo, the start-up recovery): each holds this one process-wide lock while it switches, so
// two switches never interleave their set-and-check.
#include <mutex>
#include <string_view>

#include "acesso/trava_do_plano.hpp"
#include "base/resultado.hpp"

namespace quelmo::energia {

// The lock itself is the access layer's: the change model's undo takes it too.
using acesso::trava_do_plano_quelmo;

// powercfg /setactive, then the active plan read back and compared without regard to case. Only a
// well-formed GUID reaches powercfg. Takes the plan lock; call `ativar_plano_com_a_trava` under it.
Resultado<void> ativar_plano_e_conferir(std::string_view guid);
Resultado<void> ativar_plano_com_a_trava(std::string_view guid, const std::lock_guard<std::recursive_mutex>& trava);

}  // namespace quelmo::energia
