#pragma once
// The overlay area's rows of the command table; app/'s table builder calls each once.
#include "comandos/registro_de_area.hpp"

namespace quelmo::app {

// Installed games and the games' settings files.
void registrar_comandos_de_arquivos_de_jogos(TabelaDeComandos& tabela);

}  // namespace quelmo::app
