#pragma once
// The travadas area's rows of the command table; app/'s table builder calls each once.
namespace quelmo::app {

class Execucao;

class TabelaDeComandos;

// The DPC capture, the mouse's report rate and the pointer path.
void registrar_comandos_de_latencia(TabelaDeComandos& tabela);
// Why the running game stutters: investigation, cause test, give-back.
void registrar_comandos_de_travadas(TabelaDeComandos& tabela);
// Hands the stutter area the governor's operations and the shell's events (start-up).
void ligar_travadas(Execucao& execucao);

}  // namespace quelmo::app
