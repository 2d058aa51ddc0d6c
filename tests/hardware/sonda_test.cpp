/*
 * Checks the hardware probe from its text rules up to the whole reading. The first tests feed the
 * pure functions directly: card names are classified and ranked, the chosen card is paired with
 * its driver, numbers are parsed or rounded, and screens are matched to their monitor records. The
 * later tests run the probe on simulated machines, where those rules work together and the result
 * is both written to a file and remembered in memory. The last test follows that remembered
 * profile until it is too old to reuse.
 */
#include "hardware/sonda.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "maquina_de_hardware.hpp"
#include "scripts/sonda_de_hardware_ps.hpp"
#include "so/plataforma.hpp"

namespace quelmo::hardware {
namespace {

using teste::ComMaquinaDeHardware;
using F = FabricanteDaPlaca;
using G = FamiliaDaPlaca;
using V = VrrDaTela;

// The video class subkey whose driver version the later tests rewrite. On both desktop templates
// it belongs to the card the probe ends up choosing, so a change here shows in the profile.
const std::string CLASSE_DA_DISCRETA = fmt::format(R"({}\0001)", so::CHAVE_DA_CLASSE_DE_VIDEO);

TEST(ClassificarPlaca, NomesComoOWindowsOsLista) {
  struct Caso {
    const char* nome;
    F fabricante;
    G familia;
    int classe;
  };
  // The number after the brand word gives the series, so "RTX A2000", with a letter there, has no
  // known family, and neither does "RTX 6000", whose number matches no listed series. The class is
  // the rank used when choosing between cards: 2 for NVIDIA, AMD and Intel Arc, 1 for integrated
  // Intel, 0 for an unknown maker. AMD keeps 2 even when the family is unknown.
  const Caso casos[] = {
      {"NVIDIA GeForce RTX 4070 Laptop GPU", F::Nvidia, G::Rtx40, 2},
      {"NVIDIA GeForce RTX 5090", F::Nvidia, G::Rtx50, 2},
      {"NVIDIA GeForce RTX 3060", F::Nvidia, G::Rtx30, 2},
      {"NVIDIA GeForce RTX 2080 SUPER", F::Nvidia, G::Rtx20, 2},
      {"NVIDIA GeForce GTX 1660 SUPER", F::Nvidia, G::GtxOuAnterior, 2},
      {"NVIDIA GeForce GT 1030", F::Nvidia, G::GtxOuAnterior, 2},
      {"NVIDIA GeForce MX450", F::Nvidia, G::GtxOuAnterior, 2},
      {"NVIDIA RTX A2000", F::Nvidia, G::Desconhecida, 2},
      {"NVIDIA RTX 6000 Ada Generation", F::Nvidia, G::Desconhecida, 2},
      {"NVIDIA Quadro P620", F::Nvidia, G::Desconhecida, 2},
      {"AMD Radeon RX 7900 XTX", F::Amd, G::Rx7000, 2},
      {"AMD Radeon RX 9070 XT", F::Amd, G::Rx9000, 2},
      {"AMD Radeon RX 6600", F::Amd, G::Rx6000, 2},
      {"AMD Radeon RX 580", F::Amd, G::RxAnterior, 2},
      {"AMD Radeon(TM) Graphics", F::Amd, G::Desconhecida, 2},
      {"Intel(R) Arc(TM) A770 Graphics", F::Intel, G::Arc, 2},
      {"Intel(R) UHD Graphics 770", F::Intel, G::IntelIntegrada, 1},
      {"Microsoft Basic Display Adapter", F::Desconhecido, G::Desconhecida, 0},
      {"", F::Desconhecido, G::Desconhecida, 0},
  };
  for (const auto& c : casos) {
    const PlacaClassificada p = classificar_placa(c.nome);
    EXPECT_EQ(p.fabricante, c.fabricante) << c.nome;
    EXPECT_EQ(p.familia, c.familia) << c.nome;
    EXPECT_EQ(classe_da_placa(p.fabricante, p.familia), c.classe) << c.nome;
  }
  // The stored name is the trimmed one, which matters because it is later compared with the names
  // in the driver rows.
  EXPECT_EQ(classificar_placa("  NVIDIA GeForce RTX 4070 \t").nome, "NVIDIA GeForce RTX 4070");
}

TEST(NumeroAposAPalavra, PrimeiraOcorrenciaBrancosEDigitos) {
  // Only the first occurrence of the word is tried: in "rtx rtx 3060" it is followed by another
  // word, so there is no number, and the search does not go on. Blanks between word and digits are
  // optional and include the non-breaking and ideographic spaces. A number too large for 32 bits
  // gives no value instead of wrapping round.
  const std::tuple<const char*, const char*, std::optional<std::uint32_t>> casos[] = {
      {"nvidia geforce rtx 4070", "rtx", 4070},
      {"rtx\t 3060 ti", "rtx", 3060},
      {"rtx a2000", "rtx", std::nullopt},
      {"rtx4090", "rtx", 4090},
      {"radeon rx", "rx", std::nullopt},
      {"rx 99999999999", "rx", std::nullopt},
      {"gtx 1080 rtx 2080", "rtx", 2080},
      {"geforce", "rtx", std::nullopt},
      {"rtx\u00a04070", "rtx", 4070},
      {"rtx\u3000 5090", "rtx", 5090},
      {"rtx rtx 3060", "rtx", std::nullopt},
  };
  for (const auto& [nome, palavra, esperado] : casos) EXPECT_EQ(numero_apos_a_palavra(nome, palavra), esperado) << nome;
}

TEST(EscolherPlaca, ADiscretaGanhaEEntreIguaisAUltima) {
  struct Caso {
    const char* nomes;
    Placa esperada;
  };
  // The names arrive joined by " + ". The highest class wins wherever it stands, so the RTX 3060
  // beats the UHD 770 in either order. Equal classes go to the last one listed, which is why the
  // GTX 1080 is taken over the RTX 4090: the series plays no part. The trailing empty braces are
  // the driver, which this step does not know.
  const Caso casos[] = {
      {"Intel(R) UHD Graphics 770 + NVIDIA GeForce RTX 3060", {"NVIDIA GeForce RTX 3060", F::Nvidia, G::Rtx30, {}}},
      {"NVIDIA GeForce RTX 3060 + Intel(R) UHD Graphics 770", {"NVIDIA GeForce RTX 3060", F::Nvidia, G::Rtx30, {}}},
      {"NVIDIA GeForce RTX 4090 + NVIDIA GeForce GTX 1080", {"NVIDIA GeForce GTX 1080", F::Nvidia, G::GtxOuAnterior, {}}},
      {"Intel(R) Arc(TM) A770 Graphics + Intel(R) UHD Graphics 770", {"Intel(R) Arc(TM) A770 Graphics", F::Intel, G::Arc, {}}},
      {"Microsoft Basic Display Adapter", {"Microsoft Basic Display Adapter", F::Desconhecido, G::Desconhecida, {}}},
      {"", {"", F::Desconhecido, G::Desconhecida, {}}},
  };
  for (const auto& c : casos) EXPECT_EQ(escolher_placa(c.nomes), c.esperada) << c.nomes;
}

TEST(PlacasDeVideo, LinhasDaConsultaEDriverDaEscolhida) {
  // Each row is split at the bar and both halves are trimmed. A row without a bar is dropped,
  // while "Placa|" is kept with an empty driver, so a card is not lost just because its driver is
  // unreadable.
  EXPECT_EQ(interpretar_placas_de_video("Intel(R) UHD Graphics 770|32.0.101.6083\r\n"
                                        "  NVIDIA GeForce RTX 4070 | 32.0.15.6094 \r\n"
                                        "linha sem barra\r\n\r\n"
                                        "Placa|\r\n"),
            (std::vector<LinhaDePlaca>{{"Intel(R) UHD Graphics 770", "32.0.101.6083"},
                                       {"NVIDIA GeForce RTX 4070", "32.0.15.6094"},
                                       {"Placa", ""}}));
  struct Caso {
    const char* caso;
    std::vector<LinhaDePlaca> linhas;
    Placa esperada;
  };
  // The driver is looked up by the chosen name, so a card whose own name contains " + " is cut in
  // two: "NVIDIA GeForce RTX 4070" matches no complete row and gets no driver. An empty driver
  // likewise becomes no value. The version is still in Windows form here; NVIDIA's numbering is
  // applied further on.
  const Caso casos[] = {
      {"integrada e discreta",
       {{"Intel(R) UHD Graphics 770", "32.0.101.6083"}, {"NVIDIA GeForce RTX 3060", "32.0.15.5612"}},
       {"NVIDIA GeForce RTX 3060", F::Nvidia, G::Rtx30, "32.0.15.5612"}},
      {"driver vazio", {{"AMD Radeon RX 6600", ""}}, {"AMD Radeon RX 6600", F::Amd, G::Rx6000, std::nullopt}},
      {"nome com \" + \" não casa com nenhuma linha",
       {{"NVIDIA GeForce RTX 4070 + Boost", "32.0.15.6094"}},
       {"NVIDIA GeForce RTX 4070", F::Nvidia, G::Rtx40, std::nullopt}},
      {"nenhuma linha", {}, {"", F::Desconhecido, G::Desconhecida, std::nullopt}},
  };
  for (const auto& c : casos) EXPECT_EQ(placa_das_linhas(c.linhas), c.esperada) << c.caso;
}

TEST(DriverDaNvidia, UltimosCincoDigitos) {
  // The dots are removed and the last five digits are split three and two: 32.0.15.6094 ends in
  // 56094, which gives 560.94. With fewer than five digits the text is returned as it came, so an
  // unexpected format stays readable.
  const std::pair<const char*, const char*> casos[] = {
      {"32.0.15.6094", "560.94"}, {"31.0.15.5222", "552.22"}, {"27.21.14.5671", "456.71"},
      {"1.2.3", "1.2.3"},         {"", ""},                   {"versão 9", "versão 9"},
  };
  for (const auto& [driver, esperado] : casos) EXPECT_EQ(driver_na_numeracao_da_nvidia(driver), esperado) << driver;
}

TEST(BuildDoWindows, TextoDoRegistro) {
  // Accepts blanks at the ends and a single plus sign, then digits only. One stray character
  // refuses the whole text, so "22631a" is not read as 22631. The largest 32-bit value passes and
  // the next one gives no value.
  const std::pair<const char*, std::optional<std::uint32_t>> casos[] = {
      {"22631", 22631},       {"  26100 \r\n", 26100}, {"+19045", 19045},        {"22631a", std::nullopt},
      {"-22631", std::nullopt}, {"+", std::nullopt},     {"++1", std::nullopt},    {"", std::nullopt},
      {"4294967295", 4294967295u}, {"4294967296", std::nullopt}, {"22 631", std::nullopt},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(build_do_texto(texto), esperado) << texto;
}

TEST(Memoria, UmaCasaDecimal) {
  // Rounds to the nearest tenth, halves upwards. The second row is a realistic byte count:
  // 34306260992 bytes are about 31.9502 GiB, which becomes 32.0, whereas cutting off the digits
  // would show 31.9.
  const std::pair<double, double> casos[] = {
      {31.95, 32.0},
      {34306260992.0 / (1ull << 30), 32.0},
      {15.84, 15.8},
      {15.85, 15.9},
      {7.75, 7.8},
      {0.04, 0.0},
  };
  for (const auto& [gib, esperado] : casos) EXPECT_DOUBLE_EQ(memoria_arredondada(gib), esperado) << gib;
}

TEST(PerfilRecente, SeisCentosSegundosInteiros) {
  using namespace std::chrono;
  const so::Duracao t0 = seconds(1000);
  // The limit is exclusive: 599.9 seconds is still recent and exactly 600 is not. The last row has
  // the current time 30 seconds before the reading; a negative age counts as recent and must not
  // wrap round to a huge one.
  const std::pair<so::Duracao, bool> casos[] = {
      {t0, true},
      {t0 + milliseconds(599'900), true},
      {t0 + seconds(599), true},
      {t0 + seconds(600), false},
      {t0 + hours(5), false},
      {t0 - seconds(30), true},
  };
  for (const auto& [agora, vale] : casos)
    EXPECT_EQ(perfil_ainda_vale(t0, agora), vale) << duration_cast<milliseconds>(agora - t0).count();
}

Tela tela_da_sonda(std::string nome) {
  Tela t;
  t.nome = std::move(nome);
  return t;
}

// A missing name is not the same as an empty one, so it stays optional. The model id defaults to
// empty, which sends the matching to the rules based on names.
EdidDoMonitor registro(std::optional<std::string> nome, VrrDaTela vrr, std::string id = "") {
  EdidDoMonitor e;
  e.nome = std::move(nome);
  e.vrr = vrr;
  e.id = std::move(id);
  return e;
}

TEST(CasarVrr, IdDoMonitorNomesEAUnicaTela) {
  // The ids run parallel to the screens by index, and the list may be empty when they are not
  // known. The expected values follow the order of the screens, not that of the monitor records.
  struct Caso {
    const char* caso;
    std::vector<std::string> telas;
    std::vector<std::string> ids;
    std::vector<EdidDoMonitor> edids;
    std::vector<VrrDaTela> esperados;
  };
  // A screen with an id is matched by that id alone: with GSM5BBF against GSM0001, neither the
  // similar name nor being the only screen helps. Without an id, names match when the screen's
  // contains the record's, ignoring case and outer blanks. Failing that, a single screen and a
  // single record are paired. An empty name must not match the first record it meets, and one
  // record may serve two screens of the same model.
  const std::vector<Caso> casos = {
      {"letra diferente", {"lg ultragear"}, {}, {registro("LG ULTRAGEAR", V::Anunciado)}, {V::Anunciado}},
      {"nome maior contém o do EDID",
       {"LG ULTRAGEAR (DisplayPort)", "DELL"},
       {},
       {registro("DELL P2422H", V::NaoAnunciado), registro(" LG ULTRAGEAR ", V::Provavel)},
       {V::Provavel, V::NaoAnunciado}},
      {"uma tela e um registro, nomes diferentes", {"Monitor PnP genérico"}, {}, {registro("XG27AQ", V::Provavel)},
       {V::Provavel}},
      {"duas telas sem nomes que casem",
       {"Monitor PnP genérico", "Outro"},
       {},
       {registro("XG27AQ", V::Provavel)},
       {V::Desconhecido, V::Desconhecido}},
      {"nome vazio não casa com o primeiro registro",
       {"", "DELL P2422H"},
       {},
       {registro("LG ULTRAGEAR", V::Anunciado), registro("DELL P2422H", V::NaoAnunciado)},
       {V::Desconhecido, V::NaoAnunciado}},
      {"nome vazio, uma tela e um registro", {""}, {}, {registro("LG ULTRAGEAR", V::Anunciado)}, {V::Anunciado}},
      {"registro sem nome só pela regra da tela única", {"Painel"}, {}, {registro(std::nullopt, V::Provavel)},
       {V::Provavel}},
      {"o id do modelo casa mesmo sem nome",
       {"Intel(R) Iris(R) Xe Graphics", "24G2W1G4"},
       {"LEN8A4B", "AOC2402"},
       {registro(std::nullopt, V::Provavel, "LEN8A4B"), registro("24G2W1G4", V::NaoAnunciado, "AOC2402")},
       {V::Provavel, V::NaoAnunciado}},
      {"com id, o nome de outro modelo não serve",
       {"LG ULTRAGEAR"},
       {"GSM5BBF"},
       {registro("LG", V::Anunciado, "GSM0001")},
       {V::Desconhecido}},
      {"dois monitores do mesmo modelo dividem o registro",
       {"A", "B"},
       {"DEL41B4", "DEL41B4"},
       {registro("DELL", V::NaoAnunciado, "DEL41B4")},
       {V::NaoAnunciado, V::NaoAnunciado}},
      {"nenhum registro", {"LG"}, {}, {}, {V::Desconhecido}},
  };
  for (const auto& c : casos) {
    std::vector<Tela> telas;
    for (const auto& n : c.telas) telas.push_back(tela_da_sonda(n));
    // Fills in the screens in place, so the results are read back from the same list and in the
    // same order.
    casar_vrr(telas, c.ids, c.edids);
    std::vector<VrrDaTela> vrrs;
    for (const auto& t : telas) vrrs.push_back(t.vrr);
    EXPECT_EQ(vrrs, c.esperados) << c.caso;
  }
}

// ---- The probe over the templates ----

using Sonda = ComMaquinaDeHardware;

TEST_F(Sonda, DesktopNvidiaComAIntegradaAoLado) {
  const PerfilDeHardware p = ler_perfil_de_hardware();
  EXPECT_EQ(p.processador, "Intel(R) Core(TM) i5-14600K");
  EXPECT_EQ(p.nucleos_logicos, 20u);
  EXPECT_EQ(p.memoria_gb, 32.0);
  EXPECT_EQ(p.disco_do_sistema, "SSD");
  // The whole card is compared at once: the discrete one is chosen over the integrated one, and
  // its driver already appears in NVIDIA's numbering.
  EXPECT_EQ(p.placa, (Placa{"NVIDIA GeForce RTX 4070", F::Nvidia, G::Rtx40, "560.94"}));
  ASSERT_EQ(p.telas.size(), 2u);
  EXPECT_EQ(p.telas[0], (Tela{"LG ULTRAGEAR", R"(\\.\DISPLAY1)", true, 2560, 1440, 165, 165, V::Anunciado}));
  // The two rates are the current one and the highest one offered, so a screen running at 60 can
  // still report 75.
  EXPECT_EQ(p.telas[1], (Tela{"DELL P2422H", R"(\\.\DISPLAY2)", false, 1920, 1080, 60, 75, V::NaoAnunciado}));
  EXPECT_EQ(p.windows_build, 22631u);
  EXPECT_EQ(p.windows_modificado, std::nullopt);
  // The time of reading differs on each run, so only a lower bound is checked, enough to show that
  // it was filled in with seconds since 1970 and not left at zero.
  EXPECT_GT(p.lido_em, 1'600'000'000u);

  // One reading leaves two copies, the file and the remembered profile, and both must agree with
  // what was returned.
  EXPECT_EQ(lido(caminho_do_hardware_json()), perfil_em_texto_indentado(p));
  auto lembrado = copiar_ultimo_perfil_de_hardware();
  ASSERT_TRUE(lembrado);
  EXPECT_EQ(lembrado->perfil, p);
}

TEST_F(Sonda, OutrosModelos) {
  usar(so::simulado::MaquinaDeTeste("desktop-amd"));
  PerfilDeHardware p = ler_perfil_de_hardware();
  // Two AMD cards rank alike: the one Windows lists last is taken.
  EXPECT_EQ(p.placa, (Placa{"AMD Radeon RX 7800 XT", F::Amd, G::Rx7000, "32.0.12011.1036"}));
  ASSERT_EQ(p.telas.size(), 1u);
  EXPECT_EQ(p.telas[0].nome, "Odyssey G5");
  EXPECT_EQ(p.telas[0].vrr, V::Anunciado);

  usar(so::simulado::MaquinaDeTeste("notebook-hibrido"));
  p = ler_perfil_de_hardware();
  EXPECT_EQ(p.placa, (Placa{"NVIDIA GeForce RTX 4060 Laptop GPU", F::Nvidia, G::Rtx40, "560.94"}));
  EXPECT_EQ(p.memoria_gb, 15.8);
  ASSERT_EQ(p.telas.size(), 2u);
  // The panel has no name of its own: WMI gives none, the display list its adapter's.
  EXPECT_EQ(p.telas[0].nome, "Intel(R) Iris(R) Xe Graphics");
  // The name here is the adapter's, not the monitor's, so a match by name could not have found the
  // panel's record.
  EXPECT_EQ(p.telas[0].vrr, V::Provavel);
  EXPECT_EQ(p.telas[1].nome, "24G2W1G4");
  EXPECT_EQ(p.telas[1].vrr, V::Provavel);
  EXPECT_EQ(p.windows_build, 26100u);

  usar(so::simulado::MaquinaDeTeste("desktop-video-basico"));
  p = ler_perfil_de_hardware();
  // Having no usable card is a valid result, not a failure: the screens are still read, and the
  // file below stores the unknown maker as a word instead of leaving the field out.
  EXPECT_EQ(p.placa, (Placa{"", F::Desconhecido, G::Desconhecida, std::nullopt}));
  ASSERT_EQ(p.telas.size(), 1u);
  EXPECT_EQ(p.telas[0], (Tela{"S24F350", R"(\\.\DISPLAY1)", true, 1920, 1080, 60, 60, V::NaoAnunciado}));
  EXPECT_NE(lido(caminho_do_hardware_json())->find("\"fabricante\": \"Desconhecido\""), std::string::npos);
}

TEST_F(Sonda, FontesIlegiveisDeixamOsValoresDeReserva) {
  // Breaks three sources at once: the card query is denied, the build is stored as a number where
  // text is expected, and the screen list is emptied. Each one falls back on its own, and the
  // memory still reads 32.0, so one failure does not stop the rest of the probe.
  usar(so::simulado::MaquinaDeTeste("desktop-nvidia")
           .falha("powershell.script", std::string(scripts::ID_PLACAS_E_DRIVERS), so::ERRO_ACESSO_NEGADO)
           .com([](so::simulado::EstadoDaMaquina& e) {
             so::simulado::definir_valor(e.registro, so::Raiz::HKLM, R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)",
                                         "CurrentBuildNumber", so::simulado::valor_dword(22631));
           }));
  // Takes the simulated hardware, edits it and hands it back through definir, which is the step
  // that puts the change into effect.
  auto h = hardware();
  h.telas.clear();
  definir(h);
  const PerfilDeHardware p = ler_perfil_de_hardware();
  EXPECT_EQ(p.placa, (Placa{"", F::Desconhecido, G::Desconhecida, std::nullopt}));
  EXPECT_TRUE(p.telas.empty());
  EXPECT_EQ(p.windows_build, std::nullopt);
  EXPECT_EQ(p.memoria_gb, 32.0);
}

TEST_F(Sonda, BuildComBrancosEOutrosDriversSemMudanca) {
  // The same leniency as in the text tests, this time through the registry: outer blanks and one
  // plus sign are accepted.
  valor(so::Raiz::HKLM, R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)", "CurrentBuildNumber",
        so::simulado::valor_sz(" +22631 "));
  valor(so::Raiz::HKLM, CLASSE_DA_DISCRETA, "DriverVersion",
        so::simulado::valor_sz("31.0.15.5222"));
  PerfilDeHardware p = ler_perfil_de_hardware();
  EXPECT_EQ(p.windows_build, 22631u);
  EXPECT_EQ(p.placa.driver, "552.22");

  usar(so::simulado::MaquinaDeTeste("desktop-amd"));
  // Shows that the renumbering is limited to NVIDIA cards. This version has enough digits for it
  // and would otherwise turn into 310.03.
  valor(so::Raiz::HKLM, CLASSE_DA_DISCRETA, "DriverVersion",
        so::simulado::valor_sz("31.0.24033.1003"));
  EXPECT_EQ(ler_perfil_de_hardware().placa.driver, "31.0.24033.1003");
}

TEST_F(Sonda, RecenteReusaAte600SegundosEDepoisSondaDeNovo) {
  // A slow clock, so that the real time a loaded machine takes stays far inside the margins.
  usar(so::simulado::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(10));
  const PerfilDeHardware primeiro = perfil_de_hardware_recente();
  EXPECT_EQ(primeiro.placa.nome, "NVIDIA GeForce RTX 4070");

  // The machine changes; a fresh probe would see it.
  auto h = hardware();
  // Index 1 is the discrete card of this template, the one the probe picks, so the new name is
  // visible as soon as a fresh reading is made.
  h.placas[1].nome = "NVIDIA GeForce RTX 4080";
  definir(h);
  // At 450 seconds the old profile must come back although the hardware has changed, which proves
  // that it was reused and not read again.
  relogio_->adiantar(std::chrono::seconds(450));
  EXPECT_EQ(perfil_de_hardware_recente(), primeiro);

  // The age is now at least 450 + 150 = 600 seconds, so the probe runs again. This also shows that
  // reuse does not renew the time of the reading: counted from the previous call, only about 150
  // seconds would have passed and the old card would still be returned.
  relogio_->adiantar(std::chrono::seconds(150));
  const PerfilDeHardware segundo = perfil_de_hardware_recente();
  EXPECT_EQ(segundo.placa.nome, "NVIDIA GeForce RTX 4080");
  // The new reading replaces the remembered one, so later calls measure their age from it.
  EXPECT_EQ(copiar_ultimo_perfil_de_hardware()->perfil, segundo);
}

}  // namespace
}  // namespace quelmo::hardware
