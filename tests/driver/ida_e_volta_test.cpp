// Every record this area stores or reads back, through its reader and writer.
#include <gtest/gtest.h>

#include "comum/ida_e_volta.hpp"
#include "driver/dados_das_cores.hpp"

namespace quelmo::driver {
namespace {

TEST(IdaEVolta, RegistrosDoDriver) {
  EXPECT_TRUE(testes::ida_e_volta<Ajuste>(R"({"saturacao":60,"brilho":-5,"contraste":10,"gama":120,"matiz":-3})"));
}

}  // namespace
}  // namespace quelmo::driver
