#pragma once
// Which card Windows renders each program on, and whether a game sits on the power-saving card of a
// machine with two.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "jogos/analise_da_config.hpp"

namespace quelmo::diagnostico {

enum class PreferenciaDeGpu : std::uint8_t { Automatica = 0, Economia = 1, Desempenho = 2 };
std::string_view nome_da_preferencia(PreferenciaDeGpu p);
// "decidida pelo Windows", "placa de economia", "placa de desempenho".
std::string_view texto_da_preferencia(PreferenciaDeGpu p);

// The choice a stored value text gives: the first "GpuPreference" pair (name without ASCII case,
// blanks around ignored) with 0, 1 or 2; none otherwise.
std::optional<PreferenciaDeGpu> preferencia_do_texto(std::string_view texto);

struct AnaliseDePreferenciaDeGpu {
  std::vector<std::string> placas;
  bool tem_placa_dupla = false;
  std::vector<std::pair<std::string, PreferenciaDeGpu>> definidos;
  std::vector<jogos::AchadoDaConfig> findings;
  std::optional<std::string> erro_de_leitura;
};

// Blocking: a PowerShell run of up to 120 s and the registry key. Never fails.
AnaliseDePreferenciaDeGpu analisar_preferencia_de_placa();

}  // namespace quelmo::diagnostico

QUELMO_VARIANTES(quelmo::diagnostico::PreferenciaDeGpu, "Automatica", "Economia", "Desempenho");
QUELMO_DESCRICAO(quelmo::diagnostico::AnaliseDePreferenciaDeGpu) {
  static inline const auto campos = std::tuple{
      campo("placas", &R::placas),
      campo("tem_placa_dupla", &R::tem_placa_dupla),
      campo("definidos", &R::definidos),  // [caminho, preferência]
      escrito<R>("findings",
                 [](const R& a) {
                   JsonOrdenado achados = JsonOrdenado::array();
                   for (const auto& f : a.findings)
                     achados.push_back(JsonOrdenado{{"id", f.id},
                                                    {"title", f.title},
                                                    {"measured", f.measured},
                                                    {"advice", f.advice},
                                                    {"severity", jogos::serialize_severity(f.severity)},
                                                    {"fix_location", jogos::serialize_fix_location(f.fix_location)}});
                   return achados;
                 }),
      campo("erro_de_leitura", &R::erro_de_leitura),
  };
};
