/*
 * Builds the scripts that read boot events and print them as a JSON array. The queries call Campos
 * without defining it, so they work only once script_de_boot has put CAMPOS_DO_EVENTO in front.
 * They differ on failure: the boot types give [] on a failed read, the slow programs give [] only
 * when no event matches, and the measurements end in an error in both cases.
 */
#pragma once
// The boot survey's three event-log queries, kept apart so the simulated PC answers these very texts.
// Each starts with the same function that turns one event into "when" and its named data items.
#include <string>
#include <string_view>

namespace quelmo::relatorios::scripts {

// Going through the event's XML gives the data items by name instead of position; items without a
// name are dropped. The time is local and carries no zone.
inline constexpr std::string_view CAMPOS_DO_EVENTO =
    "function Campos($e) { $o = [ordered]@{ when = $e.TimeCreated.ToString('s') }; foreach ($d in "
    "([xml]$e.ToXml()).Event.EventData.Data) { if ($d.Name) { $o[$d.Name] = [string]$d.'#text' } }; return $o } ";

// The two queries on this log spell its name out in their own text, so a change here has to be
// made there too.
inline constexpr std::string_view LOG_DE_DESEMPENHO = "Microsoft-Windows-Diagnostics-Performance/Operational";

inline constexpr std::string_view ID_TIPOS_DE_BOOT = "relatorios.tipos_de_boot";
inline constexpr std::string_view CONSULTA_DOS_TIPOS_DE_BOOT =
    " $e = Get-WinEvent -LogName System -FilterXPath \"*[System[Provider[@Name='Microsoft-Windows-Kernel-Boot'] and "
    "EventID=27]]\" -MaxEvents 10 -ErrorAction SilentlyContinue; ConvertTo-Json -Compress -Depth 4 -InputObject @($e | "
    "ForEach-Object { Campos $_ })";

inline constexpr std::string_view ID_MEDICOES_DE_BOOT = "relatorios.medicoes_de_boot";
inline constexpr std::string_view CONSULTA_DAS_MEDICOES_DE_BOOT =
    " $e = Get-WinEvent -LogName 'Microsoft-Windows-Diagnostics-Performance/Operational' -FilterXPath "
    "'*[System[EventID=100]]' -MaxEvents 12 -ErrorAction Stop; ConvertTo-Json -Compress -Depth 4 -InputObject @($e | "
    "ForEach-Object { Campos $_ })";

inline constexpr std::string_view ID_PROGRAMAS_LENTOS_NO_BOOT = "relatorios.programas_lentos_no_boot";
inline constexpr std::string_view CONSULTA_DOS_PROGRAMAS_LENTOS =
    " try { $e = Get-WinEvent -LogName 'Microsoft-Windows-Diagnostics-Performance/Operational' -FilterXPath "
    "'*[System[EventID=101]]' -MaxEvents 40 -ErrorAction Stop } catch { if ($_.FullyQualifiedErrorId -like "
    "'NoMatchingEventsFound*') { $e = @() } else { throw } }; ConvertTo-Json -Compress -Depth 4 -InputObject @($e | "
    "ForEach-Object { Campos $_ })";

// The function goes first because PowerShell must have run its definition before the query calls
// it. The result owns its text.
inline std::string script_de_boot(std::string_view consulta) {
  std::string s(CAMPOS_DO_EVENTO);
  s += consulta;
  return s;
}

}  // namespace quelmo::relatorios::scripts
