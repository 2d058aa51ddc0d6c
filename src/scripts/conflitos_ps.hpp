#pragma once
// The Security Center query of the competing-programs check and the DeviceGuard count of the
// security-virtualization check, kept apart so the simulated PC answers these very texts. None takes
// a value.
#include <string_view>

namespace quelmo::relatorios::scripts {

inline constexpr std::string_view ID_ANTIVIRUS_REGISTRADOS = "relatorios.antivirus_registrados";
inline constexpr std::string_view ANTIVIRUS_REGISTRADOS =
    "ConvertTo-Json -Compress -Depth 2 -InputObject @(Get-CimInstance -Namespace root/SecurityCenter2 -ClassName "
    "AntiVirusProduct -ErrorAction Stop | Select-Object displayName,productState)";

// How many security services run on the virtualization.
inline constexpr std::string_view ID_SERVICOS_DO_VBS = "relatorios.servicos_do_vbs";
inline constexpr std::string_view SERVICOS_DO_VBS =
    "$g = Get-CimInstance -Namespace root\\Microsoft\\Windows\\DeviceGuard -ClassName Win32_DeviceGuard; "
    "@($g.SecurityServicesRunning | Where-Object { $_ -gt 0 }).Count";

// Whether the driver behind Intel's application optimization has a device: "sim", "nao" or "erro".
inline constexpr std::string_view ID_DISPOSITIVO_DO_APO = "relatorios.dispositivo_do_apo";
inline constexpr std::string_view DISPOSITIVO_DO_APO =
    "try { $d = @(Get-PnpDevice -PresentOnly -ErrorAction Stop | Where-Object { $_.FriendlyName -like '*Innovation "
    "Platform Framework*' -or $_.FriendlyName -like '*Dynamic Tuning*' }); if ($d.Count -gt 0) { 'sim' } else { "
    "'nao' } } catch { 'erro' }";

// The AMD cache service's status ("ausente" without one) and whether the Game Bar package is there;
// a query that fails leaves its field null.
inline constexpr std::string_view ID_SONDA_DO_X3D = "relatorios.sonda_do_x3d";
inline constexpr std::string_view SONDA_DO_X3D =
    "$servico = $null; $gamebar = $null; try { $s = Get-Service -DisplayName '*V-Cache*' -ErrorAction Stop | "
    "Select-Object -First 1; $servico = if ($s) { [string]$s.Status } else { 'ausente' } } catch { }; try { $gamebar "
    "= [bool](Get-AppxPackage -Name Microsoft.XboxGamingOverlay -ErrorAction Stop) } catch { }; ConvertTo-Json "
    "-Compress -InputObject ([ordered]@{ Servico = $servico; GameBar = $gamebar })";

}  // namespace quelmo::relatorios::scripts
