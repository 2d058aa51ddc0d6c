#pragma once
// NVIDIA's management library (nvml.dll), the sensor functions the program reads, loaded at run time.
// The library is loaded from a full path that the caller chooses, never through the search order;
// every function answers NVML's own return code, raw.
#include <cstdint>
#include <string_view>

namespace quelmo::so {

using RetornoNvml = std::uint32_t;  // nvmlReturn_t
inline constexpr RetornoNvml NVML_SUCCESS = 0;
inline constexpr RetornoNvml NVML_ERROR_UNINITIALIZED = 1;
inline constexpr RetornoNvml NVML_ERROR_INVALID_ARGUMENT = 2;
inline constexpr RetornoNvml NVML_ERROR_NOT_SUPPORTED = 3;
inline constexpr RetornoNvml NVML_ERROR_NO_PERMISSION = 4;
inline constexpr RetornoNvml NVML_ERROR_DRIVER_NOT_LOADED = 9;
inline constexpr RetornoNvml NVML_ERROR_FUNCTION_NOT_FOUND = 13;
inline constexpr RetornoNvml NVML_ERROR_GPU_IS_LOST = 15;
inline constexpr RetornoNvml NVML_ERROR_UNKNOWN = 999;

using DispositivoNvml = std::uint64_t;  // nvmlDevice_t; 0 is the null device

inline constexpr std::uint32_t NVML_TEMPERATURE_GPU = 0;
inline constexpr std::uint32_t NVML_CLOCK_GRAPHICS = 0;

class SensoresNvidia {
 public:
  virtual ~SensoresNvidia() = default;

  // LoadLibraryExW of exactly this file (a full Windows path); false when it is not there or does
  // not load. Once one load succeeded the library stays loaded and later calls answer true.
  virtual bool carregar_biblioteca(std::string_view caminho_completo) = 0;
  // GetProcAddress on the loaded library (false when none is loaded).
  virtual bool tem_funcao(std::string_view nome) = 0;

  // Each call below answers NVML_ERROR_FUNCTION_NOT_FOUND when its entry point is missing.
  virtual RetornoNvml iniciar() = 0;  // nvmlInit_v2
  virtual RetornoNvml dispositivo_por_indice(std::uint32_t indice, DispositivoNvml& dispositivo) = 0;  // _v2
  virtual RetornoNvml temperatura(DispositivoNvml d, std::uint32_t sensor, std::uint32_t& celsius) = 0;
  virtual RetornoNvml clock(DispositivoNvml d, std::uint32_t tipo, std::uint32_t& mhz) = 0;  // GetClockInfo
  virtual RetornoNvml potencia(DispositivoNvml d, std::uint32_t& miliwatts) = 0;            // GetPowerUsage
  virtual RetornoNvml limite_de_potencia(DispositivoNvml d, std::uint32_t& miliwatts) = 0;  // GetEnforcedPowerLimit
  // nvmlDeviceGetUtilizationRates: the GPU and memory figures, percent.
  virtual RetornoNvml utilizacao(DispositivoNvml d, std::uint32_t& gpu_pct, std::uint32_t& memoria_pct) = 0;
  // nvmlDeviceGetCurrentClocksThrottleReasons, or with `eventos` nvmlDeviceGetCurrentClocksEventReasons.
  virtual RetornoNvml motivos_do_clock(DispositivoNvml d, bool eventos, std::uint64_t& mascara) = 0;
};

}  // namespace quelmo::so
