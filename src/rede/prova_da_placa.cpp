/*
 * Decides whether a changed adapter option earned its place, and words the result. Two ping series
 * are summarised and compared against fixed thresholds, then their successive differences are
 * compared statistically; a change must pass both. The other functions parse a property's reading
 * and build the sentences and the history id.
 */
#include "rede/prova_da_placa.hpp"

#include <fmt/format.h>

#include <cmath>

#include "acesso/brancos.hpp"
#include "base/numeros.hpp"
#include "medicao/estatistica.hpp"
#include "mudancas/setters.hpp"

namespace quelmo::rede {
namespace {

constexpr double QUEDA_MINIMA_PCT = 15;
constexpr double PERDA_A_MAIS_PCT = 0.5;
constexpr double MEDIANA_A_MAIS_MS = 2;

// What the test changes it records for undo; the history only puts back what the setters allow.
constexpr bool todas_desfaziveis() {
  // Evaluated at compile time: adding a tested property whose keyword is absent from
  // mudancas::PALAVRAS_DA_PLACA stops the build.
  for (const auto& p : PROPRIEDADES_PROVADAS) {
    bool achou = false;
    for (auto palavra : mudancas::PALAVRAS_DA_PLACA) achou = achou || palavra == p.palavra;
    if (!achou) return false;
  }
  return true;
}
static_assert(todas_desfaziveis(), "uma propriedade provada que o histórico não desfaria");

}  // namespace

// "1 | 0, 1" gives the value "1" and the valid values "0" and "1"; "1|" gives "1" with an empty
// list. Empty pieces between commas are dropped.
std::optional<LeituraDaPropriedade> ler_propriedade_da_placa(std::string_view saida) {
  const auto barra = saida.find('|');
  if (barra == std::string_view::npos) return std::nullopt;
  LeituraDaPropriedade l;
  l.atual = std::string(acesso::aparar_brancos(saida.substr(0, barra)));
  if (l.atual.empty()) return std::nullopt;
  std::string_view resto = saida.substr(barra + 1);
  for (;;) {
    const auto virgula = resto.find(',');
    const auto peca = acesso::aparar_brancos(resto.substr(0, virgula));
    if (!peca.empty()) l.validos.emplace_back(peca);
    if (virgula == std::string_view::npos) break;
    resto.remove_prefix(virgula + 1);
  }
  return l;
}

bool mudanca_fica(const JanelaDeRede& antes, const std::optional<JanelaDeRede>& depois) {
  // A before value of zero has nothing to improve and would divide by zero below.
  if (!depois || antes.variacao_ms <= 0) return false;
  // From 10 ms to 8 ms is a fall of 20 %, enough; to 9 ms it is 10 %, not enough. A rise gives a
  // negative fall and fails as well.
  const double queda = (antes.variacao_ms - depois->variacao_ms) / antes.variacao_ms * 100;
  return queda >= QUEDA_MINIMA_PCT && depois->perda_pct <= antes.perda_pct + PERDA_A_MAIS_PCT &&
         depois->ping_ms <= antes.ping_ms + MEDIANA_A_MAIS_MS;
}

bool mudanca_provada(const SerieDePing& antes, const SerieDePing& depois) {
  // Only the numbers of the summaries are compared, so the game name and the time are left blank.
  const auto janela_antes = resumir_pings({}, 0, antes);
  if (!janela_antes || !mudanca_fica(*janela_antes, resumir_pings({}, 0, depois))) return false;
  const auto c = medicao::repeticoes::comparar_amostras("variacao_ms", diferencas_sucessivas(antes),
                                                         diferencas_sucessivas(depois));
  const auto* real = c ? std::get_if<medicao::repeticoes::DiferencaReal>(&c->diferenca.valor) : nullptr;
  // A real difference is not enough: it must also point down, towards less variation.
  return real && real->delta < 0;
}

std::string formatar_variacao(double ms) { return base::decimal_br(ms); }

std::string frase_da_prova(std::size_t tentativas, std::size_t ficaram) {
  if (tentativas == 0)
    return "Esta placa já está como o teste deixaria, ou o driver não mostra essas opções. Nada a mudar.";
  if (ficaram > 0)
    return fmt::format("{} de {} mudanças melhoraram o ping nesta placa e ficaram (no histórico, com desfazer).", ficaram,
                       tentativas);
  return "Nenhuma mudança melhorou o ping nesta placa: tudo voltou como estava.";
}

std::string frase_da_prova_com_volta_falha(std::size_t tentativas, std::size_t ficaram, std::string_view frase_da_volta) {
  // With nothing kept, the general summary would say everything went back as it was, which is
  // untrue after a failed restore.
  if (ficaram == 0) return std::string(frase_da_volta);
  return fmt::format("{} {}", frase_da_prova(tentativas, ficaram), frase_da_volta);
}

// "*EEE" becomes "placa_prova:EEE".
std::string id_da_prova_da_placa(std::string_view palavra) {
  while (palavra.starts_with('*')) palavra.remove_prefix(1);
  return "placa_prova:" + std::string(palavra);
}

}  // namespace quelmo::rede
