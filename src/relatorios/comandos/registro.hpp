#pragma once
// The relatorios area's rows of the command table that read the managed state or areas above it
// (q_relatorios_comandos); app/'s table builder calls each once.
namespace quelmo::app {

class TabelaDeComandos;

// The machine report on the Desktop, HTML and PDF.
void registrar_comandos_de_relatorio(TabelaDeComandos& tabela);

}  // namespace quelmo::app
