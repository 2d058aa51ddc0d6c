#pragma once
// The monitor area's rows of the command table; app/'s table builder calls each once.
namespace quelmo::app {

class TabelaDeComandos;

// The processor baseline and its comparison.
void registrar_comandos_de_desempenho(TabelaDeComandos& tabela);

}  // namespace quelmo::app
