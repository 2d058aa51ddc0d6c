// The machine diagnosis's JSON form, key by key, and the readiness findings' cause, confidence and fix.
#include "diagnostico/achado_da_maquina.hpp"

#include <gtest/gtest.h>

namespace quelmo::diagnostico {
namespace {

TEST(DiagnosticoEmJson, UmDiagnosticoInteiroNaOrdemDasChaves) {
  DiagnosticoDaMaquina d;
  const auto trim = montar_achado(OrigemDoAchado::Prontidao, "trim", "TRIM desligado num SSD",
                                  "O Windows não está avisando o disco sobre blocos apagados.",
                                  "Costuma ser resultado de um \"tutorial\" antigo —\nreligar é imediato.",
                                  Severity::Important, FixLocation::Software);
  AchadoDaMaquina sem_argumento{"pagefile_off", OrigemDoAchado::Memoria, CausaDoAchado::Memoria, "Paginação", "0 GB",
                                "", Severity::Critical, FixLocation::Software, Confianca::Medido,
                                AcaoDeCorrecao{"set_automatic_pagefile", std::nullopt, "Deixar o Windows gerenciar", false}};
  AchadoDaMaquina sem_acao{"disk_status_0", OrigemDoAchado::Disco, CausaDoAchado::Armazenamento, "Disco: X", "SSD",
                           "ok", Severity::Ok, FixLocation::None, Confianca::Declarado, std::nullopt};
  d.frase = sem_argumento.title;
  d.detalhe = sem_argumento.measured;
  d.principal = sem_argumento;
  d.corroboracoes = {trim};
  d.achados = {sem_argumento, trim, sem_acao};
  d.lacunas = {{OrigemDoAchado::Esgotamento, "eventos de memória", "o log não abriu"}};
  d.recuperacao = {Perdido::Sim, {{"pagefile_off", PrioridadeDeRecuperacao::P0}, {"trim", PrioridadeDeRecuperacao::P2}}};

  const std::string a_sem_argumento =
      R"({"id":"pagefile_off","origem":"Memoria","causa":"Memoria","title":"Paginação","measured":"0 GB","advice":"",)"
      R"("severity":"Critical","fix_location":"Software","confianca":"Medido","acao":{"comando":"set_automatic_pagefile",)"
      R"("argumento":null,"rotulo":"Deixar o Windows gerenciar","exige_admin":false}})";
  const std::string a_trim =
      R"({"id":"trim","origem":"Prontidao","causa":"Armazenamento","title":"TRIM desligado num SSD",)"
      R"("measured":"O Windows não está avisando o disco sobre blocos apagados.",)"
      R"("advice":"Costuma ser resultado de um \"tutorial\" antigo —\nreligar é imediato.","severity":"Important",)"
      R"("fix_location":"Software","confianca":"Inferido","acao":{"comando":"fix_readiness","argumento":"trim",)"
      R"("rotulo":"Ligar o TRIM do SSD","exige_admin":true}})";
  const std::string a_sem_acao =
      R"({"id":"disk_status_0","origem":"Disco","causa":"Armazenamento","title":"Disco: X","measured":"SSD",)"
      R"("advice":"ok","severity":"Ok","fix_location":"None","confianca":"Declarado","acao":null})";
  EXPECT_EQ(escrever_diagnostico(d),
            R"({"frase":"Paginação","detalhe":"0 GB","principal":)" + a_sem_argumento + R"(,"corroboracoes":[)" + a_trim +
                R"(],"achados":[)" + a_sem_argumento + "," + a_trim + "," + a_sem_acao +
                R"(],"lacunas":[{"origem":"Esgotamento","o_que":"eventos de memória","por_que":"o log não abriu"}],)"
                R"("recuperacao":{"perdido":"Sim","itens":[["pagefile_off","P0"],["trim","P2"]]}})");
}

TEST(DiagnosticoEmJson, VazioEscreveNullEListasVazias) {
  EXPECT_EQ(escrever_diagnostico({}),
            R"({"frase":"","detalhe":"","principal":null,"corroboracoes":[],"achados":[],"lacunas":[],)"
            R"("recuperacao":{"perdido":"Incerto","itens":[]}})");
}

TEST(MontarAchado, ProntidaoDaCausaConfiancaEAcao) {
  const struct {
    const char* id;
    CausaDoAchado causa;
    std::optional<AcaoDeCorrecao> acao;
  } casos[] = {
      {"trim", CausaDoAchado::Armazenamento, AcaoDeCorrecao{"fix_readiness", "trim", "Ligar o TRIM do SSD", true}},
      {"paginacao", CausaDoAchado::Armazenamento, std::nullopt},
      {"reinicio", CausaDoAchado::Configuracao, std::nullopt},
      {"plano_de_terceiro", CausaDoAchado::Configuracao,
       AcaoDeCorrecao{"apply_optimization", "plano_quelmo", "Aplicar o plano de energia do QUELMO", true}},
  };
  for (const auto& c : casos) {
    const auto a = montar_achado(OrigemDoAchado::Prontidao, c.id, "t", "m", "a", Severity::Important, FixLocation::Software);
    EXPECT_EQ(a.id, c.id);
    EXPECT_EQ(a.origem, OrigemDoAchado::Prontidao);
    EXPECT_EQ(a.causa, c.causa) << c.id;
    EXPECT_EQ(a.confianca, Confianca::Inferido) << c.id;
    EXPECT_EQ(a.acao, c.acao) << c.id;
    EXPECT_EQ(a.title, "t");
    EXPECT_EQ(a.measured, "m");
    EXPECT_EQ(a.advice, "a");
  }
}

}  // namespace
}  // namespace quelmo::diagnostico
