#pragma once
// What the machine's firmware decides and Windows only records: the processor identifier and loaded
// microcode, the firmware's share of the last boot, Device Guard's running services, the boot mode
// with Secure Boot, the board and BIOS, and a restart into the firmware setup that `shutdown /r /fw`
// scheduled.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quelmo::so::simulado {

struct ReinicioNoFirmware {
  std::int64_t pedido_utc_ns = 0;
  std::uint32_t atraso_s = 0;
  bool operator==(const ReinicioNoFirmware&) const = default;
};

struct EstadoDoFirmware {
  // Identifier of CentralProcessor\0; empty: made from the processor's vendor.
  std::string identificador_da_cpu;
  std::vector<std::uint8_t> revisao_do_microcodigo;  // the binary "Update Revision"; empty: no value
  std::uint64_t tempo_do_post_ms = 0;                // FwPOSTTime; 0: Windows recorded none
  bool device_guard = true;                          // Win32_DeviceGuard answers at all
  std::vector<std::uint32_t> servicos_de_seguranca;  // its SecurityServicesRunning (2: HVCI)
  bool uefi = true;                                  // otherwise Legacy (CSM)
  std::optional<bool> secure_boot = true;            // none: Confirm-SecureBootUEFI fails
  std::string fabricante_da_placa = "ASUSTeK COMPUTER INC.";
  std::string produto_da_placa = "ROG STRIX B650-A GAMING WIFI";
  std::string versao_da_bios = "1820";
  std::string data_da_bios = "08/20/2024 00:00:00";
  std::optional<ReinicioNoFirmware> reinicio_agendado;
  bool operator==(const EstadoDoFirmware&) const = default;
};

// The state file's "firmware" key (a template may give any of its fields).
void firmware_para_json(const EstadoDoFirmware& f, nlohmann::ordered_json& estado);
void firmware_de_json(const nlohmann::ordered_json& estado, EstadoDoFirmware& f);

// "Intel64 Family 6 Model 183 Stepping 1" for GenuineIntel, an AMD64 one for AuthenticAMD.
std::string identificador_padrao(const std::string& fabricante);

}  // namespace quelmo::so::simulado
