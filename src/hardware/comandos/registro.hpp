#pragma once
// The hardware area's rows of the command table; app/'s table builder calls each once.
#include "comandos/registro_de_area.hpp"

namespace quelmo::app {

// Hardware profile, displays and machine reports.
void registrar_comandos_de_hardware(TabelaDeComandos& tabela);
// Monitors, their VRR and the display diagnosis.
void registrar_comandos_de_monitores(TabelaDeComandos& tabela);
// Graphics card and driver, installed memory, Resizable BAR.
void registrar_comandos_de_placa_e_memoria(TabelaDeComandos& tabela);
// The refresh-rate change with confirmation and the maximum-refresh optimisation.
void registrar_comandos_de_troca_de_hz(TabelaDeComandos& tabela);
// Game identity and the games' own files.
void registrar_comandos_de_jogos(TabelaDeComandos& tabela);

}  // namespace quelmo::app
