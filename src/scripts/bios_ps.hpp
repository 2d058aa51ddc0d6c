#pragma once
// The PowerShell probes of the BIOS guide (board, BIOS, boot mode) and of the BIOS sheet (processor,
// microcode, firmware boot time, Memory Integrity). The simulated PC answers these same texts.
#include <string_view>

namespace quelmo::hardware {

// The boot mode comes from cmd.exe: %firmware_type% is one of its own dynamic variables, not in any
// process's environment, so $env:firmware_type is empty under PowerShell. A cmd that does not know it
// prints the name back, and the mode stays unknown.
inline constexpr std::string_view ID_GUIA_DA_BIOS = "guia_da_bios";
inline constexpr std::string_view SCRIPT_DO_GUIA_DA_BIOS =
    "$b = Get-CimInstance Win32_BIOS -ErrorAction SilentlyContinue; $m = Get-CimInstance Win32_BaseBoard "
    "-ErrorAction SilentlyContinue; $fw = $(try { [string](cmd.exe /d /c echo %firmware_type%) } catch { '' }); "
    "ConvertTo-Json -Compress -InputObject ([ordered]@{ Placa = \"$($m.Manufacturer) $($m.Product)\"; Versao = "
    "[string]$b.SMBIOSBIOSVersion; Data = [string]$b.ReleaseDate; Uefi = $(if ($fw -eq 'UEFI') { $true } elseif "
    "($fw -eq 'Legacy') { $false } else { $null }); Secure = $(try { [bool](Confirm-SecureBootUEFI) } catch { $null "
    "}) })";

// One line of compact JSON: Cpu, Id, Revisao (bytes), FwMs, Hvci.
inline constexpr std::string_view ID_FICHA_DA_BIOS = "ficha_da_bios";
inline constexpr std::string_view SCRIPT_DA_FICHA_DA_BIOS =
    "$p = Get-ItemProperty 'HKLM:\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0' -ErrorAction SilentlyContinue\n"
    "$fw = (Get-ItemProperty 'HKLM:\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Power' -Name FwPOSTTime "
    "-ErrorAction SilentlyContinue).FwPOSTTime\n"
    "$dg = Get-CimInstance -Namespace root\\Microsoft\\Windows\\DeviceGuard -ClassName Win32_DeviceGuard "
    "-ErrorAction SilentlyContinue\n"
    "$hvci = $null\n"
    "if ($dg) { $hvci = [bool](@($dg.SecurityServicesRunning) -contains 2) }\n"
    "$rev = $null\n"
    "if ($p -and $p.'Update Revision') { $rev = [int[]]$p.'Update Revision' }\n"
    "ConvertTo-Json -Compress -InputObject ([ordered]@{ Cpu = [string]$p.ProcessorNameString; Id = "
    "[string]$p.Identifier; Revisao = $rev; FwMs = $fw; Hvci = $hvci })";

}  // namespace quelmo::hardware
