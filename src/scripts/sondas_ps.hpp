#pragma once
// The PowerShell scripts of the hardware probes and the machine class, as templates: {{nome}} marks
// where a value goes. The simulated PC answers these same texts.
#include <string_view>

namespace quelmo::acesso::scripts {

// {{letra}}: the system drive letter, A to Z.
inline constexpr std::string_view ID_DISCO_CIM = "cim.midia_do_disco";
inline constexpr std::string_view DISCO_CIM =
    "$ns = 'root\\Microsoft\\Windows\\Storage'; $n = (Get-CimInstance -Namespace $ns -ClassName MSFT_Partition | "
    "Where-Object DriveLetter -eq '{{letra}}').DiskNumber; (Get-CimInstance -Namespace $ns -ClassName "
    "MSFT_PhysicalDisk | Where-Object DeviceId -eq \"$n\").MediaType";

// {{letra}}: the system drive letter, A to Z.
inline constexpr std::string_view ID_DISCO_STORAGE = "cim.midia_do_disco_storage";
inline constexpr std::string_view DISCO_STORAGE =
    "$n = (Get-Partition -DriveLetter {{letra}} | Get-Disk).Number; (Get-PhysicalDisk | Where-Object DeviceId -eq "
    "$n).MediaType";

inline constexpr std::string_view ID_PLACAS_DE_VIDEO = "cim.placas_de_video";
inline constexpr std::string_view PLACAS_DE_VIDEO =
    "@(Get-CimInstance Win32_VideoController | Where-Object { $_.AdapterRAM -gt 0 } | Select-Object -ExpandProperty "
    "Name) -join ' + '";

// One line per monitor: its instance name, a tab, its friendly name; the instance name is what
// pairs a name with its display, since WMI and the display list order monitors differently.
inline constexpr std::string_view ID_NOMES_DOS_MONITORES = "cim.nomes_dos_monitores";
inline constexpr std::string_view NOMES_DOS_MONITORES =
    "@(Get-CimInstance -Namespace root\\wmi -ClassName WmiMonitorID -ErrorAction SilentlyContinue | ForEach-Object { "
    "$_.InstanceName + \"`t\" + (($_.UserFriendlyName | Where-Object { $_ -gt 0 } | ForEach-Object { [char]$_ }) "
    "-join '') })";

inline constexpr std::string_view ID_TIPO_DA_MAQUINA = "cim.tipo_da_maquina";
inline constexpr std::string_view TIPO_DA_MAQUINA =
    "\"TIPO=\" + (Get-CimInstance Win32_ComputerSystem).PCSystemType; \"BATERIAS=\" + @(Get-CimInstance "
    "Win32_Battery).Count";

}  // namespace quelmo::acesso::scripts
