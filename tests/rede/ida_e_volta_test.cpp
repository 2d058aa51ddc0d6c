// Every record this area stores or reads back, through its reader and writer.
#include <gtest/gtest.h>

#include "comum/ida_e_volta.hpp"
#include "rede/banda_de_fundo.hpp"
#include "rede/historico_da_rota.hpp"

namespace quelmo::rede {
namespace {

TEST(IdaEVolta, RegistrosDaRede) {
  EXPECT_TRUE(testes::ida_e_volta<RegistroDaRota>(
      R"({"quando":1765800000,"hora":21,"dia_da_semana":5,"destino":"185.56.65.1","do_jogo":true,"chegou":true,)"
      R"("mediana_ms":38,"jitter_ms":4.5,"perda_pct":2.5,"veredito":"perda","trecho":"operadora","salto":3,"operadora":"Vivo"})"));
  EXPECT_TRUE(testes::ida_e_volta<EstadoDaBanda>(
      R"({"ligado":true,"aplicado":{"jogo":"cs2.exe","politicas":["QUELMO-onedrive"],"update_antes":{"kind":"Dword","value":45}}})"));
}

}  // namespace
}  // namespace quelmo::rede
