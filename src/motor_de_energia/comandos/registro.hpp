#pragma once
// The motor_de_energia area's rows of the command table; app/'s table builder calls each once.
#include "comandos/registro_de_area.hpp"

namespace quelmo::app {

// The calibration of the processor power settings: run, cancel, apply the winner.
void registrar_comandos_de_calibracao(TabelaDeComandos& tabela);
// The power page's engine steps: candidate test, neighbours, measuring, choosing, applying, game profiles, the panel.
void registrar_comandos_de_passos_de_energia(TabelaDeComandos& tabela);
// The body of the dynamic power round in the background roster.
void registrar_modo_dinamico(Execucao& execucao);

}  // namespace quelmo::app
