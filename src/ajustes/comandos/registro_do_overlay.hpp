#pragma once
// The overlay's rows of the command table, in ajustes/ because they read the last hot tweak; app/'s table
// builder calls each once.
#include <functional>

#include "base/resultado.hpp"
#include "overlay/janelas_por_cima.hpp"

namespace quelmo::app {

class Execucao;

class TabelaDeComandos;

// The shell's windows as the overlay area sees them; an error text while setup has not stored the
// application handle yet.
using FonteDaAlca = std::function<Resultado<overlay::AlcaDaCasca>()>;

// The FPS card, the crosshair and the CS2 line; also hands `alca_do_app` to the overlay area.
void registrar_comandos_do_overlay(TabelaDeComandos& tabela, FonteDaAlca alca_do_app);
// The thermal guard's roster piece.
void registrar_guarda_termica(Execucao& execucao, FonteDaAlca alca_do_app);

}  // namespace quelmo::app
