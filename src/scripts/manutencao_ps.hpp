#pragma once
// The PowerShell queries of the maintenance screens, exactly as they are sent. The simulated PC
// answers these same texts.
#include <string_view>

#include "scripts/trechos.hpp"

namespace quelmo::manutencao::scripts {

// Every task as a JSON array of {TaskName, TaskPath, Author, State}, State by its name.
inline constexpr std::string_view ID_TAREFAS = "manutencao.tarefas_agendadas";
inline constexpr std::string_view TAREFAS =
    "ConvertTo-Json -Compress -Depth 3 -InputObject @(Get-ScheduledTask -ErrorAction Stop | Select-Object "
    "TaskName,TaskPath,Author,@{n='State';e={$_.State.ToString()}})";

// Every service with the working set of its process and how many services share that process. A stopped
// service's ProcessId is 0, the Idle process's Id: its memory is no service's.
inline constexpr std::string_view ID_SERVICOS = "manutencao.servicos";
inline constexpr std::string_view SERVICOS =
    "$svc = @(Get-CimInstance Win32_Service -ErrorAction Stop); $porProcesso = @{}; foreach ($s in $svc) { if "
    "($s.ProcessId -gt 0) { $porProcesso[$s.ProcessId] = 1 + [int]$porProcesso[$s.ProcessId] } } $mem = @{}; "
    "foreach ($p in @(Get-Process -ErrorAction SilentlyContinue)) { if ($p.Id -gt 0) { $mem[$p.Id] = "
    "[math]::Round($p.WorkingSet64/1MB, 1) } } ConvertTo-Json -Compress -Depth 3 -InputObject @($svc | ForEach-Object "
    "{ [ordered]@{ Name = $_.Name; DisplayName = $_.DisplayName; PathName = $_.PathName; State = $_.State; ProcessId "
    "= $_.ProcessId; WorkingSetMb = $mem[[int]$_.ProcessId]; SharesProcess = $porProcesso[$_.ProcessId] } })";

// The process's own account, then the owner of the first Explorer (when there is one).
inline constexpr std::string_view ID_CONTA = "manutencao.conta";
inline constexpr std::string_view CONTA =
    "[Security.Principal.WindowsIdentity]::GetCurrent().Name; $e = Get-CimInstance Win32_Process -Filter "
    "\"name='explorer.exe'\" -ErrorAction SilentlyContinue | Select-Object -First 1; if ($e) { $o = "
    "Invoke-CimMethod -InputObject $e -MethodName GetOwner; \"$($o.Domain)\\$($o.User)\" }";

// Hands the page file back to Windows when it is not managed already.
inline constexpr std::string_view ID_PAGINACAO = "manutencao.paginacao_automatica";
inline constexpr std::string_view PAGINACAO =
    "$cs = Get-CimInstance Win32_ComputerSystem; if (-not $cs.AutomaticManagedPagefile) { Set-CimInstance "
    "-InputObject $cs -Property @{ AutomaticManagedPagefile = $true } }";

// System Protection on for one drive; {{unidade}} is a letter and a colon, nothing else.
inline constexpr std::string_view ID_PROTECAO = "manutencao.protecao_do_sistema";
inline constexpr std::string_view PROTECAO = "Enable-ComputerRestore -Drive '{{unidade}}\\'";

// The listing of the user's Store packages, open after its last column.
inline constexpr std::string_view PACOTES_DA_LOJA =
    "ConvertTo-Json -Compress -Depth 2 -InputObject @(Get-AppxPackage -ErrorAction Stop | Select-Object "
    "Name,PackageFullName";
// The user's Store packages as a JSON array of {Name, PackageFullName}.
inline constexpr std::string_view ID_APPX = "manutencao.appx";
inline constexpr std::string_view APPX = trechos::juntos<PACOTES_DA_LOJA, ")">;

// The same with NonRemovable, read again just before a removal.
inline constexpr std::string_view ID_APPX_REMOVIVEIS = "manutencao.appx_removiveis";
inline constexpr std::string_view APPX_REMOVIVEIS = trechos::juntos<PACOTES_DA_LOJA, ",NonRemovable)">;

// {{pacote}} is an identifier of ASCII letters, digits, '-', '.' and '_' only.
inline constexpr std::string_view ID_REMOVER_APPX = "manutencao.remover_appx";
inline constexpr std::string_view REMOVER_APPX = "Remove-AppxPackage -Package '{{pacote}}' -ErrorAction Stop";

}  // namespace quelmo::manutencao::scripts
