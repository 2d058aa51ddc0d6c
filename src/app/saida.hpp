#pragma once
// The exit sequence. Whatever closes the application, the platform delivers the exit request and
// then the end of the loop; both give back what the program holds, and only the end of the loop
// marks the session closed. Nothing here prevents or postpones the exit.
#include <cstdint>
#include <optional>
#include <memory>
#include <string>

#include "so/janelas.hpp"

namespace quelmo::casca {
class Aplicacao;
struct EventoDeExecucao;
}  // namespace quelmo::casca

namespace quelmo::app {

inline constexpr std::uint32_t WM_QUERYENDSESSION = so::MENSAGEM_PEDE_FIM_DA_SESSAO;
inline constexpr std::uint32_t WM_ENDSESSION = so::MENSAGEM_FIM_DA_SESSAO;

// Every run event, on the window thread.
void tratar_evento_de_execucao(const casca::EventoDeExecucao& evento);

// Every message of the main window; the platform passes each one on to the default procedure
// afterwards, so the end of the session is never held up here.
void tratar_fim_da_sessao(std::uint32_t mensagem, std::uintptr_t wparam);

// Hands the end of the Windows session to `tratar_fim_da_sessao` for as long as the answer lives,
// whichever host runs; nothing when the platform cannot tell.
std::unique_ptr<so::EscutaDoFimDaSessao> escutar_fim_da_sessao();

// What the exit request does: its line, then the common steps.
void executar_passos_da_saida_pedida(std::optional<std::int32_t> codigo);

// "Some(0)", "None": how the exit-request line writes the code.
std::string codigo_na_linha(std::optional<std::int32_t> codigo);

// For an exit that cannot go through the loop (the request could not be delivered): the exit
// request's steps and the session mark here, so a chosen "Sair" is not counted as a crash, then the
// platform's clean-up and the end of the process.
[[noreturn]] void sair_direto_com_a_sequencia(casca::Aplicacao& aplicacao, std::int32_t codigo);

}  // namespace quelmo::app
