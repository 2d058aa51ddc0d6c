#pragma once
// The heavy settings of GTA V's and FiveM's graphics file on a card with little video memory: which
// are set too high, where the game's menu lowers each, what each costs, and one finding summing up.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/resultado.hpp"

namespace quelmo::jogos {

// Shared with the other findings answers: written by name.
enum class Severity : std::uint8_t { Critical, Important, Ok };
enum class FixLocation : std::uint8_t { Software, Bios, Hardware, None };
std::string_view serialize_severity(Severity s);
std::string_view serialize_fix_location(FixLocation f);

struct ConfigCara {
  std::string chave;
  std::string valor;
  std::string onde;
  std::string ganho;
  std::string nome;  // the setting's Portuguese name, as the page shows it
  bool operator==(const ConfigCara&) const = default;
};

struct AchadoDaConfig {
  std::string id;
  std::string title;
  std::string measured;
  std::string advice;
  Severity severity = Severity::Critical;
  FixLocation fix_location = FixLocation::Software;
  bool operator==(const AchadoDaConfig&) const = default;
};

struct AnaliseDaConfig {
  std::optional<std::string> arquivo;
  std::string jogo;  // "FiveM", "GTA V" or empty
  std::vector<ConfigCara> caros;
  std::vector<AchadoDaConfig> findings;
  bool operator==(const AnaliseDaConfig&) const = default;
};

// The element's value attribute, trimmed, read as a decimal number; none when absent or not one.
std::optional<double> ler_numero_do_xml(std::string_view texto, std::string_view chave);
// 0 "desligado", 1 "normal", 2 "alto", 3 or more "muito alto" (fraction dropped, negatives as 0).
std::string_view nome_do_nivel_grafico(double valor);

// The analysis of one settings text for a card of `memoria_gib` (0: unknown).
void analisar_config_grafica(std::string_view texto, double memoria_gib, AnaliseDaConfig& analise);
// The first readable settings file (FiveM's before GTA V's), analysed for this machine's card. Never fails.
AnaliseDaConfig avaliar_config_grafica_pesada();

// Fails only when the path is not valid UTF-8 ("path contains invalid UTF-8 characters").
Resultado<nlohmann::ordered_json> analise_da_config_para_json(const AnaliseDaConfig& a);

}  // namespace quelmo::jogos
