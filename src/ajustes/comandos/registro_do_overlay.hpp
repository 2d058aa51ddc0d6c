#pragma once
// The overlay's rows of the command table, in ajustes/ because they read the last hot tweak; app/'s table
// builder calls each once.
#include <functional>

#include "base/resultado.hpp"
#include "comandos/registro_de_area.hpp"
#include "overlay/janelas_por_cima.hpp"

namespace quelmo::app {

// The FPS card, the crosshair and the CS2 line.
void registrar_comandos_do_overlay(TabelaDeComandos& tabela);
// The thermal guard's roster piece.
void registrar_guarda_termica(Execucao& execucao);

}  // namespace quelmo::app
