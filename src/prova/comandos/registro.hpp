#pragma once
// The prova area's rows of the command table that read the managed state or areas above it
// (q_prova_comandos); app/'s table builder calls each once.
namespace quelmo::app {

class TabelaDeComandos;

// Proof and match diagnosis over the match history.
void registrar_comandos_de_prova(TabelaDeComandos& tabela);
// The before/after measurement and the alternating proof of the product plan.
void registrar_comandos_de_provas(TabelaDeComandos& tabela);
// The last match explained, its report, what changed, the history, ready to play.
void registrar_comandos_de_explicacao(TabelaDeComandos& tabela);

}  // namespace quelmo::app
