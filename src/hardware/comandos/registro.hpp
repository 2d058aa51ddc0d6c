#pragma once
// The hardware area's rows of the command table; app/'s table builder calls each once.
namespace quelmo::app {

class TabelaDeComandos;

// The refresh-rate change with confirmation and the maximum-refresh optimisation.
void registrar_comandos_de_troca_de_hz(TabelaDeComandos& tabela);
// Game identity and the games' own files.
void registrar_comandos_de_jogos(TabelaDeComandos& tabela);

}  // namespace quelmo::app
