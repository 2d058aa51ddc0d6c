#pragma once
// NVIDIA's two driver libraries on Windows, loaded at run time: nvml.dll (the sensors) from the full
// path the caller chooses, nvapi64.dll (the driver settings and digital vibrance) from System32.
#include <memory>

#include "so/driver_nvidia.hpp"
#include "so/sensores_nvidia.hpp"

namespace quelmo::so::win32 {

std::shared_ptr<SensoresNvidia> criar_sensores_nvidia_win32();
std::shared_ptr<DriverNvidia> criar_driver_nvidia_win32();

}  // namespace quelmo::so::win32
