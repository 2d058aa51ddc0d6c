#pragma once
// The travadas area's rows of the command table; app/'s table builder calls each once.
namespace quelmo::app {

class TabelaDeComandos;

// The DPC capture, the mouse's report rate and the pointer path.
void registrar_comandos_de_latencia(TabelaDeComandos& tabela);

}  // namespace quelmo::app
