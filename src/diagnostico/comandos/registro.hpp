#pragma once
// The diagnostico area's rows of the command table that read the managed state or areas above it
// (q_diagnostico_comandos); app/'s table builder calls each once.
namespace quelmo::app {

class TabelaDeComandos;

// The quick machine diagnosis.
void registrar_comandos_de_diagnostico(TabelaDeComandos& tabela);

}  // namespace quelmo::app
