#pragma once
// The energia area's rows of the command table; app/'s table builder calls each once.
#include "comandos/registro_de_area.hpp"

namespace quelmo::app {

// The product power plan: preview, inspection and repair.
void registrar_comandos_de_energia(TabelaDeComandos& tabela);

// Game power and the dynamic mode's switch.
void registrar_comandos_de_energia_de_jogo(TabelaDeComandos& tabela);
}  // namespace quelmo::app
