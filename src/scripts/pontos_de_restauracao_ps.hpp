#pragma once
// The restore-point scripts, as templates: {{descricao}} is the description as a PowerShell literal;
// and where Windows keeps the switch of System Protection. The simulated PC answers these same texts.
#include <string_view>

namespace quelmo::mudancas {

inline constexpr std::string_view ID_SCRIPT_LISTAR_PONTOS = "pontos.listar";
inline constexpr std::string_view SCRIPT_LISTAR_PONTOS =
    "ConvertTo-Json -Compress -Depth 2 -InputObject @(Get-CimInstance -Namespace root/default -ClassName "
    "SystemRestore -ErrorAction SilentlyContinue | Select-Object SequenceNumber,Description,CreationTime)";
// Where Windows keeps System Restore's settings (HKLM): RPSessionInterval is 1 while System
// Protection is on for a drive and 0 once it is off everywhere.
inline constexpr std::string_view CHAVE_DA_RESTAURACAO = R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion\SystemRestore)";
inline constexpr std::string_view VALOR_DA_PROTECAO = "RPSessionInterval";
inline constexpr std::string_view ID_SCRIPT_CRIAR_PONTO = "pontos.criar";
inline constexpr std::string_view SCRIPT_CRIAR_PONTO =
    "Checkpoint-Computer -Description {{descricao}} -RestorePointType MODIFY_SETTINGS";

}  // namespace quelmo::mudancas
