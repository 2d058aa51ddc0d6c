#pragma once
// The simulated PC's NVML: it loads only from the full path where the machine's driver put nvml.dll
// (System32 for an NVIDIA card unless the state says otherwise), starts only while the NVIDIA driver
// answers, and reads the main NVIDIA card out of the load model of contadores_simulados.hpp.
//
// Fault rules (the code is answered as the NVML return): nvml.carregar (the full path; the load then
// fails), nvml.<call> ("*"): iniciar, dispositivo, temperatura, clock, potencia, limite, utilizacao,
// motivos.
#include <memory>
#include <string>

#include "so/sensores_nvidia.hpp"

namespace quelmo::so::simulado {

class Maquina;

std::shared_ptr<SensoresNvidia> criar_sensores_nvidia_simulados(std::shared_ptr<Maquina> maquina);

// Where the machine's nvml.dll is ("" when it has none).
std::string caminho_do_nvml_simulado(Maquina& maquina);

}  // namespace quelmo::so::simulado
