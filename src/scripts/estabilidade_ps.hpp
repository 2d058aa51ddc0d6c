#pragma once
// The System event log query of the stability watch, kept apart so the simulated PC answers this
// very text. Creation times come out in UTC, so no time-zone rule is needed to read them.
#include <string_view>

namespace quelmo::partida::scripts {

inline constexpr std::string_view ID_EVENTOS_DE_ESTABILIDADE = "partida.eventos_de_estabilidade";
inline constexpr std::string_view EVENTOS_DE_ESTABILIDADE =
    "try { $e = Get-WinEvent -LogName System -FilterXPath \"*[System[(Provider[@Name='Microsoft-Windows-Kernel-Power'] "
    "and EventID=41) or (Provider[@Name='Microsoft-Windows-WER-SystemErrorReporting'] and EventID=1001) or "
    "(Provider[@Name='BugCheck'] and EventID=1001) or (Provider[@Name='Display'] and EventID=4101) or "
    "(Provider[@Name='Microsoft-Windows-WHEA-Logger'] and (Level=1 or Level=2))] and "
    "System[TimeCreated[timediff(@SystemTime) <= 2764800000]]]\" -MaxEvents 500 -ErrorAction Stop } catch { if "
    "($_.FullyQualifiedErrorId -like 'NoMatchingEventsFound*') { $e = @() } else { throw } }; ConvertTo-Json "
    "-Compress -InputObject @($e | ForEach-Object { [ordered]@{ quando = "
    "$_.TimeCreated.ToUniversalTime().ToString('s'); provedor = $_.ProviderName; id = [int]$_.Id; nivel = "
    "[int]$_.Level } })";

// The query's reach: 32 days, at most this many events, newest first.
inline constexpr long long JANELA_DOS_EVENTOS_S = 2'764'800;
inline constexpr unsigned MAXIMO_DE_EVENTOS = 500;

}  // namespace quelmo::partida::scripts
