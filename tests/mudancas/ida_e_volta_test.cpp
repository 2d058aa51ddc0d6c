// Every record this area stores or reads back, through its reader and writer.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "comum/ida_e_volta.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/modo_de_video.hpp"
#include "mudancas/pendencia.hpp"
#include "mudancas/registros.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::mudancas {
namespace {

// Used twice: read alone as a ModoDeVideo and spliced into the ModoDeTela sample as its previous
// mode. The negative x and y make the round trip cover signed coordinates, as for a screen placed
// left of and above the origin.
constexpr std::string_view MODO = R"({"largura":2560,"altura":1440,"bits":32,"hz":165,"flags":2,"orientacao":1,"x":-1920,"y":-40})";
// It goes into the format strings below as an argument, so its own braces stay single; only braces
// in the format text itself are doubled.
constexpr std::string_view UMA_MUDANCA = R"({"type":"PowerPlan","previous_guid":"381b4222-f694-41f0-9685-ff5bb260df2e"})";

TEST(IdaEVolta, CadaTipoDeMudanca) {
  // In the format text `{{` yields one brace and the final `{}}}` is the placeholder followed by
  // the closing brace. The string needs a name of its own because the table below holds only
  // views, which would dangle over a temporary.
  const std::string modo_de_tela = fmt::format(R"({{"type":"ModoDeTela","dispositivo":"\\\\.\\DISPLAY2","anterior":{}}})", MODO);
  // Order matters: the sample at position i must be of the variant's alternative i, as the loop
  // checks. PowerSetting, for example, is fifth here, so its index must be 4. A new type takes the
  // same place here as in ChangeRecord.
  const std::string_view amostras[] = {
      R"({"type":"RegistryValue","hive":"HKCU","path":"System\\GameConfigStore","name":"GameDVR_Enabled","previous":{"kind":"Dword","value":1,"raw":{"type":11,"data":[1,0,0,0,0,0,0,0]}}})",
      R"({"type":"ServiceStartType","service":"SysMain","previous":"delayed-auto"})",
      UMA_MUDANCA,
      R"({"type":"Hibernation","previously_enabled":true})",
      R"({"type":"PowerSetting","scheme":"s","subgroup":"g","setting":"x","previous":{"kind":"Text","value":"a"},"previous_dc":{"kind":"AbsentKey","created_keys":2}})",
      R"({"type":"MemoryCompression","previously_enabled":true})",
      R"({"type":"BootLimits","removed":[["useplatformclock","Yes"],["tscsyncpolicy","Enhanced"]]})",
      R"({"type":"ReservedStorage","previously_enabled":true})",
      R"({"type":"RefreshRate","device":"\\\\.\\DISPLAY1","previous_hz":60})",
      R"({"type":"ScheduledTask","path":"\\Vendor\\","name":"Telemetria","previously_enabled":true})",
      R"({"type":"GameConfig","caminho":"C:\\jogo\\cfg.ini","anterior":"fps=60","jogo":"jogo"})",
      R"({"type":"DriverNvidia","opcao":"latencia","valor_anterior":"padrao"})",
      R"({"type":"DriverAmd","opcao":"anti_lag","valor_anterior":"1:3"})",
      R"({"type":"DriverIntel","opcao":"baixa_latencia","valor_anterior":"l:1:144"})",
      R"({"type":"PerfilNvidia","executavel":"jogo.exe","perfil":"Jogo","perfil_criado":true,"anteriores":[["PREFERRED_PSTATE","0"]]})",
      R"({"type":"LimiteNvidia","executavel":"jogo.exe","fps":141,"perfil_criado":true,"valor_anterior":"0","caminho":"C:\\jogo\\jogo.exe"})",
      R"({"type":"SmoothMotionNvidia","executavel":"jogo.exe","perfil_criado":true,"valor_anterior":"1"})",
      R"({"type":"BootValor","nome":"disabledynamictick","anterior":"no"})",
      R"({"type":"RedeTcp","parametro":"autotuninglevel","anterior":"normal"})",
      R"({"type":"RedeOffload","parametro":"rsc","anterior":"enabled"})",
      R"({"type":"PropriedadeDaPlaca","placa":"Ethernet","palavra":"*InterruptModeration","anterior":"1"})",
      R"({"type":"RedeAdaptador","recurso":"Lso","placas":["Ethernet","Wi-Fi"]})",
      modo_de_tela,
  };
  // A type added without a sample, or a sample without a type, stops the build here instead of
  // going untested.
  static_assert(std::size(amostras) == QUANTIDADE_DE_TIPOS_DE_MUDANCA);
  for (std::size_t i = 0; i < std::size(amostras); ++i) {
    EXPECT_TRUE(testes::ida_e_volta<ChangeRecord>(amostras[i])) << amostras[i];
    // The round trip alone would accept samples in the wrong order, or two of one type hiding a
    // type left out. Reading again gives the index to compare with the position, which exposes
    // both.
    auto lido = json::ler_texto<ChangeRecord>(amostras[i]);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->index(), i) << amostras[i];
  }
}

TEST(IdaEVolta, RegistrosDasMudancas) {
  EXPECT_TRUE(testes::ida_e_volta<ModoDeVideo>(MODO));
  EXPECT_TRUE(testes::ida_e_volta<AppliedOptimization>(fmt::format(
      R"({{"optimization_id":"plano_de_energia","name":"Plano","timestamp":1765800000,"changes":[{}]}})", UMA_MUDANCA)));
  // Version 2 passes here because the record's own reader and writer carry the number as it is.
  // Refusing an unsupported version is the work of ler_diario, whose tests expect an error for
  // this same number.
  EXPECT_TRUE(testes::ida_e_volta<Pendencia>(fmt::format(
      R"({{"schema_version":2,"id":"lote","nome":"Lote","intencao":"Reverter","quando":1765800001,"mudancas":[{}]}})", UMA_MUDANCA)));
  // A plain raw literal, not a format string, so its braces are single. It is checked alone and
  // then placed inside the actions of an OptimizationResult. The negative exit code keeps the
  // field's sign under test.
  const std::string acao =
      R"({"name":"passo","status":"VerificationFailed","message":"m","before_value":"0","expected_value":"1","after_value":"2","exit_code":-3,"stdout":"o","stderr":"e","duration_ms":12,"unsupported_reason":"r"})";
  EXPECT_TRUE(testes::ida_e_volta<ActionResult>(acao));
  EXPECT_TRUE(testes::ida_e_volta<OptimizationResult>(fmt::format(
      R"({{"id":"i","name":"n","success":true,"applied":true,"message":"m","requires_restart":true,"requires_logoff":true,"duration_ms":40,"changes_count":1,"changes":["c"],"actions":[{}]}})",
      acao)));
}

}  // namespace
}  // namespace quelmo::mudancas
