#pragma once
// The three PowerShell queries of the processor-limit probe, kept apart so the simulated PC answers
// these very texts. None takes a value.
#include <string_view>

namespace quelmo::relatorios::scripts {

// Win32_Battery.BatteryStatus of the first battery (1 discharging); 2 when there is none.
inline constexpr std::string_view ID_STATUS_DA_BATERIA = "relatorios.status_da_bateria";
inline constexpr std::string_view STATUS_DA_BATERIA =
    "$b = Get-CimInstance Win32_Battery -ErrorAction SilentlyContinue | Select-Object -First 1; if ($b) { "
    "$b.BatteryStatus } else { 2 }";

// One record of the "_Total" processor instance, compressed JSON.
inline constexpr std::string_view ID_CONTADORES_DO_PROCESSADOR = "relatorios.contadores_do_processador";
inline constexpr std::string_view CONTADORES_DO_PROCESSADOR =
    "ConvertTo-Json -Compress -InputObject (Get-CimInstance Win32_PerfFormattedData_Counters_ProcessorInformation "
    "-ErrorAction SilentlyContinue | Where-Object Name -eq '_Total' | Select-Object -First 1 "
    "PercentofMaximumFrequency,PerformanceLimitFlags,PercentPerformanceLimit)";

// The thermal log's last 30 days (at most 40 events, newest first) as a JSON array of {when}; a log
// without events in the window answers [], a missing log or a denied access makes the script fail.
inline constexpr std::string_view ID_EVENTOS_TERMICOS = "relatorios.eventos_termicos";
inline constexpr std::string_view EVENTOS_TERMICOS =
    "try { $e = Get-WinEvent -FilterHashtable @{ LogName='Microsoft-Windows-Kernel-Power/Thermal-Operational'; "
    "StartTime=(Get-Date).AddDays(-30) } -MaxEvents 40 -ErrorAction Stop } catch { if "
    "($_.FullyQualifiedErrorId -like 'NoMatchingEventsFound*') { $e = @() } else { throw } }; ConvertTo-Json "
    "-Compress -Depth 3 -InputObject @($e | ForEach-Object { [ordered]@{ when = $_.TimeCreated.ToString('s') } })";

}  // namespace quelmo::relatorios::scripts
