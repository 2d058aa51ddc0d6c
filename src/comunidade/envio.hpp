#pragma once
// The opt-in sending of a measured match to the community comparison.
#include <vector>

#include <nlohmann/json.hpp>

namespace quelmo::comunidade {

// {jogo, fps, low} of one reliable match. Run it as a task of its own: nobody waits for it, and its
// outcome is not reported.
void enviar_partida_para_a_comunidade(nlohmann::json partida);

// {jogo, receita, ganho_fps_pct, ganho_low_pct} of a measured improvement. Until the back-end
// client exists the call is only kept, so its callers can be checked.
void enviar_resultado_a_comunidade(nlohmann::json resultado);
std::vector<nlohmann::json> resultados_enviados_a_comunidade();

}  // namespace quelmo::comunidade
