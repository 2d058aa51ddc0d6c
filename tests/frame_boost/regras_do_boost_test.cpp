// Frame Boost's arithmetic on the worked figures: multipliers a kind allows and what they show, the
// base cap and its factor, the automatic target, the start factor, the smooth-game advice and the
// scale sizes of a monitor.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "frame_boost/regras_do_boost.hpp"

namespace quelmo::testes {
namespace {

using namespace frame_boost;
using V = std::vector<std::uint8_t>;
// The trailing underscore keeps the name apart from the NAN macro of <cmath>.
constexpr double NAN_ = std::numeric_limits<double>::quiet_NaN();
constexpr double INF_ = std::numeric_limits<double>::infinity();

// A factor is allowed while base times factor stays within 5 % above the refresh rate: 45 times 3
// is 135 and fits 144 Hz, 45 times 4 is 180 and does not. Without a known base or refresh rate
// nothing is ruled out. Smooth Motion and AFMF offer just 2, and the game's own generator offers
// none here.
TEST(RegrasDoBoost, MultiplicadoresPermitidosEEstimativas) {
  struct Caso {
    GeradorDoBoost tipo;
    bool conhecido;
    double fps;
    std::optional<std::uint32_t> hz;
    V esperado;
  };
  const Caso casos[] = {
      {GeradorDoBoost::Quelmo, true, 50, 144, {2, 3}},   // 150 ≤ 151.2, 200 is not
      {GeradorDoBoost::Quelmo, true, 45, 144, {2, 3}},
      {GeradorDoBoost::Quelmo, true, 70, 144, {2}},
      {GeradorDoBoost::Quelmo, false, 0, 144, {2, 3, 4}},
      {GeradorDoBoost::Quelmo, true, 50, std::nullopt, {2, 3, 4}},
      {GeradorDoBoost::SmoothMotion, true, 50, 144, {2}},
      {GeradorDoBoost::Afmf, false, 0, std::nullopt, {2}},
      {GeradorDoBoost::DoJogo, true, 50, 144, {}},
  };
  for (const auto& c : casos)
    EXPECT_EQ(multiplicadores_permitidos(c.tipo, c.conhecido, c.fps, c.hz), c.esperado) << c.fps;

  // The range runs from 85 % to 97 % of base times factor, rounded down and capped at the refresh
  // rate. For 50 and factor 3 that is 127.5, so 127, and 145.5, so 144.
  EXPECT_EQ(estimar_fps({2, 3}, true, 50, 144),
            (std::vector<EstimativaDeFps>{{2, 85, 97}, {3, 127, 144}}));
  // An unknown or NaN base gives no estimate at all, not a list of zeros.
  EXPECT_TRUE(estimar_fps({2, 3, 4}, false, 50, 144).empty());
  EXPECT_TRUE(estimar_fps({2}, true, NAN_, 144).empty());
  // Without a refresh rate nothing is capped.
  EXPECT_EQ(estimar_fps({4}, true, 50, std::nullopt), (std::vector<EstimativaDeFps>{{4, 170, 194}}));
}

// The cap is the highest whole division of the refresh rate that the base reaches. For 144 Hz and
// 59.5 fps, 72 is too high, so 48. Below 24 there is no cap: 60 Hz at 24 fps would need 20 and
// gives none, while 48 Hz at 24 fps gives 24.
TEST(RegrasDoBoost, TetoDaBaseSeuFatorEATaxaDoAlvo) {
  struct Caso {
    std::uint32_t hz;
    double fps;
    std::optional<std::uint32_t> teto;
  };
  const Caso casos[] = {{144, 59.5, 48}, {144, 85, 72}, {60, 34, 30}, {60, 24, std::nullopt}, {48, 24, 24},
                        {0, 100, std::nullopt}, {144, 23.9, std::nullopt}, {144, NAN_, std::nullopt},
                        {144, 150, 144}, {144, 70 * 0.85, 48}, {360, 130 * 0.85, 90}};
  for (const auto& c : casos) EXPECT_EQ(calcular_teto_da_base(c.hz, c.fps), c.teto) << c.hz << " " << c.fps;

  // The factor is the refresh rate over the cap, rounded down and kept from 1 to 4: 144 / 60 is
  // 2.4, so 2. A cap of 0 or above the refresh rate gives 1.
  const std::tuple<std::uint32_t, std::uint32_t, std::uint8_t> fatores[] = {
      {200, 144, 1}, {36, 144, 4}, {30, 144, 4}, {60, 144, 2}, {48, 144, 3}, {0, 144, 1}, {144, 144, 1}};
  for (const auto& [teto, hz, fator] : fatores) EXPECT_EQ(fator_do_teto(teto, hz), fator) << teto;

  EXPECT_EQ(taxa_a_preencher(144, true, 90), 90u);
  // A target is raised to at least 60 but never above the monitor, which is why 30 on a 50 Hz
  // monitor gives 50. No target, or a target of 0, means the full refresh rate.
  EXPECT_EQ(taxa_a_preencher(144, true, 50), 60u);
  EXPECT_EQ(taxa_a_preencher(144, true, 200), 144u);
  EXPECT_EQ(taxa_a_preencher(50, true, 30), 50u);
  EXPECT_EQ(taxa_a_preencher(144, false, 90), 144u);
  EXPECT_EQ(taxa_a_preencher(144, true, 0), 144u);
  // A target of 90 and a base of 50 on 144 Hz: 30, three frames per real one.
  EXPECT_EQ(calcular_teto_da_base(taxa_a_preencher(144, true, 90), 50 * 0.85), 30u);
}

// A request of 0 is automatic and starts at 6 whatever is allowed. A request of 1 stands when
// scaling is on, since there is still work to do, and otherwise becomes the smallest allowed
// factor. Others come down to the largest allowed, 5 to 4, and an empty list falls back to 2.
TEST(RegrasDoBoost, MultiplicadorDePartida) {
  struct Caso {
    std::uint8_t pedido;
    bool com_escala;
    V permitidos;
    PedidoDeMultiplicador esperado;
  };
  const Caso casos[] = {
      {1, true, {2, 3, 4}, {1, false}},  {1, false, {2, 3, 4}, {2, false}}, {0, false, {2, 3, 4}, {6, true}},
      {5, false, {2, 3, 4}, {4, false}}, {4, false, {2, 3}, {3, false}},    {6, false, {2, 3, 4, 5, 6}, {6, false}},
      {3, false, {}, {2, false}},        {1, false, {3, 4}, {3, false}},
  };
  for (const auto& c : casos) {
    const auto r = escolher_multiplicador(c.pedido, c.com_escala, c.permitidos);
    // The cast makes gtest print a number, since a std::uint8_t would be streamed as a character.
    EXPECT_EQ(r.multiplicador, c.esperado.multiplicador) << int(c.pedido);
    EXPECT_EQ(r.automatico, c.esperado.automatico) << int(c.pedido);
  }
}

// Below the refresh rate the cap is worked out from 85 % of the measured rate: 96 gives 81.6, and
// on 180 Hz the division that fits is 60, with factor 3. At 150 on 144 Hz the cap is the refresh
// rate itself, even with few stutters.
TEST(RegrasDoBoost, ConselhoDoJogoLiso) {
  struct Caso {
    double fps;
    std::uint32_t hz;
    double trancos;
    std::optional<std::uint32_t> teto;
    std::uint8_t fator;
    std::string_view comeco;
  };
  const Caso casos[] = {
      {100, 144, 1, std::nullopt, 1, "O jogo já está liso: 100 fps e 1 trancos por minuto."},
      {100, 144, 12, 72, 2, "O jogo entrega 100 fps mas trava 12 vezes por minuto: travar em 72 deixa o ritmo constante (o que o olho sente como liso)."},
      {70, 144, 4, 48, 3, "Travar o jogo em 48 deixa o ritmo mais constante num monitor de 144 Hz."},
      {96, 180, 14, 60, 3, "O jogo entrega 96 fps mas trava 14 vezes"},
      {150, 144, 0.5, 144, 1, "Travar o jogo em 144"},
      {20, 60, 5, std::nullopt, 1, "O jogo já roda num ritmo que fecha o monitor: travar não ajudaria."},
      {100, 0, 5, std::nullopt, 1, "O jogo já roda num ritmo que fecha o monitor"},
      // Figures that are no measurement never give a cap.
      {NAN_, 144, 12, std::nullopt, 1, "O jogo já roda num ritmo"},
      {100, 144, INF_, std::nullopt, 1, "O jogo já roda num ritmo"},
      {-100, 144, 12, std::nullopt, 1, "O jogo já roda num ritmo"},
      {100, 144, -3, std::nullopt, 1, "O jogo já roda num ritmo"},
  };
  for (const auto& c : casos) {
    const auto r = aconselhar_teto_liso(c.fps, c.hz, c.trancos);
    EXPECT_EQ(r.teto, c.teto) << c.fps << " " << c.trancos;
    EXPECT_EQ(r.multiplicador_do_boost, c.fator) << c.fps;
    // Rows may give just the start of the sentence; substr stops at the end of a shorter reason
    // instead of throwing.
    EXPECT_EQ(r.motivo.substr(0, c.comeco.size()), c.comeco) << r.motivo;
    // This holds for the NaN and infinite rows too, so those inputs must not be copied into the
    // advice as they came.
    EXPECT_TRUE(std::isfinite(r.fps_agora) && std::isfinite(r.trancos_por_minuto));
  }
}

// Both sides are divided by 1.3, 1.5, 1.7 and 2 and rounded to the nearest pixel: 1920 / 1.3 is
// 1476.9, so 1477.
TEST(RegrasDoBoost, EscalasDoMonitor) {
  EXPECT_EQ(escalas_do_monitor(1920, 1080),
            (std::vector<EscalaDoMonitor>{{NivelDeEscala::UltraQualidade, 1477, 831},
                                          {NivelDeEscala::Qualidade, 1280, 720},
                                          {NivelDeEscala::Equilibrado, 1129, 635},
                                          {NivelDeEscala::Desempenho, 960, 540}}));
  // Each side has a minimum of 64, applied separately: 80 / 1.3 is about 62, so even the largest
  // scale of this tiny monitor ends at 64 by 64.
  for (const auto& e : escalas_do_monitor(80, 60)) {
    EXPECT_EQ(e.largura, 64u);
    EXPECT_EQ(e.altura, 64u);
  }
}

}  // namespace
}  // namespace quelmo::testes
