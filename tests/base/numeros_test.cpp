#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "base/numeros.hpp"

using quelmo::base::decimal_br;

TEST(DecimalBr, VirgulaPontoDeMilharESinal) {
  struct Caso {
    double v;
    int casas;
    const char* texto;
  };
  const Caso casos[] = {
      {21.0, 1, "21,0"},        {1.3243, 2, "1,32"},     {1.35, 1, "1,4"},       {11.26, 1, "11,3"},
      {0.0, 1, "0,0"},          {-0.04, 1, "0,0"},       {-2.5, 1, "-2,5"},      {1234.56, 1, "1.234,6"},
      {999.96, 1, "1.000,0"},   {1234567.0, 0, "1.234.567"}, {7.0, 0, "7"},      {3.14159, -1, "3"},
      {std::nan(""), 1, "—"},   {INFINITY, 2, "—"},
  };
  for (const auto& c : casos) EXPECT_EQ(decimal_br(c.v, c.casas), c.texto) << c.v << " com " << c.casas;
}
