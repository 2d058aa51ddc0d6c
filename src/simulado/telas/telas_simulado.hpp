#pragma once
// so::Telas over the machine's hardware (hardware_simulado.hpp).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "so/telas.hpp"

namespace quelmo::so::simulado {

struct ContextoDaPlataforma;
class Maquina;

// Gamma ramps live under HKLM\SIMULADO\Rampas, one value per display device; a display without one
// has the identity ramp (word i of each colour = i × 257). Reading or setting the ramp of a display
// that is not on the desktop fails (no device context); the fault rules "telas.ler_rampa" and
// "telas.definir_rampa" (target the device name) refuse the call.
std::vector<std::uint16_t> rampa_identidade();
std::map<std::string, std::vector<std::uint16_t>> rampas_simuladas(Maquina& m);

std::shared_ptr<Telas> criar_telas_simuladas(std::shared_ptr<ContextoDaPlataforma> c);

}  // namespace quelmo::so::simulado
