#pragma once
// The rede area's rows of the command table that read the managed state or areas above it
// (q_rede_comandos); app/'s table builder calls each once.
namespace quelmo::app {

class TabelaDeComandos;

// The connection and Wi-Fi diagnosis and the network history.
void registrar_comandos_de_rede(TabelaDeComandos& tabela);
// The network aids for play: bandwidth limiter and Wi-Fi scan hold.
void registrar_comandos_de_ajudas_de_rede(TabelaDeComandos& tabela);
// Their roster pieces and what they read of the shell.
void registrar_ajudas_de_rede();

// Load, server and adapter tests of the network view.
void registrar_comandos_de_testes_de_rede(TabelaDeComandos& tabela);
}  // namespace quelmo::app
