#pragma once
// CitizenFX.ini's PoolSizesIncrease (its [Game] section): which of the game's fixed pools were raised
// and by how much, shown as found. Read only; every outcome is told in the answer's note.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/resultado.hpp"

namespace quelmo::jogos {

// The trimmed value of the first "PoolSizesIncrease=" line inside a "[Game]" section; empty when none.
std::string achar_pool_sizes(std::string_view texto);
// A JSON object of names to non-negative whole numbers, and nothing else; none otherwise.
std::optional<std::map<std::string, std::uint64_t>> ler_pool_sizes(std::string_view valor);
// The pool_sizes form and its note for one value.
std::pair<nlohmann::ordered_json, std::string> avaliar_pool_sizes(std::string_view valor);

// {existe, caminho, pool_sizes, note}; fails only when the path cannot be written as text.
Resultado<nlohmann::ordered_json> analisar_citizenfx();

}  // namespace quelmo::jogos
