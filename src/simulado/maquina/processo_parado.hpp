#pragma once
// Whether every thread of this process is blocked, as the host's kernel sees it: the moment a clock
// that waits for the program may move on. Linux hosts only (/proc/self/task).
#include <sys/types.h>

namespace quelmo::so::simulado {

// True when no thread but the clocks' own is runnable (R), in an uninterruptible wait (D) or asleep in
// a write whose reader has not taken it yet, in two readings in a row with no thread having run
// between them: a thread woken while the first reading went past it shows up in the second.
bool processo_parado();

// The threads that move clocks forward read /proc themselves, so they never count as work.
void contar_como_relogio(pid_t tid, bool sim);

}  // namespace quelmo::so::simulado
