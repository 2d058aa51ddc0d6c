#pragma once
// The proleptic Gregorian calendar counted in days since 1970-01-01 (H. Hinnant's algorithms).
#include <cstdint>

namespace quelmo::base {

struct DataCivil {
  std::int64_t ano = 1970;
  unsigned mes = 1;  // 1 to 12
  unsigned dia = 1;
  bool operator==(const DataCivil&) const = default;
};

constexpr bool bissexto(std::int64_t a) { return (a % 4 == 0 && a % 100 != 0) || a % 400 == 0; }

// Whether month `m` has a day `d` in year `a`.
constexpr bool data_existe(std::int64_t a, unsigned m, unsigned d) {
  constexpr unsigned DIAS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  return d <= DIAS[m - 1] + (m == 2 && bissexto(a) ? 1 : 0);
}

constexpr std::int64_t dias_do_civil(std::int64_t a, unsigned m, unsigned d) {
  a -= m <= 2;
  const std::int64_t era = (a >= 0 ? a : a - 399) / 400;
  const auto ano_da_era = static_cast<unsigned>(a - era * 400);
  const unsigned dia_do_ano = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned dia_da_era = ano_da_era * 365 + ano_da_era / 4 - ano_da_era / 100 + dia_do_ano;
  return era * 146097 + static_cast<std::int64_t>(dia_da_era) - 719468;
}

constexpr DataCivil civil_de_dias(std::int64_t dias) {
  const std::int64_t z = dias + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto dia_da_era = static_cast<unsigned>(z - era * 146097);
  const unsigned ano_da_era = (dia_da_era - dia_da_era / 1460 + dia_da_era / 36524 - dia_da_era / 146096) / 365;
  const unsigned dia_do_ano = dia_da_era - (365 * ano_da_era + ano_da_era / 4 - ano_da_era / 100);
  const unsigned mp = (5 * dia_do_ano + 2) / 153;
  DataCivil c;
  c.dia = dia_do_ano - (153 * mp + 2) / 5 + 1;
  c.mes = mp < 10 ? mp + 3 : mp - 9;
  c.ano = static_cast<std::int64_t>(ano_da_era) + era * 400 + (c.mes <= 2);
  return c;
}

}  // namespace quelmo::base
