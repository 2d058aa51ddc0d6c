#pragma once
// The two storage scripts that tell SSD from spinning disk, kept apart so the simulated PC answers
// these very texts. Neither takes a value: disk models and game names never go into a script.
#include <string_view>

namespace quelmo::prova::scripts {

// One line per lettered partition: "C=4" (MSFT_PhysicalDisk.MediaType: 3 HDD, 4 SSD).
inline constexpr std::string_view ID_MIDIA_PELO_ARMAZENAMENTO = "prova.midia_pelo_armazenamento";
inline constexpr std::string_view MIDIA_PELO_ARMAZENAMENTO =
    "$ns = 'root\\Microsoft\\Windows\\Storage'; $discos = @{}; Get-CimInstance -Namespace $ns -ClassName "
    "MSFT_PhysicalDisk | ForEach-Object { $discos[[string]$_.DeviceId] = $_.MediaType }; Get-CimInstance "
    "-Namespace $ns -ClassName MSFT_Partition | Where-Object { $_.DriveLetter } | ForEach-Object { '{0}={1}' -f "
    "$_.DriveLetter, $discos[[string]$_.DiskNumber] }";

// One line per logical disk: "C:|<model of the physical disk>", through the older WMI classes that
// answer when the storage service is off.
inline constexpr std::string_view ID_MODELO_DOS_DISCOS = "prova.modelo_dos_discos";
inline constexpr std::string_view MODELO_DOS_DISCOS =
    "Get-CimInstance Win32_DiskDrive | ForEach-Object { $d = $_; Get-CimAssociatedInstance -InputObject $_ "
    "-ResultClassName Win32_DiskPartition | ForEach-Object { Get-CimAssociatedInstance -InputObject $_ "
    "-ResultClassName Win32_LogicalDisk | ForEach-Object { '{0}|{1}' -f $_.DeviceID, $d.Model } } }";

}  // namespace quelmo::prova::scripts
