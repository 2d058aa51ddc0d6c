// Every record this area stores or reads back, through its reader and writer.
#include <gtest/gtest.h>

#include "comum/ida_e_volta.hpp"
#include "travadas/memoria.hpp"

namespace quelmo::travadas {
namespace {

TEST(IdaEVolta, MemoriaDosTestes) {
  EXPECT_TRUE(testes::ida_e_volta<Registro>(
      R"({"quando":1765800000,"jogo":"cs2","processo":"discord.exe","decisao":"PiorouOFps","razao":0.75,"ic":[0.5,0.95],"travadas_normal":12,"minutos_normal":10.5,"travadas_acalmado":6,"minutos_acalmado":11.5,"variacao_do_fps":-2.5,"versao_do_quelmo":"1.2.3","driver":"d","windows":"w"})"));
}

}  // namespace
}  // namespace quelmo::travadas
