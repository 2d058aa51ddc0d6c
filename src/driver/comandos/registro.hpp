#pragma once
// The driver area's rows of the command table; app/'s table builder calls each once.
#include "comandos/registro_de_area.hpp"

namespace quelmo::app {

// The graphics driver settings: NVIDIA, AMD and Intel.
void registrar_comandos_do_driver(TabelaDeComandos& tabela);
// Display colours, the preferred graphics card per game, the shader caches.
void registrar_comandos_de_cores(TabelaDeComandos& tabela);
// The start-up colour give-back, a roster piece.
void registrar_cores_na_abertura(Execucao& execucao);
// That give-back, for colours a killed run left on, done once a run and before anything of this run
// sets colours or profiles: done after them, it would take this run's own colours for a leftover.
void devolver_cores_da_abertura_uma_vez(Execucao& execucao);
// FiveM's installation, pools and crashes; the hidden frame caps.
void registrar_comandos_do_fivem(TabelaDeComandos& tabela);

}  // namespace quelmo::app
