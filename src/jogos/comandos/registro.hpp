#pragma once
// The jogos area's rows of the command table that read the managed state or areas above it
// (q_jogos_comandos); app/'s table builder calls each once.
namespace quelmo::app {

class TabelaDeComandos;

// Game identity and the games' own files.
void registrar_comandos_de_jogos(TabelaDeComandos& tabela);
// Installed games and the games' settings files.
void registrar_comandos_de_arquivos_de_jogos(TabelaDeComandos& tabela);
// The game library screen: measured library, covers and launching, engine settings.
void registrar_comandos_de_biblioteca(TabelaDeComandos& tabela);
// FiveM's installation, pools and crashes; the hidden frame caps.
void registrar_comandos_do_fivem(TabelaDeComandos& tabela);

}  // namespace quelmo::app
