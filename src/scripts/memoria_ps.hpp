#pragma once
// The PowerShell queries of the installed memory modules and the board's slots. The simulated PC
// answers these same texts.
#include <string_view>

namespace quelmo::hardware {

inline constexpr std::string_view ID_PENTES = "pentes_de_memoria";
inline constexpr std::string_view SCRIPT_DOS_PENTES =
    "ConvertTo-Json -Compress -Depth 3 -InputObject @(Get-CimInstance Win32_PhysicalMemory | Select-Object "
    "DeviceLocator,BankLabel,Speed,ConfiguredClockSpeed,Capacity,PartNumber)";
inline constexpr std::string_view ID_SLOTS = "slots_de_memoria";
inline constexpr std::string_view SCRIPT_DOS_SLOTS = "(Get-CimInstance Win32_PhysicalMemoryArray).MemoryDevices";

}  // namespace quelmo::hardware
