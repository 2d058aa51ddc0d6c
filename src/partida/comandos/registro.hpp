#pragma once
// The partida area's rows of the command table; app/'s table builder calls each once.
namespace quelmo::app {

class TabelaDeComandos;

// The connection and Wi-Fi diagnosis and the network history.
void registrar_comandos_de_rede(TabelaDeComandos& tabela);
// Frame Boost on the open game, the scale and the smooth-game cap.
void registrar_comandos_do_frame_boost(TabelaDeComandos& tabela);

}  // namespace quelmo::app
