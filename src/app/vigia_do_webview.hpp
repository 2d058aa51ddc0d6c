#pragma once
// The main window's web view can lose its processes while the program runs. Renderer failures
// reload the page (three times per run at most), a browser-process failure restarts the program
// unless safe mode is on, the rest is only logged.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace quelmo::casca {
class Aplicacao;
}

namespace quelmo::app {

enum class ReacaoDoVigia : std::uint8_t { Recarregar, Reabrir, SoAnotar };

inline constexpr std::uint32_t MAXIMO_DE_RECARGAS = 3;
// The platform's restart code, the largest signed 32-bit value.
inline constexpr std::int32_t CODIGO_DE_REINICIO = 2147483647;

// Failures that got the reaction Recarregar in this run, also those past the budget. Never reset.
std::atomic<std::uint32_t>& recargas_da_pagina();

std::string_view nome_da_reacao(ReacaoDoVigia r);
// The web view's failure kind (COREWEBVIEW2_PROCESS_FAILED_KIND) to the reaction.
ReacaoDoVigia reacao_para_o_tipo(std::uint32_t tipo);

// Installs the watcher over the main window's web view, keeping a copy of the handle for the restart.
void ligar_vigia_do_webview(std::shared_ptr<casca::Aplicacao> aplicacao);
bool vigia_ligado();

// One failure event, on the window thread. `tipo` is absent when the event came without its
// arguments or the kind could not be read: it then counts as a browser-process failure. Does nothing
// before the watcher is installed.
void tratar_falha_do_webview(std::optional<std::uint32_t> tipo);

}  // namespace quelmo::app
