#pragma once
// The PowerShell queries of the graphics card, its driver's publisher and the PCI video controllers.
// The simulated PC answers these same texts.
#include <string_view>

#include "scripts/trechos.hpp"

namespace quelmo::hardware {

// The card the driver checks speak of: of the controllers with a driver date, the one with the most
// memory. The card's query and its publisher's both pick it, so the publisher is that card's and not
// the first display driver's (an integrated GPU listed before the dedicated one, say).
inline constexpr std::string_view PLACA_PRINCIPAL =
    "Get-CimInstance Win32_VideoController -ErrorAction SilentlyContinue | Where-Object { $_.DriverDate } | "
    "Sort-Object AdapterRAM -Descending | Select-Object -First 1";

// The driver's date in the Gregorian calendar whatever the user's culture keeps (a Thai or Saudi
// Windows would otherwise print the year 2567 or 1446).
inline constexpr std::string_view ID_PLACA = "placa_e_driver_de_video";
inline constexpr std::string_view SCRIPT_DA_PLACA =
    trechos::juntos<"ConvertTo-Json -Compress -InputObject (", PLACA_PRINCIPAL,
                    " Name,DriverVersion,@{n='DriverDate';e={$_.DriverDate.ToString('yyyy-MM-dd', "
                    "[Globalization.CultureInfo]::InvariantCulture)}})">;
inline constexpr std::string_view ID_PROVEDOR = "provedor_do_driver_de_video";
inline constexpr std::string_view SCRIPT_DO_PROVEDOR =
    trechos::juntos<"$v = ", PLACA_PRINCIPAL,
                    "; if ($v) { (Get-CimInstance Win32_PnPSignedDriver -Filter \"DeviceClass='DISPLAY'\" -ErrorAction "
                    "Stop | Where-Object { $_.DriverProviderName -and $_.DeviceID -eq $v.PNPDeviceID } | Select-Object "
                    "-First 1).DriverProviderName }">;

}  // namespace quelmo::hardware

namespace quelmo::diagnostico {

// The PCI video controllers' names, one a line.
inline constexpr std::string_view ID_PLACAS_PCI = "placas_de_video_pci";
inline constexpr std::string_view SCRIPT_DAS_PLACAS_PCI =
    "@(Get-CimInstance Win32_VideoController | Where-Object { $_.PNPDeviceID -like 'PCI\\*' } | Select-Object "
    "-ExpandProperty Name)";

}  // namespace quelmo::diagnostico
