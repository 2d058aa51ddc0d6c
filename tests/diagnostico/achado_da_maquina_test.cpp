// The machine diagnosis's JSON form, key by key, and the readiness findings' cause, confidence and fix.
#include "diagnostico/achado_da_maquina.hpp"

#include <gtest/gtest.h>

namespace quelmo::diagnostico {
namespace {

// The result is compared as one exact string, so renaming, adding or reordering a key fails here
// even when the JSON would mean the same to a parser.
TEST(DiagnosticoEmJson, UmDiagnosticoInteiroNaOrdemDasChaves) {
  DiagnosticoDaMaquina d;
  // Built through the table, so its cause, confidence and action come from there. The text has
  // quotes, a line break and a long dash to try the escaping.
  const auto trim = correcao_do_achado(OrigemDoAchado::Prontidao, "trim", "TRIM desligado num SSD",
                                  "O Windows não está avisando o disco sobre blocos apagados.",
                                  "Costuma ser resultado de um \"tutorial\" antigo —\nreligar é imediato.",
                                  Severity::Important, FixLocation::Software);
  // Filled in by hand. It has an action without an argument, which must be written as
  // "argumento":null inside the action object.
  AchadoDaMaquina sem_argumento{"pagefile_off", OrigemDoAchado::Memoria, CausaDoAchado::Memoria, "Paginação", "0 GB",
                                "", Severity::Critical, FixLocation::Software, Confianca::Medido,
                                AcaoDeCorrecao{"set_automatic_pagefile", std::nullopt, "Deixar o Windows gerenciar", false}};
  // No action at all, which must come out as "acao":null instead of an object with empty fields.
  AchadoDaMaquina sem_acao{"disk_status_0", OrigemDoAchado::Disco, CausaDoAchado::Armazenamento, "Disco: X", "SSD",
                           "ok", Severity::Ok, FixLocation::None, Confianca::Declarado, std::nullopt};
  d.frase = sem_argumento.title;
  d.detalhe = sem_argumento.measured;
  // The main finding is held by value and written in full both here and in the list of findings,
  // so a reader of the JSON need not look it up by id.
  d.principal = sem_argumento;
  d.corroboracoes = {trim};
  d.achados = {sem_argumento, trim, sem_acao};
  // A gap records what could not be read and why, under the origin it belongs to.
  d.lacunas = {{OrigemDoAchado::Esgotamento, "eventos de memória", "o log não abriu"}};
  // Each item pairs a finding's id with its priority, and the pair is written as a two-element
  // array, ["trim","P2"], not as an object.
  d.recuperacao = {Perdido::Sim, {{"pagefile_off", PrioridadeDeRecuperacao::P0}, {"trim", PrioridadeDeRecuperacao::P2}}};

  const std::string a_sem_argumento =
      R"({"id":"pagefile_off","origem":"Memoria","causa":"Memoria","title":"Paginação","measured":"0 GB","advice":"",)"
      R"("severity":"Critical","fix_location":"Software","confianca":"Medido","acao":{"comando":"set_automatic_pagefile",)"
      R"("argumento":null,"rotulo":"Deixar o Windows gerenciar","exige_admin":false}})";
  // In these raw strings \" and \n are the two-character JSON escapes themselves, while the
  // accented letters and the dash are expected as plain UTF-8.
  const std::string a_trim =
      R"({"id":"trim","origem":"Prontidao","causa":"Armazenamento","title":"TRIM desligado num SSD",)"
      R"("measured":"O Windows não está avisando o disco sobre blocos apagados.",)"
      R"("advice":"Costuma ser resultado de um \"tutorial\" antigo —\nreligar é imediato.","severity":"Important",)"
      R"("fix_location":"Software","confianca":"Inferido","acao":{"comando":"fix_readiness","argumento":"trim",)"
      R"("rotulo":"Ligar o TRIM do SSD","exige_admin":true}})";
  const std::string a_sem_acao =
      R"({"id":"disk_status_0","origem":"Disco","causa":"Armazenamento","title":"Disco: X","measured":"SSD",)"
      R"("advice":"ok","severity":"Ok","fix_location":"None","confianca":"Declarado","acao":null})";
  // pagefile_off and trim each appear twice in the output, so their text is built once above and
  // joined in.
  EXPECT_EQ(escrever_diagnostico(d),
            R"({"frase":"Paginação","detalhe":"0 GB","principal":)" + a_sem_argumento + R"(,"corroboracoes":[)" + a_trim +
                R"(],"achados":[)" + a_sem_argumento + "," + a_trim + "," + a_sem_acao +
                R"(],"lacunas":[{"origem":"Esgotamento","o_que":"eventos de memória","por_que":"o log não abriu"}],)"
                R"("recuperacao":{"perdido":"Sim","itens":[["pagefile_off","P0"],["trim","P2"]]}})");
}

// Nothing is left out when empty: the main finding is null, lists are [], and the loss reads
// "Incerto", so a diagnosis that has not run does not claim that nothing was lost.
TEST(DiagnosticoEmJson, VazioEscreveNullEListasVazias) {
  EXPECT_EQ(escrever_diagnostico({}),
            R"({"frase":"","detalhe":"","principal":null,"corroboracoes":[],"achados":[],"lacunas":[],)"
            R"("recuperacao":{"perdido":"Incerto","itens":[]}})");
}

// The four ids share the confidence Inferido but not the cause, and only two have an action. The
// remaining fields must pass through unchanged.
TEST(MontarAchado, ProntidaoDaCausaConfiancaEAcao) {
  const struct {
    const char* id;
    CausaDoAchado causa;
    // nullopt is an expectation of its own: the finding must offer no button.
    std::optional<AcaoDeCorrecao> acao;
  } casos[] = {
      {"trim", CausaDoAchado::Armazenamento, AcaoDeCorrecao{"fix_readiness", "trim", "Ligar o TRIM do SSD", true}},
      {"paginacao", CausaDoAchado::Armazenamento, std::nullopt},
      {"reinicio", CausaDoAchado::Configuracao, std::nullopt},
      {"plano_de_terceiro", CausaDoAchado::Configuracao,
       AcaoDeCorrecao{"apply_optimization", "plano_quelmo", "Aplicar o plano de energia do QUELMO", true}},
  };
  for (const auto& c : casos) {
    // Short, different texts for title, measure and advice, so that swapped arguments would be
    // noticed.
    const auto a = correcao_do_achado(OrigemDoAchado::Prontidao, c.id, "t", "m", "a", Severity::Important, FixLocation::Software);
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

// The same id means different things in different groups. "trim" has a fix under Prontidao but
// none under Memoria, and pagefile_off is a memory matter with an action under Memoria but plain
// configuration without one under Firmware. Looking up by id alone would offer the wrong fix.
TEST(CorrecaoDoAchado, ATabelaEChaveadaPorGrupoEId) {
  using O = OrigemDoAchado;
  using C = CausaDoAchado;
  using K = Confianca;
  // Shared by three memory rows, which differ only in confidence: pagefile_small rests on history,
  // the other two on a measurement.
  const AcaoDeCorrecao paginacao{"set_automatic_pagefile", std::nullopt, "Deixar o Windows gerenciar a paginação", true};
  // Expected for the thermal ceiling found in the power plan. plano_de_terceiro gets this action
  // under Prontidao, yet none under Termico.
  const AcaoDeCorrecao plano{"apply_optimization", "plano_quelmo", "Aplicar o plano de energia do QUELMO", true};
  const struct {
    O origem;
    const char* id;
    C causa;
    K confianca;
    std::optional<AcaoDeCorrecao> acao;
  } casos[] = {
      {O::Memoria, "pagefile_off", C::Memoria, K::Medido, paginacao},
      {O::Memoria, "pagefile_small", C::Memoria, K::Historico, paginacao},
      {O::Memoria, "pagefile_manual", C::Memoria, K::Medido, paginacao},
      {O::Memoria, "memoria_esgotada_historico", C::Memoria, K::Historico, std::nullopt},
      {O::Memoria, "trim", C::Memoria, K::Medido, std::nullopt},  // the fix belongs to the readiness group
      {O::Firmware, "boot_limits_present", C::Configuracao, K::Medido,
       AcaoDeCorrecao{"apply_optimization", "clear_boot_limits", "Liberar os limites de inicialização", true}},
      {O::Firmware, "memory_xmp_off", C::Memoria, K::Inferido, std::nullopt},
      {O::Firmware, "memory_single_channel", C::Memoria, K::Medido, std::nullopt},
      {O::Firmware, "sustained_decay", C::Refrigeracao, K::Medido, std::nullopt},
      {O::Firmware, "vbs_sem_uso", C::Configuracao, K::Inferido, std::nullopt},
      {O::Firmware, "pagefile_off", C::Configuracao, K::Medido, std::nullopt},
      {O::Saude, "disk_wear_0", C::Armazenamento, K::Historico, std::nullopt},
      {O::Saude, "battery_worn", C::Configuracao, K::Historico, std::nullopt},
      {O::Conflitos, "antivirus", C::Conflito, K::Inferido, std::nullopt},
      {O::Prontidao, "janelas_vazezevdas_desligada", C::Configuracao, K::Inferido,
       AcaoDeCorrecao{"apply_optimization", "windowed_game_optimizations", "Ligar as vazezevções para jogos em janela",
                      false}},
      {O::Termico, "teto_no_plano_de_energia", C::Refrigeracao, K::Medido, plano},
      {O::Termico, "plano_de_terceiro", C::Refrigeracao, K::Medido, std::nullopt},
      {O::Boot, "boot_lento", C::Configuracao, K::Historico, std::nullopt},
      {O::Gargalo, "gpu_bound", C::Configuracao, K::Medido, std::nullopt},
      {O::PlacaDeVideo, "jogo_na_placa_errada", C::Configuracao, K::Medido, std::nullopt},
  };
  for (const auto& c : casos) {
    // Bios is passed for each row, even where the fix is a command in Windows, to show that the
    // location is the caller's and the table does not replace it.
    const auto a = correcao_do_achado(c.origem, c.id, "t", "m", "a", Severity::Important, FixLocation::Bios);
    // The origin goes into the message because the id alone does not identify a row.
    EXPECT_EQ(a.causa, c.causa) << c.id << " em " << nome_da_origem(c.origem);
    EXPECT_EQ(a.confianca, c.confianca) << c.id << " em " << nome_da_origem(c.origem);
    EXPECT_EQ(a.acao, c.acao) << c.id << " em " << nome_da_origem(c.origem);
    EXPECT_EQ(a.fix_location, FixLocation::Bios);
  }
}

// Ok gives no priority, even to an id that is otherwise P0. Some ids are P0 already at Important,
// such as pagefile_off. The disk needs Critical and a storage cause together: with Important it
// falls to P2, with another cause to P1. Critical is P1 for an id without a rule of its own, and
// an Important one is P3 when only inferred but P2 when declared.
TEST(PrioridadeDoAchado, Classes) {
  using C = CausaDoAchado;
  using K = Confianca;
  using P = PrioridadeDeRecuperacao;
  // Sets just the four fields these rows vary and leaves the rest at their defaults, so an
  // expected priority cannot depend on a title or an action.
  const auto com = [](const char* id, Severity s, C c, K k) {
    AchadoDaMaquina a;
    a.id = id;
    a.severity = s;
    a.causa = c;
    a.confianca = k;
    return a;
  };
  const struct {
    AchadoDaMaquina a;
    // nullopt means that the finding does not enter the recovery list, which is different from the
    // lowest priority, P3.
    std::optional<P> p;
  } casos[] = {
      {com("boot_limits_present", Severity::Ok, C::Configuracao, K::Medido), std::nullopt},
      {com("boot_limits_present", Severity::Important, C::Configuracao, K::Inferido), P::P0},
      {com("pagefile_off", Severity::Important, C::Memoria, K::Medido), P::P0},
      {com("windows_registrou_esgotamento", Severity::Important, C::Memoria, K::Historico), P::P0},
      {com("disk_health_1", Severity::Critical, C::Armazenamento, K::Historico), P::P0},
      {com("disk_health_1", Severity::Important, C::Armazenamento, K::Historico), P::P2},
      {com("disk_health_1", Severity::Critical, C::Configuracao, K::Historico), P::P1},
      {com("qualquer", Severity::Critical, C::Conflito, K::Inferido), P::P1},
      {com("memory_xmp_off", Severity::Important, C::Memoria, K::Inferido), P::P1},
      {com("config_do_jogo_pesada", Severity::Important, C::Configuracao, K::Medido), P::P1},
      {com("qualquer", Severity::Important, C::Conflito, K::Inferido), P::P3},
      {com("qualquer", Severity::Important, C::Conflito, K::Declarado), P::P2},
  };
  // The severity is printed as a number next to the id, because rows such as the disk's repeat the
  // id and differ in severity.
  for (const auto& c : casos) EXPECT_EQ(prioridade_do_achado(c.a), c.p) << c.a.id << " " << int(c.a.severity);
}

}  // namespace
}  // namespace quelmo::diagnostico
