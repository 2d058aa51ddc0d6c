#pragma once
// The dispatch entry the platform calls on the window thread for every page call: an exact,
// whole-name match in the command table, then the call moved into a task of its own. It never
// blocks, never runs a handler and never logs.
#include <functional>
#include <string>
#include <string_view>

#include "comandos/comandos.hpp"
#include "casca/casca.hpp"

namespace quelmo::app {

class RuntimeDeTarefas;

// Handles one call: true when it was taken (the answer then comes from the task), false when the
// name is unknown or the call comes from a window without command access; the platform then answers
// "Command <name> not found". `estado` may be null only in tests: commands that take AppState then
// end with the error for the key `state`.
bool despachar(casca::ChamadaDeComando chamada, AppState* estado, const TabelaDeComandos& tabela,
               RuntimeDeTarefas& rt);

// The wrapper of one row, on the calling thread: reads the arguments, runs the handler and sends
// exactly one answer.
void executar_comando(const LinhaDeComando& linha, casca::ChamadaDeComando chamada, AppState* estado);

// What start-up registers as Manipuladores::despachar: the program's table and runtime.
std::function<bool(casca::ChamadaDeComando)> criar_despachante(AppState& estado);

}  // namespace quelmo::app
