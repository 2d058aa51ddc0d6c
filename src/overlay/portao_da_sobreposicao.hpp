#pragma once
// The gate every window drawn over a game passes: a running anti-cheat that treats overlays as
// suspicious refuses it, and the catalogue's verdict refuses it or asks for consent.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jogos/catalogo.hpp"

namespace quelmo::hardware {
struct JogoAberto;
}

namespace quelmo::overlay {

inline constexpr std::string_view PREFIXO_DE_CONFIRMACAO = "CONFIRMAR:";

// Riot Vanguard or FACEIT found as a running process (the first in the scan's order); a service alone
// never refuses. Scans the machine on every call.
std::optional<std::string> recusa_por_anticheat();

// The refusal unchanged; Segura nothing; Desaconselhada nothing when confirmed, else "CONFIRMAR:" and
// the reason; Barrada its reason whatever the consent.
std::optional<std::string> texto_do_veredito_da_sobreposicao(const jogos::Sobreposicao& veredito,
                                                             const std::optional<std::string>& recusa,
                                                             bool confirmado);

// The key a consent is recorded under: the catalogue id, or for a game outside the catalogue its own
// game key, so that one consent never covers every unknown game.
std::string chave_do_consentimento(const hardware::JogoAberto& jogo);

// A consent for this game among `confirmados`: its key byte for byte, or its executable with ASCII
// letters compared without case. The catalogue's "outro" confirms nothing.
bool jogo_confirmado(const std::vector<std::string>& confirmados, const hardware::JogoAberto& jogo);

}  // namespace quelmo::overlay
