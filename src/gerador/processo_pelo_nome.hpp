#pragma once
// A running process found by part of its name, for commands the player types a game name into.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelmo::gerador {

struct ProcessoAchado {
  std::uint32_t pid = 0;
  std::string nome;
};

// Lower-cased containment in a fresh process list. A process whose name is exactly the text (with or
// without ".exe") wins over one that only contains it; a blank text or one under 3 characters finds
// nothing, since it would be found inside almost any name.
std::optional<ProcessoAchado> achar_processo_pelo_nome(std::string_view texto);

}  // namespace quelmo::gerador
