#pragma once
// The hardware a machine template brings (graphics cards, displays with their monitors and EDID
// bytes, disks, chassis), and what Windows keeps of it in the registry: each monitor's EDID under
// its display device instance, and each card's DriverVersion.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace quelmo::so::simulado {

struct RegistroGuardado;
struct HardwareSimulado;
struct PlacaSimulada;

struct HardwareDoModelo {
  // The template's "hardware" section, in the form of <machine>/hardware.json; empty: the machine gets
  // the default hardware made from its other fields.
  std::string json;
};

// The state file's "hardware" key: the section, or nothing when there is none.
void hardware_do_modelo_para_json(const HardwareDoModelo& h, nlohmann::ordered_json& estado);
// A section that is not an object fails the template with a clear text.
void hardware_do_modelo_de_json(const nlohmann::ordered_json& estado, HardwareDoModelo& h);

// HKLM\SYSTEM\CurrentControlSet\Enum\<instance>\Device Parameters\EDID of every monitor, and the cards'
// DriverVersion; with `so_se_faltar`, only where the value is missing.
void gravar_registro_do_hardware(RegistroGuardado& registro, const HardwareSimulado& hardware, bool so_se_faltar);

// The DriverVersion a card's driver install leaves, by its vendor ("32.0.15.6094" for NVIDIA).
std::string versao_padrao_do_driver(const PlacaSimulada& placa);
// The card's DriverVersion as its class key holds it, or the default when the value is missing.
std::string versao_do_driver_instalado(const RegistroGuardado& registro, const PlacaSimulada& placa);

}  // namespace quelmo::so::simulado
