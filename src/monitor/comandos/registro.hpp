#pragma once
// The monitor area's rows of the command table; app/'s table builder calls each once.
#include "comandos/registro_de_area.hpp"

namespace quelmo::app {

// The processor baseline and its comparison.
void registrar_comandos_de_desempenho(TabelaDeComandos& tabela);
// The live monitor: busiest processes, the monitoring switch, quick measurements, live diagnosis.
void registrar_comandos_de_monitor(TabelaDeComandos& tabela);
// Baselines, the performance history, the streaming lab and the render plan.
void registrar_comandos_de_retratos(TabelaDeComandos& tabela);
// The metric snapshot.
void registrar_comandos_de_medicao(TabelaDeComandos& tabela);
// Frame generation: detection, the measured round, comparison and best choice.
void registrar_comandos_de_framegen(TabelaDeComandos& tabela);

}  // namespace quelmo::app
