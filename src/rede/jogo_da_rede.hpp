#pragma once
// What the network aids read of the running-game record and of the switches: the game open now, the
// network-priority switch, and the place of the aids' files.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "so/arquivo_de_estado.hpp"

namespace quelmo::rede {

struct JogoDaRede {
  std::uint32_t pid = 0;
  std::string nome;        // display name
  std::string executavel;  // as the process list gives it
};

// The game-session watcher's record; none while no game is known.
std::optional<JogoDaRede> jogo_da_rede_agora();

// flags.json's prioridade_na_rede.
bool prioridade_na_rede_ligada();

// <data folder>\rede, only when the data folder is absolute (an elevated process never writes under
// the working folder). Creates nothing.
std::optional<std::string> pasta_da_rede();

// The text of a file the aids cannot place.
inline constexpr std::string_view SEM_PASTA_DA_REDE = "APPDATA ausente";

// Renames an unreadable state file of the aids to "<nome>.ilegivel-<unix>" once, with a WARN line.
void por_de_lado_arquivo_da_rede(const std::string& caminho, std::string_view motivo);
// How the aids' state files are loaded: set aside with that same WARN line.
base::ComoLerEstado como_ler_arquivo_da_rede();

}  // namespace quelmo::rede
