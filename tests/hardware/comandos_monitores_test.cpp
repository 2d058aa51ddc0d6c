// The monitor commands through the command table's wrapper, over a simulated desktop whose outputs,
// modes and EDIDs each test sets.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "comandos/comandos.hpp"
#include "app/despacho.hpp"
#include "app/registro_de_comandos.hpp"
#include "casca/casca.hpp"
#include "edid_de_teste.hpp"
#include "comando_de_teste.hpp"
#include "maquina_de_hardware.hpp"

namespace quelmo::hardware {
namespace {

using namespace teste;
using so::ModoDeTela;
using so::simulado::MonitorSimulado;
using so::simulado::TelaSimulada;

using teste::Resposta;

// Builds simulated desktops from small helpers and checks what the monitor commands answer as
// JSON. A test describes its outputs with tela, monitor and modos, installs them through
// so_estas_telas, then calls a command by name and compares the parsed answer or its raw text. The
// installed desktop is shared state that the commands read, so it has to be set before the call,
// and a second so_estas_telas in the same test replaces the first. Raw text is compared where key
// order and nulls matter.
std::vector<ModoDeTela> modos(std::initializer_list<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> lista) {
  std::vector<ModoDeTela> r;
  for (const auto& [l, a, hz] : lista) {
    ModoDeTela m;
    m.largura = l;
    m.altura = a;
    m.hz = hz;
    r.push_back(m);
  }
  return r;
}

ModoDeTela modo(std::uint32_t l, std::uint32_t a, std::uint32_t hz) { return modos({{l, a, hz}})[0]; }

// An empty edid does not stand for a monitor without range data: the twins in the VRR test are
// built this way and still answer 48 to 144 Hz. Pass a block when the test depends on what the
// EDID announces.
MonitorSimulado monitor(std::string fabricante, std::uint16_t produto, std::string nome, Bloco edid = {}) {
  MonitorSimulado m;
  m.fabricante = std::move(fabricante);
  m.produto = produto;
  m.nome = std::move(nome);
  m.edid = std::move(edid);
  return m;
}

// Nothing here requires atual to be in lista, and the diagnosis test relies on that for its
// unreadable case. An empty monitores is an output with no monitor under it.
TelaSimulada tela(std::string dispositivo, std::uint32_t estado, ModoDeTela atual, std::vector<ModoDeTela> lista,
                  std::vector<MonitorSimulado> monitores) {
  TelaSimulada t;
  t.dispositivo = std::move(dispositivo);
  t.estado = estado;
  t.atual = atual;
  t.modos = std::move(lista);
  t.monitores = std::move(monitores);
  return t;
}

constexpr std::uint32_t AREA = so::TELA_NA_AREA_DE_TRABALHO;

class ComandosDeMonitores : public ComMaquinaDeHardware {
 protected:
  Resposta chamar(std::string_view nome, std::string argumentos = "{}") {
    return teste::chamar_comando(nome, std::move(argumentos));
  }
  // Swaps the outputs and keeps the rest of the machine, including its cards. Every output is put
  // on card 0, which is why the tests expect placas[0].nome as the adapter. The edits are made on
  // a local copy and take effect at definir.
  void so_estas_telas(std::vector<TelaSimulada> telas) {
    auto h = hardware();
    h.telas = std::move(telas);
    for (auto& t : h.telas) t.placa = 0;
    for (auto& t : h.telas)
      for (auto& m : t.monitores) m.instancia.clear();  // each output its own instance
    definir(h);
  }
};

TEST_F(ComandosDeMonitores, MonitoresListaSaidasDaAreaDeTrabalhoComTaxasOrdenadasSemRepeticao) {
  // Four outputs, two of them expected back: DISPLAY2 is a mirror and DISPLAY3 is not on the
  // desktop.
  so_estas_telas({
      tela(R"(\\.\DISPLAY1)", AREA | so::TELA_PRINCIPAL, modo(2560, 1440, 144),
           modos({{2560, 1440, 144}, {1920, 1080, 240}, {2560, 1440, 60}, {2560, 1440, 120}, {2560, 1440, 60},
                  {2560, 1440, 1}}),
           {monitor("QLA", 0x0001, "LG ULTRAGEAR")}),
      tela(R"(\\.\DISPLAY2)", AREA | so::TELA_ESPELHO, modo(1920, 1080, 60), modos({{1920, 1080, 60}}),
           {monitor("AAA", 1, "ESPELHO")}),
      tela(R"(\\.\DISPLAY3)", 0, modo(1920, 1080, 60), modos({{1920, 1080, 60}}), {monitor("AAA", 2, "FORA")}),
      tela(R"(\\.\DISPLAY4)", AREA, modo(1920, 1080, 75), modos({{1920, 1080, 75}, {1280, 720, 60}}),
           {monitor("QLB", 0x0002, "DELL P2422H")}),
  });
  const Resposta r = chamar("monitores");
  ASSERT_TRUE(r.ok) << r.texto;
  const auto j = r.json();
  ASSERT_EQ(j.size(), 2u) << r.texto;
  std::vector<std::string> chaves;
  // ordered_json keeps the order of the text, so this checks the order of the keys as well as
  // their names.
  for (const auto& [k, v] : j[0].items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{"dispositivo", "descricao", "principal", "largura", "altura", "hz_atual",
                                              "hz_disponiveis", "adaptador"}));
  EXPECT_EQ(j[0]["dispositivo"], R"(\\.\DISPLAY1)");
  EXPECT_EQ(j[0]["principal"], true);
  EXPECT_EQ(j[0]["largura"], 2560);
  EXPECT_EQ(j[0]["altura"], 1440);
  EXPECT_EQ(j[0]["hz_atual"], 144);
  // Rates come from the modes at the current resolution. At 2560x1440 the list gives 144, 60, 120,
  // 60 and 1: the repeated 60 collapses, the 1 is dropped and the rest is sorted. The 240 belongs
  // to 1920x1080 and stays out.
  EXPECT_EQ(j[0]["hz_disponiveis"].dump(), "[60,120,144]");
  EXPECT_EQ(j[0]["adaptador"], hardware().placas[0].nome);
  EXPECT_EQ(j[1]["dispositivo"], R"(\\.\DISPLAY4)");
  EXPECT_EQ(j[1]["principal"], false);
  // The 60 Hz mode is at 1280x720, not at the current 1920x1080.
  EXPECT_EQ(j[1]["hz_disponiveis"].dump(), "[75]");

  // A desktop with no outputs is a successful empty list, not an error.
  so_estas_telas({});
  EXPECT_EQ(chamar("monitores").texto, "[]");
}

TEST_F(ComandosDeMonitores, VrrUmObjetoPorModeloEFaixaNulaSemDescritor) {
  // Has a FreeSync block in the CTA extension but no range descriptor in the base block, so
  // support is announced while the limits stay unknown.
  const Bloco sem_faixa =
      juntar({bloco_base({temporizacao_1080p60(), descritor_de_nome("SEM FAIXA"), descritor_vazio(), descritor_vazio()},
                         1),
              bloco_cta({bloco_de_video(), bloco_freesync()})});
  const Bloco sem_faixa_nem_freesync =
      bloco_base({temporizacao_1080p60(), descritor_de_nome("SIMPLES"), descritor_vazio(), descritor_vazio()});
  // The same monitor goes under two outputs, to show that the answer is one object per model.
  const MonitorSimulado gemeo = monitor("QLC", 0x0003, "LG ULTRAGEAR");
  so_estas_telas({
      tela(R"(\\.\DISPLAY1)", AREA | so::TELA_PRINCIPAL, modo(2560, 1440, 144), modos({{2560, 1440, 144}}), {gemeo}),
      tela(R"(\\.\DISPLAY2)", AREA, modo(2560, 1440, 144), modos({{2560, 1440, 144}}), {gemeo}),
      tela(R"(\\.\DISPLAY3)", AREA, modo(1920, 1080, 60), modos({{1920, 1080, 60}}),
           {monitor("QLD", 0x0004, "SEM FAIXA", sem_faixa)}),
      tela(R"(\\.\DISPLAY4)", AREA, modo(1920, 1080, 60), modos({{1920, 1080, 60}}),
           {monitor("QLE", 0x0005, "SIMPLES", sem_faixa_nem_freesync)}),
  });
  // Confirms that all four outputs are on the desktop, so the three objects below come from
  // merging the twins and not from a lost output.
  EXPECT_EQ(chamar("monitores").json().size(), 4u);
  const Resposta r = chamar("vrr_dos_monitores");
  ASSERT_TRUE(r.ok) << r.texto;
  // A range without a FreeSync block gives Provavel, the block without a range gives Anunciado
  // with null limits, and neither gives NaoAnunciado.
  EXPECT_EQ(r.texto,
            R"([{"nome":"LG ULTRAGEAR","min_hz":48,"max_hz":144,"vrr":"Provavel"},)"
            R"({"nome":"SEM FAIXA","min_hz":null,"max_hz":null,"vrr":"Anunciado"},)"
            R"({"nome":"SIMPLES","min_hz":null,"max_hz":null,"vrr":"NaoAnunciado"}])");

  so_estas_telas({});
  EXPECT_EQ(chamar("vrr_dos_monitores").texto, "[]");
}

// One output per verdict: the page gets each one's state and sentence.
TEST_F(ComandosDeMonitores, DiagnosticoDaUmVereditoPorSaida) {
  // 2560x1440 at 144 Hz (580 MHz, reduced blanking) as the native timing.
  const Bloco anuncia_144 = bloco_base(
      {temporizacao(58000, 2560, 160, 1440, 41), descritor_de_nome("Odyssey G5"), descritor_vazio(), descritor_vazio()});
  // Five outputs go in and four verdicts come out, because DISPLAY5 is a mirror. The mode lists of
  // DISPLAY2 and DISPLAY3 are identical; what differs is the EDID.
  so_estas_telas({
      tela(R"(\\.\DISPLAY1)", AREA | so::TELA_PRINCIPAL, modo(2560, 1440, 60),
           modos({{2560, 1440, 60}, {2560, 1440, 165}, {1920, 1080, 60}}), {monitor("QLF", 0x0006, "LG ULTRAGEAR")}),
      tela(R"(\\.\DISPLAY2)", AREA, modo(2560, 1440, 60), modos({{2560, 1440, 60}, {1920, 1080, 144}}),
           {monitor("QLG", 0x0007, "Odyssey G5", anuncia_144)}),
      tela(R"(\\.\DISPLAY3)", AREA, modo(2560, 1440, 60), modos({{2560, 1440, 60}, {1920, 1080, 144}}), {}),
      tela(R"(\\.\DISPLAY4)", AREA, modo(1920, 1080, 75), modos({{1920, 1080, 60}, {1920, 1080, 144}}),
           {monitor("QLH", 0x0008, "DELL P2422H")}),
      tela(R"(\\.\DISPLAY5)", AREA | so::TELA_ESPELHO, modo(1920, 1080, 60), modos({{1920, 1080, 60}}), {}),
  });
  const Resposta r = chamar("tela_diagnostico");
  ASSERT_TRUE(r.ok) << r.texto;
  const auto j = r.json();
  ASSERT_EQ(j.size(), 4u) << r.texto;
  const std::string adaptador = hardware().placas[0].nome;

  // 165 Hz is listed at the resolution already in use, so changing the rate is enough.
  EXPECT_EQ(j[0]["veredito"].dump(), R"({"estado":"UmClique","hz_atual":60,"hz_alvo":165})");
  EXPECT_EQ(j[0]["nome"], "LG ULTRAGEAR");
  EXPECT_EQ(j[0]["principal"], true);
  EXPECT_NE(j[0]["texto"].get<std::string>().find("LG ULTRAGEAR aguenta 165 Hz e está em 60. Corrigir leva um clique"),
            std::string::npos);

  EXPECT_EQ(j[1]["cabo"]["estado"], "Limitando");
  // The announced rate comes from the EDID timing: 580 MHz over (2560 + 160) x (1440 + 41) pixels
  // is about 143.98, rounded to 144. The mode list offers 60 at that resolution, and its 144 Hz at
  // 1920x1080 does not count as offered.
  EXPECT_EQ(j[1]["veredito"].dump(),
            R"({"estado":"CaboOuPortaLimitando","hz_atual":60,"hz_oferecido":60,"hz_anunciado":144})");
  EXPECT_EQ(j[1]["nativa"].dump(), R"({"largura":2560,"altura":1440,"fonte":"Edid"})");
  EXPECT_EQ(j[1]["texto"],
            "Odyssey G5 anuncia 144 Hz, mas a ligação só entrega 60 Hz (está em 60). Cabo ou porta limitando: use "
            "DisplayPort, ou HDMI 2.0 ou mais novo, ligado na placa de vídeo. Isso não se corrige por programa.");

  // No monitor under the output: named by the adapter, no EDID.
  EXPECT_EQ(j[2]["veredito"].dump(),
            R"({"estado":"SoEmOutraResolucao","hz_atual":60,"largura":1920,"altura":1080,"hz":144})");
  // Without an EDID there is no announced rate to hold the link against, so the same modes as
  // DISPLAY2 lead to a verdict about another resolution and not about the cable.
  EXPECT_EQ(j[2]["cabo"].dump(), R"({"estado":"EdidNaoAchada"})");
  EXPECT_EQ(j[2]["nome"], adaptador);
  EXPECT_EQ(j[2]["faixa_max_hz"], nullptr);
  // With no EDID timing to read, the native size falls back to the largest listed mode.
  EXPECT_EQ(j[2]["nativa"].dump(), R"({"largura":2560,"altura":1440,"fonte":"MaiorModoListado"})");

  // The current mode, 1920x1080 at 75 Hz, is missing from its own list of 60 and 144. The list is
  // then not believed, and the 144 in it is not offered as a target.
  EXPECT_EQ(j[3]["veredito"].dump(), R"({"estado":"ModosIlegiveis"})");
  EXPECT_EQ(j[3]["texto"],
            "Não consegui ler os modos de vídeo de DELL P2422H. Nada foi concluído sobre a taxa dele.");

  so_estas_telas({});
  EXPECT_EQ(chamar("tela_diagnostico").texto, "[]");
}

}  // namespace
}  // namespace quelmo::hardware
