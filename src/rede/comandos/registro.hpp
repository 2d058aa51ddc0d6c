#pragma once
// The rede area's rows of the command table; app/'s table builder calls each once.
#include "comandos/registro_de_area.hpp"

namespace quelmo::app {

// The network aids for play: bandwidth limiter and Wi-Fi scan hold.
void registrar_comandos_de_ajudas_de_rede(TabelaDeComandos& tabela);
// Their roster pieces and what they read of the shell.
void registrar_ajudas_de_rede(Execucao& execucao);

}  // namespace quelmo::app
