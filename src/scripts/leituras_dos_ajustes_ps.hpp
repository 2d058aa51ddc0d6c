#pragma once
// The PowerShell scripts that read what the tweaks change, as templates ({{nome}} marks a value
// checked against a fixed list before it goes in). The simulated PC answers these same texts.
#include <string_view>

namespace quelmo::ajustes::scripts {

// {{parametro}}: one of the allowed TCP parameters. Prints the Internet profile's value.
inline constexpr std::string_view ID_LER_TCP = "ajustes.ler_tcp";
inline constexpr std::string_view LER_TCP =
    "(Get-NetTCPSetting -SettingName Internet -ErrorAction Stop | Select-Object -First 1).{{parametro}}";

// {{recurso}}: ReceiveSideScaling or ReceiveSegmentCoalescing.
inline constexpr std::string_view ID_LER_OFFLOAD = "ajustes.ler_offload";
inline constexpr std::string_view LER_OFFLOAD = "(Get-NetOffloadGlobalSetting -ErrorAction Stop).{{recurso}}";

// The names of the adapters on which the feature is on, one a line.
inline constexpr std::string_view ID_PLACAS_COM_CHECKSUM = "ajustes.placas_com_checksum";
inline constexpr std::string_view PLACAS_COM_CHECKSUM =
    "Get-NetAdapterChecksumOffload -ErrorAction Stop | Where-Object { "
    "\"$($_.IpIPv4Enabled)$($_.TcpIPv4Enabled)$($_.TcpIPv6Enabled)$($_.UdpIPv4Enabled)$($_.UdpIPv6Enabled)\" -ne "
    "'DisabledDisabledDisabledDisabledDisabled' } | ForEach-Object { $_.Name }";
inline constexpr std::string_view ID_PLACAS_COM_LSO = "ajustes.placas_com_lso";
inline constexpr std::string_view PLACAS_COM_LSO =
    "Get-NetAdapterLso -ErrorAction Stop | Where-Object { $_.IPv4Enabled -or $_.IPv6Enabled -or $_.V1IPv4Enabled } | "
    "ForEach-Object { $_.Name }";

// Prints 0 (off), 1 (on, not running) or 2 (running).
inline constexpr std::string_view ID_VBS = "ajustes.vbs_em_execucao";
inline constexpr std::string_view VBS =
    "(Get-CimInstance -Namespace root\\Microsoft\\Windows\\DeviceGuard -ClassName Win32_DeviceGuard)."
    "VirtualizationBasedSecurityStatus";

}  // namespace quelmo::ajustes::scripts
