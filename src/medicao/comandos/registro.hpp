#pragma once
// The medicao area's rows of the command table that read the managed state or areas above it
// (q_medicao_comandos); app/'s table builder calls each once.
namespace quelmo::app {

class TabelaDeComandos;

// The metric snapshot.
void registrar_comandos_de_medicao(TabelaDeComandos& tabela);

}  // namespace quelmo::app
