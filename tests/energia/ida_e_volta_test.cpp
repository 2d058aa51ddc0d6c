// Every record this area stores or reads back, through its reader and writer.
#include <gtest/gtest.h>

#include "comum/ida_e_volta.hpp"
#include "energia/backup.hpp"
#include "energia/energia_de_jogo.hpp"

namespace quelmo::energia {
namespace {

TEST(IdaEVolta, RegistrosDaEnergia) {
  // The two raw strings join into one JSON text. Distinct numbers, 33 plugged in and 50 on
  // battery, would expose a reader or writer that swaps the sides.
  EXPECT_TRUE(testes::ida_e_volta<Backup>(
      R"({"plano_anterior":"381b4222-f694-41f0-9685-ff5bb260df2e","nome_anterior":"Equilibrado","capturado_em":1765800000,)"
      R"("valores":[{"plano":"p","subgrupo":"s","ajuste":"a","alias":"PERFEPP","ac":33,"dc":50}]})"));
  EXPECT_TRUE(testes::ida_e_volta<RestauracaoDoPlano>(
      R"({"plano_ativo":"p","divergentes":["PERFEPP"],"plano_quelmo_apagado":true,"quelmo_refeito":true})"));
  // The four values differ, so none can pass for another unnoticed.
  EXPECT_TRUE(testes::ida_e_volta<EstadoDaEnergiaDeJogo>(
      R"({"ligado":true,"aplicado":{"plano":"p","jogo":"jogo.exe","valores":[{"alias":"PERFEPP","subgrupo":"s","ajuste":"a",)"
      R"("antes_ac":33,"antes_dc":50,"novo_ac":0,"novo_dc":10}]}})"));
  // The optional fields are filled here, so their text goes through instead of null.
  EXPECT_TRUE(testes::ida_e_volta<SituacaoDaEnergiaDeJogo>(
      R"({"ligado":true,"agindo_em":"jogo.exe","impedimento":"i","o_que_muda":"o"})"));
}

}  // namespace
}  // namespace quelmo::energia
