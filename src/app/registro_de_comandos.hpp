#pragma once
// Each area's rows of the command table. The table builder calls every function listed here, once.
namespace quelmo::app {

class TabelaDeComandos;

// The shell's own commands (session, preferences, switches, backgrounds, rights, tray, page).
void registrar_comandos_do_app(TabelaDeComandos& tabela);

}  // namespace quelmo::app
