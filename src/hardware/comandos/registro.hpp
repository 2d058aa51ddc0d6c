#pragma once
// The hardware area's rows of the command table that read the managed state or areas above it
// (q_hardware_comandos); app/'s table builder calls each once.
namespace quelmo::app {

class TabelaDeComandos;

// The refresh-rate change with confirmation and the maximum-refresh optimisation.
void registrar_comandos_de_troca_de_hz(TabelaDeComandos& tabela);
// BIOS sheet and guide, restart to firmware, compatibility lab report.
void registrar_comandos_de_bios(TabelaDeComandos& tabela);

}  // namespace quelmo::app
