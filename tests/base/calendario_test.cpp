/*
 * Checks the conversion between civil dates and a signed day count whose zero is 1970-01-01, in
 * both directions, and the check of whether a year, month and day name a real date.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "base/calendario.hpp"

using quelmo::base::DataCivil;

TEST(Calendario, DiasDesde1970NasDuasDirecoes) {
  const struct {
    DataCivil data;
    std::int64_t dias;
  } casos[] = {
      {{1970, 1, 1}, 0},       {{1969, 12, 31}, -1},     {{2000, 2, 29}, 11016},   {{2000, 3, 1}, 11017},
      {{1900, 3, 1}, -25508},  {{2024, 12, 31}, 20088},  {{1601, 1, 1}, -134774},  {{0, 3, 1}, -719468},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(quelmo::base::dias_do_civil(c.data.ano, c.data.mes, c.data.dia), c.dias) << c.data.ano << "-" << c.data.mes;
    EXPECT_EQ(quelmo::base::civil_de_dias(c.dias), c.data) << c.dias;
  }
  // A step of 997 days, a prime, makes the samples fall on changing days and months over roughly
  // 2190 years on either side of 1970.
  for (std::int64_t d = -800'000; d <= 800'000; d += 997) {
    const DataCivil c = quelmo::base::civil_de_dias(d);
    EXPECT_EQ(quelmo::base::dias_do_civil(c.ano, c.mes, c.dia), d);
  }
}

TEST(Calendario, DataExisteSoComMesEDiaDoAno) {
  const struct {
    std::int64_t a;
    unsigned m, d;
    bool existe;
  } casos[] = {
      {2024, 2, 29, true},  {2023, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true}, {2023, 4, 31, false},
      {2023, 12, 31, true}, {2023, 13, 1, false}, {2023, 0, 1, false},  {2023, 1, 0, false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(quelmo::base::data_existe(c.a, c.m, c.d), c.existe) << c.a << "-" << c.m << "-" << c.d;
}
