#pragma once
// The turbo area's rows of the command table; app/'s table builder calls each once.
#include "comandos/registro_de_area.hpp"

namespace quelmo::app {

// The core-set results per game: list and forget.
void registrar_comandos_de_nucleos(TabelaDeComandos& tabela);
// The roster's "nucleos_automaticos" body.
void registrar_nucleos_automaticos(Execucao& execucao);

}  // namespace quelmo::app
