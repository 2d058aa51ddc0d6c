#pragma once
// The prova area's rows of the command table; app/'s table builder calls each once.
namespace quelmo::app {

class TabelaDeComandos;

// Proof and match diagnosis over the match history.
void registrar_comandos_de_prova(TabelaDeComandos& tabela);
// The before/after measurement and the alternating proof of the product plan.
void registrar_comandos_de_provas(TabelaDeComandos& tabela);
// The last match explained, its report, what changed, the history, ready to play.
void registrar_comandos_de_explicacao(TabelaDeComandos& tabela);
// The game library screen: measured library, covers and launching, engine settings.
void registrar_comandos_de_biblioteca(TabelaDeComandos& tabela);
// Conflicts between tweaks, what the program changes and the myths it does not follow, the self-check.
void registrar_comandos_de_catalogo_de_mudancas(TabelaDeComandos& tabela);

}  // namespace quelmo::app
