#pragma once
// What the simulated PC's Windows reports of memory use, the page file, the disks' health and
// reliability counters and the battery's capacities. Unset fields follow a healthy desktop: an
// automatic page file on C:, every disk "Healthy" with low wear, no battery capacities.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quelmo::so::simulado {

struct PaginacaoSimulada {
  std::string nome = "C:\\pagefile.sys";  // Win32_PageFileUsage.Name
  std::uint64_t alocada_mb = 4864;        // AllocatedBaseSize
  std::uint64_t pico_mb = 310;            // PeakUsage
  bool operator==(const PaginacaoSimulada&) const = default;
};

// One physical disk, by its position among the machine's disks.
struct SaudeDoDisco {
  std::optional<std::string> estado = "Healthy";  // HealthStatus; none: Windows reports none
  std::optional<std::uint32_t> desgaste = 3;      // Wear (%)
  std::optional<std::uint32_t> temperatura = 38;  // Temperature (°C)
  std::optional<std::uint64_t> erros_de_leitura = 0, erros_de_gravacao = 0;
  std::optional<std::uint64_t> horas_ligado = 2150;
  bool operator==(const SaudeDoDisco&) const = default;
};

struct SaudeSimulada {
  std::optional<PaginacaoSimulada> paginacao = PaginacaoSimulada{};  // none: no page file
  bool paginacao_automatica = true;                                  // AutomaticManagedPagefile
  std::optional<std::uint64_t> comprometida_bytes;  // commit charge; none: memory in use plus 4 GiB
  std::vector<SaudeDoDisco> discos;                 // a disk past the list has the defaults
  // root\wmi BatteryStaticData.DesignedCapacity and BatteryFullChargedCapacity (mWh); none: no answer.
  std::optional<std::uint64_t> bateria_projetada_mwh, bateria_carga_total_mwh;
  bool operator==(const SaudeSimulada&) const = default;
};

// The state file's "saude" key (left out when everything is unset).
void saude_para_json(const SaudeSimulada& s, nlohmann::ordered_json& estado);
// A malformed section fails the state with a clear text.
void saude_de_json(const nlohmann::ordered_json& estado, SaudeSimulada& s);

}  // namespace quelmo::so::simulado
