#pragma once
// What the program calls of nvml.dll, declared from NVIDIA's published nvml.h (NVML API version 12):
// the exports by name, their signatures, and the one record handed over. No Windows header needed,
// so the tests' stand-in library shares it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quelmo::so::win32::nvml {

using Retorno = std::uint32_t;  // nvmlReturn_t
using Dispositivo = void*;      // nvmlDevice_t, a pointer to an opaque record

// nvmlUtilization_t.
struct Utilizacao {
  std::uint32_t gpu;      // gpu
  std::uint32_t memoria;  // memory
};
static_assert(sizeof(Utilizacao) == 8);
static_assert(offsetof(Utilizacao, gpu) == 0);
static_assert(offsetof(Utilizacao, memoria) == 4);

extern "C" {
using Iniciar = Retorno (*)();                                                      // nvmlInit_v2
using PorIndice = Retorno (*)(std::uint32_t indice, Dispositivo* d);                // nvmlDeviceGetHandleByIndex_v2
using Temperatura = Retorno (*)(Dispositivo d, std::uint32_t sensor, std::uint32_t* celsius);  // nvmlTemperatureSensors_t
using Clock = Retorno (*)(Dispositivo d, std::uint32_t tipo, std::uint32_t* mhz);   // nvmlClockType_t
using Miliwatts = Retorno (*)(Dispositivo d, std::uint32_t* mw);  // GetPowerUsage, GetEnforcedPowerLimit
using LerUtilizacao = Retorno (*)(Dispositivo d, Utilizacao* u);
using Motivos = Retorno (*)(Dispositivo d, unsigned long long* mascara);  // the clock reasons, either name
}
static_assert(sizeof(unsigned long long) == 8);

// Every export the program looks up, by name.
inline constexpr std::string_view INICIAR = "nvmlInit_v2";
inline constexpr std::string_view POR_INDICE = "nvmlDeviceGetHandleByIndex_v2";
inline constexpr std::string_view TEMPERATURA = "nvmlDeviceGetTemperature";
inline constexpr std::string_view CLOCK = "nvmlDeviceGetClockInfo";
inline constexpr std::string_view POTENCIA = "nvmlDeviceGetPowerUsage";
inline constexpr std::string_view LIMITE = "nvmlDeviceGetEnforcedPowerLimit";
inline constexpr std::string_view UTILIZACAO = "nvmlDeviceGetUtilizationRates";
inline constexpr std::string_view MOTIVOS_ANTIGOS = "nvmlDeviceGetCurrentClocksThrottleReasons";
inline constexpr std::string_view MOTIVOS_NOVOS = "nvmlDeviceGetCurrentClocksEventReasons";
inline constexpr std::array<std::string_view, 9> EXPORTACOES = {INICIAR,  POR_INDICE, TEMPERATURA,
                                                                CLOCK,    POTENCIA,   LIMITE,
                                                                UTILIZACAO, MOTIVOS_ANTIGOS, MOTIVOS_NOVOS};

}  // namespace quelmo::so::win32::nvml
