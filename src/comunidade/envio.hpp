#pragma once
// The opt-in sending of a measured match to the community comparison.
#include <nlohmann/json.hpp>

namespace quelmo::comunidade {

// {jogo, fps, low} of one reliable match. Run it as a task of its own: nobody waits for it, and its
// outcome is not reported.
void enviar_partida_para_a_comunidade(nlohmann::json partida);

}  // namespace quelmo::comunidade
