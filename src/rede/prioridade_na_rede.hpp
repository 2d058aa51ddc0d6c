#pragma once
// The per-game network priority: while a game runs, a QoS policy "QuelmoJogo-<jogo>" in the active
// store marks its packets with DSCP 46, when the player switched prioridade_na_rede on. One lock
// orders marking and removal: a removal waits for a marking in progress, so a game shorter than one
// PowerShell run keeps no mark.
#include <string_view>

namespace quelmo::rede {

inline constexpr unsigned DSCP_DO_JOGO = 46;

// Pure: whether the executable name is one the marking accepts (1 to 80 bytes, ends in ".exe",
// only ASCII letters, digits, blanks, "-", "." and "_").
bool nome_marcavel(std::string_view executavel);

// Blocking; its outcome is one log line, or nothing when a condition is not met.
void marcar_prioridade_na_rede(std::string_view executavel);
// Blocking; removes every "QuelmoJogo-" policy, silently.
void remover_prioridade_na_rede();
// The start-up clean-up of marks a killed run left, with one log line. Blocking. A game already open at
// start may be marked first: its mark then stays, and the game's end removes every mark.
void remover_prioridade_da_abertura();

}  // namespace quelmo::rede
