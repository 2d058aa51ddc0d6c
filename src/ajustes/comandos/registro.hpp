#pragma once
// The ajustes area's rows of the command table; app/'s table builder calls each once.
#include <functional>

#include "comandos/registro_de_area.hpp"
#include "mudancas/restaurar_tudo_partes.hpp"

namespace quelmo::app {

// Tweaks, optimisation, history and game mode.
void registrar_comandos_de_ajustes(TabelaDeComandos& tabela);
// Applying one tweak.
void registrar_comandos_de_aplicar_ajustes(TabelaDeComandos& tabela);
// Undo, history, recovery of an interrupted batch, export.
void registrar_comandos_de_mudancas(TabelaDeComandos& tabela);
// Game mode, game priority and readiness.
void registrar_comandos_de_modo_jogo(TabelaDeComandos& tabela);

// Optimise now, restore everything, essential services.
// `vizinhos`: the change model's neighbours with the shell's own pieces, read at each restore.
using VizinhosDoRestaurarTudoAgora = std::function<mudancas::VizinhosDoRestaurarTudo()>;
void registrar_comandos_de_otimizacao(TabelaDeComandos& tabela, VizinhosDoRestaurarTudoAgora vizinhos);
// BIOS sheet and guide, restart to firmware, compatibility lab report.
void registrar_comandos_de_bios(TabelaDeComandos& tabela);
// The version, the release check, the invite link.
void registrar_comandos_da_comunidade(TabelaDeComandos& tabela);
// The roster's refresh of the published kill-list.
void registrar_configuracao_publicada(Execucao& execucao);

}  // namespace quelmo::app
