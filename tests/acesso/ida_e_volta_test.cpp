// Every record this area stores or reads back, through its reader and writer.
#include <gtest/gtest.h>

#include "acesso/resumo_do_sistema.hpp"
#include "acesso/valor_anterior.hpp"
#include "comum/ida_e_volta.hpp"

namespace quelmo::mudancas {
namespace {

TEST(IdaEVolta, ValorAnterior) {
  for (std::string_view texto : {
           R"({"kind":"Absent"})",
           R"({"kind":"AbsentKey","created_keys":3})",
           R"({"kind":"Dword","value":4294967295,"raw":{"type":5,"data":[255,255,255,255]}})",
           R"({"kind":"Text","value":"a\nb","raw":{"type":7,"data":[97,0,98,0,0,0]}})",
           R"({"kind":"Binary","value":[2,0,0,0]})",
       })
    EXPECT_TRUE(testes::ida_e_volta<PreviousValue>(texto)) << texto;
  EXPECT_TRUE(testes::ida_e_volta<ValorBruto>(R"({"type":2,"data":[37,0]})"));
}

TEST(IdaEVolta, TipoDaMaquina) {
  EXPECT_TRUE(testes::ida_e_volta<acesso::TipoDaMaquina>(
      R"({"notebook":true,"tem_bateria":true,"fabricante_da_cpu":"Amd","cpu":"Processador","nucleos_logicos":16,"modern_standby":true,"build_do_windows":22631,"windows11":true})"));
}

}  // namespace
}  // namespace quelmo::mudancas
