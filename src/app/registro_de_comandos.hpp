#pragma once
// The table builder's list: each area's registration header, and the rows the shell registers itself
// or wires with what only it knows. The table builder calls every function listed here, once.

#include "ajustes/comandos/registro.hpp"
#include "ajustes/comandos/registro_do_overlay.hpp"
#include "driver/comandos/registro.hpp"
#include "energia/comandos/registro.hpp"
#include "gerador/comandos.hpp"
#include "hardware/comandos/registro.hpp"
#include "manutencao/comandos/registro.hpp"
#include "monitor/comandos/registro.hpp"
#include "monitor/comandos/registro_do_turbo.hpp"
#include "motor_de_energia/comandos/registro.hpp"
#include "overlay/comandos/registro.hpp"
#include "partida/comandos/registro.hpp"
#include "prova/comandos/registro.hpp"
#include "rede/comandos/registro.hpp"
#include "relatorios/comandos/registro.hpp"
#include "travadas/comandos/registro.hpp"
#include "turbo/comandos.hpp"

namespace quelmo::app {

class Execucao;

class TabelaDeComandos;

// The shell's own commands (session, preferences, switches, backgrounds, rights, tray, page).
void registrar_comandos_do_app(TabelaDeComandos& tabela);
// The optimisation rows over the shell's own neighbours of undo-everything.
void registrar_comandos_de_otimizacao(TabelaDeComandos& tabela);
// The support report over the shell's opening time and safe mode.
void registrar_comandos_de_suporte(TabelaDeComandos& tabela);
// The shell's windows as the overlay area sees them (casca_do_overlay.cpp): the not-ready text while
// setup has not stored the application handle yet.
Resultado<overlay::AlcaDaCasca> alca_do_app();

}  // namespace quelmo::app
