#pragma once
// The monitor area's rows of the command table that read the managed state or areas above it
// (q_monitor_comandos); app/'s table builder calls each once.
namespace quelmo::app {

class TabelaDeComandos;

// The live monitor: busiest processes, the monitoring switch, quick measurements, live diagnosis.
void registrar_comandos_de_monitor(TabelaDeComandos& tabela);
// Baselines, the performance history, the streaming lab and the render plan.
void registrar_comandos_de_retratos(TabelaDeComandos& tabela);

}  // namespace quelmo::app
