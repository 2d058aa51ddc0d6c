// The Windows build has no window host yet (it would be WebView2): the terminal and http hosts serve.
// The same entry points as the WebKitGTK host, each saying so.
#include "casca/janela.hpp"

namespace quelmo::casca {

namespace {
constexpr std::string_view TEXTO_SEM_JANELA =
    "esta construção para o Windows não tem a casca de janela: use QUELMO_CASCA=terminal ou http";
}

Resultado<std::unique_ptr<Casca>> criar_casca_janela(ContextoDaAplicacao, OpcoesDaJanela) {
  return falha(std::string(TEXTO_SEM_JANELA));
}

Resultado<std::unique_ptr<Casca>> criar_casca_janela(std::vector<std::string>) {
  return falha(std::string(TEXTO_SEM_JANELA));
}

void abrir_janela_cedo(Casca&) {}

Resultado<std::shared_ptr<Janela>> criar_janela_sobreposta(Aplicacao&, const DefinicaoDeSobreposicao&) {
  return falha("esta casca não abre janelas sobre o jogo");
}

Resultado<std::string> chamar_na_pagina(Janela&, std::string_view) {
  return falha("esta janela não roda scripts com resposta");
}

}  // namespace quelmo::casca
