// The rows "Vazezevr agora" applies, by level, filter, condition and state.
#include <gtest/gtest.h>

#include "ajustes/condicoes.hpp"
#include "ajustes/niveis.hpp"
#include "ajustes/selecao.hpp"
#include "ambiente_de_leitura.hpp"

namespace quelmo::ajustes {
namespace {

namespace tl = quelmo::teste;

using tl::BOOT;
using tl::dword;
using tl::MaquinaDeTeste;
using tl::PcDeLeitura;
using tl::Raiz;
using tl::texto;
using Ids = std::vector<std::string_view>;

// A factory machine on which every member of every level differs from its target, and neither
// condition (Game DVR on, automatic Game Mode off) holds. Its clock runs at real speed: the stored
// condition readings must stay fresh (30 s) across a whole selection on a loaded machine.
MaquinaDeTeste tudo_por_fazer() {
  return MaquinaDeTeste("windows11-de-fabrica")
      .fator_do_relogio(1)
      .valor(Raiz::HKLM, std::string(BOOT), "numproc", texto("4"))
      .valor(Raiz::HKLM, std::string(BOOT), "useplatformclock", texto("Yes"))
      .valor(Raiz::HKCU, "Control Panel\\Accessibility\\StickyKeys", "Flags", texto("511"))
      .valor(Raiz::HKCU, "System\\GameConfigStore", "GameDVR_Enabled", dword(0))
      .valor(Raiz::HKCU, "Software\\Microsoft\\GameBar", "AutoGameModeEnabled", dword(1));
}

Ids selecionar(std::optional<std::vector<std::string>> only, std::optional<NivelDeAjustes> nivel,
               const std::vector<mudancas::AppliedOptimization>& historico = {}) {
  Ids r;
  auto s = ajustes_para_vazezevr_agora(std::move(only), nivel, historico);
  while (const OptimizationEntry* e = s.proximo()) r.push_back(e->id);
  return r;
}

TEST(SelecaoParaVazezevrAgora, CadaNivelPegaSeusMembros) {
  PcDeLeitura pc(tudo_por_fazer());
  EXPECT_EQ(selecionar(std::nullopt, NivelDeAjustes::Seguro), ajustes_do_nivel(NivelDeAjustes::Seguro));
  EXPECT_EQ(selecionar(std::nullopt, NivelDeAjustes::Competitivo), ajustes_do_nivel(NivelDeAjustes::Competitivo));
  // Experimental is never applied as a batch: only the rows that go by themselves.
  const Ids automaticos = {"plano_quelmo", "mouse_precision_off", "clear_boot_limits", "remove_forced_hpet",
                           "accessibility_keys_off"};
  EXPECT_EQ(selecionar(std::nullopt, NivelDeAjustes::Experimental), automaticos);
  EXPECT_EQ(selecionar(std::nullopt, std::nullopt), automaticos);
}

TEST(SelecaoParaVazezevrAgora, FiltroDoChamador) {
  PcDeLeitura pc(tudo_por_fazer());
  EXPECT_EQ(selecionar(std::vector<std::string>{}, NivelDeAjustes::Competitivo), Ids{});
  EXPECT_EQ(selecionar(std::vector<std::string>{"timer_global_win11", "mouse_precision_off", "nao_existe"},
                       NivelDeAjustes::Competitivo),
            (Ids{"mouse_precision_off", "timer_global_win11"}));
  // A level-only row named by the caller still needs its level.
  EXPECT_EQ(selecionar(std::vector<std::string>{"timer_global_win11", "gpu_msi_mode"}, std::nullopt), Ids{});
  EXPECT_EQ(selecionar(std::vector<std::string>{"windowed_game_optimizations"}, NivelDeAjustes::Seguro), Ids{});
  EXPECT_EQ(selecionar(std::vector<std::string>{"windowed_game_optimizations"}, NivelDeAjustes::Competitivo),
            Ids{"windowed_game_optimizations"});
}

TEST(SelecaoParaVazezevrAgora, SoOQueOWindowsAindaNaoTem) {
  PcDeLeitura pc(tudo_por_fazer()
                     .valor(Raiz::HKCU, "Control Panel\\Mouse", "MouseSpeed", texto("0"))
                     .valor(Raiz::HKCU, "Control Panel\\Mouse", "MouseThreshold1", texto("0"))
                     .valor(Raiz::HKCU, "Control Panel\\Mouse", "MouseThreshold2", texto("0")));
  EXPECT_EQ(selecionar(std::nullopt, NivelDeAjustes::Seguro),
            (Ids{"plano_quelmo", "clear_boot_limits", "remove_forced_hpet", "accessibility_keys_off"}));
  EXPECT_EQ(selecionar(std::nullopt, NivelDeAjustes::Seguro, {tl::entrada("plano_quelmo")}),
            (Ids{"clear_boot_limits", "remove_forced_hpet", "accessibility_keys_off"}));
}

TEST(SelecaoParaVazezevrAgora, CondicaoQueValeLevaALinhaSozinha) {
  PcDeLeitura pc(tudo_por_fazer()
                     .valor(Raiz::HKCU, "System\\GameConfigStore", "GameDVR_Enabled", dword(1))
                     .valor(Raiz::HKCU, "Software\\Microsoft\\GameBar", "AutoGameModeEnabled", dword(0)));
  const Ids r = selecionar(std::nullopt, std::nullopt);
  EXPECT_EQ(r, (Ids{"plano_quelmo", "disable_gamedvr", "windows_game_mode_on", "mouse_precision_off",
                    "clear_boot_limits", "remove_forced_hpet", "accessibility_keys_off"}));
  // The readings made for the choice are kept for the next callers.
  EXPECT_EQ(condicao_em_cache(ClasseDoAjuste::CondicaoGameDvr), LeituraDaCondicao::Sim);
  EXPECT_EQ(condicao_em_cache(ClasseDoAjuste::CondicaoModoDeJogo), LeituraDaCondicao::Sim);
}

TEST(SelecaoParaVazezevrAgora, LeituraGuardadaDecideSemLerDeNovo) {
  PcDeLeitura pc(tudo_por_fazer().valor(Raiz::HKCU, "System\\GameConfigStore", "GameDVR_Enabled", dword(1)));
  // A fresh stored "does not hold" wins over what the registry says now; not known counts as not holding.
  guardar_estado_lido_do_ajuste(ClasseDoAjuste::CondicaoGameDvr, LeituraDaCondicao::NaoSabe);
  EXPECT_EQ(selecionar(std::vector<std::string>{"disable_gamedvr"}, NivelDeAjustes::Experimental), Ids{});
  tl::esquecer_leituras();
  EXPECT_EQ(selecionar(std::vector<std::string>{"disable_gamedvr"}, NivelDeAjustes::Experimental),
            Ids{"disable_gamedvr"});
}

TEST(SelecaoParaVazezevrAgora, DesligadoPelaEquipeNaoEntra) {
  PcDeLeitura pc(tudo_por_fazer());
  substituir_ajustes_desligados({"clear_boot_limits", "timer_global_win11"});
  const Ids r = selecionar(std::nullopt, NivelDeAjustes::Competitivo);
  EXPECT_EQ(std::count(r.begin(), r.end(), "clear_boot_limits"), 0);
  EXPECT_EQ(std::count(r.begin(), r.end(), "timer_global_win11"), 0);
  EXPECT_EQ(r.size(), ajustes_do_nivel(NivelDeAjustes::Competitivo).size());
}

}  // namespace
}  // namespace quelmo::ajustes
