// Forgotten frame caps: the driver's global profile (read under a deadline), RivaTuner, an Unreal
// game's GameUserSettings.ini and Roblox's settings, each judged against the fastest monitor.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/textos.hpp"
#include "driver/nvidia_com_prazo.hpp"
#include "jogos/tetos_escondidos.hpp"
#include "so/fim_do_processo.hpp"
#include "so/plataforma.hpp"
#include "simulado/hardware/drivers_simulados.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "../comum/esperar_no_relogio.hpp"

namespace quelmo::jogos {
namespace {

namespace sim = so::simulado;
using Json = nlohmann::ordered_json;

const std::string kLocal = R"(C:\Users\jogador\AppData\Local)";
const std::string kFortnite = kLocal + R"(\FortniteGame\Saved\Config\WindowsClient\GameUserSettings.ini)";
const std::string kRoblox = kLocal + R"(\Roblox\GlobalBasicSettings_13.xml)";

// A 1920×1080 output per rate; none: no monitor on the desktop.
void monitores_a(sim::Maquina& m, std::vector<std::uint32_t> hz) {
  // Only the screens are replaced; the graphics cards and the rest of the hardware stay as they
  // were.
  auto h = sim::ler_hardware(m);
  std::vector<sim::TelaSimulada> telas;
  for (std::size_t i = 0; i < hz.size(); ++i) {
    sim::TelaSimulada t;
    t.dispositivo = R"(\\.\DISPLAY)" + std::to_string(i + 1);
    so::ModoDeTela modo{1920, 1080, 32, hz[i]};
    modo.x = static_cast<std::int32_t>(1920 * i);
    t.atual = modo;
    t.modos = {modo};
    t.monitores = {sim::MonitorSimulado{}};
    t.monitores[0].instancia = "DISPLAY\\GSM5BBF\\1&a&0&UID" + std::to_string(i + 1);
    telas.push_back(std::move(t));
  }
  h.telas = std::move(telas);
  // A failed ASSERT leaves only this helper, so the test that called it goes on.
  ASSERT_TRUE(sim::definir_hardware(m, h));
}

// The machine's own file on the host, where the test sets its time.
std::filesystem::path no_hospedeiro(sim::Maquina& m, std::string caminho) {
  // Maps a Windows path onto the disk's folder: `C:\Users\a` becomes `C/Users/a` under it.
  // `substr(3)` skips the letter, the colon and the slash, so the path has to start with a drive.
  std::replace(caminho.begin(), caminho.end(), '\\', '/');
  return std::filesystem::path(m.pasta_do_disco()) / caminho.substr(0, 1) / caminho.substr(3);
}

void escrever(const std::string& caminho, const std::string& texto) {
  ASSERT_TRUE(so::arquivos().criar_pastas(*base::pasta_de(caminho)));
  ASSERT_TRUE(so::arquivos().escrever(caminho, texto)) << caminho;
}

// An empty reading, the fixture's default, keeps the driver out of the tests of the other sources.
LeituraDaNvidia sem_nvidia() { return {}; }

// desktop-gamer: Fortnite installed with its heavy defaults (no cap), no Roblox.
class Tetos : public ::testing::Test {
 protected:
  // `pc_` is declared before `guarda_` because the guard is built from its platform; members are
  // built in that order and destroyed in reverse.
  explicit Tetos(sim::MaquinaDeTeste m = sim::MaquinaDeTeste()) : pc_(m.criar()), guarda_(pc_.plataforma) {}
  sim::Maquina& maquina() { return *pc_.maquina; }
  Json procurar(const std::function<LeituraDaNvidia()>& nv = sem_nvidia) {
    return tetos_para_json(procurar_tetos_escondidos(nv));
  }
  Json tetos(const std::function<LeituraDaNvidia()>& nv = sem_nvidia) { return procurar(nv)["tetos"]; }
  sim::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
};

TEST(TetosPecas, RobloxAbaixoDoMonitor) {
  struct Caso {
    std::int64_t valor;
    std::optional<std::uint32_t> hz;
    std::optional<std::optional<std::uint32_t>> esperado;  // none: no entry; inner none: fps null
  };
  // The cases follow one rule: a cap is reported when it is more than 1 below the monitor's rate.
  // At 240 Hz, 239 is left alone and 238 is reported. The value -1 is weighed as 60, so it is
  // silent up to 61 Hz and reported from 62, with fps left null. With no known monitor the
  // positive caps that fit in 32 bits are reported; zero and -5 are not.
  const Caso casos[] = {
      {-1, 60, std::nullopt},
      {-1, 61, std::nullopt},
      {-1, 62, std::optional<std::uint32_t>{}},
      {-1, 144, std::optional<std::uint32_t>{}},
      {-1, std::nullopt, std::optional<std::uint32_t>{}},
      {240, 240, std::nullopt},
      {239, 240, std::nullopt},
      {238, 240, 238u},
      {60, std::nullopt, 60u},
      {0, 144, std::nullopt},
      {-5, 144, std::nullopt},
      {4294967296, std::nullopt, std::nullopt},  // low 32 bits all zero
      {4294967356, std::nullopt, std::nullopt},  // past 32 bits: not 60
      {4294967295, std::nullopt, 4294967295u},
  };
  for (const auto& c : casos) {
    auto r = teto_do_roblox(c.valor, c.hz, "x.xml");
    ASSERT_EQ(r.has_value(), c.esperado.has_value()) << c.valor << " em " << c.hz.value_or(0);
    if (r) {
      EXPECT_EQ(r->fps, *c.esperado) << c.valor;
    }
  }
}

TEST(TetosPecas, ValorDoRoblox) {
  // The whole content has to be one signed number: spaces around it and a plus sign are accepted,
  // `6a0` and `+-1` are not, and twenty nines overflow 64 bits. The setting's name is
  // case-sensitive, and of two entries the first counts.
  const std::pair<std::string, std::optional<std::int64_t>> casos[] = {
      {R"(<int name="FramerateCap">-1</int>)", -1},
      {R"(<int name="FramerateCap"> +144 </int>)", 144},
      {R"(<int name="FramerateCap">6a0</int>)", std::nullopt},
      {R"(<int name="FramerateCap">+-1</int>)", std::nullopt},
      {R"(<int name="FramerateCap"></int>)", std::nullopt},
      {R"(<int name="FramerateCap">99999999999999999999</int>)", std::nullopt},
      {R"(<int name="framerateCap">60</int>)", std::nullopt},
      {R"(<int name="FramerateCap">60</int><int name="FramerateCap">30</int>)", 60},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(ler_teto_do_roblox(texto), esperado) << texto;
}

TEST(TetosPecas, IniDaUnreal) {
  struct Caso {
    std::string texto;
    IniDaUnreal esperado;
  };
  // A cap of 59.5 becomes 60 and 1e20 is held at the largest 32-bit value, while negative,
  // infinite or non-numeric caps give none. Of repeated keys the last counts even if it is
  // invalid: 144 and then -1 leaves no cap, whereas for Roblox the first entry wins. Keys ignore
  // case and the spaces around them, sections make no difference, and vertical sync is on for the
  // word true in any case, not for 1.
  const Caso casos[] = {
      {"FrameRateLimit=60.000000\r\n", {60, false}},
      {"FrameRateLimit=0.000000\r\n", {0, false}},
      {"FrameRateLimit=-1\r\n", {std::nullopt, false}},
      {"FrameRateLimit=59.5\n", {60, false}},
      {"FrameRateLimit=abc\n", {std::nullopt, false}},
      {"FrameRateLimit=1e20\n", {4294967295u, false}},
      {"FrameRateLimit=inf\n", {std::nullopt, false}},
      {"FrameRateLimit=144.000000\r\nFrameRateLimit=30.000000\r\n", {30, false}},
      {"FrameRateLimit=144\nFrameRateLimit=-1\n", {std::nullopt, false}},
      {"bUseVSync=True\r\n", {std::nullopt, true}},
      {"  buseVsync  =  TRUE  \n", {std::nullopt, true}},
      {"bUseVSync=True\nbUseVSync=False\n", {std::nullopt, false}},
      {"bUseVSync=1\n", {std::nullopt, false}},
      {"[A]\nframeratelimit = 90\n[B]\nOutra=1\nsem igual\n", {90, false}},
  };
  for (const auto& c : casos) EXPECT_EQ(ler_ini_da_unreal(c.texto), c.esperado) << c.texto;
}

TEST(TetosPecas, PastasCandidatasDaUnreal) {
  // The order is the program's stem without `-Win64-Shipping`, then the folder above Binaries,
  // then the one above that.
  EXPECT_EQ(pastas_candidatas_da_unreal(R"(D:\Games\Title\TitleGame\Binaries\Win64\TitleClient-Win64-Shipping.exe)"),
            (std::vector<std::string>{"TitleClient", "TitleGame", "Title"}));
  EXPECT_EQ(pastas_candidatas_da_unreal(
                R"(C:\Program Files\Epic Games\Fortnite\FortniteGame\Binaries\Win64\FortniteClient-Win64-Shipping.exe)"),
            (std::vector<std::string>{"FortniteClient", "FortniteGame", "Fortnite"}));
  // The stem and the folder above Binaries are one name told apart by case only.
  EXPECT_EQ(pastas_candidatas_da_unreal(R"(C:\Jogo\binaries\jogo.exe)"), (std::vector<std::string>{"jogo"}));
  // Without a Binaries folder, or with one straight under the drive, there is no project folder to
  // name and the stem stands alone.
  EXPECT_EQ(pastas_candidatas_da_unreal(R"(C:\Steam\cs2.exe)"), (std::vector<std::string>{"cs2"}));
  EXPECT_EQ(pastas_candidatas_da_unreal(R"(C:\Binaries\x.exe)"), (std::vector<std::string>{"x"}));
}

TEST_F(Tetos, LimitadorDoDriverContraOMonitor) {
  struct Caso {
    std::vector<std::uint32_t> hz;
    std::uint32_t limite;
    bool relatado;
  };
  // The same margin as for Roblox: at 144 Hz a limit of 143 is left alone and 142 is reported.
  // With two monitors the faster one counts, so 144 is reported against 165 although it is above
  // 60. With no monitor there is nothing to compare with and 143 is reported; a limit of 0 is no
  // limit.
  const Caso casos[] = {
      {{144}, 143, false}, {{144}, 141, true}, {{144}, 142, true}, {{144}, 200, false}, {{}, 143, true}, {{60, 165}, 144, true},
      {{60, 165}, 164, false}, {{144}, 0, false},
  };
  for (const auto& c : casos) {
    monitores_a(maquina(), c.hz);
    const Json r = procurar([&] { return LeituraDaNvidia{false, std::nullopt, c.limite, false}; });
    EXPECT_EQ(r["monitor_hz"], c.hz.empty() ? Json(nullptr) : Json(*std::max_element(c.hz.begin(), c.hz.end())));
    // `Json::array` is needed because nlohmann turns a braced list of string-and-value pairs into
    // an object.
    const Json esperado = c.relatado ? Json::array({{{"tipo", "LimiteGlobalNvidia"}, {"fps", c.limite}}}) : Json::array();
    EXPECT_EQ(r["tetos"], esperado) << c.limite;
  }
}

// The driver through the seam: limiter, vertical sync with its predefined flag, failures and a hang.
TEST_F(Tetos, PerfilGlobalDoDriver) {
  monitores_a(maquina(), {144});
  struct Caso {
    std::map<std::uint32_t, std::uint32_t> ajustes, predefinidos;
    Json esperado;
  };
  const Json vsync = {{"tipo", "VsyncForcadoNvidia"}};
  // A forcing value of vertical sync is reported unless it equals the predefined one. Over a
  // different predefined value, as in the last case, it is reported again.
  const Caso casos[] = {
      {{}, {}, Json::array()},
      {{{AJUSTE_LIMITADOR_NVIDIA, 100}}, {}, Json::array({{{"tipo", "LimiteGlobalNvidia"}, {"fps", 100}}})},
      {{{AJUSTE_VSYNC_NVIDIA, 0x47814940}}, {}, Json::array({vsync})},
      {{{AJUSTE_VSYNC_NVIDIA, 0x13245256}}, {}, Json::array({vsync})},
      {{{AJUSTE_VSYNC_NVIDIA, 0x08416747}}, {}, Json::array()},  // off
      {{}, {{AJUSTE_VSYNC_NVIDIA, 0x47814940}}, Json::array()},   // forced, but the driver's own default
      {{{AJUSTE_VSYNC_NVIDIA, 0x47814940}}, {{AJUSTE_VSYNC_NVIDIA, 0x47814940}}, Json::array()},
      {{{AJUSTE_VSYNC_NVIDIA, 0x47814940}}, {{AJUSTE_VSYNC_NVIDIA, 0x60925292}}, Json::array({vsync})},
  };
  for (const auto& c : casos) {
    auto n = sim::ler_nvidia_simulada(maquina());
    n.base.ajustes = c.ajustes;
    n.base.predefinidos = c.predefinidos;
    sim::definir_nvidia_simulada(maquina(), n);
    const Json r = tetos_para_json(driver::procurar_tetos_escondidos());
    EXPECT_EQ(r["tetos"], c.esperado) << c.esperado.dump();
    EXPECT_EQ(r["lacunas"], Json::array());
  }
  const auto chamadas = sim::chamadas_do_driver(so::driver_nvidia());
  // Over all the cases together, as many sessions must be destroyed as were opened.
  EXPECT_EQ(std::count(chamadas.begin(), chamadas.end(), "criar_sessao"),
            std::count_if(chamadas.begin(), chamadas.end(), [](const auto& c) { return c.starts_with("destruir_sessao"); }));
}

// Adds nothing to `Tetos` but a suite name of its own for the driver's failures.
class TetosComFalhasDoDriver : public Tetos {};

TEST_F(TetosComFalhasDoDriver, CadaEtapaDaSuaLacunaEOResto) {
  monitores_a(maquina(), {144});
  // This cap does not depend on the driver, so each case can show that the search went on after
  // the driver failed.
  escrever(kRoblox, R"(<int name="FramerateCap">-1</int>)");
  const std::pair<std::string, std::string> casos[] = {
      {"nvidia.criar_sessao", "Driver NVIDIA: não consegui abrir a configuração do driver da NVIDIA."},
      {"nvidia.carregar_ajustes", "Driver NVIDIA: não consegui ler a configuração atual do driver da NVIDIA."},
      {"nvidia.perfil_base", "Driver NVIDIA: não consegui abrir o perfil global do driver da NVIDIA."},
  };
  for (const auto& [operacao, texto] : casos) {
    maquina().mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      // The rule has to be used up by one call: the loop never clears the faults, and the next
      // case expects its own gap alone.
      sim::RegraDeFalha regra{operacao, "*", {}, 1};
      regra.efeito.codigo = 5;
      e.falhas.push_back(regra);
      return {};
    });
    const Json r = tetos_para_json(driver::procurar_tetos_escondidos());
    EXPECT_EQ(r["lacunas"], Json::array({texto})) << operacao;
    ASSERT_EQ(r["tetos"].size(), 1u) << operacao;
    EXPECT_EQ(r["tetos"][0]["tipo"], "RobloxLimitado");
  }
  // No NVIDIA card (an AMD PC with the library present): nothing, not even a gap.
  auto h = sim::ler_hardware(maquina());
  for (auto& p : h.placas) p.id_pnp = "PCI\\VEN_1002&DEV_744C&SUBSYS_0E3B1DA2&REV_C8";
  ASSERT_TRUE(sim::definir_hardware(maquina(), h));
  auto n = sim::ler_nvidia_simulada(maquina());
  // A limit of 30 would be reported at 144 Hz if the driver's reading were used. The single entry
  // left is Roblox's.
  n.base.ajustes[AJUSTE_LIMITADOR_NVIDIA] = 30;
  sim::definir_nvidia_simulada(maquina(), n);
  const Json r = tetos_para_json(driver::procurar_tetos_escondidos());
  EXPECT_EQ(r["lacunas"], Json::array());
  EXPECT_EQ(r["tetos"].size(), 1u);
}

TEST_F(TetosComFalhasDoDriver, UmDriverTravadoNaoSeguraABusca) {
  monitores_a(maquina(), {144});
  escrever(kRoblox, R"(<int name="FramerateCap">-1</int>)");
  const std::pair<std::string, std::string> casos[] = {
      {"nvidia.criar_sessao", "ao abrir a configuração"},
      {"nvidia.carregar_ajustes", "ao ler a configuração atual"},
      {"nvidia.perfil_base", "ao abrir o perfil global"},
  };
  for (const auto& [operacao, etapa] : casos) {
    maquina().mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      sim::RegraDeFalha regra{operacao, "*", {}, 1};
      regra.efeito.tipo = sim::EfeitoDeFalha::Tipo::Travar;
      e.falhas.push_back(regra);
      return {};
    });
    // With a deadline of 2 s the search comes back with a gap that names the stage where the
    // driver hung, and the Roblox cap is still found.
    const Json r = tetos_para_json(procurar_tetos_escondidos([] { return driver::ler_tetos_da_nvidia(std::chrono::seconds(2)); }));
    EXPECT_EQ(r["lacunas"], Json::array({"Driver NVIDIA: o driver da NVIDIA não respondeu a tempo " + etapa + "."}));
    EXPECT_EQ(r["tetos"], Json::array({{{"tipo", "RobloxLimitado"}, {"fps", nullptr}, {"arquivo", kRoblox}}}));
    maquina().liberar_travamentos();
    // The late call is let go, not left running: once it is out of the driver, the session it opened
    // is closed.
    ASSERT_TRUE(quelmo::teste::ate_no_relogio([] { return so::chamadas_de_fora_em_curso() == 0; })) << operacao;
    // Counted only now: a comparison made while the late call was still in the driver could miss
    // the closing of its session.
    const auto chamadas = sim::chamadas_do_driver(so::driver_nvidia());
    EXPECT_EQ(std::count(chamadas.begin(), chamadas.end(), "criar_sessao"),
              std::count_if(chamadas.begin(), chamadas.end(), [](const auto& c) { return c.starts_with("destruir_sessao"); }))
        << operacao;
  }
}

TEST_F(Tetos, RtssEUnrealERoblox) {
  monitores_a(maquina(), {144});
  EXPECT_EQ(procurar(), (Json{{"monitor_hz", 144}, {"tetos", Json::array()}, {"lacunas", Json::array()}}));

  const std::string ini = "[/Script/FortniteGame.FortGameUserSettings]\r\nFrameRateLimit=60.000000\r\nbUseVSync=True\r\n"
                          "[ScalabilityGroups]\r\nsg.ShadowQuality=3\r\n";
  escrever(kFortnite, ini);
  escrever(kLocal + R"(\Roblox\GlobalBasicSettings_13.xml)", R"(<int name="FramerateCap">-1</int>)");
  // Of the four Roblox files two count. The Studio and `.bak` ones hold 30, so accepting either
  // would show up as an extra entry; `.XML` in capitals is accepted.
  escrever(kLocal + R"(\Roblox\GlobalBasicSettings_13_Studio.xml)", R"(<int name="FramerateCap">30</int>)");
  escrever(kLocal + R"(\Roblox\globalbasicsettings_14.XML)", R"(<int name="FramerateCap">90</int>)");
  escrever(kLocal + R"(\Roblox\GlobalBasicSettings_15.xml.bak)", R"(<int name="FramerateCap">30</int>)");
  maquina().mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    sim::ProcessoSimulado p;
    p.pid = 7777;
    p.nome = "RTSS.exe";
    e.processos.push_back(p);
    return {};
  });
  Json t = tetos();
  std::vector<std::string> tipos;
  for (const auto& x : t) tipos.push_back(x["tipo"]);
  // The order is part of the check: RivaTuner, then the game's cap and vertical sync, then Roblox.
  EXPECT_EQ(tipos, (std::vector<std::string>{"Rtss", "LimiteNoJogo", "VsyncNoJogo", "RobloxLimitado", "RobloxLimitado"}));
  EXPECT_EQ(t[1], (Json{{"tipo", "LimiteNoJogo"}, {"jogo", "Fortnite"}, {"fps", 60}, {"arquivo", kFortnite}}));
  EXPECT_EQ(t[2], (Json{{"tipo", "VsyncNoJogo"}, {"jogo", "Fortnite"}, {"arquivo", kFortnite}}));
  // The fifth entry comes from file 14; the one before it is file 13 with its -1.
  EXPECT_EQ(t[4]["fps"], 90);
}

TEST_F(Tetos, OArquivoMaisNovoDaUnrealEOSemSecaoIgnorado) {
  monitores_a(maquina(), {144});
  const std::string outro = kLocal + R"(\FortniteGame\Saved\Config\WindowsNoEditor\GameUserSettings.ini)";
  const std::string sem_secao = kLocal + R"(\FortniteGame\Saved\Config\Windows\GameUserSettings.ini)";
  // The `[ScalabilityGroups]` section, in any case, is what makes a file count here; the third
  // file has none.
  escrever(kFortnite, "FrameRateLimit=60.000000\r\n[ScalabilityGroups]\r\n");
  escrever(outro, "FrameRateLimit=90.000000\r\n[scalabilitygroups]\r\n");
  escrever(sem_secao, "FrameRateLimit=30.000000\r\n");
  using namespace std::chrono_literals;
  const auto agora = std::filesystem::file_time_type::clock::now();
  // The file without the section is made the newest, so its 30 would win if it were not skipped.
  std::filesystem::last_write_time(no_hospedeiro(maquina(), sem_secao), agora);
  // The two valid files swap ages between the passes, so the result has to follow the time and not
  // the order of the folders.
  for (const auto& [novo, velho, fps] : {std::tuple{kFortnite, outro, 60}, std::tuple{outro, kFortnite, 90}}) {
    std::filesystem::last_write_time(no_hospedeiro(maquina(), novo), agora - 1h);
    std::filesystem::last_write_time(no_hospedeiro(maquina(), velho), agora - 2h);
    const Json t = tetos();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0]["fps"], fps);
    EXPECT_EQ(t[0]["arquivo"], novo);
  }
}

}  // namespace
}  // namespace quelmo::jogos
