#pragma once
// The graphics profile asked for the next match: a one-word file, "turbo_perfil_do_jogo" (no
// extension) in the data folder, left by the console while the game runs and taken by the session
// watcher once the game is closed.
#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.hpp"

namespace quelmo::turbo {

inline constexpr std::string_view NOME_DO_PEDIDO_DE_PERFIL = "turbo_perfil_do_jogo";

std::string caminho_do_pedido_de_perfil();

// With a name: exactly "competitivo" or "equilibrado" (else "perfil desconhecido: <perfil>", nothing
// written), saved as the file's whole content. Without: the file is deleted; a missing one is no error.
Resultado<void> gravar_pedido_de_perfil_do_jogo(const std::optional<std::string>& perfil);

// The requested profile when the file, trimmed, is exactly one of the two names; none otherwise (a
// file that names neither is set aside with a warning, and so before any write or delete).
std::optional<std::string> ler_pedido_de_perfil_do_jogo();

}  // namespace quelmo::turbo
