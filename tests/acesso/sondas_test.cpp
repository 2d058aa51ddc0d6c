/*
 * Sets up simulated PCs and checks what the probes answer about them: processor, graphics cards,
 * memory, system disk, monitors and EDID. The small builders make cards, displays and monitors,
 * the fixture puts them into the current machine, and the probes then read them through the
 * platform layer as they would read Windows. Most cases describe the hardware first and probe
 * afterwards, because the hardware summary is computed once and keeps its first answer until
 * another machine is installed. Failure rules stand in for PowerShell scripts that are refused or
 * print something else, to show which fallback each probe takes.
 */
#include "acesso/sondas.hpp"

#include <gtest/gtest.h>

#include "comum/na_maquina_de_teste.hpp"
#include "scripts/sondas_ps.hpp"
#include "so/plataforma.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::acesso {
namespace {

using so::simulado::HardwareSimulado;
using so::simulado::MaquinaDeTeste;
using so::simulado::MonitorSimulado;
using so::simulado::PlacaSimulada;
using so::simulado::TelaSimulada;

constexpr std::string_view CLASSE = so::CHAVE_DA_CLASSE_DE_VIDEO;

// Every card built here has the same PnP id, so what tells two cards apart is the name, the class
// entry (such as "0001") and the video key (such as "{D}").
PlacaSimulada placa(std::string nome, std::string classe, std::string video, std::uint64_t memoria) {
  PlacaSimulada p;
  p.nome = std::move(nome);
  p.id_pnp = "PCI\\VEN_10DE&DEV_2786&SUBSYS_40D01458&REV_A1";
  p.classe = std::move(classe);
  p.video = std::move(video);
  p.memoria_bytes = memoria;
  return p;
}

// ModoDeTela takes the bits before the rate, while this helper takes the rate first so that 32
// bits can be the default; modo(2560, 1440, 165, 16) is therefore a 16-bit mode at 165 Hz.
so::ModoDeTela modo(std::uint32_t l, std::uint32_t a, std::uint32_t hz, std::uint32_t bits = 32) {
  return so::ModoDeTela{l, a, bits, hz, 0, 0};
}

// placa is an index into HardwareSimulado::placas, not a class number. Each display starts at
// 1920x1080 and 144 Hz with 60 and 144 Hz on offer, and tests that need other modes overwrite the
// fields afterwards.
TelaSimulada tela(std::string dispositivo, std::size_t placa, std::uint32_t estado,
                  std::vector<MonitorSimulado> monitores) {
  TelaSimulada t;
  t.dispositivo = std::move(dispositivo);
  t.placa = placa;
  t.estado = estado;
  t.atual = modo(1920, 1080, 144);
  t.modos = {modo(1920, 1080, 60), modo(1920, 1080, 144)};
  t.monitores = std::move(monitores);
  return t;
}

MonitorSimulado monitor(std::string fabricante, std::uint16_t produto, std::string nome) {
  MonitorSimulado m;
  m.fabricante = std::move(fabricante);
  m.produto = produto;
  m.nome = std::move(nome);
  return m;
}

constexpr std::uint32_t NA_AREA = so::TELA_NA_AREA_DE_TRABALHO;
constexpr std::uint32_t PRINCIPAL = so::TELA_NA_AREA_DE_TRABALHO | so::TELA_PRINCIPAL;

class Sondas : public quelmo::teste::NaMaquinaDeTeste {
 protected:
  // Every test starts on a default machine; one that needs failure rules or another state calls
  // usar again, which replaces it.
  void SetUp() override { usar(MaquinaDeTeste()); }
  // ASSERT_TRUE here leaves only this helper, so a failed setup is reported but the calling test
  // goes on.
  void hardware(const HardwareSimulado& h) { ASSERT_TRUE(so::simulado::definir_hardware(*pc_.maquina, h)); }
  // Writes straight into the machine's registry state under HKLM, past the platform layer, so a
  // test can plant types and lengths that a driver would not normally write.
  void valor(std::string chave, std::string nome, so::ValorDoRegistro v) {
    ASSERT_TRUE(pc_.maquina->mudar([&](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      so::simulado::definir_valor(e.registro, so::Raiz::HKLM, chave, nome, v);
      return {};
    }));
  }
};

// The text counts as a number only when the whole trimmed text is one: "34" is neither 3 nor 4.
// Words match in either case, and SSD wins over HDD when both appear, as in "HDD SSD". The last
// row shows that Unicode spaces (U+00A0 and U+3000) are trimmed like ASCII ones.
TEST(TipoDeDiscoDoTexto, TabelaDeCasos) {
  const struct {
    std::string_view texto;
    TipoDeDisco tipo;
  } casos[] = {
      {"4", TipoDeDisco::Ssd},
      {" 3 \r\n", TipoDeDisco::Hdd},
      {"0", TipoDeDisco::Desconhecido},
      {"SSD\r\n", TipoDeDisco::Ssd},
      {"ssd", TipoDeDisco::Ssd},
      {"Hdd", TipoDeDisco::Hdd},
      {"Unspecified", TipoDeDisco::Desconhecido},
      {"", TipoDeDisco::Desconhecido},
      {"34", TipoDeDisco::Desconhecido},
      {"HDD SSD", TipoDeDisco::Ssd},
      {"\u00a04\u3000", TipoDeDisco::Ssd},
  };
  for (const auto& c : casos) EXPECT_EQ(tipo_de_disco_do_texto(c.texto), c.tipo) << c.texto;
}

TEST_F(Sondas, UnidadeELetraDoSistema) {
  // The unit keeps the variable's text as it is, even when empty, while the letter falls back to C
  // unless the text starts with an ASCII letter: "é:" stays "é:" but gives 'C'. Bytes that are not
  // valid UTF-8, such as 0xFF, count as an unset variable, so there the unit is "C:" too.
  const struct {
    std::optional<std::string> valor;
    std::string unidade;
    char letra;
  } casos[] = {
      {std::nullopt, "C:", 'C'}, {"d:", "d:", 'D'}, {"E:", "E:", 'E'},    {"", "", 'C'},
      {"1:", "1:", 'C'},         {"é:", "é:", 'C'}, {"\xFF:", "C:", 'C'},
  };
  for (const auto& c : casos) {
    so::sistema().definir_ambiente("SystemDrive", c.valor);
    EXPECT_EQ(unidade_do_sistema(), c.unidade) << c.valor.value_or("(sem)");
    EXPECT_EQ(letra_do_disco_do_sistema(), c.letra) << c.valor.value_or("(sem)");
  }
}

TEST_F(Sondas, EspacoDoDiscoDaUnidadeDoSistema) {
  EXPECT_EQ(espaco_do_disco_do_sistema(), (EspacoDoDisco{1000202039296, 412316860416}));
  so::sistema().definir_ambiente("SystemDrive", "d:");
  EXPECT_EQ(espaco_do_disco_do_sistema(), (EspacoDoDisco{2000396746752, 861026836480}));
  // The simulated PC has no E: volume, and that must come back as no answer rather than as zero
  // bytes.
  so::sistema().definir_ambiente("SystemDrive", "E:");
  EXPECT_EQ(espaco_do_disco_do_sistema(), std::nullopt);
}

TEST_F(Sondas, ResumoDeHardwareDoPcSimulado) {
  HardwareSimulado h;
  // The remote display adapter in the middle must not reach the summary, which joins the names of
  // the other two with " + " in list order.
  h.placas = {placa("NVIDIA GeForce RTX 4070", "0000", "{A}", 12ull << 30),
              placa("Microsoft Remote Display Adapter", "0001", "", 0),
              placa("AMD Radeon(TM) Graphics", "0002", "{B}", 512ull << 20)};
  // The middle number is the media type, 4 for SSD and 3 for HDD; C is on disk 0, so the system
  // disk is the SSD.
  h.discos = {{0, 4, "C"}, {1, 3, "D"}};
  hardware(h);
  const ResumoDeHardware r = resumo_de_hardware();
  EXPECT_EQ(r.processador, "Intel(R) Core(TM) i5-14600K");
  EXPECT_EQ(r.placa_de_video, "NVIDIA GeForce RTX 4070 + AMD Radeon(TM) Graphics");
  EXPECT_DOUBLE_EQ(r.memoria_gb, 32.0);
  EXPECT_EQ(r.processadores_logicos, 20u);
  EXPECT_EQ(r.disco_do_sistema, TipoDeDisco::Ssd);

  // Computed once: a later change shows only after a restart.
  h.placas.pop_back();
  // The machine really changes here, so the equality below can hold only if the summary is kept
  // from the first call.
  hardware(h);
  EXPECT_EQ(resumo_de_hardware(), r);
}

TEST_F(Sondas, ResumoComoQueNaoDeuParaLer) {
  // The rule is tied to the id of the graphics card script, so only that script is refused and the
  // other probes still answer.
  so::simulado::RegraDeFalha placas;
  placas.operacao = "powershell.script";
  placas.alvo = std::string(scripts::ID_PLACAS_DE_VIDEO);
  placas.efeito.codigo = so::ERRO_ACESSO_NEGADO;
  usar(std::move(MaquinaDeTeste()
                     .com([](so::simulado::EstadoDaMaquina& e) {
                       e.processador.marca = " \t ";
                       // 15 GiB plus 3 << 29 bytes (1.5 GiB) makes 16.5, which shows that the
                       // fraction is kept and not rounded to whole gigabytes.
                       e.memoria_total_bytes = (15ull << 30) + (3ull << 29);
                     })
                     .falha(placas)));
  HardwareSimulado h;
  h.discos = {{0, 0, "C"}};  // MediaType unspecified, also to Get-PhysicalDisk
  hardware(h);
  const ResumoDeHardware r = resumo_de_hardware();
  // A processor brand made only of white space counts as no name at all.
  EXPECT_EQ(r.processador, PROCESSADOR_NAO_IDENTIFICADO);
  EXPECT_EQ(r.placa_de_video, PLACA_NAO_IDENTIFICADA);
  EXPECT_DOUBLE_EQ(r.memoria_gb, 16.5);
  EXPECT_EQ(r.disco_do_sistema, TipoDeDisco::Desconhecido);
}

TEST_F(Sondas, DiscoPeloSegundoScriptQuandoOPrimeiroNaoDiz) {
  // The first script is given its answer by the rule, while midia is what the second one finds on
  // the simulated disk. In the last row they disagree, 3 against 4, and the expected Hdd shows
  // that a usable first answer ends the search; "0" or a failure moves on to the second script.
  const struct {
    const char* caso;
    so::simulado::EfeitoDeFalha primeiro;
    std::uint16_t midia;
    TipoDeDisco esperado;
  } casos[] = {
      {"primeiro diz 0", {so::simulado::EfeitoDeFalha::Tipo::Saida, 0, "0\r\n", 0}, 3, TipoDeDisco::Hdd},
      {"primeiro falha",
       {so::simulado::EfeitoDeFalha::Tipo::Codigo, so::ERRO_ACESSO_NEGADO, "", 0},
       4,
       TipoDeDisco::Ssd},
      {"primeiro diz 3 com brancos", {so::simulado::EfeitoDeFalha::Tipo::Saida, 0, " 3 \r\n", 0}, 4, TipoDeDisco::Hdd},
  };
  for (const auto& c : casos) {
    so::simulado::RegraDeFalha r;
    r.operacao = "powershell.script";
    r.alvo = std::string(scripts::ID_DISCO_CIM);
    r.efeito = c.primeiro;
    // A new machine for each row is required: the summary is computed once, and the expected types
    // differ from one row to the next.
    usar(std::move(MaquinaDeTeste().falha(r)));
    HardwareSimulado h;
    h.discos = {{0, c.midia, "C"}};
    hardware(h);
    EXPECT_EQ(resumo_de_hardware().disco_do_sistema, c.esperado) << c.caso;
  }
}

TEST_F(Sondas, DiscoDaLetraDoSistemaSemParticao) {
  // No partition has the letter Z, so neither script can tie the system drive to a disk.
  so::sistema().definir_ambiente("SystemDrive", "Z:");
  EXPECT_EQ(resumo_de_hardware().disco_do_sistema, TipoDeDisco::Desconhecido);
}

TEST_F(Sondas, MemoriaDedicadaSemTelaPercorreAsClasses) {
  // Without displays the probe can't start from the card that shows the screen and has to walk the
  // class entries.
  hardware(HardwareSimulado{});
  ASSERT_TRUE(pc_.maquina->mudar([](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // The factory machine's own class entries would answer first, so the whole class key goes and
    // the test adds its entries one by one.
    so::simulado::apagar_chave(e.registro, so::Raiz::HKLM, CLASSE);
    return {};
  }));
  using so::simulado::valor_binario;
  using so::simulado::valor_dword;
  using so::simulado::valor_qword;
  const std::string c0 = std::string(CLASSE) + "\\0000", c1 = std::string(CLASSE) + "\\0001",
                    c2 = std::string(CLASSE) + "\\0002";
  const std::string q = "HardwareInformation.qwMemorySize";
  EXPECT_EQ(memoria_dedicada_da_placa_mb(), std::nullopt);
  valor(c0, q, valor_dword(4096));                     // a DWORD is not the 8-byte value
  valor(c1, q, valor_binario({0, 0, 0, 0, 0, 0, 0}));  // too short
  EXPECT_EQ(memoria_dedicada_da_placa_mb(), std::nullopt);
  valor(c0, q, valor_qword(0));
  valor(c2, q, valor_binario({0, 0, 0, 0, 2, 0, 0, 0, 0xFF}));  // 8 GiB, then a stray byte
  // Entry 0000 holds zero and 0001 only seven bytes, so both are passed over. The first eight
  // bytes of 0002, read little-endian, are 2 << 32, or 8,589,934,592 bytes: 8192 MB.
  EXPECT_EQ(memoria_dedicada_da_placa_mb(), 8192.0);
  valor(c1, q, valor_qword(3ull << 29));
  // 3 << 29 bytes is 1536 MB. Now that 0001 is valid it answers before the larger 0002: the first
  // usable entry in key order wins, not the biggest one.
  EXPECT_EQ(memoria_dedicada_da_placa_mb(), 1536.0);
}

TEST_F(Sondas, MemoriaDedicadaDaPlacaQueMostraATela) {
  // An idle integrated card at 0000; the display hangs off the discrete card.
  HardwareSimulado h;
  h.placas = {placa("AMD Radeon(TM) Graphics", "0000", "{I}", 512ull << 20),
              placa("NVIDIA GeForce RTX 4060 Laptop GPU", "0001", "{D}", 8ull << 30)};
  // The index 1 ties the display to the NVIDIA card, so the 8 GiB must win although entry 0000
  // would come first in a plain walk of the classes.
  h.telas = {tela(R"(\\.\DISPLAY1)", 1, PRINCIPAL, {monitor("AUO", 0x1234, "")})};
  hardware(h);
  EXPECT_EQ(memoria_dedicada_da_placa_mb(), 8192.0);

  // The card's driver key without the value: only its own class entry counts.
  ASSERT_TRUE(pc_.maquina->mudar([](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    auto* k =
        so::simulado::achar_chave(e.registro, so::Raiz::HKLM, R"(SYSTEM\CurrentControlSet\Control\Video\{D}\0000)");
    // With the driver key's value gone, 8192 can come only from class entry 0001.
    so::simulado::apagar_valor(*k, "HardwareInformation.qwMemorySize");
    return {};
  }));
  EXPECT_EQ(memoria_dedicada_da_placa_mb(), 8192.0);
  // The class entry is matched to the card by its DriverDesc. Once that differs there is no source
  // left for this card, and the 512 MB of entry 0000 must not fill the gap.
  valor(std::string(CLASSE) + "\\0001", "DriverDesc", so::simulado::valor_sz("outra placa"));
  EXPECT_EQ(memoria_dedicada_da_placa_mb(), std::nullopt) << "never the integrated card's memory";
}

TEST_F(Sondas, ListarMonitoresFiltraEOrdenaAsTaxas) {
  HardwareSimulado h;
  h.placas = {placa("NVIDIA GeForce RTX 4070", "0000", "{A}", 12ull << 30)};
  TelaSimulada principal = tela(R"(\\.\DISPLAY1)", 0, PRINCIPAL, {monitor("GSM", 0x5BBF, "LG ULTRAGEAR")});
  principal.atual = modo(2560, 1440, 144);
  // Only rates at the current size and depth survive: 240 Hz is at 1920x1080, 165 Hz is 16-bit and
  // 75 Hz is at 2560x1080. The repeated 60 is merged, and 1 Hz is dropped because Windows uses it
  // to mean the hardware's default rate. That leaves 60 and 144.
  principal.modos = {modo(2560, 1440, 60),  modo(2560, 1440, 144),     modo(2560, 1440, 60), modo(2560, 1440, 1),
                     modo(1920, 1080, 240), modo(2560, 1440, 165, 16), modo(2560, 1080, 75)};
  // Three displays that must not be listed: a mirror, one outside the desktop and one without a
  // current mode. They sit between the two good ones, so the probe has to step over them instead
  // of stopping.
  TelaSimulada espelho = tela(R"(\\.\DISPLAY2)", 0, NA_AREA | so::TELA_ESPELHO, {});
  TelaSimulada desligada = tela(R"(\\.\DISPLAY3)", 0, 0, {});
  TelaSimulada sem_modo = tela(R"(\\.\DISPLAY4)", 0, NA_AREA, {});
  sem_modo.atual.reset();
  TelaSimulada segunda = tela(R"(\\.\DISPLAY5)", 0, NA_AREA, {monitor("DEL", 0xA0B1, "DELL S2721DGF")});
  h.telas = {principal, espelho, desligada, sem_modo, segunda};
  hardware(h);

  const auto lista = listar_monitores(true);
  ASSERT_EQ(lista.size(), 2u);
  EXPECT_EQ(
      lista[0],
      (MonitorAtivo{R"(\\.\DISPLAY1)", "LG ULTRAGEAR", true, 2560, 1440, 144, {60, 144}, "NVIDIA GeForce RTX 4070"}));
  EXPECT_EQ(lista[1].dispositivo, R"(\\.\DISPLAY5)");
  EXPECT_EQ(lista[1].descricao, "DELL S2721DGF");
  EXPECT_FALSE(lista[1].principal);
  EXPECT_EQ(lista[1].hz_disponiveis, (std::vector<std::uint32_t>{60, 144}));

  // With false the monitor names are not looked up, and the adapter's name serves as the
  // description.
  const auto sem_nomes = listar_monitores(false);
  ASSERT_EQ(sem_nomes.size(), 2u);
  EXPECT_EQ(sem_nomes[0].descricao, "NVIDIA GeForce RTX 4070");
  EXPECT_EQ(sem_nomes[1].descricao, "NVIDIA GeForce RTX 4070");
}

TEST_F(Sondas, NomesDosMonitoresPeloIdDaInstancia) {
  // WMI lists AOC before LG (by instance name); the displays come LG, AOC, then a panel without a name.
  HardwareSimulado h;
  h.placas = {placa("NVIDIA GeForce RTX 4070", "0000", "{A}", 12ull << 30)};
  // This named but inactive monitor shares the display with a nameless panel; its name must not be
  // lent to the panel, so the third display is described by its adapter.
  MonitorSimulado inativo = monitor("SAM", 0x7001, "Odyssey G5");
  inativo.ativo = false;
  h.telas = {tela(R"(\\.\DISPLAY1)", 0, PRINCIPAL, {monitor("GSM", 0x5BBF, "LG ULTRAGEAR")}),
             tela(R"(\\.\DISPLAY2)", 0, NA_AREA, {monitor("AOC", 0x2402, "24G2W1G4")}),
             tela(R"(\\.\DISPLAY3)", 0, NA_AREA, {monitor("BOE", 0x0A1F, ""), inativo})};
  hardware(h);
  const auto lista = listar_monitores(true);
  ASSERT_EQ(lista.size(), 3u);
  EXPECT_EQ(lista[0].descricao, "LG ULTRAGEAR");
  EXPECT_EQ(lista[1].descricao, "24G2W1G4");
  EXPECT_EQ(lista[2].descricao, "NVIDIA GeForce RTX 4070");
}

TEST_F(Sondas, NomesQueNaoVemFicamComOAdaptador) {
  so::simulado::RegraDeFalha r;
  r.operacao = "powershell.script";
  // Only the script that reads the names is refused; the list itself must still come back, with
  // the adapter's name as description.
  r.alvo = std::string(scripts::ID_NOMES_DOS_MONITORES);
  r.efeito.codigo = so::ERRO_ACESSO_NEGADO;
  usar(std::move(MaquinaDeTeste().falha(r)));
  const auto lista = listar_monitores(true);
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0].descricao, lista[0].adaptador);
  EXPECT_EQ(lista[0].hz_disponiveis, (std::vector<std::uint32_t>{60, 100, 120, 144, 165}));
}

// The display API gives a path with "#" separators and an interface GUID, and WMI gives the
// instance name with "_0" at the end. Both must reduce to the same upper-case text, or names can't
// be joined to displays. The third case, already without a suffix, shows that UID4352 itself is
// not cut.
TEST(InstanciaDoMonitor, DasDuasFormas) {
  EXPECT_EQ(instancia_do_monitor(R"(\\?\DISPLAY#GSM5BBF#5&1a2b3c4d&0&UID4352#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7})"),
            R"(DISPLAY\GSM5BBF\5&1A2B3C4D&0&UID4352)");
  EXPECT_EQ(instancia_do_monitor(R"(DISPLAY\GSM5BBF\5&1a2b3c4d&0&UID4352_0)"),
            R"(DISPLAY\GSM5BBF\5&1A2B3C4D&0&UID4352)");
  EXPECT_EQ(instancia_do_monitor(R"(DISPLAY\GSM5BBF\5&1a2b3c4d&0&UID4352)"), R"(DISPLAY\GSM5BBF\5&1A2B3C4D&0&UID4352)");
}

// Windows whose display list has a hole: the list ends at the first index it does not have.
class TelasComBuraco : public so::Telas {
 public:
  std::optional<so::DispositivoDeTela> dispositivo(std::optional<std::string_view> pai, std::uint32_t i,
                                                   std::uint32_t) override {
    // Index 1 is missing while index 2 exists, so a caller that skips gaps would find DISPLAY3.
    // Any query with a parent, which asks for a display's monitors, finds nothing.
    if (pai || i == 1 || i > 2) return std::nullopt;
    // The explicit length 10 keeps the NUL and the text after it inside the string; the probe has
    // to cut the name at the NUL, as the test below checks.
    return so::DispositivoDeTela{i == 0 ? R"(\\.\DISPLAY1)" : R"(\\.\DISPLAY3)", std::string("Placa\0lixo", 10),
                                 i == 0 ? PRINCIPAL : NA_AREA, "", ""};
  }
  std::optional<so::ModoDeTela> modo(std::string_view, std::int32_t n) override {
    // The current mode and index 0 are the same 60 Hz mode, and the enumeration ends at index 1.
    if (n == so::MODO_ATUAL) return modo_(1920, 1080, 60);
    if (n == 0) return modo_(1920, 1080, 60);
    return std::nullopt;
  }
  so::ResultadoDoSo<std::vector<std::uint8_t>> edid(std::string_view) override {
    return std::unexpected(so::ERRO_ARQUIVO_NAO_ENCONTRADO);
  }

 private:
  static so::ModoDeTela modo_(std::uint32_t l, std::uint32_t a, std::uint32_t hz) {
    return so::ModoDeTela{l, a, 32, hz, 0, 0};
  }
};

TEST_F(Sondas, ListaParaNoPrimeiroIndiceQueFalta) {
  // The platform is copied and only its displays are replaced, so the rest still comes from the
  // fixture's machine; the guard lasts until the end of the test.
  auto p = std::make_shared<so::Plataforma>(*pc_.plataforma);
  p->telas = std::make_shared<TelasComBuraco>();
  so::GuardaDePlataforma g(p);
  const auto lista = listar_monitores(false);
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0].dispositivo, R"(\\.\DISPLAY1)");
  EXPECT_EQ(lista[0].adaptador, "Placa");
}

TEST_F(Sondas, EdidDoMonitorTrazONome) {
  const auto lista = listar_monitores(false);
  ASSERT_FALSE(lista.empty());
  // With this flag the monitor's id comes as the interface path, which instancia_do_monitor must
  // turn into the instance name that edid takes.
  auto m = so::telas().dispositivo(lista[0].dispositivo, 0, so::TELA_NOME_DA_INTERFACE);
  ASSERT_TRUE(m);
  auto edid = so::telas().edid(instancia_do_monitor(m->id));
  ASSERT_TRUE(edid);
  ASSERT_EQ(edid->size(), 128u);
  EXPECT_EQ(so::simulado::nome_no_edid(*edid), "LG ULTRAGEAR");
  // The bytes of an EDID block must add up to 0 modulo 256; the sum is kept in eight bits so that
  // it wraps the same way.
  std::uint8_t soma = 0;
  for (auto b : *edid) soma = static_cast<std::uint8_t>(soma + b);
  EXPECT_EQ(soma, 0) << "checksum";
}

}  // namespace
}  // namespace quelmo::acesso
