#pragma once
// The managed state built once at start, with what only the shell knows: the tasks its collector
// launches, the ping it takes, the event a saved history sends.
#include <memory>

#include "estado/estado.hpp"

namespace quelmo::app {

// Builds the members in their order: collector, history, system pair, processor count.
// The state belongs to `execucao`, the run's context.
std::unique_ptr<AppState> construir_app_state(std::shared_ptr<Execucao> execucao = std::make_shared<Execucao>());

}  // namespace quelmo::app
