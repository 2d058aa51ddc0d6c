// The overlay's stored settings, and the answers it writes in a repeated shape, through their
// readers and writers.
#include <gtest/gtest.h>

#include "comum/ida_e_volta.hpp"
#include "overlay/cartao_de_fps.hpp"
#include "overlay/config_do_overlay.hpp"
#include "overlay/guarda_termica.hpp"

namespace quelmo::overlay {
namespace {

TEST(IdaEVolta, RegistrosDoOverlay) {
  EXPECT_TRUE(testes::ida_e_volta<Config>(
      R"({"modo":"Detalhado","canto":"InferiorDireito","confirmados":["cs2","valorant"],"com_frame_boost":true,"versao":3})"));
  EXPECT_TRUE(testes::ida_e_volta<LeituraDoOverlay>(
      R"({"modo":"Detalhado","rotulo":"FPS","fps":143.5,"low_1pct":98.25,"quadro_ms":6.97,"boost":12,"nota":"n",)"
      R"("escala":"1,5x","na_tela":287.0})"));
  EXPECT_TRUE(testes::ida_e_volta<AvisoTermico>(R"({"tipo":"placa_quente","frase":"f","tom":"perigo","jogo":"cs2.exe"})"));
}

}  // namespace
}  // namespace quelmo::overlay
