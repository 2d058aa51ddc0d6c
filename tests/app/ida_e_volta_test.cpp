// Every record the program's own state files hold, through its reader and writer.
#include <gtest/gtest.h>

#include "app/sessao.hpp"
#include "app/suspensos.hpp"
#include "comum/ida_e_volta.hpp"
#include "estado/flags.hpp"
#include "estado/preferencias.hpp"

namespace quelmo::app {
namespace {

// Numbers and strings in these texts are never zero or empty (a pid of 4242, two falls in a row),
// so a value lost on the way cannot pass for a default one. Flags and Preferences mix true and
// false for the same reason. A field left out of its text is not exercised with a value here, so a
// new field needs its key added. EXPECT lets the remaining records run after one fails.
TEST(IdaEVolta, RegistrosDoEstado) {
  EXPECT_TRUE(testes::ida_e_volta<Flags>(
      R"({"novo_shell":false,"nova_inicio":false,"biblioteca":false,"lab":false,"frame_boost_auto":false,"overlay":false,"smooth_motion_drs":true,"vibracao_nvidia":false,"prioridade_na_rede":true,"escala_permitida":true})"));
  EXPECT_TRUE(testes::ida_e_volta<Preferences>(
      R"({"restore_point_before_batch":false,"metrics_interval_seconds":5,"auto_game_mode":true,"show_unavailable":false,"medir_quadros_sozinho":false,"discord_presenca":true,"comunidade":true})"));
  EXPECT_TRUE(testes::ida_e_volta<Sessao>(
      R"({"versao":"3.9.0","aberta_em":"2026-12-19 13:00:00","pid":4242,"fechou_normalmente":true,"quedas_seguidas":2,"aberta_em_epoch":1765800000,"exe":"1765000000:123456"})"));
  EXPECT_TRUE(testes::ida_e_volta<ModoSeguro>(R"({"ativo":true,"quedas_seguidas":3})"));
  EXPECT_TRUE(testes::ida_e_volta<Suspenso>(R"({"pid":77,"nome":"updater.exe","visivel":"Atualizador","inicio":1765799000})"));
}

}  // namespace
}  // namespace quelmo::app
