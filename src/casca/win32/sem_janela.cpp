// The Windows build has no WebView2 host: the console's window is Edge's app window over the http host
// (console_win32.cpp), whose windows over a game the program draws (janelas_sobre_o_jogo_win32.cpp).
// The WebKitGTK host's other entry points, each saying so.
#include "casca/janela.hpp"

namespace quelmo::casca {

namespace {
constexpr std::string_view TEXTO_SEM_JANELA =
    "esta construção para o Windows abre o console só na janela do Microsoft Edge";
}

Resultado<std::unique_ptr<Casca>> criar_casca_janela(ContextoDaAplicacao, OpcoesDaJanela) {
  return falha(std::string(TEXTO_SEM_JANELA));
}

void abrir_janela_cedo(Casca&) {}

Resultado<std::shared_ptr<Janela>> criar_janela_sobreposta(Aplicacao& aplicacao, const DefinicaoDeSobreposicao& d) {
  return aplicacao.criar_sobreposicao(d);
}

Resultado<std::string> chamar_na_pagina(Janela&, std::string_view) {
  return falha("esta janela não roda scripts com resposta");
}

}  // namespace quelmo::casca
