// Every record this area stores or reads back, through its reader and writer.
#include <gtest/gtest.h>

#include "comum/ida_e_volta.hpp"
#include "gerador/devolucao_da_escala.hpp"

namespace quelmo::gerador {
namespace {

TEST(IdaEVolta, JanelaGuardada) {
  EXPECT_TRUE(testes::ida_e_volta<JanelaGuardada>(R"({"pid":4242,"executavel":"cs2.exe","janela":[-8,12,1928,1092],"maximizada":true})"));
}

}  // namespace
}  // namespace quelmo::gerador
