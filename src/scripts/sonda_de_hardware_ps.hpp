#pragma once
// The PowerShell script of the hardware probe. The simulated PC answers this same text.
#include <string_view>

namespace quelmo::hardware::scripts {

// One line per video controller that reports adapter memory: its Name, "|", its DriverVersion.
inline constexpr std::string_view ID_PLACAS_E_DRIVERS = "cim.placas_e_drivers";
inline constexpr std::string_view PLACAS_E_DRIVERS =
    "Get-CimInstance Win32_VideoController | Where-Object { $_.AdapterRAM -gt 0 } | ForEach-Object { "
    "\"$($_.Name)|$($_.DriverVersion)\" }";

}  // namespace quelmo::hardware::scripts
