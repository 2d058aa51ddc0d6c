#pragma once
// What the simulated PC's firmware and graphics driver report about the memory modules, the
// drivers' dates and publisher, and nvidia-smi's BAR1 figure. Unset fields follow the machine's
// memory total and cards.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quelmo::so::simulado {

class Maquina;

struct PenteSimulado {
  std::optional<std::string> local;             // Win32_PhysicalMemory.DeviceLocator
  std::optional<std::string> banco;             // BankLabel
  std::optional<std::uint32_t> nominal_mhz;     // Speed: the kit's rating, or the JEDEC speed on some firmwares
  std::optional<std::uint32_t> rodando_mhz;     // ConfiguredClockSpeed
  std::optional<std::uint64_t> capacidade_bytes;
  std::string peca;                             // PartNumber
  bool operator==(const PenteSimulado&) const = default;
};

struct PlacaEMemoriaSimulada {
  // none: two equal modules holding the machine's memory, one per channel, at 3200 MHz.
  std::optional<std::vector<PenteSimulado>> pentes;
  std::optional<std::uint32_t> slots = 4;  // Win32_PhysicalMemoryArray.MemoryDevices; none: no array
  // Win32_VideoController.DriverDate per card name ("yyyy-MM-dd"; null: the card reports none);
  // a card not listed has its vendor's driver of a few weeks ago on the machine clock.
  std::vector<std::pair<std::string, std::optional<std::string>>> datas_dos_drivers;
  // Win32_PnPSignedDriver.DriverProviderName; none: the vendor of the card with the most memory; "": none.
  std::optional<std::string> provedor;
  std::optional<std::uint64_t> bar1_mib;  // nvidia-smi's BAR1 total; none: 256 (Resizable BAR off)
  bool nvidia_smi = true;                 // an NVIDIA driver puts nvidia-smi.exe in System32
  // The NVIDIA card's PCI Express link as nvidia-smi reports it: generation now and supported, lanes
  // in use and supported ("enlace_pcie": [4, 4, 16, 16]).
  std::uint32_t pcie_geracao = 4, pcie_geracao_maxima = 4, pcie_largura = 16, pcie_largura_maxima = 16;
  bool operator==(const PlacaEMemoriaSimulada&) const = default;
};

// The state file's "placa_e_memoria" key (left out when everything is unset).
void placa_e_memoria_para_json(const PlacaEMemoriaSimulada& p, nlohmann::ordered_json& estado);
// A malformed section fails the state with a clear text.
void placa_e_memoria_de_json(const nlohmann::ordered_json& estado, PlacaEMemoriaSimulada& p);

// At a platform's start: nvidia-smi.exe in System32 when an NVIDIA card's driver would put it there.
void preparar_ferramentas_da_placa(Maquina& maquina);

}  // namespace quelmo::so::simulado
