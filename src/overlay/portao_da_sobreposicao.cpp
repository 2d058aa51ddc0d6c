/*
 * Decides whether a window may be drawn over a game and words the answer. Detected anti-cheats
 * give an optional refusal, the catalogue gives a verdict, and a recorded consent can lift just
 * the verdict that asks for one. An empty result means the window may open.
 */
#include "overlay/portao_da_sobreposicao.hpp"

#include <variant>

#include "acesso/jogos_e_anticheats.hpp"
#include "hardware/jogo_aberto.hpp"

namespace quelmo::overlay {

namespace {

bool iguais_sem_caixa_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto baixa = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (baixa(a[i]) != baixa(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> recusa_por_anticheat() {
  for (const auto& a : acesso::detectar_anticheats()) {
    if (!std::holds_alternative<acesso::AntiCheatDetectado::Processo>(a.origem)) continue;
    // Other anti-cheats don't refuse here; for them the scan goes on to the next detection.
    if (a.tipo == acesso::AntiCheat::Vanguard || a.tipo == acesso::AntiCheat::Faceit)
      return "Não abri a janela por cima do jogo: o " + std::string(acesso::nome_do_anticheat(a.tipo)) +
             " está aberto e trata sobreposições como suspeitas. Feche-o ou use a mira e a geração de quadros do "
             "próprio jogo.";
  }
  return std::nullopt;
}

std::optional<std::string> texto_do_veredito_da_sobreposicao(const jogos::Sobreposicao& veredito,
                                                             const std::optional<std::string>& recusa,
                                                             bool confirmado) {
  using T = jogos::Sobreposicao::Tipo;
  // Comes before the verdict, so neither Segura nor a consent can override a refusal.
  if (recusa) return recusa;
  switch (veredito.tipo) {
    case T::Segura: return std::nullopt;
    case T::Desaconselhada:
      if (confirmado) return std::nullopt;
      return std::string(PREFIXO_DE_CONFIRMACAO) + std::string(veredito.motivo);
    case T::Barrada: return std::string(veredito.motivo);
  }
  return std::nullopt;
}

std::string chave_do_consentimento(const hardware::JogoAberto& jogo) {
  // Either sign of an unknown game, no catalogue entry or the catch-all profile's id, leads to a
  // key made from the executable.
  if (!jogo.no_catalogo || jogo.perfil.id == jogos::PERFIL_DE_JOGO_DESCONHECIDO.id)
    return jogos::obter_chave_do_jogo(jogo.executavel);
  return std::string(jogo.perfil.id);
}

bool jogo_confirmado(const std::vector<std::string>& confirmados, const hardware::JogoAberto& jogo) {
  const std::string chave = chave_do_consentimento(jogo);
  for (const auto& c : confirmados) {
    // Accepts a consent stored as an executable name too: "JOGO.EXE" matches "jogo.exe", while a
    // key must match exactly.
    if (c == chave || iguais_sem_caixa_ascii(c, jogo.executavel)) return true;
  }
  return false;
}

}  // namespace quelmo::overlay
