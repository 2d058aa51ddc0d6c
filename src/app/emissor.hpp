#pragma once
// Events to the console page. Areas send them here; the application handle stored by setup
// carries them. Before setup has stored it an event has nowhere to go and is dropped.
#include <string_view>

#include <nlohmann/json.hpp>

namespace quelmo::app {

// Answers whether the event was handed to the platform.
bool emitir_evento(std::string_view nome, const nlohmann::json& carga);
bool emitir_evento(std::string_view nome, const nlohmann::ordered_json& carga);

}  // namespace quelmo::app
