// Display checks: a monitor below the rate it offers (with its fix), one cabled to the built-in output
// of a desktop with a discrete card, and the old-driver finding.
#include "relatorios/verificacoes_de_video.hpp"

#include <gtest/gtest.h>

namespace quelmo::relatorios {
namespace {

// Fixes the panel at 2560x1440 and varies only the device, its rates and the adapter. The default
// adapter is a discrete card, so a case has to name the built-in one to reach the cable check.
acesso::MonitorAtivo monitor(std::string dispositivo, std::uint32_t atual, std::vector<std::uint32_t> taxas,
                             std::string adaptador = "NVIDIA GeForce RTX 4070") {
  acesso::MonitorAtivo m;
  m.dispositivo = std::move(dispositivo);
  m.descricao = "LG ULTRAGEAR";
  m.largura = 2560;
  m.altura = 1440;
  m.hz_atual = atual;
  m.hz_disponiveis = std::move(taxas);
  m.adaptador = std::move(adaptador);
  return m;
}

// DISPLAY1, at 60 of 144 Hz, is reported. DISPLAY2 is 14 Hz short of its maximum, which is
// tolerated, and DISPLAY3 offers no rates to compare with. The built-in output is a finding only
// on a desktop that also has a discrete card.
TEST(TaxaDosMonitores, AbaixoDoMaximoECaboNaIntegrada) {
  const std::string integrada = "Intel(R) UHD Graphics 770";
  const struct {
    const char* nome;
    std::vector<acesso::MonitorAtivo> monitores;
    std::vector<std::string> placas;
    bool notebook;
    std::vector<std::string> ids;
    bool pergunta_placas;
  } casos[] = {
      {"60 de 144 e 14 Hz abaixo",
       {monitor(R"(\\.\DISPLAY1)", 60, {60, 120, 144}), monitor(R"(\\.\DISPLAY2)", 130, {60, 144}),
        monitor(R"(\\.\DISPLAY3)", 60, {})},
       {},
       false,
       {"hz_abaixo_DISPLAY1"},
       false},
      {"na integrada de um desktop com placa dedicada",
       {monitor(R"(\\.\DISPLAY1)", 144, {144}, integrada)},
       {"Intel(R) UHD Graphics 770", "NVIDIA GeForce RTX 4070"},
       false,
       {"monitor_na_integrada_DISPLAY1"},
       true},
      {"notebook não conta", {monitor(R"(\\.\DISPLAY1)", 144, {144}, integrada)}, {"NVIDIA GeForce RTX 4070"}, true, {}, true},
      {"sem placa dedicada", {monitor(R"(\\.\DISPLAY1)", 144, {144}, integrada)}, {"Intel(R) UHD Graphics 770"}, false, {}, true},
  };
  for (const auto& c : casos) {
    bool perguntou = false;
    // The card list and the notebook answer are passed as functions so that they can be fetched on
    // demand. `perguntou` proves the cards are not queried when the monitors hang from the
    // discrete card.
    const auto r = achados_dos_monitores(
        c.monitores,
        [&] {
          perguntou = true;
          return c.placas;
        },
        [&] { return c.notebook; });
    std::vector<std::string> ids;
    for (const auto& a : r) ids.push_back(a.id);
    EXPECT_EQ(ids, c.ids) << c.nome;
    EXPECT_EQ(perguntou, c.pergunta_placas) << c.nome;
    for (const auto& a : r) {
      EXPECT_EQ(a.origem, diagnostico::OrigemDoAchado::Monitor);
      // A rate can be changed by the program, so that finding carries an action; moving a cable
      // cannot, so the other has none.
      EXPECT_EQ(static_cast<bool>(a.acao), a.id.starts_with("hz_abaixo_")) << a.id;
    }
  }
  const auto r = achados_dos_monitores({monitor(R"(\\.\DISPLAY1)", 60, {60, 144})}, [] { return std::vector<std::string>{}; },
                                       [] { return false; });
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].measured, "LG ULTRAGEAR está em 60 Hz e aceita até 144 Hz em 2560x1440.");
  EXPECT_EQ(r[0].acao, (diagnostico::AcaoDeCorrecao{"set_max_refresh_rate", R"(\\.\DISPLAY1)", "Colocar em 144 Hz", false}));
}

// An unknown age gives nothing, and the limit is inclusive: 364 days pass, 365 are reported.
TEST(IdadeDoDriver, UmAnoOuMais) {
  hardware::AnaliseDeShaders d;
  EXPECT_TRUE(achados_da_idade_do_driver(d).empty());
  d.driver_age_days = 364;
  EXPECT_TRUE(achados_da_idade_do_driver(d).empty());
  d.driver_age_days = 365;
  const auto sem_nomes = achados_da_idade_do_driver(d);
  ASSERT_EQ(sem_nomes.size(), 1u);
  // Missing details do not suppress the finding: the card falls back to a generic name, and the
  // version and date to "?".
  EXPECT_EQ(sem_nomes[0].measured, "A placa de vídeo está com o driver ? de ?, publicado há 365 dias.");
  d.gpu = "NVIDIA GeForce RTX 4070";
  d.driver_version = "31.0.15.3623";
  d.driver_date = "2023-06-01";
  EXPECT_EQ(achados_da_idade_do_driver(d)[0].measured,
            "NVIDIA GeForce RTX 4070 está com o driver 31.0.15.3623 de 2023-06-01, publicado há 365 dias.");
  EXPECT_NE(sem_nomes[0].causa, diagnostico::CausaDoAchado::Armazenamento);
}

}  // namespace
}  // namespace quelmo::relatorios
