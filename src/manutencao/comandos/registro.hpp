#pragma once
// The manutencao area's rows of the command table; app/'s table builder calls each once.
#include "comandos/registro_de_area.hpp"

namespace quelmo::app {

// Start-up programs, vendors' tasks and services, the account check.
void registrar_comandos_de_manutencao(TabelaDeComandos& tabela);

}  // namespace quelmo::app
