#pragma once
// The PowerShell scripts of the network view's server and adapter tests, word for word; the simulated
// PC answers the same texts. Every {{...}} is a PowerShell single-quoted literal made by aspas_powershell,
// or digits.
#include <string_view>

#include "scripts/trechos.hpp"

namespace quelmo::rede::scripts {

inline constexpr std::string_view ID_CONEXOES_DO_PROCESSO = "rede.conexoes_do_processo";
inline constexpr std::string_view CONEXOES_DO_PROCESSO =
    "ConvertTo-Json -Compress -Depth 3 -InputObject @(Get-NetTCPConnection -OwningProcess {{pid}} -State Established "
    "-ErrorAction SilentlyContinue | Select-Object RemoteAddress,RemotePort)";

inline constexpr std::string_view ID_PING_DO_SERVIDOR = "rede.ping_do_servidor";
inline constexpr std::string_view PING_DO_SERVIDOR =
    "$p = New-Object System.Net.NetworkInformation.Ping; $r = @(); $seguidas = 0; foreach ($i in 1..20) { try { "
    "$resp = $p.Send({{host}}, 1000); if ($resp.Status -eq 'Success') { $seguidas = 0; $r += [ordered]@{ ms = "
    "[double]$resp.RoundtripTime; ok = $true } } else { $seguidas++; $r += [ordered]@{ ms = $null; ok = $false } } } "
    "catch { $seguidas++; $r += [ordered]@{ ms = $null; ok = $false } }; if ($seguidas -ge 5) { break } }; "
    "$p.Dispose(); ConvertTo-Json -Compress -InputObject @($r)";

// The physical adapter of the IPv4 default route with the lowest route plus interface metric.
inline constexpr std::string_view ID_PLACA_DA_ROTA = "rede.placa_da_rota";
inline constexpr std::string_view PLACA_DA_ROTA =
    "$r = Get-NetRoute -DestinationPrefix '0.0.0.0/0' -ErrorAction Stop | Sort-Object { $_.RouteMetric + "
    "$_.InterfaceMetric } | Select-Object -First 1; (Get-NetAdapter -Physical -ErrorAction Stop | Where-Object { "
    "$_.ifIndex -eq $r.ifIndex } | Select-Object -First 1).Name";

// {{placa}} and {{palavra}} quoted; prints "<value>|<valid,...>".
inline constexpr std::string_view ID_LER_PROPRIEDADE_DA_PLACA = "rede.ler_propriedade_da_placa";
inline constexpr std::string_view LER_PROPRIEDADE_DA_PLACA =
    trechos::juntos<trechos::PROPRIEDADE_DA_PLACA,
                    " | Select-Object -First 1 | ForEach-Object { \"$($_.RegistryValue -join "
                    "',')|$($_.ValidRegistryValues -join ',')\" }">;

}  // namespace quelmo::rede::scripts
