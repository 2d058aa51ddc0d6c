// Putting driver changes back through the recording fakes of the vendor libraries: what reaches the
// driver's stored settings, what the library is asked, and the texts of each refusal.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "mudancas/drivers.hpp"
#include "mudancas/setters.hpp"
#include "so/plataforma.hpp"
#include "simulado/hardware/drivers_simulados.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;
using namespace mudancas;

// Setting ids as the driver knows them. The refusal texts print them as eight hexadecimal digits,
// so the expected messages below repeat these same values.
constexpr std::uint32_t kLimitadorDeQuadros = 0x10835002;
constexpr std::uint32_t kEnergia = 0x1057EB71;
constexpr std::uint32_t kVsync = 0x00A879CF;

// Turns success into a visible text, so a call that wrongly succeeds shows up as a plain string
// difference against the expected refusal.
std::string erro(const Resultado<void>& r) { return r ? std::string("(sucesso)") : r.error(); }

struct ComNvidia {
  sim::MaquinaPronta pc = sim::MaquinaDeTeste().fator_do_relogio(1).criar();
  so::GuardaDePlataforma guarda{pc.plataforma};
  // Members are initialised before the constructor body runs, so the machine and its guard are
  // ready when the fake driver state is stored in it.
  explicit ComNvidia(const sim::NvidiaSimulada& n) { sim::definir_nvidia_simulada(*pc.maquina, n); }
  // Reads the settings the driver has stored, not those held in an open session. Comparing two of
  // these reveals whether anything was really saved.
  sim::NvidiaSimulada agora() { return sim::ler_nvidia_simulada(*pc.maquina); }
  std::vector<std::string> chamadas() { return sim::chamadas_do_driver(pc.plataforma->driver_nvidia.get()); }
  // Every session the undo opened was closed.
  void sessoes_fechadas() {
    // Counts up for each session created and down for each one destroyed over the whole life of
    // the fixture, so several undos in one test have to balance to zero together.
    int abertas = 0;
    for (const auto& c : chamadas()) {
      if (c == "criar_sessao") ++abertas;
      if (c.starts_with("destruir_sessao")) --abertas;
    }
    EXPECT_EQ(abertas, 0);
  }
};

// The starting point for most NVIDIA tests: a global profile with two settings, one game profile
// that existed beforehand, and one whose name carries the QUELMO prefix.
sim::NvidiaSimulada nvidia_com_jogo() {
  sim::NvidiaSimulada n;
  n.base.ajustes = {{kEnergia, 1}, {kVsync, 0}};
  n.perfis.push_back({"GTA V", {"gta5.exe"}, {{kLimitadorDeQuadros, 60}, {kVsync, 1}}});
  n.perfis.push_back({"QUELMO - cs2.exe", {"cs2.exe"}, {{kLimitadorDeQuadros, 144}}});
  return n;
}

TEST(DriverNvidia, ValorAnteriorNumeroVoltaPalavraVoltaAoPadrao) {
  ComNvidia d(nvidia_com_jogo());
  // Blanks around the number are ignored, so " 0 " changes the energy setting from 1 to 0. The
  // next two calls hold no number and remove the setting instead. The texture setting was never
  // stored, and removing it still succeeds.
  ASSERT_TRUE(reverter_driver_nvidia({"energia", " 0 "}));
  ASSERT_TRUE(reverter_driver_nvidia({"vsync", "padrao"}));
  ASSERT_TRUE(reverter_driver_nvidia({"textura", ""}));
  EXPECT_EQ(d.agora().base.ajustes, (std::map<std::uint32_t, std::uint32_t>{{kEnergia, 0}}));
  d.sessoes_fechadas();
}

TEST(DriverNvidia, RecusasDaOpcaoEDoDriver) {
  auto n = nvidia_com_jogo();
  // Changes the name the fake driver reports for this id. The undo compares that name with the one
  // it expects before writing, so an id that means something else in this driver is refused.
  n.nomes[kVsync] = "Anisotropic filtering";
  n.nomes[0x00CE2691] = "";
  ComNvidia d(n);
  const auto antes = d.agora();
  EXPECT_EQ(erro(reverter_driver_nvidia({"turbo", "1"})), "não conheço o ajuste de driver \"turbo\".");
  EXPECT_EQ(erro(reverter_driver_nvidia({"vsync", "1"})),
            "recusei mexer em \"Sincronização vertical: desligada\": o driver chama o ajuste 0x00A879CF de "
            "\"anisotropic filtering\", e eu esperava algo com \"vertical sync\". Escrever assim mudaria uma opção "
            "que você não pediu.");
  EXPECT_EQ(erro(reverter_driver_nvidia({"textura", "1"})),
            "recusei mexer em \"Filtragem de textura: desempenho\": este driver não soube me dizer o nome do ajuste "
            "0x00CE2691, e sem conferir isso eu não escrevo.");
  // None of the three refusals may leave a trace in the stored settings, whichever check stopped
  // them.
  EXPECT_EQ(d.agora(), antes);
  d.sessoes_fechadas();
}

TEST(DriverNvidia, FalhasDaBibliotecaComSeusTextos) {
  struct Caso {
    const char* operacao;
    const char* esperado;
  };
  // The cases follow the order of the work: open the session, load, write, save. Each failure has
  // its own text, and in all of them the session must still be closed.
  for (const Caso& c : {
           Caso{"nvidia.criar_sessao", "não consegui abrir a configuração do driver da NVIDIA."},
           Caso{"nvidia.carregar_ajustes", "não consegui ler a configuração atual do driver da NVIDIA."},
           Caso{"nvidia.gravar_ajuste", "o driver da NVIDIA recusou o ajuste 0x1057EB71. Nada foi alterado."},
           Caso{"nvidia.salvar_ajustes",
                "mudei a configuração mas o driver não deixou salvar. Rode o QUELMO como administrador."},
       }) {
    SCOPED_TRACE(c.operacao);
    ComNvidia d(nvidia_com_jogo());
    d.pc.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.falhas.push_back({c.operacao, "*", {}, 0});
      return {};
    });
    const auto antes = d.agora();
    EXPECT_EQ(erro(reverter_driver_nvidia({"energia", "0"})), c.esperado);
    // Matters most for the save case: there the new value was already written into the session,
    // yet the stored settings must not show it.
    EXPECT_EQ(d.agora(), antes);
    d.sessoes_fechadas();
  }
  // Here the library itself doesn't load, for one of two reasons. The undo must pass on the same
  // note that nota_do_driver_nvidia gives for that reason.
  for (std::uint32_t motivo : {1u, 2u}) {
    sim::NvidiaSimulada n;
    n.carga = motivo;
    ComNvidia d(n);
    EXPECT_EQ(erro(reverter_driver_nvidia({"energia", "0"})), nota_do_driver_nvidia(motivo));
  }
}

// The second option is unknown: the first was already written into the session, but nothing is
// saved, so the driver's stored settings stay as they were.
TEST(PerfilNvidia, OpcaoDesconhecidaNoMeioNaoSalvaNada) {
  ComNvidia d(nvidia_com_jogo());
  const auto antes = d.agora();
  EXPECT_EQ(erro(reverter_perfil_nvidia({"gta5.exe", "GTA V", false, {{"vsync", "0"}, {"nitro", "1"}}})),
            "não conheço o ajuste de driver \"nitro\".");
  EXPECT_EQ(d.agora(), antes);
  d.sessoes_fechadas();
  // The same profile with valid options only. The vsync value goes from 1 to 0, and the limiter's
  // 60 is removed instead of being replaced by a number.
  ASSERT_TRUE(reverter_perfil_nvidia({"gta5.exe", "GTA V", false, {{"vsync", "0"}, {"limitador", "padrao"}}}));
  EXPECT_EQ(d.agora().perfis[0].ajustes, (std::map<std::uint32_t, std::uint32_t>{{kVsync, 0}}));
}

TEST(PerfilNvidia, PerfilCriadoEApagadoEAplicacaoAusenteNaoEFalha) {
  ComNvidia d(nvidia_com_jogo());
  // The true flag says the profile was created for this limit, so undoing it deletes the whole
  // profile and not just the limiter. That leaves one of the two.
  ASSERT_TRUE(reverter_limite_nvidia({"cs2.exe", 144, true, "padrao", std::nullopt}));
  ASSERT_EQ(d.agora().perfis.size(), 1u);
  EXPECT_EQ(d.agora().perfis[0].nome, "GTA V");
  // Deleted already (a retry after a crash): nothing to delete.
  EXPECT_TRUE(reverter_limite_nvidia({"cs2.exe", 144, true, "padrao", std::nullopt}));
  // An application the driver doesn't know has nothing to restore, so this counts as done.
  // Reporting a failure would keep the change in the history with no way to finish it.
  EXPECT_TRUE(reverter_smooth_motion_nvidia({"naoinstalado.exe", false, "0"}));
  // The recorded full path names the application; the driver finds it stored by file name.
  ASSERT_TRUE(reverter_limite_nvidia({"gta5.exe", 30, false, "45", R"(D:\Jogos\GTA V\GTA5.exe)"}));
  EXPECT_EQ(d.agora().perfis[0].ajustes.at(kLimitadorDeQuadros), 45u);
  // Without a recorded path the executable name alone is enough to find the profile.
  ASSERT_TRUE(reverter_limite_nvidia({"gta5.exe", 30, false, "50", std::nullopt}));
  EXPECT_EQ(d.agora().perfis[0].ajustes.at(kLimitadorDeQuadros), 50u);
  d.sessoes_fechadas();
}

TEST(PerfilNvidia, NomesQueNaoSaoDeJogoOuSemPerfisPorJogo) {
  auto n = nvidia_com_jogo();
  // Simulates a driver with no profiles per game. The limit and the smooth motion undo each have
  // their own refusal text for it.
  n.perfis_por_jogo = false;
  ComNvidia d(n);
  EXPECT_EQ(erro(reverter_limite_nvidia({"gta5.exe", 30, false, "45", std::nullopt})),
            "este driver não oferece perfil por jogo, então não consegui desfazer o limite.");
  EXPECT_EQ(erro(reverter_smooth_motion_nvidia({"gta5.exe", false, "0"})), "este driver não oferece perfil por jogo.");
  // A full path, a missing extension, a forbidden character, an empty name, stray blanks and a
  // wildcard are all refused. Names are not trimmed, unlike the recorded values, so " gta5.exe" is
  // an error.
  for (const char* nome : {R"(C:\Jogos\gta5.exe)", "gta5", "a|b.exe", "", " gta5.exe", "gta5.exe\t", "*.exe"}) {
    EXPECT_EQ(erro(reverter_perfil_nvidia({nome, "x", false, {}})),
              fmt::format("\"{}\" não é o nome do arquivo de um jogo. O limite fica amarrado ao nome do executável, "
                          "como FiveM_GTAProcess.exe.",
                          nome));
  }
  // The file name is valid here. Only the recorded path is too long, and it must be refused rather
  // than cut short, since a cut path could name something else.
  EXPECT_EQ(erro(reverter_limite_nvidia({"gta5.exe", 30, false, "45", std::string(2048, 'c')})),
            "o caminho do jogo é longo demais para o driver.");
}

// ---- AMD ----

TEST(DriverAmd, NumeroAntesDoInterruptor) {
  auto pc = sim::MaquinaDeTeste().fator_do_relogio(1).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  sim::AmdSimulada a;
  // Feature 2 is the one behind amd-frtc. It starts available, switched on and with the number 60.
  a.recursos[2] = {true, true, 60};
  sim::definir_amd_simulada(*pc.maquina, a);
  // The value holds the switch and then the number: "0:144" means off with 144 stored. Both parts
  // have to be restored, even though the feature ends up switched off.
  ASSERT_TRUE(reverter_driver_amd({"amd-frtc", "0:144"}));
  ASSERT_TRUE(reverter_driver_amd({"amd-antilag", " 1 "}));
  const auto agora = sim::ler_amd_simulada(*pc.maquina);
  EXPECT_EQ(agora.recursos.at(2), (sim::Recurso3dSimuladoAmd{true, false, 144}));
  EXPECT_TRUE(agora.recursos.at(0).ligado);
  const auto chamadas = sim::chamadas_do_driver(pc.plataforma->driver_amd.get());
  const auto inicio = std::find(chamadas.begin(), chamadas.end(), "obter_recurso 2");
  // If the call was never made, inicio equals the end and the distance is 0, so the test stops
  // here before the iterators below run past the end.
  ASSERT_GE(chamadas.end() - inicio, 4);
  const std::vector<std::string> frtc(inicio, inicio + 4);
  // The number is set before the switch, and the feature is released last. The log is compared as
  // a block so that another order, or a call in between, fails.
  EXPECT_EQ(frtc, (std::vector<std::string>{"obter_recurso 2", "definir_numero 2 144", "ligar 2 0", "soltar_recurso 2"}));
  EXPECT_EQ(std::count(chamadas.begin(), chamadas.end(), "carregar"), 1) << "the library is opened once";
}

TEST(DriverAmd, Recusas) {
  // Makes the switch of feature 3 fail with code 3. Only amd-rsr reaches that call below; the
  // other refusals come from earlier checks.
  auto pc = sim::MaquinaDeTeste().fator_do_relogio(1).falha("amd.ligar", "3", 3).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  sim::AmdSimulada a;
  // Marks feature 1, the one behind amd-afmf, as not available, which gives the text saying that
  // it is gone from the driver.
  a.recursos[1] = {false, false, 0};
  sim::definir_amd_simulada(*pc.maquina, a);
  // The switch part has to be 0 or 1, so "2" is unreadable. So is "1:", where a number is
  // announced but missing.
  EXPECT_EQ(erro(reverter_driver_amd({"amd-frtc", "2"})), "o valor anterior de amd-frtc está ilegível no histórico");
  EXPECT_EQ(erro(reverter_driver_amd({"amd-frtc", "1:"})), "o valor anterior de amd-frtc está ilegível no histórico");
  EXPECT_EQ(erro(reverter_driver_amd({"amd-boost", "1"})), "não conheço o ajuste AMD \"amd-boost\"");
  EXPECT_EQ(erro(reverter_driver_amd({"amd-afmf", "1"})), "AMD Fluid Motion Frames sumiu do driver");
  EXPECT_EQ(erro(reverter_driver_amd({"amd-rsr", "1:80"})), "o driver recusou devolver Radeon Super Resolution");
  sim::AmdSimulada sem;
  sem.carga = 1;
  auto outro = sim::MaquinaDeTeste().fator_do_relogio(1).criar();
  // This second guard makes the new machine current while the first one still exists. The guards
  // are destroyed in reverse order, which undoes the nesting correctly.
  so::GuardaDePlataforma g2(outro.plataforma);
  sim::definir_amd_simulada(*outro.maquina, sem);
  EXPECT_EQ(erro(reverter_driver_amd({"amd-rsr", "1"})), "Estes ajustes são para placas AMD Radeon.");
}

// ---- Intel ----

TEST(DriverIntel, ValorAnteriorConfereComOAjuste) {
  auto pc = sim::MaquinaDeTeste().fator_do_relogio(1).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  sim::definir_intel_simulada(*pc.maquina, sim::IntelSimulada{});
  // The value holds the switch 1 and the limit -3. They are packed into 64 bits, with the switch
  // in the low half and the limit in the high half, where -3 as 32-bit two's complement is
  // 0xFFFFFFFD.
  ASSERT_TRUE(reverter_driver_intel({"intel-limite", "l:1:-3"}));
  ASSERT_TRUE(reverter_driver_intel({"intel-latencia", " e:2 "}));
  const auto agora = sim::ler_intel_simulada(*pc.maquina);
  EXPECT_EQ(agora.recursos.at(so::CTL_3D_FEATURE_FRAME_LIMIT), 1ull | (0xFFFFFFFDull << 32));
  EXPECT_EQ(agora.recursos.at(so::CTL_3D_FEATURE_LOW_LATENCY), 2u);
  // The text is well formed but of the wrong kind: the limit needs an "l" value and the latency an
  // "e" value. An unknown setting gets the same answer.
  EXPECT_EQ(erro(reverter_driver_intel({"intel-limite", "e:1"})), "o histórico de intel-limite não confere com o ajuste");
  EXPECT_EQ(erro(reverter_driver_intel({"intel-latencia", "l:0:60"})),
            "o histórico de intel-latencia não confere com o ajuste");
  EXPECT_EQ(erro(reverter_driver_intel({"intel-outro", "e:1"})), "o histórico de intel-outro não confere com o ajuste");
  // Each text breaks the format in its own way, such as a switch of 2, a negative "e" value, or a
  // missing or extra part. "e:-1" is reported as unreadable and not as a mismatch, so the format
  // is checked before the kind.
  for (const char* ruim : {"l:2:60", "e:-1", "l:1", "x:1", "", "e:1:2"})
    EXPECT_EQ(erro(reverter_driver_intel({"intel-limite", ruim})), "o valor anterior de intel-limite está ilegível no histórico")
        << ruim;
}

TEST(DriverIntel, DriverQueRecusaOuFaltaDizPorque) {
  // Every call that reads or writes a 3D feature fails, so the undo must report the driver's
  // refusal and name the setting.
  auto pc = sim::MaquinaDeTeste().fator_do_relogio(1).falha("intel.get_set_3d", "*", 0x40000001).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  sim::definir_intel_simulada(*pc.maquina, sim::IntelSimulada{});
  EXPECT_EQ(erro(reverter_driver_intel({"intel-latencia", "e:1"})), "o driver Intel recusou devolver intel-latencia");
  sim::IntelSimulada sem;
  sem.carga = 2;
  auto outro = sim::MaquinaDeTeste().fator_do_relogio(1).criar();
  so::GuardaDePlataforma g2(outro.plataforma);
  sim::definir_intel_simulada(*outro.maquina, sem);
  EXPECT_EQ(erro(reverter_driver_intel({"intel-latencia", "e:1"})),
            "Encontrei uma placa Intel, mas o driver não respondeu ao QUELMO. Atualize o driver da Intel (Intel "
            "Graphics Software) e tente de novo. Nada foi alterado.");
}

TEST(NumeroAnterior, SoDecimaisSemSinalDe32Bits) {
  struct Caso {
    const char* texto;
    std::optional<std::uint32_t> esperado;
  };
  // The limits are exact: 4294967295 is the largest 32-bit value and is accepted, one more is
  // refused. A single leading plus is allowed, "007" is read as decimal 7, and the blanks trimmed
  // from the ends include the no-break space and the ideographic space.
  for (const Caso& c : {Caso{"", std::nullopt}, Caso{"-1", std::nullopt}, Caso{"padrao", std::nullopt},
                        Caso{"4294967296", std::nullopt}, Caso{"+", std::nullopt}, Caso{"++1", std::nullopt},
                        Caso{"0x10", std::nullopt}, Caso{"1 2", std::nullopt}, Caso{" +42 ", 42u},
                        Caso{"\u00A04294967295\u3000", 4294967295u}, Caso{"007", 7u}}) {
    EXPECT_EQ(ler_numero_anterior(c.texto), c.esperado) << "«" << c.texto << "»";
  }
}

}  // namespace
}  // namespace quelmo::testes
