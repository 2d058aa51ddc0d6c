#pragma once
// The per-game network priority during a match. The QoS policies are not built yet: both calls note
// the match in the log and change nothing.
#include <string_view>

namespace quelmo::rede {

// Blocking; never fails for the caller.
void marcar_prioridade_na_rede(std::string_view executavel);
// Blocking; removes every "QuelmoJogo-" policy.
void remover_prioridade_na_rede();

}  // namespace quelmo::rede
