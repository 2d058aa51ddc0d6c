#pragma once
// The window host: WebKitGTK 4.1 on GTK 3. Pages come from the embedded table through the
// quelmo://app/ scheme under the context's security policy; the main window's page reaches the
// program through a script-message channel that only that window has; native code reaches pages by
// running scripts. GTK and WebKit stay inside janela*.cpp: this header names neither.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "casca/casca.hpp"
#include "casca/contexto_da_aplicacao.hpp"

namespace quelmo::casca {

struct OpcoesDaJanela {
  std::vector<std::string> argumentos;  // the command line after the program's path, for the restart
  // Hands an address the opener accepted to the desktop (the default browser, mail program, ...).
  // Empty: GIO's default handler.
  std::function<Resultado<void>(std::string_view endereco)> abrir_no_sistema;
};

// The host over the given context. Fails with one line when there is no display to open.
Resultado<std::unique_ptr<Casca>> criar_casca_janela(ContextoDaAplicacao contexto, OpcoesDaJanela opcoes);
// The same over the context built on its own thread (gerar_contexto_numa_pilha_propria).
Resultado<std::unique_ptr<Casca>> criar_casca_janela(std::vector<std::string> argumentos);

// The text a window without the command channel gets for any call.
inline constexpr std::string_view TEXTO_SEM_CANAL = "esta janela não tem acesso aos comandos do QUELMO";

// Creates a DefinicaoDeSobreposicao window (or answers the one already open with that label). Any
// thread; `aplicacao` must be the window host's.
Resultado<std::shared_ptr<Janela>> criar_janela_sobreposta(Aplicacao& aplicacao, const DefinicaoDeSobreposicao& d);

// Runs `corpo` as the body of an async function in the window's page and waits until it settles:
// its value as JSON text ("null" for undefined), or the exception's text as the error. Not from the
// window thread, whose loop has to run for the answer to come.
Resultado<std::string> chamar_na_pagina(Janela& janela, std::string_view corpo);

// The page-side contract of this host, served at /__quelmo/internos.js.
std::string_view script_dos_internos();

namespace teste {
// The tray as GTK holds it: id, tooltip, menu items in order, picture size. Nothing before it exists.
std::optional<DefinicaoDaBandeja> bandeja_atual(Aplicacao& aplicacao);
// Activates a menu item of the tray's GTK menu, as a person choosing it would.
Resultado<void> escolher_no_menu_da_bandeja(Aplicacao& aplicacao, std::string_view id);
}  // namespace teste

}  // namespace quelmo::casca
