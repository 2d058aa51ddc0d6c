// The simulated PC's display colours as the driver libraries and GDI hand them out: vibrance levels
// per NVIDIA output, AMD custom colour per display, and a 768-word ramp per display device.
#include <gtest/gtest.h>

#include "so/plataforma.hpp"
#include "simulado/hardware/drivers_simulados.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/telas/telas_simulado.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;

// Writes colours through the driver and display interfaces of simulated PCs and reads them back,
// checking that an accepted value is stored and a refused one leaves the previous value in place.
// Each test starts from a named model whose displays differ in what they support. Refusals come
// from values out of range, from displays that lack the feature, and from faults placed in the
// machine's state or in its driver.
TEST(CoresSimuladas, VibracaoPorSaidaDentroDaFaixa) {
  auto pc = sim::MaquinaDeTeste("desktop-nvidia").criar();
  auto& d = *pc.plataforma->driver_nvidia;
  ASSERT_TRUE(d.carregar_vibracao());
  so::TelaNvidia t = 0;
  // Two desktop displays on the NVIDIA card; the third display is off.
  ASSERT_EQ(d.tela_nvidia(1, t), so::NVAPI_OK);
  EXPECT_NE(d.tela_nvidia(2, t), so::NVAPI_OK);
  // From here on t is display 0; the cases below rely on it, because they compare against the
  // state of output 0.
  ASSERT_EQ(d.tela_nvidia(0, t), so::NVAPI_OK);
  so::VibracaoNvidia v;
  ASSERT_EQ(d.ler_vibracao(t, 0, v), so::NVAPI_OK);
  EXPECT_EQ(v, (so::VibracaoNvidia{0x10014, 0, 0, 63, 0}));
  // The level must lie in 0 to 63, so 64 and -1 are refused, as are a different version word and a
  // nonzero output index. The final 12 shows that writing still works after the refusals.
  const struct {
    std::uint32_t versao, saida;
    std::int32_t nivel;
    bool aceito;
  } casos[] = {{0x10014, 0, 63, true}, {0x10014, 0, 64, false}, {0x10014, 0, -1, false},
               {0x10000, 0, 10, false}, {0x10014, 1, 10, false}, {0x10014, 0, 12, true}};
  for (const auto& c : casos) {
    // Read from the machine's state rather than through the driver, so the check does not depend
    // on the driver's own reading.
    const auto antes = sim::ler_nvidia_simulada(*pc.maquina).saidas[0].atual;
    EXPECT_EQ(d.definir_vibracao(t, c.saida, {c.versao, c.nivel, 0, 0, 0}) == so::NVAPI_OK, c.aceito) << c.nivel;
    EXPECT_EQ(sim::ler_nvidia_simulada(*pc.maquina).saidas[0].atual, c.aceito ? c.nivel : antes) << c.nivel;
  }
  // A fault rule refuses one output only.
  ASSERT_TRUE(pc.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.falhas.push_back({"nvidia.definir_vibracao", "1", {}, 0});
    return {};
  }));
  so::TelaNvidia t1 = 0;
  ASSERT_EQ(d.tela_nvidia(1, t1), so::NVAPI_OK);
  EXPECT_NE(d.definir_vibracao(t1, 0, {0x10014, 5, 0, 0, 0}), so::NVAPI_OK);
  EXPECT_EQ(d.definir_vibracao(t, 0, {0x10014, 5, 0, 0, 0}), so::NVAPI_OK);

  // One missing function is enough to make loading fail. Each id is removed on a fresh machine, so
  // the absences do not add up.
  for (std::uint32_t ausente : {0x9ABDD40Du, 0x0E45002Du, 0x4A82C2B1u}) {
    auto sem = sim::MaquinaDeTeste("desktop-nvidia").criar();
    auto n = sim::ler_nvidia_simulada(*sem.maquina);
    n.ausentes = {ausente};
    sim::definir_nvidia_simulada(*sem.maquina, n);
    EXPECT_FALSE(sem.plataforma->driver_nvidia->carregar_vibracao()) << std::hex << ausente;
  }
  EXPECT_FALSE(sim::MaquinaDeTeste("desktop-video-basico").criar().plataforma->driver_nvidia->carregar_vibracao());
}

TEST(CoresSimuladas, TelasAmdComFaixasEPasso) {
  auto pc = sim::MaquinaDeTeste("desktop-amd").criar();
  auto& d = *pc.plataforma->driver_amd;
  std::uint32_t n = 0;
  ASSERT_EQ(d.telas_amd(n), so::ADLX_OK);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(d.cor_da_tela_amd(0), so::ADLX_OK);
  // Both displays are listed, but only the first offers custom colour; the last check of this test
  // confirms that writing to the second fails too.
  EXPECT_NE(d.cor_da_tela_amd(1), so::ADLX_OK);
  so::FaixaAdlx f;
  ASSERT_EQ(d.faixa_de_cor(0, so::CorAmd::Temperatura, f), so::ADLX_OK);
  // Minimum, maximum and step. 6600 is 3000 plus 36 steps of 100 and is accepted; 6650 is within
  // the range but falls between steps.
  EXPECT_EQ(f, (so::FaixaAdlx{3000, 10000, 100}));
  const struct {
    so::CorAmd cor;
    std::int32_t valor;
    bool aceito;
  } casos[] = {{so::CorAmd::Temperatura, 6600, true}, {so::CorAmd::Temperatura, 6650, false},
               {so::CorAmd::Saturacao, 201, false},   {so::CorAmd::Brilho, -100, true},
               {so::CorAmd::Matiz, 359, true},        {so::CorAmd::Matiz, -1, false}};
  for (const auto& c : casos) {
    std::int32_t antes = 0, depois = 0;
    ASSERT_EQ(d.ler_cor(0, c.cor, antes), so::ADLX_OK);
    EXPECT_EQ(d.definir_cor(0, c.cor, c.valor) == so::ADLX_OK, c.aceito) << c.valor;
    ASSERT_EQ(d.ler_cor(0, c.cor, depois), so::ADLX_OK);
    EXPECT_EQ(depois, c.aceito ? c.valor : antes) << c.valor;
  }
  EXPECT_NE(d.definir_cor(1, so::CorAmd::Saturacao, 100), so::ADLX_OK);
}

TEST(CoresSimuladas, RampaPorDispositivoSoNaAreaDeTrabalho) {
  // The fault rule refuses ramp writes on the second display only, with error 5, access denied.
  auto pc = sim::MaquinaDeTeste("desktop-nvidia").falha("telas.definir_rampa", R"(\\.\DISPLAY2)", 5).criar();
  auto& t = *pc.plataforma->telas;
  auto r = t.ler_rampa(R"(\\.\DISPLAY1)");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, sim::rampa_identidade());
  // The identity ramp spreads 8 bits over 16 by multiplying by 257: 128 * 257 = 32896, and 255 *
  // 257 = 65535.
  EXPECT_EQ(r->at(128), 32896);
  EXPECT_FALSE(t.ler_rampa(R"(\\.\DISPLAY3)"));  // not on the desktop: no device context

  std::vector<std::uint16_t> nova(768, 1000);
  // A ramp has 256 entries for each of three channels; one word short of 768 is refused.
  EXPECT_FALSE(t.definir_rampa(R"(\\.\DISPLAY1)", std::span(nova).first(767)));
  EXPECT_FALSE(t.definir_rampa(R"(\\.\DISPLAY2)", nova));
  EXPECT_FALSE(t.definir_rampa(R"(\\.\DISPLAY3)", nova));
  ASSERT_TRUE(t.definir_rampa(R"(\\.\DISPLAY1)", nova));
  EXPECT_EQ(t.ler_rampa(R"(\\.\DISPLAY1)").value(), nova);
  // The refused write must not have left a partial ramp behind.
  EXPECT_EQ(sim::rampas_simuladas(*pc.maquina).at(R"(\\.\DISPLAY2)"), sim::rampa_identidade());
}

}  // namespace
}  // namespace quelmo::testes
