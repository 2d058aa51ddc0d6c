#pragma once
// The PowerShell queries of the support report and of its memory, page-file, disk and battery
// probes, kept apart so the simulated PC answers these very texts. None takes a value.
#include <cstdint>
#include <string_view>

namespace quelmo::relatorios::scripts {

// Windows' caption and build as one compact object.
inline constexpr std::string_view ID_VERSAO_DO_WINDOWS = "relatorios.versao_do_windows";
inline constexpr std::string_view VERSAO_DO_WINDOWS =
    "$os = Get-CimInstance Win32_OperatingSystem; ConvertTo-Json -Compress -InputObject ([ordered]@{ Caption = "
    "$os.Caption; BuildNumber = $os.BuildNumber })";

// Memory amounts in KB and the automatic page-file flag (the runs of blanks are part of the text).
inline constexpr std::string_view ID_MEMORIA = "relatorios.memoria";
inline constexpr std::string_view MEMORIA =
    "$os = Get-CimInstance Win32_OperatingSystem; $cs = Get-CimInstance Win32_ComputerSystem; ConvertTo-Json "
    "-Compress -InputObject ([ordered]@{ TotalVisibleKb = $os.TotalVisibleMemorySize; FreePhysicalKb = "
    "$os.FreePhysicalMemory; TotalVirtualKb = $os.TotalVirtualMemorySize; FreeVirtualKb  = $os.FreeVirtualMemory; "
    "Automatic      = $cs.AutomaticManagedPagefile })";

// The first page file's name, size and peak in MB; nothing when there is none.
inline constexpr std::string_view ID_USO_DA_PAGINACAO = "relatorios.uso_da_paginacao";
inline constexpr std::string_view USO_DA_PAGINACAO =
    "$p = Get-CimInstance Win32_PageFileUsage | Select-Object -First 1; if ($p) { ConvertTo-Json -Compress "
    "-InputObject ([ordered]@{ Name = $p.Name; AllocatedBaseSizeMb = $p.AllocatedBaseSize; PeakUsageMb = "
    "$p.PeakUsage }) }";

inline constexpr std::string_view ID_DISCOS_FISICOS = "relatorios.discos_fisicos";
inline constexpr std::string_view DISCOS_FISICOS =
    "ConvertTo-Json -Compress -Depth 3 -InputObject @(Get-PhysicalDisk -ErrorAction SilentlyContinue | Select-Object "
    "FriendlyName,MediaType,HealthStatus,@{n='SizeGb';e={[math]::Round($_.Size/1GB,0)}})";

// MSFT_PhysicalDisk's MediaType and HealthStatus codes and their names: Windows PowerShell 5.1 writes
// the codes, later versions and the formatted objects the names.
struct NomeDoCodigo {
  std::uint32_t codigo;
  std::string_view nome;
};
inline constexpr NomeDoCodigo TIPOS_DE_MIDIA[] = {{0, "Unspecified"}, {3, "HDD"}, {4, "SSD"}, {5, "SCM"}};
inline constexpr NomeDoCodigo ESTADOS_DE_SAUDE[] = {{0, "Healthy"}, {1, "Warning"}, {2, "Unhealthy"}, {5, "Unknown"}};

// Windows hides the counters from a process that is not elevated: the list is then empty.
inline constexpr std::string_view ID_CONTADORES_DOS_DISCOS = "relatorios.contadores_dos_discos";
inline constexpr std::string_view CONTADORES_DOS_DISCOS =
    "ConvertTo-Json -Compress -Depth 3 -InputObject @(Get-PhysicalDisk -ErrorAction SilentlyContinue | "
    "Get-StorageReliabilityCounter -ErrorAction SilentlyContinue | Select-Object "
    "DeviceId,Wear,Temperature,ReadErrorsTotal,WriteErrorsTotal,PowerOnHours)";

// Prints nothing unless both capacities are non-zero.
inline constexpr std::string_view ID_CAPACIDADE_DA_BATERIA = "relatorios.capacidade_da_bateria";
inline constexpr std::string_view CAPACIDADE_DA_BATERIA =
    "$d = (Get-CimInstance -Namespace root\\wmi -ClassName BatteryStaticData -ErrorAction SilentlyContinue | "
    "Select-Object -First 1).DesignedCapacity; $f = (Get-CimInstance -Namespace root\\wmi -ClassName "
    "BatteryFullChargedCapacity -ErrorAction SilentlyContinue | Select-Object -First 1).FullChargedCapacity; if ($d "
    "-and $f) { ConvertTo-Json -Compress -InputObject ([ordered]@{ Designed = $d; FullCharged = $f }) }";

}  // namespace quelmo::relatorios::scripts

namespace quelmo::relatorios::scripts {

// The first page file's path and whether the disk holding it reports the media type HDD; nothing when
// there is no page file. The type is matched by its name and by its code, 3: Windows PowerShell 5.1
// may hand either. One line: the runs of blanks are part of the text.
inline constexpr std::string_view ID_PAGINACAO_NO_DISCO = "relatorios.paginacao_no_disco";
inline constexpr std::string_view PAGINACAO_NO_DISCO =
    "$p = Get-CimInstance Win32_PageFileUsage -ErrorAction SilentlyContinue |                     Select-Object -First "
    "1;                   if ($p) {                     $letra = $p.Name.Substring(0,1);                     $part = "
    "Get-Partition -ErrorAction SilentlyContinue |                             Where-Object DriveLetter -eq $letra | "
    "Select-Object -First 1;                     $mec = $false;                     if ($part) {                       "
    "$d = Get-PhysicalDisk -ErrorAction SilentlyContinue |                            Where-Object DeviceId -eq "
    "(Get-Disk -Number $part.DiskNumber).Number;                       $mec = ([string]$d.MediaType -in 'HDD','3') "
    "};                     ConvertTo-Json -Compress -InputObject ([ordered]@{                       Name = $p.Name; "
    "Mecanico = [bool]$mec }) }";

}  // namespace quelmo::relatorios::scripts
