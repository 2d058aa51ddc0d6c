/*
 * Turns clock readings into civil date fields, fixed-width texts and elapsed counts. The local
 * time path takes an instant and its zone offset from so::relogio(), and data_hora_de splits the
 * shifted instant into fields that the formatters print without checking their ranges.
 */
#include "so/tempo.hpp"

#include <fmt/core.h>

#include "base/calendario.hpp"
#include "so/plataforma.hpp"

namespace quelmo::base {
namespace {
// Division rounded down, where C++ rounds toward zero: -1 / 1000 is 0 with remainder -1, so q
// becomes -1. `b` must not be zero.
std::int64_t piso_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
}  // namespace

DataHora data_hora_de(std::int64_t utc_ns, std::int32_t deslocamento_s) {
  const std::int64_t ns = utc_ns + static_cast<std::int64_t>(deslocamento_s) * 1'000'000'000;
  // Rounding down keeps the time fields non-negative before 1970: -1 ms gives second -1, day -1,
  // second of day 86399 and millisecond 999, which is 23:59:59.999.
  const std::int64_t ms_total = piso_div(ns, 1'000'000);
  const std::int64_t s_total = piso_div(ms_total, 1000);
  const std::int64_t dias = piso_div(s_total, 86400);
  const std::int64_t s_do_dia = s_total - dias * 86400;
  DataHora d;
  const DataCivil c = civil_de_dias(dias);
  d.ano = static_cast<int>(c.ano);
  d.mes = static_cast<int>(c.mes);
  d.dia = static_cast<int>(c.dia);
  d.hora = static_cast<int>(s_do_dia / 3600);
  d.minuto = static_cast<int>(s_do_dia % 3600 / 60);
  d.segundo = static_cast<int>(s_do_dia % 60);
  d.milissegundo = static_cast<int>(ms_total - s_total * 1000);
  return d;
}

DataHora data_hora_local_agora() {
  auto& r = so::relogio();
  // One reading serves both the offset and the conversion, so they agree even across a daylight
  // saving change.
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
  // Without this test a negative difference would wrap to a huge unsigned count.
  if (agora <= inicio) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(agora - inicio).count());
}

}  // namespace quelmo::base
