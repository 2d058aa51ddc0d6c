#pragma once
// The quick bottleneck's counter script: one line of plain ASCII, so the persistent PowerShell host
// runs it instead of a new process per sample. The simulated PC answers it from its load model.
// A member whose counters Windows does not have (no 3D engine, no graphics adapter, no _Total disk)
// is null: a sum or maximum of nothing would print 0, an idle resource.
#include <string_view>

namespace quelmo::monitor {

inline constexpr std::string_view ID_SCRIPT_DO_GARGALO = "monitor.contadores_do_gargalo";
inline constexpr std::string_view SCRIPT_DO_GARGALO =
    "$g = @(Get-CimInstance Win32_PerfFormattedData_GPUPerformanceCounters_GPUEngine -ErrorAction SilentlyContinue | "
    "Where-Object Name -like '*engtype_3D*'); $m = @(Get-CimInstance "
    "Win32_PerfFormattedData_GPUPerformanceCounters_GPUAdapterMemory -ErrorAction SilentlyContinue); $d = "
    "Get-CimInstance Win32_PerfFormattedData_PerfDisk_PhysicalDisk -ErrorAction SilentlyContinue | Where-Object Name "
    "-eq '_Total'; ConvertTo-Json -Compress -InputObject ([ordered]@{ Gpu = $(if ($g.Count) { [math]::Min(100, ($g | "
    "Measure-Object UtilizationPercentage -Sum).Sum) }); VramMb = $(if ($m.Count) { [math]::Round((($m | Measure-Object "
    "DedicatedUsage -Maximum).Maximum)/1MB, 0) }); Disco = $(if ($d) { [math]::Min(100, $d.PercentDiskTime) }) })";

}  // namespace quelmo::monitor
