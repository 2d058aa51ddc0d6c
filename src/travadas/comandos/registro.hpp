#pragma once
// The travadas area's rows of the command table; app/'s table builder calls each once.
#include "comandos/registro_de_area.hpp"

namespace quelmo::app {

// The DPC capture, the mouse's report rate and the pointer path.
void registrar_comandos_de_latencia(TabelaDeComandos& tabela);
// Why the running game stutters: investigation, cause test, give-back.
void registrar_comandos_de_travadas(TabelaDeComandos& tabela);
// Fills the stutter area's environment of this run: the driver and Windows readers, safe mode, the
// shell's events (start-up).
void preencher_travadas(Execucao& execucao);

}  // namespace quelmo::app
