/*
 * Holds each network script as an id and a text, with the marks still to be filled in by the
 * caller. The reads print compact JSON, while the scripts that create policies discard their
 * output, so an error is the only sign that they failed. Policies live in ActiveStore, which
 * Windows does not keep across a restart, so limits and marks end with it.
 */
#pragma once
// The PowerShell scripts of the network aids for play, word for word; the simulated PC answers the
// same texts. Every {{...}} is a PowerShell single-quoted literal made by aspas_powershell.
#include <string_view>

namespace quelmo::rede::scripts {

inline constexpr std::string_view ID_TEM_QOS = "rede.tem_qos";
inline constexpr std::string_view TEM_QOS =
    "ConvertTo-Json -Compress -InputObject ([bool](Get-Command New-NetQosPolicy -ErrorAction SilentlyContinue))";

inline constexpr std::string_view ID_LISTAR_QOS = "rede.listar_qos";
// Passing the array through -InputObject prints [] for no policies and keeps a single one as a
// list; Stop keeps a failed query from looking like an empty one.
inline constexpr std::string_view LISTAR_QOS =
    "ConvertTo-Json -Compress -InputObject @(Get-NetQosPolicy -PolicyStore ActiveStore -ErrorAction Stop | "
    "ForEach-Object { [pscustomobject]@{ nome = $_.Name; app = $_.AppPathName } })";

inline constexpr std::string_view ID_LIMITE_DO_UPDATE = "rede.limite_do_update";
inline constexpr std::string_view LIMITE_DO_UPDATE =
    "ConvertTo-Json -Compress -InputObject ([uint64](Get-DOConfig -ErrorAction Stop).DownBackLimitBps)";

inline constexpr std::string_view ID_ROTA_PADRAO = "rede.rota_padrao";
// Find-NetRoute can return several objects, so only the first is used. The binding lookup
// overrides the Stop preference: an adapter without ms_pacer leaves $b empty, and the count test
// then makes pacer false.
inline constexpr std::string_view ROTA_PADRAO =
    "$ErrorActionPreference='Stop'; $r = @(Find-NetRoute -RemoteIPAddress {{destino}})[0]; "
    "$a = Get-NetAdapter -InterfaceIndex $r.InterfaceIndex; "
    "$b = @(Get-NetAdapterBinding -Name $a.Name -ComponentID ms_pacer -ErrorAction SilentlyContinue); "
    "[pscustomobject]@{ interface = $a.Name; descricao = $a.InterfaceDescription; "
    "pacer = [bool]($b.Count -gt 0 -and $b[0].Enabled) } | ConvertTo-Json -Compress";

inline constexpr std::string_view ID_CRIAR_LIMITE = "rede.criar_limite";
// taxa goes in bare and counts bits, not bytes: 1000000 is 1 Mbit/s.
inline constexpr std::string_view CRIAR_LIMITE =
    "New-NetQosPolicy -Name {{nome}} -AppPathNameMatchCondition {{exe}} -ThrottleRateActionBitsPerSecond {{taxa}} "
    "-PolicyStore ActiveStore -ErrorAction Stop | Out-Null";

inline constexpr std::string_view ID_REMOVER_POLITICA = "rede.remover_politica";
// Stop makes a missing policy an error here, while REMOVER_MARCAS passes over it in silence.
inline constexpr std::string_view REMOVER_POLITICA =
    "Remove-NetQosPolicy -Name {{nome}} -PolicyStore ActiveStore -Confirm:$false -ErrorAction Stop";

inline constexpr std::string_view ID_MARCAR_JOGO = "rede.marcar_jogo";
inline constexpr std::string_view MARCAR_JOGO =
    "New-NetQosPolicy -Name {{nome}} -AppPathNameMatchCondition {{exe}} -DSCPAction {{dscp}} -NetworkProfile All "
    "-PolicyStore ActiveStore -ErrorAction Stop | Out-Null";

inline constexpr std::string_view ID_REMOVER_MARCAS = "rede.remover_marcas";
inline constexpr std::string_view REMOVER_MARCAS =
    "Get-NetQosPolicy -PolicyStore ActiveStore -ErrorAction SilentlyContinue | Where-Object { $_.Name -like "
    "{{padrao}} } | Remove-NetQosPolicy -PolicyStore ActiveStore -Confirm:$false -ErrorAction SilentlyContinue";

}  // namespace quelmo::rede::scripts
