// Every record this area stores or reads back, through its reader and writer.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "comum/amostras_de_captura.hpp"
#include "comum/ida_e_volta.hpp"
#include "prova/lab.hpp"
#include "prova/medicao_da_prova.hpp"

namespace quelmo::prova {
namespace {

// Passes JSON samples of the proof, the comparison and the lab through `ida_e_volta`, each with
// its type. The smaller record's text is reused inside the larger one, so a fault in the inner
// record shows in both checks, and the first one to fail tells where it lies.
TEST(IdaEVolta, ProvaEComparacao) {
  const std::string prova = fmt::format(
      R"({{"jogo":"cs2.exe","quando":1765800000,"fps":240.5,"low_1pct":150.25,"engasgos_por_minuto":0.5,"segundos":20.0,"confiavel":true,"presentmon":{},"geracao":"LosslessScaling","configuracao_do_jogo":"alta"}})",
      testes::RESUMO_DA_CAPTURA);
  EXPECT_TRUE(testes::ida_e_volta<Prova>(prova));
  // `{0}` puts the same proof on both sides, so this check is about the comparison's own keys.
  EXPECT_TRUE(testes::ida_e_volta<ComparacaoDasProvas>(fmt::format(
      R"({{"antes":{0},"depois":{0},"fps_delta":10.5,"fps_pct":4.5,"low_delta":5.5,"low_pct":3.5,"engasgos_delta":-0.5,"veredito":"v","ressalvas":["r"],"vale_como_prova":true,"mudou_a_configuracao_do_jogo":true,"mudou_a_geracao":true,"mudou_o_medidor":true}})",
      prova)));
}

TEST(IdaEVolta, Laboratorio) {
  constexpr std::string_view rodada =
      R"({"quando":1765800000,"fps":240.5,"low_1pct":150.25,"frametime_ms":4.25,"p99_ms":8.5,"engasgos_por_minuto":0.5,"com_geracao":true})";
  EXPECT_TRUE(testes::ida_e_volta<RodadaDoLab>(rodada));
  // One run before and two after, so that swapped lists or a lost item would show.
  EXPECT_TRUE(testes::ida_e_volta<Laboratorio>(
      fmt::format(R"({{"jogo":"cs2","nome":"Counter-Strike 2","antes":[{0}],"depois":[{0},{0}]}})", rodada)));
}

}  // namespace
}  // namespace quelmo::prova
