#pragma once
// Events to the console page. Areas send them here; the shell installs the way out once setup has
// stored the application handle. Before that an event has nowhere to go and is dropped.
#include <memory>
#include <string_view>

#include "base/emissor.hpp"
#include "base/resultado.hpp"

namespace quelmo::casca {
class Aplicacao;
}

namespace quelmo::app {

inline constexpr std::string_view TEXTO_AINDA_ABRINDO =
    "O QUELMO ainda está abrindo: tente de novo em um segundo.";

// The run's way out; the first one installed stays for the run (a fresh machine is a fresh run).
bool instalar_saida_de_eventos(EmissorDeEventos saida);
// The console's way out; TEXTO_AINDA_ABRINDO while setup has not stored the handle yet.
Resultado<EmissorDeEventos> saida_do_console();
Resultado<void> console_aberto();
// For an area handed its way out before setup is done: each event looks for the console when sent.
EmissorDeEventos emissor_do_console();

// The window a command came from, for that command's own progress; empty without a window. Defined by
// the shell (app/despacho.cpp), the one room that knows what a window is.
EmissorDeEventos saida_da_janela(std::shared_ptr<casca::Aplicacao> aplicacao);

// Answers whether the event was handed to the platform.
bool emitir_evento(std::string_view nome, const CargaDoEvento& carga);

}  // namespace quelmo::app
