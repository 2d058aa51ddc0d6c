// Every record this area stores or reads back, through its reader and writer.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "comum/ida_e_volta.hpp"
#include "motor_de_energia/leitura_dos_registros.hpp"
#include "motor_de_energia/modo_dinamico.hpp"

namespace quelmo::motor_de_energia {
namespace {

// Passed to fmt as an argument, so its braces stay single; only the braces in the format strings
// around it have to be doubled.
constexpr std::string_view PARAMETROS =
    R"({"epp_bruto":33,"estacionamento":"TodosAcordados","boost":"Agressivo","autonomia":"Hardware","resposta":"Rapida","minimo":5,"pcie":"Desligada","usb":"Desligada"})";
// Doubles are spelled as the writer prints them, 101.0 and not 101.
constexpr std::string_view ESCOLHA =
    R"({"notas":[["B",{"total":104.5,"low_1":101.0,"p99":99.5,"fps":103.0,"resposta":97.0,"clock":100.5,"termica":98.0,"estabilidade":96.5}]],)"
    R"("vencedor":"B","confianca_pct":72.0,"achados":["SemJogoMedido","PoucasRepeticoes"],"fps_pct":3.0,"low_1_pct":1.0,"p99_pct":-0.5,"resposta_pct":-3.0,"temperatura_delta_c":1.5})";

TEST(IdaEVolta, RegistrosDoMotorDeEnergia) {
  // The first change fills both sides and the reason; the second has `ac`, `dc` and `motivo` all
  // null, so a set and an unset value each go through the reader and the writer.
  const std::string candidato = fmt::format(
      R"({{"id":"b","papel":"Refino","parametros":{},"mudancas":[{{"alias":"PERFEPP","subgrupo":"s","guid":"g","ac":33,"dc":40,"motivo":"SobeDireto"}},)"
      R"({{"alias":"X","subgrupo":"s","guid":"h","ac":null,"dc":null,"motivo":null}}],"ignorados":[{{"alias":"Y","motivo":"CpuNaoSuporta"}}]}})",
      PARAMETROS);
  EXPECT_TRUE(testes::ida_e_volta<Parametros>(PARAMETROS));
  EXPECT_TRUE(testes::ida_e_volta<Candidato>(candidato));
  // `{0}` puts the same candidate in all three lists from a single argument.
  EXPECT_TRUE(testes::ida_e_volta<BateriaDeCandidatos>(
      fmt::format(R"({{"autoajuste":[{0}],"escada_de_epp":[{0}],"dispositivos":[{0}],"controlados":["PERFEPP"]}})", candidato)));
  // No fmt here, so the braces are single. The optional parts `resposta`, `cpu`, `quadros`,
  // `gpu_pct` and `uso_cpu_pct` are all given a value.
  EXPECT_TRUE(testes::ida_e_volta<ResultadoDoCandidato>(
      R"({"candidato":"b","resposta":{"ate_90_ms":12.5,"primeira_fatia_pct":80.0,"sustentado":0.9,"dispersao_pct":4.5,"rajadas":6},)"
      R"("cpu":{"amostras":40,"amostras_descartadas":2,"clock_reportado_mhz":4200.0,"clock_efetivo_mhz":4100.5,"uso_medio_pct":35.0,)"
      R"("limite_medio_pct":2.0,"tempo_limitado_pct":1.5,"limite_termico":true,"limite_eletrico":false,"temperatura_max_c":81.0,)"
      R"("temperatura_media_c":70.5,"nucleos_acordados_medio":7.5,"nucleos_total":16},)"
      R"("quadros":{"fps":140.0,"low_1":90.5,"low_01":70.0,"p99_ms":11.5},"fps_repeticoes":[139.0,141.0],"gpu_pct":88.0,)"
      R"("uso_cpu_pct":35.5,"quadros_sinteticos":true})"));
  EXPECT_TRUE(testes::ida_e_volta<Escolha>(ESCOLHA));
  // Read as a list of one, the shape in which the profiles are kept, with both literals from the
  // top nested inside it.
  EXPECT_TRUE(testes::ida_e_volta<std::vector<PerfilDeJogo>>(
      fmt::format(R"([{{"executavel":"jogo.exe","parametros":{},"escolha":{},"quando":1765800000}}])", PARAMETROS, ESCOLHA)));
}

}  // namespace
}  // namespace quelmo::motor_de_energia
