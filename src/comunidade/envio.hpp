#pragma once
// Community participation: the opt-in sending of one measured result, the recipes measured on PCs
// with the same processor and graphics card, and the request to forget this PC.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/resultado.hpp"

namespace quelmo::comunidade {

struct IdentidadeDoPc;

inline constexpr std::string_view TEXTO_SEM_PECAS = "Ainda não li as peças deste PC.";
inline constexpr std::string_view TEXTO_DESLIGUEI_SEM_APAGAR =
    "Desliguei aqui, mas não consegui pedir ao servidor para apagar. Tente de novo depois.";

// What goes out for a starter's object: one of the two starter shapes ({jogo, fps, low} after a
// match, {jogo, receita, ganho_fps_pct, ganho_low_pct} after a calibration), other keys dropped,
// numbers that are not finite as null, plus chave, maquina, cpu and gpu. None for another shape.
std::optional<nlohmann::json> corpo_do_envio(const nlohmann::json& resultado, const IdentidadeDoPc& id,
                                             const std::string& cpu, const std::string& gpu);

// Sends only while the "comunidade" preference is on, read before each send. Runs in a task of its
// own: nobody waits for it, and its outcome (sent, refused, failed) is not reported, logged or retried.
void enviar_resultado_a_comunidade(nlohmann::json resultado);
// The same, for the after-match pipeline.
void enviar_partida_para_a_comunidade(nlohmann::json partida);

// `comunidade_parecidos`: {processador, placa, jogo, receitas, minimo} for the stored hardware profile.
Resultado<nlohmann::ordered_json> receitas_parecidas(const std::string& jogo);
// The switch-off's request: asks the back end to forget this PC's results.
Resultado<void> pedir_para_esquecer();

}  // namespace quelmo::comunidade
