#pragma once
// The program's one log: stdout first, then quelmo.log in the data folder, rotated at 2 MiB.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelmo::base {

// Debug: why something was deliberately left alone; not a problem, only an explanation.
enum class NivelDoLog : std::uint8_t { Info = 0, Warn = 1, Error = 2, Debug = 3 };

inline constexpr std::uint64_t LIMITE_DO_LOG_BYTES = 2'097'152;

// Never fails, any thread, any time. Text that comes from outside the program must be passed
// through `escapar_controles` first, so it cannot forge lines.
void anotar_no_log(NivelDoLog nivel, std::string_view texto);

// One line at each level, with control characters escaped (for texts that may hold outside input).
void log_info(std::string_view texto);
void log_aviso(std::string_view texto);
void log_erro(std::string_view texto);

// quelmo.log in the data folder (%APPDATA%\brevane, else %HOME%\brevane), or nothing without either.
std::optional<std::string> caminho_do_log();

// "[stamp] [LEVEL] text", without the line feed.
std::string linha_do_log(NivelDoLog nivel, std::string_view texto);

// For the panic path: logs without waiting forever for the log lock, which the failing thread
// itself may hold.
void anotar_no_log_sem_esperar(NivelDoLog nivel, std::string_view texto);

}  // namespace quelmo::base
