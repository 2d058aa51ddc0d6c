#pragma once
// The ajustes area's rows of the command table that read the managed state or areas above it
// (q_ajustes_comandos); app/'s table builder calls each once.
#include <functional>

#include "mudancas/restaurar_tudo_partes.hpp"

namespace quelmo::app {

class TabelaDeComandos;

// Tweaks, optimisation, history and game mode.
void registrar_comandos_de_ajustes(TabelaDeComandos& tabela);
// Applying one tweak.
void registrar_comandos_de_aplicar_ajustes(TabelaDeComandos& tabela);
// Undo, history, recovery of an interrupted batch, export.
void registrar_comandos_de_mudancas(TabelaDeComandos& tabela);
// Conflicts between tweaks, what the program changes and the myths it does not follow, the self-check.
void registrar_comandos_de_catalogo_de_mudancas(TabelaDeComandos& tabela);
// Game mode, game priority and readiness.
void registrar_comandos_de_modo_jogo(TabelaDeComandos& tabela);

// Optimise now, restore everything, essential services.
// `vizinhos`: the change model's neighbours with the shell's own pieces, read at each restore.
using VizinhosDoRestaurarTudoAgora = std::function<mudancas::VizinhosDoRestaurarTudo()>;
void registrar_comandos_de_otimizacao(TabelaDeComandos& tabela, VizinhosDoRestaurarTudoAgora vizinhos);
}  // namespace quelmo::app
