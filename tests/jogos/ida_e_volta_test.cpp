// Every record this area stores or reads back, through its reader and writer.
#include <gtest/gtest.h>

#include "comum/ida_e_volta.hpp"
#include "jogos/primeiro_plano.hpp"

namespace quelmo::jogos {
namespace {

TEST(IdaEVolta, JogoVisto) {
  EXPECT_TRUE(testes::ida_e_volta<JogoVisto>(
      R"({"nome":"Counter-Strike 2","executavel":"C:\\Jogos\\cs2.exe","primeira_vez":1765000000,"ultima_vez":1765800000,"vezes":42})"));
}

}  // namespace
}  // namespace quelmo::jogos
