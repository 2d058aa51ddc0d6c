#pragma once
// Dates and times through the seam's clock, so the simulated PC's zone and scaled time apply.
#include <chrono>
#include <cstdint>
#include <string>

namespace quelmo::base {

struct DataHora {
  int ano = 1970, mes = 1, dia = 1, hora = 0, minuto = 0, segundo = 0, milissegundo = 0;
};

// Civil date of a UTC instant shifted by `deslocamento_s`.
DataHora data_hora_de(std::int64_t utc_ns, std::int32_t deslocamento_s);
// Local date and time now, in the machine's time zone.
DataHora data_hora_local_agora();

// "%Y-%m-%d %H:%M:%S%.3f"
std::string formatar_com_milissegundos(const DataHora& d);
// "%Y-%m-%d %H:%M:%S"
std::string formatar_data_hora(const DataHora& d);
// "%Y%m%d-%H%M%S"
std::string formatar_carimbo_compacto(const DataHora& d);

// FILETIME counts 100 ns from 1601-01-01; Unix time starts 11644473600 s later.
inline constexpr std::int64_t DE_1601_A_1970_100NS = 116444736000000000LL;

// Whole seconds since 1970 UTC; 0 for a clock set before 1970.
std::uint64_t agora_unix();

// Whole milliseconds from `inicio` (a reading of the monotonic clock) to now; 0 if it went backwards.
std::uint64_t ms_desde(std::chrono::nanoseconds inicio);

}  // namespace quelmo::base
