#pragma once
// The quality gate's file as the undo needs it: the watch list `vigiados` is edited, every other part
// of the document is kept as it was read. The gate itself lives in its own area; this is the least
// the undo needs until then.
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/resultado.hpp"

namespace quelmo::ajustes {

struct EstadoDoPortao {
  json::JsonOrdenado documento = json::JsonOrdenado::object();
};

// <data folder>\portao.json.
std::string caminho_do_portao();

// A missing or unreadable file gives an empty state. Never fails.
EstadoDoPortao carregar_portao();
// Indented JSON, written through a temporary sibling.
Resultado<void> gravar_portao(const EstadoDoPortao& estado);

// Removes every watched entry whose `id` equals `id` byte for byte; answers how many went.
std::size_t tirar_vigiados(EstadoDoPortao& estado, std::string_view id);

}  // namespace quelmo::ajustes
