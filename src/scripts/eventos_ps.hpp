#pragma once
// The event-log queries of the machine diagnosis, kept apart so the simulated PC answers these very
// texts. None takes a value; each asks for the last 30 days and turns "no matching event" into [].
#include <string_view>

namespace quelmo::relatorios::scripts {

// An event without SystemInfo reads as zeros, not as a failed query.
inline constexpr std::string_view ID_ESGOTAMENTOS = "relatorios.esgotamentos_de_memoria";
inline constexpr std::string_view ESGOTAMENTOS =
    "try { $e = Get-WinEvent -LogName System -FilterXPath "
    "\"*[System[Provider[@Name='Microsoft-Windows-Resource-Exhaustion-Detector'] and EventID=2004 and "
    "TimeCreated[timediff(@SystemTime) <= 2592000000]]]\" -MaxEvents 30 -ErrorAction Stop } catch { if "
    "($_.FullyQualifiedErrorId -like 'NoMatchingEventsFound*') { $e = @() } else { throw } }; ConvertTo-Json -Compress "
    "-Depth 5 -InputObject @($e | ForEach-Object { $x = [xml]$_.ToXml(); $texto = { param($no, $nome) $f = if ($no) { "
    "$no.SelectSingleNode(\"*[local-name()='$nome']\") }; if ($f) { [double]$f.InnerText } else { 0 } }; $si = "
    "$x.SelectSingleNode(\"//*[local-name()='SystemInfo']\"); [ordered]@{ when      = $_.TimeCreated.ToString('s'); "
    "commit    = (& $texto $si 'SystemCommitCharge'); limite    = (& $texto $si 'SystemCommitLimit'); fisica    = (& "
    "$texto $si 'PhysicalMemorySize'); processos = @($x.SelectNodes(\"//*[local-name()='ProcessInfo']/*\") | "
    "ForEach-Object { [ordered]@{ nome  = $_.SelectSingleNode(\"*[local-name()='Name']\").InnerText; bytes = (& $texto "
    "$_ 'CommitCharge') } }) } })";

// Older builds of Windows write the hang's data items unnamed, the program's name first.
inline constexpr std::string_view ID_TRAVAMENTOS = "relatorios.programas_travados";
inline constexpr std::string_view TRAVAMENTOS =
    "try { $e = Get-WinEvent -LogName Application -FilterXPath \"*[System[Provider[@Name='Application Hang'] and "
    "EventID=1002 and TimeCreated[timediff(@SystemTime) <= 2592000000]]]\" -MaxEvents 40 -ErrorAction Stop } catch { "
    "if ($_.FullyQualifiedErrorId -like 'NoMatchingEventsFound*') { $e = @() } else { throw } }; ConvertTo-Json "
    "-Compress -Depth 3 -InputObject @($e | ForEach-Object { $d = @(([xml]$_.ToXml()).Event.EventData.Data); $p = ($d "
    "| Where-Object { $_.Name -eq 'AppName' } | Select-Object -First 1).'#text'; if ($null -eq $p -and $d[0] -is "
    "[string]) { $p = $d[0] }; [ordered]@{ when     = $_.TimeCreated.ToString('s'); programa = $p } })";

inline constexpr std::string_view ID_ERROS_DE_HARDWARE_E_VIDEO = "relatorios.erros_de_hardware_e_video";
inline constexpr std::string_view ERROS_DE_HARDWARE_E_VIDEO =
    "try { $e = Get-WinEvent -LogName System -FilterXPath \"*[System[(Provider[@Name='Display'] and EventID=4101) or "
    "Provider[@Name='Microsoft-Windows-WHEA-Logger']] and System[TimeCreated[timediff(@SystemTime) <= "
    "2592000000]]]\" -MaxEvents 2000 -ErrorAction Stop } catch { if ($_.FullyQualifiedErrorId -like "
    "'NoMatchingEventsFound*') { $e = @() } else { throw } }; ConvertTo-Json -Compress -InputObject @($e | "
    "ForEach-Object { [ordered]@{ quando = $_.TimeCreated.ToString('s'); provedor = $_.ProviderName; id = "
    "[int]$_.Id; nivel = [int]$_.Level } })";

inline constexpr int LIMITE_DE_EVENTOS_DE_HARDWARE = 2000;

}  // namespace quelmo::relatorios::scripts
