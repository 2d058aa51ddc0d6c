#pragma once
// The run's one lock around every switch, write and delete of a power scheme. It lives in the
// access layer, below every area that writes schemes, so the change model's undo and the power
// features take the same lock without the lower area reaching up. Recursive: a holder that undoes a
// history entry meanwhile (the alternating proof keeps its undo and its switch-back under one hold)
// takes it again on its own thread.
#include <mutex>

namespace quelmo::acesso {

std::recursive_mutex& trava_do_plano_quelmo();

}  // namespace quelmo::acesso
