#pragma once
// What the simulated PC's Windows answers to the machine diagnosis's own queries: the antivirus
// products registered with the Security Center, and the AMD cache service and the Game Bar package.
// Unset, the machine has Windows' own antivirus on, the AMD service running and the Game Bar installed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quelmo::so::simulado {

// One AntiVirusProduct instance; a field left out is null in the answer.
struct AntivirusSimulado {
  std::optional<std::string> nome;     // displayName
  std::optional<std::uint32_t> estado;  // productState; bit 0x1000 is real-time protection on
  bool operator==(const AntivirusSimulado&) const = default;
};

struct DiagnosticoSimulado {
  std::vector<AntivirusSimulado> antivirus = {{"Windows Defender", 397568}};
  // The first *V-Cache* service's status ("ausente": none); none: the service query fails.
  std::optional<std::string> servico_vcache = "Running";
  std::optional<bool> game_bar = true;  // none: the package query fails
  bool operator==(const DiagnosticoSimulado&) const = default;
};

// The state file's "diagnostico" key (left out when everything is as unset).
void diagnostico_para_json(const DiagnosticoSimulado& d, nlohmann::ordered_json& estado);
// A malformed section fails the state with a clear text.
void diagnostico_de_json(const nlohmann::ordered_json& estado, DiagnosticoSimulado& d);

}  // namespace quelmo::so::simulado
