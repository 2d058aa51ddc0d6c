#pragma once
// The comunidade area's rows of the command table that read the managed state or areas above it
// (q_comunidade_comandos); app/'s table builder calls each once.
namespace quelmo::app {

class TabelaDeComandos;

// The version, the release check, the invite link.
void registrar_comandos_da_comunidade(TabelaDeComandos& tabela);
// The roster's refresh of the published kill-list.
void registrar_configuracao_publicada();

}  // namespace quelmo::app
