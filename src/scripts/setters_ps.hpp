#pragma once
// The PowerShell scripts of the Windows setters, as templates: {{nome}} marks where a value goes,
// already checked or quoted for PowerShell. The simulated PC answers these same texts.
#include <string_view>

#include "scripts/trechos.hpp"

namespace quelmo::mudancas::scripts {

inline constexpr std::string_view ID_LIGAR_COMPRESSAO = "setters.ligar_compressao";
inline constexpr std::string_view LIGAR_COMPRESSAO = "Enable-MMAgent -mc";
inline constexpr std::string_view ID_DESLIGAR_COMPRESSAO = "setters.desligar_compressao";
inline constexpr std::string_view DESLIGAR_COMPRESSAO = "Disable-MMAgent -mc";
// Prints True or False.
inline constexpr std::string_view ID_LER_COMPRESSAO = "setters.ler_compressao";
inline constexpr std::string_view LER_COMPRESSAO = "(Get-MMAgent -ErrorAction Stop).MemoryCompression";

// {{estado}}: Enabled or Disabled.
inline constexpr std::string_view ID_ARMAZENAMENTO = "setters.armazenamento_reservado";
inline constexpr std::string_view ARMAZENAMENTO = "Set-WindowsReservedStorageState -State {{estado}} -ErrorAction Stop";
// Prints Enabled, Disabled or another state word.
inline constexpr std::string_view ID_LER_ARMAZENAMENTO = "setters.ler_armazenamento_reservado";
inline constexpr std::string_view LER_ARMAZENAMENTO =
    "(Get-WindowsReservedStorageState -ErrorAction Stop).ReservedStorageState";

// {{verbo}}: Enable-ScheduledTask or Disable-ScheduledTask; {{caminho}}, {{nome}}: quoted.
inline constexpr std::string_view ID_TAREFA = "setters.tarefa_agendada";
inline constexpr std::string_view TAREFA = "{{verbo}} -TaskPath {{caminho}} -TaskName {{nome}} -ErrorAction Stop | Out-Null";
// Prints the task's state (Ready, Disabled, Running, Queued).
inline constexpr std::string_view ID_LER_TAREFA = "setters.ler_tarefa_agendada";
inline constexpr std::string_view LER_TAREFA =
    "(Get-ScheduledTask -TaskPath {{caminho}} -TaskName {{nome}} -ErrorAction Stop).State";

// {{parametro}}: one of the fixed names; {{valor}}: 1 to 32 ASCII letters or digits.
inline constexpr std::string_view ID_TCP = "setters.tcp";
inline constexpr std::string_view TCP = "Set-NetTCPSetting -SettingName Internet -{{parametro}} {{valor}} -ErrorAction Stop";
inline constexpr std::string_view ID_OFFLOAD = "setters.offload";
inline constexpr std::string_view OFFLOAD = "Set-NetOffloadGlobalSetting -{{parametro}} {{valor}} -ErrorAction Stop";

// The scripts fail, with this word in their error, when nothing matches: the cmdlets alone would
// take an empty pipeline as success.
inline constexpr std::string_view NENHUMA_PLACA = "QUELMO-NENHUMA-PLACA";

// {{placa}}, {{palavra}}, {{valor}}: quoted.
inline constexpr std::string_view ID_PROPRIEDADE_DA_PLACA = "setters.propriedade_da_placa";
inline constexpr std::string_view PROPRIEDADE_DA_PLACA =
    trechos::juntos<"$p = @(", trechos::PROPRIEDADE_DA_PLACA, "); if ($p.Count -eq 0) { throw '", NENHUMA_PLACA,
                    "' }; $p | Set-NetAdapterAdvancedProperty -RegistryValue {{valor}} -ErrorAction Stop">;

// {{placa}}: quoted; {{verbo}}: Enable or Disable; {{recurso}}: ChecksumOffload or Lso. The feature's
// own settings object goes down the pipe: an adapter would reach the cmdlet as -Name, a wildcard
// pattern, and "Ethernet [2]" would change "Ethernet 2".
inline constexpr std::string_view ID_ADAPTADOR = "setters.adaptador";
inline constexpr std::string_view ADAPTADOR = trechos::juntos<
    "$a = @(Get-NetAdapter{{recurso}} -ErrorAction Stop | Where-Object { $_.Name -eq {{placa}} }); "
    "if ($a.Count -eq 0) { throw '",
    NENHUMA_PLACA, "' }; $a | {{verbo}}-NetAdapter{{recurso}} -ErrorAction Stop">;

}  // namespace quelmo::mudancas::scripts
