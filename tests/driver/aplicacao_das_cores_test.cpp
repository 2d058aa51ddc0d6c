// Display colours on the three roads (gamma ramp, NVIDIA vibrance, AMD custom colour): what each apply
// sets, what it keeps first, and that a restore puts every kept value back or says what it could not.
#include "driver/aplicacao_das_cores.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "base/json.hpp"
#include "base/textos.hpp"
#include "driver/acesso_as_cores.hpp"
#include "driver/cores_na_troca.hpp"
#include "estado/flags.hpp"
#include "so/plataforma.hpp"
#include "simulado/hardware/drivers_simulados.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/telas/telas_simulado.hpp"

namespace quelmo::driver {
namespace {

namespace sim = so::simulado;

// The driver deadline counts on the machine's clock: real time here, so a busy host does not make a
// slow call of the simulated driver read as a hung one.
struct PcDeCores {
  // The guard is declared after the machine, so it is built from a finished platform and destroyed
  // before the machine goes. Swapping the two members would build it from a platform that does not
  // exist yet.
  explicit PcDeCores(sim::MaquinaDeTeste m) : pc(m.fator_do_relogio(1).criar()), guarda(pc.plataforma) {}
  explicit PcDeCores(std::string modelo) : PcDeCores(sim::MaquinaDeTeste(std::move(modelo))) {}
  sim::MaquinaPronta pc;
  so::GuardaDePlataforma guarda;
  // Turns off the one flag that lets the NVIDIA road be chosen; the simulated driver itself stays
  // in place. The ASSERT leaves only this helper when it fails, so the calling test runs on.
  void desligar_vibracao() {
    ASSERT_TRUE(app::alterar_flags([](app::Flags& f) { f.vibracao_nvidia = false; }));
  }

  // Gives back a copy, so a ramp taken before an apply can be compared with the one after it. A
  // display the machine does not have makes at() throw and the test fail.
  std::vector<std::uint16_t> rampa(const std::string& d) { return sim::rampas_simuladas(*pc.maquina).at(d); }
  bool ha_originais() { return so::arquivos().metadados(caminho_das_cores_originais()).has_value(); }
  // A missing file reads as empty text, so comparing two texts says something only when the file
  // is known to exist.
  std::string originais_em_texto() { return so::arquivos().ler(caminho_das_cores_originais()).value_or(""); }
  // Writes a file by hand, as if an earlier run had left it. The folder is made first because no
  // apply or save may have created it yet on a fresh machine.
  void escrever(const std::string& caminho, std::string_view texto) {
    ASSERT_TRUE(so::arquivos().criar_pastas(*base::pasta_de(caminho)));
    ASSERT_TRUE(so::arquivos().escrever(caminho, texto));
  }
};

constexpr const char* D1 = R"(\\.\DISPLAY1)";
constexpr const char* D2 = R"(\\.\DISPLAY2)";

TEST(CoresPelaRampa, EstadoAplicarERestaurarNumPcSemDriverDePlaca) {
  PcDeCores pc("desktop-video-basico");
  // Compares the whole compact text, so key order and the note shown to the user are checked along
  // with the values.
  EXPECT_EQ(json::escrever_json_compacto(estado_das_cores()),
            R"({"caminho":"Gama","suporta":{"saturacao":false,"brilho":true,"contraste":true,"gama":true,"matiz":false},)"
            R"("aplicado":false,"perfis":{"por_jogo":{},"so_com_jogo":false},"saturacao_atual":null,)"
            R"("nota":"Brilho, contraste e gama pelo Windows. Saturação precisa do driver da placa."})");
  const auto antes = pc.rampa(D1);

  // The fields are saturation, brightness, contrast, gamma in hundredths and hue. {50, 0, 0, 100,
  // 0} is the neutral setting, so only brightness moves here.
  auto r = aplicar_cores({50, 10, 0, 100, 0});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, CaminhoDasCores::Gama);
  const auto depois = pc.rampa(D1);
  // Brightness 10 adds a tenth of full scale to the curve. Word 128 starts at 65535 * 128 / 255 =
  // 32896 and gains 6553.5 before rounding.
  const auto esperado = static_cast<std::uint16_t>(std::lround(65535.0 * (128.0 / 255 + 0.1)));
  // A ramp is three channels of 256 words one after the other, so the same point of the curve sits
  // at 128, 384 and 640.
  EXPECT_EQ(depois[128], esperado);
  EXPECT_EQ(depois[256 + 128], esperado);
  EXPECT_EQ(depois[512 + 128], esperado);
  EXPECT_EQ(ler_originais_do_arquivo(caminho_das_cores_originais()).rampas.at(D1), antes);
  EXPECT_EQ(estado_das_cores()["aplicado"], true);

  // A second apply keeps the values from before the first one.
  const std::string guardado = pc.originais_em_texto();
  ASSERT_TRUE(aplicar_cores({50, -20, 30, 80, 0}));
  EXPECT_EQ(pc.originais_em_texto(), guardado);

  // A restore that puts everything back also removes the kept file. The next apply then takes the
  // current colours as the originals again.
  ASSERT_TRUE(restaurar_cores_originais());
  EXPECT_EQ(pc.rampa(D1), antes);
  EXPECT_FALSE(pc.ha_originais());
}

// Neutral is a straight line of 257 per word, so word 128 gives 32896. Brightness is limited to 40
// either way: 90 at word 100 gives 25700 + 26214 = 51914, the same as 40 would. Gamma raises the
// word to the power 100 / gama, so 150 lifts word 64 from 16448 to 26076 and 70 lowers it to 9095.
TEST(CoresPelaRampa, Curva) {
  const struct {
    Ajuste ajuste;
    int palavra;
    // Results stay within 0 and 65535. With brightness 40, word 152 is still below the top at
    // 65278 and word 153 is the first to reach it; with -40, word 102 lands on 0.
    std::uint16_t valor;
  } casos[] = {
      {{50, 0, 0, 100, 0}, 0, 0},          {{50, 0, 0, 100, 0}, 128, 32896}, {{50, 0, 0, 100, 0}, 255, 65535},
      {{50, 40, 0, 100, 0}, 152, 65278},   {{50, 40, 0, 100, 0}, 153, 65535}, {{50, 90, 0, 100, 0}, 100, 51914},
      {{50, 0, 0, 150, 0}, 64, 26076},     {{50, 0, 0, 70, 0}, 64, 9095},     {{50, -40, 0, 100, 0}, 102, 0},
  };
  for (const auto& c : casos) {
    const auto r = rampa_do_ajuste(c.ajuste);
    ASSERT_EQ(r.size(), 768u);
    EXPECT_EQ(r[static_cast<std::size_t>(c.palavra)], c.valor) << c.ajuste.brilho << " " << c.ajuste.gama << " " << c.palavra;
    EXPECT_EQ(r[static_cast<std::size_t>(c.palavra) + 512], c.valor);
  }
}

TEST(CoresPelaNvidia, VibracaoNosExtremosENoPadrao) {
  PcDeCores pc("desktop-nvidia");
  EXPECT_EQ(estado_das_cores()["caminho"], "Nvidia");
  EXPECT_EQ(listar_saidas_nvidia_com_vibracao(), (std::vector<std::uint32_t>{0, 1}));
  // Saturation 100 must reach the maximum each output reports, whatever that number is, so the
  // check compares with the simulated driver's own fields.
  auto r = aplicar_cores({100, 0, 0, 100, 0});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, CaminhoDasCores::Nvidia);
  for (const auto& s : sim::ler_nvidia_simulada(*pc.pc.maquina).saidas) EXPECT_EQ(s.atual, s.maximo);
  EXPECT_EQ(estado_das_cores()["saturacao_atual"], 100);
  EXPECT_EQ(estado_das_cores()["suporta"]["matiz"], false);

  // 50 means the driver's default level. It is an ordinary apply and not a restore, so the kept
  // file stays and still holds the levels from before the first apply.
  ASSERT_TRUE(aplicar_cores({50, 0, 0, 100, 0}));
  for (const auto& s : sim::ler_nvidia_simulada(*pc.pc.maquina).saidas) EXPECT_EQ(s.atual, s.padrao);
  EXPECT_EQ(estado_das_cores()["saturacao_atual"], 50);
  // The level from before the first apply is the one kept.
  EXPECT_EQ(ler_originais_do_arquivo(caminho_das_cores_originais()).nvidia, (std::map<std::uint32_t, std::int32_t>{{0, 0}, {1, 0}}));

  // The driver still answers here; only the flag changes, and that alone moves both the choice of
  // road and the apply itself to the gamma ramp.
  pc.desligar_vibracao();
  EXPECT_EQ(escolher_caminho_das_cores(), CaminhoDasCores::Gama);
  EXPECT_EQ(aplicar_cores({100, 0, 0, 100, 0}), CaminhoDasCores::Gama);
}

// The scale has two halves that meet at the default: 0 to 50 runs from minimum to default, 50 to
// 100 from default to maximum. With maximum 63 and default 0, 75 is halfway up, 31.5, rounded to
// 32. When the default equals the minimum, the whole lower half gives that one level.
TEST(CoresPelaNvidia, NivelDaSaturacao) {
  const struct {
    std::int32_t s;
    so::VibracaoNvidia v;
    std::int32_t nivel;
  } casos[] = {
      {0, {0x10014, 0, 0, 63, 0}, 0},     {50, {0x10014, 0, 0, 63, 0}, 0},     {100, {0x10014, 0, 0, 63, 0}, 63},
      {75, {0x10014, 0, 0, 63, 0}, 32},   {25, {0x10014, 0, 0, 100, 50}, 25},  {75, {0x10014, 0, 0, 100, 50}, 75},
      // A default above the maximum still is what 50 gives.
      {50, {0x10014, 0, 0, 40, 60}, 60},  {100, {0x10014, 0, 0, 40, 60}, 40}, {1, {0x10014, 0, 0, 100, 50}, 1},
  };
  for (const auto& c : casos) EXPECT_EQ(nivel_de_vibracao(c.s, c.v), c.nivel) << c.s << " " << c.v.padrao;
}

// A machine whose AMD driver lists the given displays.
sim::MaquinaPronta com_telas_amd(std::vector<sim::TelaSimuladaAmd> telas) {
  auto pc = sim::MaquinaDeTeste("desktop-amd").fator_do_relogio(1).criar();
  // Reads the whole simulated driver state and replaces only the displays, so the rest of the
  // template's AMD setup stays as it was.
  sim::AmdSimulada a = sim::ler_amd_simulada(*pc.maquina);
  a.telas = std::move(telas);
  sim::definir_amd_simulada(*pc.maquina, a);
  return pc;
}

// Saturation 0 to 100 spreads over the monitor's own range, so 50 in 0..200 gives 100, and 250 is
// held to 100 first. Brightness and contrast run from -40 to 40: brightness 1 in -100..100 is 2.5,
// rounded to 3, and contrast 20 in 0..200 is 150. Hue is in degrees and wraps by 360 when the
// range has no negatives, so -30 becomes 330 in 0..359 but stays -30 in -180..180.
TEST(CoresPelaAmd, ValoresNaFaixaDeCadaMonitor) {
  using C = so::CorAmd;
  // The step is 1 unless a row gives another. In the 0..20 row with step 5, saturation 57 asks for
  // 11 and gets 10; in the 1..21 row, 53 asks for 12 and gets 11, since that grid is 1, 6, 11, 16,
  // 21.
  auto faixa = [](std::int32_t atual, std::int32_t min, std::int32_t max, std::int32_t passo = 1) {
    return sim::FaixaSimuladaAmd{true, atual, min, max, passo};
  };
  const struct {
    Ajuste ajuste;
    C cor;
    sim::FaixaSimuladaAmd f;
    std::int32_t esperado;
  } casos[] = {
      {{50, 0, 0, 100, 0}, C::Saturacao, faixa(0, 0, 200), 100},
      {{100, 0, 0, 100, 0}, C::Saturacao, faixa(0, 0, 200), 200},
      {{250, 0, 0, 100, 0}, C::Saturacao, faixa(0, 0, 200), 200},
      {{0, 0, 0, 100, 0}, C::Saturacao, faixa(50, 0, 200), 0},
      {{50, -40, 0, 100, 0}, C::Brilho, faixa(0, -100, 100), -100},
      {{50, 1, 0, 100, 0}, C::Brilho, faixa(0, -100, 100), 3},
      {{50, 0, 20, 100, 0}, C::Contraste, faixa(100, 0, 200), 150},
      {{50, 0, 0, 100, -30}, C::Matiz, faixa(0, 0, 359), 330},
      {{50, 0, 0, 100, -30}, C::Matiz, faixa(0, -180, 180), -30},
      {{50, 0, 0, 100, 20}, C::Matiz, faixa(0, 0, 359), 20},
      // The setter aligns down to the step grid that starts at the minimum.
      {{57, 0, 0, 100, 0}, C::Saturacao, faixa(0, 0, 20, 5), 10},
      {{53, 0, 0, 100, 0}, C::Saturacao, faixa(0, 1, 21, 5), 11},
  };
  for (const auto& c : casos) {
    // Each row gets a fresh machine whose one monitor offers a single colour. The apply must still
    // succeed, so a colour the monitor does not offer is passed over and is no error.
    auto pc = com_telas_amd({{"LG", true, {{static_cast<std::uint32_t>(c.cor), c.f}}}});
    so::GuardaDePlataforma g(pc.plataforma);
    auto r = aplicar_cores(c.ajuste);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, CaminhoDasCores::Amd);
    EXPECT_EQ(sim::ler_amd_simulada(*pc.maquina).telas[0].faixas.at(static_cast<std::uint32_t>(c.cor)).atual, c.esperado)
        << sim::nome_da_cor_amd(static_cast<std::uint32_t>(c.cor)) << " " << c.f.minimo << ".." << c.f.maximo;
  }
}

TEST(CoresPelaAmd, SegundoMonitorSemCorEPosicaoNaLista) {
  PcDeCores pc("desktop-amd");
  // The template: two displays, the one off the desktop without a colour interface.
  auto m = ler_cores_amd_dos_monitores();
  ASSERT_TRUE(m) << m.error();
  ASSERT_EQ(m->size(), 1u);
  EXPECT_EQ(m->front().posicao, 0u);
  EXPECT_EQ(estado_das_cores()["caminho"], "Amd");
  // Reading goes the other way through the same scale: the monitor's current value is turned back
  // into 0 to 100.
  EXPECT_EQ(estado_das_cores()["saturacao_atual"], 50);

  // A display without a colour interface gives no record; the next keeps its own place number.
  auto tres = com_telas_amd({{"A", true, sim::faixas_usuais_amd()}, {"B", false, {}}, {"C", true, sim::faixas_usuais_amd()}});
  // From here the calls reach the three-display machine. This guard is destroyed before the first
  // one, so the platforms are unwound in reverse order.
  so::GuardaDePlataforma g(tres.plataforma);
  m = ler_cores_amd_dos_monitores();
  ASSERT_TRUE(m);
  ASSERT_EQ(m->size(), 2u);
  EXPECT_EQ(m->at(1).posicao, 2u);
  EXPECT_EQ(m->at(1).nome, "C");
  // The first argument is the place in the driver's list, not the index in the vector of records.
  // C is the second record but has place 2; passing 1 would address B.
  ASSERT_TRUE(ajustar_cor_amd_do_monitor(2, TipoDeCorAmd::Saturacao, 7));
  EXPECT_EQ(sim::ler_amd_simulada(*tres.maquina).telas[2].faixas.at(0).atual, 7);
  // The two refusals differ: place 3 is past the end of the list, while place 1 is a connected
  // display that has no colour interface.
  EXPECT_EQ(ajustar_cor_amd_do_monitor(3, TipoDeCorAmd::Saturacao, 7).error(), "esse monitor não está mais ligado");
  EXPECT_EQ(ajustar_cor_amd_do_monitor(1, TipoDeCorAmd::Saturacao, 7).error(), "o driver não deu as cores deste monitor");
}

// Kept AMD values go with the monitor's name as well as its place. When another monitor has taken
// place 0, all four values are refused, because they belong to a different panel.
TEST(CoresPelaAmd, RestauroNaoPintaOutroMonitorNoMesmoLugar) {
  auto pc = com_telas_amd({{"LG", true, sim::faixas_usuais_amd()}});
  so::GuardaDePlataforma g(pc.plataforma);
  ASSERT_TRUE(aplicar_cores({80, 0, 0, 100, 0}));
  sim::AmdSimulada a = sim::ler_amd_simulada(*pc.maquina);
  a.telas[0].nome = "Samsung";
  sim::definir_amd_simulada(*pc.maquina, a);

  auto r = restaurar_cores_originais();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Não consegui devolver: Saturacao do monitor 0, Brilho do monitor 0, Contraste do monitor 0, "
                       "Matiz do monitor 0");
  // 160 is what saturation 80 gave at the apply, so the restore wrote nothing to the renamed
  // monitor. The kept file stays, and a later restore can still use it.
  EXPECT_EQ(sim::ler_amd_simulada(*pc.maquina).telas[0].faixas.at(0).atual, 160);
  EXPECT_TRUE(so::arquivos().metadados(caminho_das_cores_originais()));
}

TEST(RestaurarCores, FalhasListadasNaOrdemEArquivoGuardado) {
  PcDeCores pc(sim::MaquinaDeTeste("desktop-nvidia"));
  // Saturation 100 goes through vibrance and brightness 20 through the ramp, so this one apply
  // leaves both kinds of value to give back.
  ASSERT_TRUE(aplicar_cores({100, 20, 0, 100, 0}));
  (void)pc.pc.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // The failures are added only after the apply, so only the restore meets them. Each names a
    // call and its target, which leaves the second display and output 1 working.
    e.falhas.push_back({"telas.definir_rampa", D1, {}, 0});
    e.falhas.push_back({"nvidia.definir_vibracao", "0", {}, 0});
    return {};
  });
  auto r = restaurar_cores_originais();
  ASSERT_FALSE(r);
  // Ramps are named before vibrance levels. One failure does not stop the restore: it goes on to
  // the end and reports everything that failed in one message.
  EXPECT_EQ(r.error(), R"(Não consegui devolver: rampa de \\.\DISPLAY1, vibração da saída 0)");
  EXPECT_TRUE(pc.ha_originais());
  // What could go back went back.
  EXPECT_EQ(pc.rampa(D2), sim::rampa_identidade());
  EXPECT_EQ(sim::ler_nvidia_simulada(*pc.pc.maquina).saidas[1].atual, 0);

  (void)pc.pc.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.falhas.clear();
    return {};
  });
  // With the failures gone, the kept file is enough for a second restore to finish the work, and
  // only then is it removed.
  ASSERT_TRUE(restaurar_cores_originais());
  EXPECT_EQ(pc.rampa(D1), sim::rampa_identidade());
  EXPECT_FALSE(pc.ha_originais());
}

// The restore succeeds in every row, and what differs is the file. Readable content with nothing
// to give back, such as AMD entries of types the restore does not handle, lets the file go.
// Content that cannot be read, including an output key that is not a number, leaves it in place.
TEST(RestaurarCores, ArquivosQueNadaDevolvem) {
  const struct {
    const char* texto;
    bool fica;
  } casos[] = {
      {R"({"rampas":{},"nvidia":{},"amd":[[0,"Temperatura",6500],[0,"Outra",1]]})", false},
      {"{ isto não é json", true},
      {R"({"rampas":{},"nvidia":{"x":3},"amd":[]})", true},
      // A key given twice spoils the file: nothing is read from it, nothing put back.
      {R"({"rampas":{},"nvidia":{"0":10,"0":20},"amd":[]})", true},
      {R"({"nvidia":{"0":10},"nvidia":{"1":20}})", true},
  };
  for (const auto& c : casos) {
    // A new machine for each row, so a file left by one row cannot decide the result of the next.
    PcDeCores pc("desktop-video-basico");
    pc.escrever(caminho_das_cores_originais(), c.texto);
    EXPECT_TRUE(restaurar_cores_originais()) << c.texto;
    EXPECT_EQ(pc.ha_originais(), c.fica) << c.texto;
  }
  PcDeCores pc("desktop-video-basico");
  // The profiles file follows the same rule for repeated keys, both inside por_jogo and at the top
  // level: the result is a default Perfis, not the first or last of the repeated values.
  for (const char* texto : {R"({"por_jogo":{"cs2":[70,0,0,100,0],"cs2":[60,0,0,100,0]},"so_com_jogo":true})",
                            R"({"por_jogo":{"cs2":[70,0,0,100,0]},"so_com_jogo":true,"so_com_jogo":true})"}) {
    pc.escrever(caminho_dos_perfis_de_cores(), texto);
    EXPECT_EQ(ler_perfis_do_arquivo(caminho_dos_perfis_de_cores()), Perfis{}) << texto;
  }
}

TEST(RestaurarCores, RampaDeTamanhoErradoFalhaEGuardaTudo) {
  PcDeCores pc("desktop-video-basico");
  std::string rampa = "[";
  // Builds 767 words, one short of the 768 that three channels need. The ramp is refused whole, so
  // the display keeps the one it has.
  for (int i = 0; i < 767; ++i) rampa += (i ? ",1" : "1");
  // The backslashes are escaped for JSON inside a raw string, so the key reads back as the name in
  // D1. The nvidia and amd parts are left out, and the file is still accepted.
  pc.escrever(caminho_das_cores_originais(), R"({"rampas":{"\\\\.\\DISPLAY1":)" + rampa + "]}}");
  auto r = restaurar_cores_originais();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), R"(Não consegui devolver: rampa de \\.\DISPLAY1)");
  EXPECT_EQ(pc.rampa(D1), sim::rampa_identidade());
  EXPECT_TRUE(pc.ha_originais());
}

TEST(CoresPorJogo, AbrirAplicaFecharDevolveEModoSeguroSoDevolve) {
  PcDeCores pc("desktop-video-basico");
  // The name is saved with spaces around it and later matched by "cs2.exe", so the spaces and the
  // extension must not count in the match.
  ASSERT_TRUE(salvar_perfil_de_cores(caminho_dos_perfis_de_cores(), " cs2 ", Ajuste{70, 10, 0, 110, 0}, true));
  const auto antes = pc.rampa(D1);

  aplicar_cores_na_troca_de_jogo("cs2.exe", false);
  EXPECT_NE(pc.rampa(D1), antes);
  EXPECT_TRUE(pc.ha_originais());
  // No game plus true means the game closed: the ramp goes back and the kept file is removed.
  aplicar_cores_na_troca_de_jogo(std::nullopt, true);
  EXPECT_EQ(pc.rampa(D1), antes);
  EXPECT_FALSE(pc.ha_originais());

  // With false as the third argument the profile is not applied, even though cs2 has one and the
  // switch is on.
  aplicar_cores_na_troca_de_jogo("cs2.exe", false, false);
  EXPECT_EQ(pc.rampa(D1), antes);
  // A game without a profile leaves the desktop's own colours.
  aplicar_cores_na_troca_de_jogo("valorant.exe", false);
  EXPECT_EQ(pc.rampa(D1), antes);

  // With the switch off, nothing is applied and a close gives nothing back.
  ASSERT_TRUE(salvar_perfil_de_cores(caminho_dos_perfis_de_cores(), "cs2", Ajuste{70, 10, 0, 110, 0}, false));
  aplicar_cores_na_troca_de_jogo("cs2.exe", false);
  EXPECT_EQ(pc.rampa(D1), antes);
  // These colours were applied by hand. With the switch off, a closing game must not undo them, so
  // the kept file is still there afterwards.
  ASSERT_TRUE(aplicar_cores({50, 20, 0, 100, 0}));
  aplicar_cores_na_troca_de_jogo(std::nullopt, true);
  EXPECT_TRUE(pc.ha_originais());
}

// The switch tells whose colours were left on. When it is on, the kept values are put back at
// startup and the file goes; when it is off, the user chose the colours and both ramp and file
// stay as they are.
TEST(CoresNaAbertura, DevolveSoQuandoAsCoresEramDoJogo) {
  for (bool so_com_jogo : {true, false}) {
    PcDeCores pc("desktop-video-basico");
    ASSERT_TRUE(salvar_perfil_de_cores(caminho_dos_perfis_de_cores(), "cs2", Ajuste{70, 10, 0, 110, 0}, so_com_jogo));
    // As a program killed after the values were kept and the ramp changed leaves the machine.
    ASSERT_TRUE(aplicar_cores({50, 30, 0, 100, 0}));
    devolver_cores_na_abertura();
    EXPECT_EQ(pc.ha_originais(), !so_com_jogo);
    EXPECT_EQ(pc.rampa(D1) == sim::rampa_identidade(), so_com_jogo);
  }
}

// A display whose ramp call throws, over the machine's own displays.
class TelasQueLancam : public so::Telas {
 public:
  // Shares ownership of the real screens, so they live as long as this wrapper, and the test can
  // put them back on the platform later.
  explicit TelasQueLancam(std::shared_ptr<so::Telas> t) : t_(std::move(t)) {}
  std::optional<so::DispositivoDeTela> dispositivo(std::optional<std::string_view> pai, std::uint32_t i,
                                                   std::uint32_t f) override {
    return t_->dispositivo(pai, i, f);
  }
  std::optional<so::ModoDeTela> modo(std::string_view d, std::int32_t n) override { return t_->modo(d, n); }
  so::ResultadoDoSo<std::vector<std::uint8_t>> edid(std::string_view i) override { return t_->edid(i); }
  so::ResultadoDoSo<std::vector<std::uint16_t>> ler_rampa(std::string_view d) override { return t_->ler_rampa(d); }
  // Only setting a ramp throws. Reading still works, so an apply gets as far as changing the
  // display before it fails.
  bool definir_rampa(std::string_view, std::span<const std::uint16_t>) override { throw std::runtime_error("GDI"); }

 private:
  std::shared_ptr<so::Telas> t_;
};

// Runs in a child process, because the stuck flag would make every later apply in this program
// fail. The exit code carries the result back. After the throw, the second apply and the restore
// must both return the stuck error, even with working screens, and the ramp must be untouched.
TEST(TravaDasCores, QuemLancaDeixaAsCoresTravadasSemPrenderATrava) {
  // The flag lives for the run: the throwing screens are swapped into the same run and back out.
  EXPECT_EXIT(
      {
        auto pc = sim::MaquinaDeTeste("desktop-video-basico").criar();
        const auto telas = pc.plataforma->telas;
        pc.plataforma->telas = std::make_shared<TelasQueLancam>(telas);
        so::GuardaDePlataforma g(pc.plataforma);
        bool lancou = false;
        try {
          (void)aplicar_cores({50, 10, 0, 100, 0});
        } catch (const std::runtime_error&) {
          // The exception has to reach the caller. If the apply swallowed it, lancou would stay
          // false and the child would exit with 1.
          lancou = true;
        }
        pc.plataforma->telas = telas;
        const auto a = aplicar_cores({50, 10, 0, 100, 0});
        const auto r = restaurar_cores_originais();
        const bool ok = lancou && !a && a.error() == "as cores travaram" && !r && r.error() == "as cores travaram" &&
                        sim::rampas_simuladas(*pc.maquina).at(D1) == sim::rampa_identidade();
        std::fflush(nullptr);
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quelmo::driver
