#pragma once
// What every host's process does once its run has returned, or on a direct exit: the work that is
// writing a file or changing the machine finishes first, the threads a run handed on are joined, each
// within a bound, and then the process ends without static destruction (background tasks may still run).
#include <chrono>

namespace quelmo::app {

// Windows gives a closing console or a session end a few seconds in all; the exit sequence's own steps
// come first.
inline constexpr std::chrono::seconds LIMITE_DAS_GRAVACOES_NO_FIM{3};
inline constexpr std::chrono::seconds LIMITE_DAS_THREADS_NO_FIM{1};

// The waits alone, for an exit whose platform ends the process itself.
void esperar_o_que_grava();

// The waits, then only the output streams flushed (a thread may still be blocked reading standard
// input, holding its lock), then std::_Exit(codigo).
[[noreturn]] void terminar_o_processo(int codigo);

}  // namespace quelmo::app
