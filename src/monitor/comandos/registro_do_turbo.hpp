#pragma once
// Turbo's rows of the command table, in monitor/ because they read the quick bottleneck; app/'s table
// builder calls each once.
#include "comandos/desfecho_da_etapa.hpp"
#include "comandos/registro_de_area.hpp"

namespace quelmo::app {

void registrar_comandos_do_turbo(TabelaDeComandos& tabela);
// Fills the run's Turbo record with the shell's pieces, over the managed state's history. Once, at start.
struct AppState;
void registrar_turbo(Execucao& execucao, AppState& estado);
namespace teste {
// The run's Turbo record gets the shell's own pieces again (a test's fake may have taken their
// place), over `estado`'s history; null: none.
void preencher_turbo_do_app(Execucao& execucao, AppState* estado);
}  // namespace teste
// The game power switched by a Turbo proof, and game power a killed Turbo left on: a start-up
// recovery step.
DesfechoDaEtapa desfazer_prova_do_turbo_interrompida(Execucao& execucao);

}  // namespace quelmo::app
