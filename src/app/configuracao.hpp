#pragma once
// Setup: once, on the window thread, when the event loop starts. Publishes the application handle,
// starts the background pieces in their order, sizes the main window, installs the web view watcher
// and the tray, gives back what an earlier run left paused and loads the tweaks switched off
// remotely. Every step that can fail logs (or not) and the next one still runs.
#include <memory>

#include "comandos/execucao.hpp"
#include <optional>
#include <string>
#include <string_view>

namespace quelmo::casca {
class Aplicacao;
struct EventoDaBandeja;
struct Monitor;
}  // namespace quelmo::casca

namespace quelmo::app {

inline constexpr std::string_view LINHA_DE_INICIO = "QUELMO — Console de Desempenho iniciado";

// Setup of the run `execucao` (a test's own run when not given).
void configurar_aplicacao(const std::shared_ptr<casca::Aplicacao>& aplicacao,
                          const std::shared_ptr<Execucao>& execucao = std::make_shared<Execucao>());

// The tray's handlers, on the window thread.
void tratar_menu_da_bandeja(casca::Aplicacao& aplicacao, std::string_view id);
void tratar_clique_na_bandeja(casca::Aplicacao& aplicacao, const casca::EventoDaBandeja& evento);

// The main window's first size in logical pixels: two thirds by three quarters of the monitor, at
// least 900 × 640, never larger than the monitor.
struct Tamanho {
  double largura = 0;
  double altura = 0;
};
Tamanho tamanho_inicial(const casca::Monitor& monitor);

// The token of the game's game-state configuration: the first quoted value after "token", when it
// is at least 16 hexadecimal digits.
std::optional<std::string> extrair_token_do_cs2(std::string_view configuracao);

// The setup steps on their own, in the order setup runs them.
void recuperar_token_do_cs2();
void tamanho_inicial_da_janela(casca::Aplicacao& aplicacao);
void criar_bandeja(casca::Aplicacao& aplicacao);
void devolver_pausados_na_abertura();
void carregar_ajustes_desligados();

}  // namespace quelmo::app
