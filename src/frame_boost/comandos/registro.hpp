#pragma once
// The frame_boost area's rows of the command table that read the managed state or areas above it
// (q_frame_boost_comandos); app/'s table builder calls each once.
namespace quelmo::app {

class TabelaDeComandos;

// Frame generation: detection, the measured round, comparison and best choice.
void registrar_comandos_de_framegen(TabelaDeComandos& tabela);

// Frame Boost on the open game, the scale and the smooth-game cap.
void registrar_comandos_do_frame_boost(TabelaDeComandos& tabela);
}  // namespace quelmo::app
