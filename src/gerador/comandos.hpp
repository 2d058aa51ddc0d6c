#pragma once
// The gerador area's rows of the command table; app/'s table builder calls each once.
#include "comandos/registro_de_area.hpp"

namespace quelmo::app {

// The frame generator's status, start and stop.
void registrar_comandos_do_gerador(TabelaDeComandos& tabela);

}  // namespace quelmo::app
