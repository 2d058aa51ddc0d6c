#include "so/tempo.hpp"

#include <fmt/core.h>

#include "so/plataforma.hpp"

namespace quelmo::base {
namespace {
// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's algorithm).
void civil_de_dias(std::int64_t z, int& a, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  a = static_cast<int>(y + (m <= 2));
}

std::int64_t piso_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
}  // namespace

DataHora data_hora_de(std::int64_t utc_ns, std::int32_t deslocamento_s) {
  const std::int64_t ns = utc_ns + static_cast<std::int64_t>(deslocamento_s) * 1'000'000'000;
  const std::int64_t ms_total = piso_div(ns, 1'000'000);
  const std::int64_t s_total = piso_div(ms_total, 1000);
  const std::int64_t dias = piso_div(s_total, 86400);
  const std::int64_t s_do_dia = s_total - dias * 86400;
  DataHora d;
  civil_de_dias(dias, d.ano, d.mes, d.dia);
  d.hora = static_cast<int>(s_do_dia / 3600);
  d.minuto = static_cast<int>(s_do_dia % 3600 / 60);
  d.segundo = static_cast<int>(s_do_dia % 60);
  d.milissegundo = static_cast<int>(ms_total - s_total * 1000);
  return d;
}

DataHora data_hora_local_agora() {
  auto& r = so::relogio();
  const std::int64_t utc = r.utc_ns();
  return data_hora_de(utc, r.deslocamento_local_s(utc));
}

std::string formatar_com_milissegundos(const DataHora& d) {
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}", d.ano, d.mes, d.dia, d.hora, d.minuto, d.segundo,
                     d.milissegundo);
}

std::string formatar_data_hora(const DataHora& d) {
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", d.ano, d.mes, d.dia, d.hora, d.minuto, d.segundo);
}

std::string formatar_carimbo_compacto(const DataHora& d) {
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", d.ano, d.mes, d.dia, d.hora, d.minuto, d.segundo);
}

std::uint64_t agora_unix() {
  const std::int64_t ns = so::relogio().utc_ns();
  return ns < 0 ? 0 : static_cast<std::uint64_t>(ns / 1'000'000'000);
}

std::uint64_t ms_desde(std::chrono::nanoseconds inicio) {
  const auto agora = so::relogio().monotonico();
  if (agora <= inicio) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(agora - inicio).count());
}

}  // namespace quelmo::base
