// The hardware probes run by PowerShell with stand-ins of Windows' cmdlets, read by the program's own
// readers: disks, graphics cards, monitors, machine type, BIOS, memory and the disks of the games.
//
// The CIM objects are written by hand from the classes' documented properties (only those the scripts
// read), except the video controllers' names, memory and driver versions, taken from captures of
// Get-CimInstance Win32_VideoController | ConvertTo-Json on real machines.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "acesso/resumo_do_sistema.hpp"
#include "acesso/sondas.hpp"
#include "diagnostico/eventos_e_placas.hpp"
#include "hardware/ficha_da_bios.hpp"
#include "hardware/guia_da_bios.hpp"
#include "hardware/memoria_instalada.hpp"
#include "hardware/placa_de_video.hpp"
#include "hardware/sonda.hpp"
#include "prova/midia_dos_discos.hpp"
#include "scripts/bios_ps.hpp"
#include "scripts/memoria_ps.hpp"
#include "scripts/midia_dos_discos_ps.hpp"
#include "scripts/no_powershell.hpp"
#include "scripts/placa_de_video_ps.hpp"
#include "scripts/sonda_de_hardware_ps.hpp"
#include "scripts/sondas_ps.hpp"
#include "scripts/trechos.hpp"

namespace quelmo {
namespace {

using testes::CasoNoPowershell;
// Get-CimInstance with the case's classes; a class the case does not give is one its script must not
// ask for.
std::string cim(const std::vector<testes::ClasseDoCim>& classes) { return testes::substituto_do_cim(classes); }

// What a CIM query that fails says, as a non-terminating error: the scripts that pass
// -ErrorAction SilentlyContinue get nothing, the others stop.
constexpr std::string_view CIM_FALHA = "Write-Error -Message 'Not supported' -Category NotImplemented";

// ---- The system disk's medium -------------------------------------------------------------------

// MSFT_Partition.DriveLetter is a char16, [char]0 on a partition without a letter; MSFT_PhysicalDisk's
// DeviceId is the disk number as text.
constexpr std::string_view PARTICOES =
    "[pscustomobject]@{ DiskNumber = [uint32]0; DriveLetter = [char]0 }; "
    "[pscustomobject]@{ DiskNumber = [uint32]0; DriveLetter = [char]'C' }; "
    "[pscustomobject]@{ DiskNumber = [uint32]1; DriveLetter = [char]'D' }; "
    "[pscustomobject]@{ DiskNumber = [uint32]2; DriveLetter = [char]'F' }";
// The link to PARTICOES is DiskNumber against DeviceId, an integer against text. Letter C gives
// disk 0, DeviceId '0', MediaType 4, an Ssd; D gives disk 1 and 3, an Hdd; F gives disk 2 and 0,
// which is unspecified and must read as Desconhecido.
constexpr std::string_view DISCOS_FISICOS =
    "[pscustomobject]@{ DeviceId = '0'; MediaType = [uint16]4 }; "
    "[pscustomobject]@{ DeviceId = '1'; MediaType = [uint16]3 }; "
    "[pscustomobject]@{ DeviceId = '2'; MediaType = [uint16]0 }";

// DISCO_CIM answers in two hops, from the letter to a partition's disk number and from there to
// the physical disk's MediaType. A hop that finds nothing is not an error: the script must still
// succeed, and its output must read as Desconhecido.
TEST(SondasNoPowershell, MidiaDoDiscoPelasClassesDoArmazenamento) {
  PULAR_SEM_POWERSHELL();
  // letra fills the script's placeholder, while particoes and discos are PowerShell source that
  // becomes the content of the two classes. nome is also the key of the results, so two rows must
  // not share one.
  struct Caso {
    std::string nome, letra, particoes, discos;
    acesso::TipoDeDisco tipo;
  };
  using enum acesso::TipoDeDisco;
  // In the row whose disk is not listed, C lies on disk 0 and only disk 1 is given, a mechanical
  // one. The answer must be Desconhecido; taking whatever disk is there would give Hdd. The row
  // with one partition and one disk covers queries that return a single object instead of an
  // array.
  const std::vector<Caso> tabela = {
      {"ssd ao lado da partição sem letra", "C", std::string(PARTICOES), std::string(DISCOS_FISICOS), Ssd},
      {"mecânico", "D", std::string(PARTICOES), std::string(DISCOS_FISICOS), Hdd},
      {"mídia não especificada", "F", std::string(PARTICOES), std::string(DISCOS_FISICOS), Desconhecido},
      {"letra que nenhuma partição tem", "E", std::string(PARTICOES), std::string(DISCOS_FISICOS), Desconhecido},
      {"disco da partição fora da lista", "C", std::string(PARTICOES),
       "[pscustomobject]@{ DeviceId = '1'; MediaType = [uint16]3 }", Desconhecido},
      {"uma partição e um disco", "C", "[pscustomobject]@{ DiskNumber = [uint32]0; DriveLetter = [char]'C' }",
       "[pscustomobject]@{ DeviceId = '0'; MediaType = [uint16]4 }", Ssd},
      {"nada nas classes", "C", "", "", Desconhecido},
  };
  std::vector<CasoNoPowershell> casos;
  // The class definitions and the script under test stay apart in the case: the second member is
  // the setup, the third is the program's script with its letter filled in. Changing a row never
  // touches the script.
  for (const auto& c : tabela)
    casos.push_back({c.nome, cim({{"MSFT_Partition", c.particoes}, {"MSFT_PhysicalDisk", c.discos}}),
                     trechos::preencher(acesso::scripts::DISCO_CIM, {{"letra", c.letra}})});
  // The whole table goes to PowerShell in one call and comes back keyed by case name. The result
  // is tested before the loop because the loop dereferences it.
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    // ASSERT ends the test at the first script that failed, since its output means nothing to the
    // reader. The comparison below is an EXPECT, so one wrong medium does not hide the rows after
    // it.
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    EXPECT_EQ(acesso::tipo_de_disco_do_texto(s.saida), c.tipo) << c.nome << ": " << s.saida;
  }
}

// The Storage module's cmdlets. Get-PhysicalDisk types MediaType as an enum that prints its name (shape
// by hand); Get-Partition fails for a letter no partition has.
constexpr std::string_view MODULO_DE_ARMAZENAMENTO = R"ps(
enum MediaType { Unspecified = 0; HDD = 3; SSD = 4; SCM = 5 }
function Get-Partition { [CmdletBinding()] param($DriveLetter)
  switch ($DriveLetter) {
    'C' { [pscustomobject]@{ DiskNumber = [uint32]0; DriveLetter = [char]'C' } }
    'D' { [pscustomobject]@{ DiskNumber = [uint32]1; DriveLetter = [char]'D' } }
    'F' { [pscustomobject]@{ DiskNumber = [uint32]12; DriveLetter = [char]'F' } }
    default {
      Write-Error -Category ObjectNotFound -Message ("No MSFT_Partition objects found with property 'DriveLetter' " +
        "equal to '$DriveLetter'.")
    }
  }
}
function Get-Disk { [CmdletBinding()] param([Parameter(ValueFromPipeline)] $Partition)
  process { [pscustomobject]@{ Number = $Partition.DiskNumber; FriendlyName = 'disco' } }
}
function Get-PhysicalDisk { [CmdletBinding()] param()
  [pscustomobject]@{ DeviceId = '0'; MediaType = [MediaType]::SSD }
  [pscustomobject]@{ DeviceId = '1'; MediaType = [MediaType]::HDD }
  [pscustomobject]@{ DeviceId = '2'; MediaType = [MediaType]::Unspecified }
  [pscustomobject]@{ DeviceId = '12'; MediaType = [MediaType]::SSD }
}
)ps";

// The same question put to the Storage cmdlets. Here MediaType arrives as the enum's name, not as
// a number, yet tipo_de_disco_do_texto has to understand both forms, because it reads the output
// of DISCO_CIM too.
TEST(SondasNoPowershell, MidiaDoDiscoPeloModuloDeArmazenamento) {
  PULAR_SEM_POWERSHELL();
  struct Caso {
    std::string nome, letra;
    // Unlike DISCO_CIM, this script is expected to fail for a letter that no partition has, so
    // success is part of the expectation.
    bool sucesso;
    acesso::TipoDeDisco tipo;
  };
  using enum acesso::TipoDeDisco;
  // F lies on disk 12 while disks 1 (HDD) and 2 (Unspecified) also exist. Matching only part of
  // the number would give one of those; only the whole '12' gives Ssd.
  const std::vector<Caso> tabela = {
      {"ssd", "C", true, Ssd},
      {"mecânico", "D", true, Hdd},
      {"disco de dois algarismos", "F", true, Ssd},
      {"letra sem partição", "E", false, Desconhecido},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& c : tabela)
    casos.push_back({c.nome, std::string(MODULO_DE_ARMAZENAMENTO),
                     trechos::preencher(acesso::scripts::DISCO_STORAGE, {{"letra", c.letra}})});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_EQ(s.sucesso, c.sucesso) << c.nome << ": " << s.erro;
    // The output of a failed script is not interpreted, so the Desconhecido in the row for letter
    // E only fills the field and is not compared.
    if (s.sucesso) {
      EXPECT_EQ(acesso::tipo_de_disco_do_texto(s.saida), c.tipo) << c.nome << ": " << s.saida;
    }
  }
}

// ---- Graphics cards ------------------------------------------------------------------------------

// Name, AdapterRAM and DriverVersion as two Windows 11 machines reported them (a 16 GB card's AdapterRAM
// saturates at 4293918720); dates and device ids by hand.
constexpr std::string_view RTX =
    "[pscustomobject]@{ Name = 'NVIDIA GeForce RTX 4080'; AdapterRAM = [uint32]4293918720; DriverVersion = "
    "'32.0.15.6094'; DriverDate = [datetime]'2024-09-27'; PNPDeviceID = "
    "'PCI\\VEN_10DE&DEV_2704&SUBSYS_51101028&REV_A1\\4&2283F625&0&0019' }";
// An integrated card with 2 GiB, under half of what RTX reports, so RTX wins wherever the cards
// are ranked by memory.
constexpr std::string_view VEGA =
    "[pscustomobject]@{ Name = 'AMD Radeon(TM) Vega 8 Graphics'; AdapterRAM = [uint32]2147483648; DriverVersion = "
    "'27.20.11044.7'; DriverDate = [datetime]'2020-11-23'; PNPDeviceID = "
    "'PCI\\VEN_1002&DEV_15D8&SUBSYS_12311043&REV_C2\\4&1DF0A5C5&0&0041' }";
// A virtual display adapter: no memory of its own, a root-enumerated device.
constexpr std::string_view VIRTUAL =
    "[pscustomobject]@{ Name = 'Parsec Virtual Display Adapter'; AdapterRAM = $null; DriverVersion = '0.45.0.0'; "
    "DriverDate = [datetime]'2023-05-02'; PNPDeviceID = 'ROOT\\DISPLAY\\0000' }";
// Its memory is zero where VIRTUAL's is null, so the two cover both ways a card can have none. Its
// id is a PCI one, so an id test alone would not tell it from a real card.
constexpr std::string_view BASICA =
    "[pscustomobject]@{ Name = 'Microsoft Basic Display Adapter'; AdapterRAM = [uint32]0; DriverVersion = "
    "'10.0.22621.1'; DriverDate = [datetime]'2006-06-21'; PNPDeviceID = "
    "'PCI\\VEN_1234&DEV_1111&SUBSYS_00015853&REV_02\\3&267A616A&0&10' }";

// Joins objects as PowerShell statements, so they come out of the query one by one in the order
// given. That order matters to the callers: several tests list the integrated card first to show
// that position does not decide.
std::string juntos(std::initializer_list<std::string_view> objetos) {
  std::string r;
  for (auto o : objetos) {
    // The separator goes in only once there is text before it, so one object stays as written and
    // an empty list gives an empty string, a class without instances.
    if (!r.empty()) r += "; ";
    r += o;
  }
  return r;
}

// PLACAS_DE_VIDEO keeps the query's order and leaves out cards without memory or without a name.
// When nothing is left the reader answers PLACA_NAO_IDENTIFICADA, whether the query was empty or
// all its cards were dropped.
TEST(SondasNoPowershell, PlacasDeVideoJuntasComMais) {
  PULAR_SEM_POWERSHELL();
  // Each row is a name, then the objects and the text expected. The nameless card has 1 GiB, so it
  // can only be dropped for its null name, and no stray " + " may remain before the Vega.
  const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> tabela = {
      {"nenhuma", {"", std::string(acesso::PLACA_NAO_IDENTIFICADA)}},
      {"uma", {std::string(RTX), "NVIDIA GeForce RTX 4080"}},
      {"duas", {juntos({VEGA, RTX}), "AMD Radeon(TM) Vega 8 Graphics + NVIDIA GeForce RTX 4080"}},
      {"sem memória ficam de fora", {juntos({VIRTUAL, RTX, BASICA}), "NVIDIA GeForce RTX 4080"}},
      {"só as sem memória", {juntos({VIRTUAL, BASICA}), std::string(acesso::PLACA_NAO_IDENTIFICADA)}},
      {"sem nome",
       {"[pscustomobject]@{ Name = $null; AdapterRAM = [uint32]1073741824 }; " + std::string(VEGA),
        "AMD Radeon(TM) Vega 8 Graphics"}},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& [nome, c] : tabela)
    casos.push_back({nome, cim({{"Win32_VideoController", c.first}}), std::string(acesso::scripts::PLACAS_DE_VIDEO)});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& [nome, c] : tabela) {
    const auto& s = saidas->at(nome);
    ASSERT_TRUE(s.sucesso) << nome << ": " << s.erro;
    EXPECT_EQ(acesso::placa_de_video_da_saida(s.saida), c.second) << nome << ": " << s.saida;
  }
}

// Two steps are checked: the reader must return every card that has memory, in order, and
// placa_das_linhas must then pick one of those lines. Comparing both shows whether a wrong driver
// comes from the reading or from the choice.
TEST(SondasNoPowershell, PlacasComDriverChegamASonda) {
  PULAR_SEM_POWERSHELL();
  using L = hardware::LinhaDePlaca;
  // linhas is the full reading and driver_da_escolhida the version of the one card chosen from it.
  // The latter is nullopt both when there is no card and when the chosen card has no version.
  struct Caso {
    std::string nome, objetos;
    std::vector<L> linhas;
    std::optional<std::string> driver_da_escolhida;
  };
  // A null DriverVersion changes form on the way: the line holds an empty string, and the chosen
  // card turns it into nullopt. In the row with three cards the basic adapter disappears and the
  // dedicated card's 32.0.15.6094 is chosen although the Vega comes first.
  const std::vector<Caso> tabela = {
      {"nenhuma", "", {}, std::nullopt},
      {"uma", std::string(RTX), {{"NVIDIA GeForce RTX 4080", "32.0.15.6094"}}, "32.0.15.6094"},
      {"integrada e dedicada",
       juntos({VEGA, BASICA, RTX}),
       {{"AMD Radeon(TM) Vega 8 Graphics", "27.20.11044.7"}, {"NVIDIA GeForce RTX 4080", "32.0.15.6094"}},
       "32.0.15.6094"},
      {"sem versão do driver",
       "[pscustomobject]@{ Name = 'NVIDIA GeForce RTX 4080'; AdapterRAM = [uint32]4293918720; DriverVersion = $null }",
       {{"NVIDIA GeForce RTX 4080", ""}},
       std::nullopt},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& c : tabela)
    casos.push_back(
        {c.nome, cim({{"Win32_VideoController", c.objetos}}), std::string(hardware::scripts::PLACAS_E_DRIVERS)});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    const auto linhas = hardware::interpretar_placas_de_video(s.saida);
    EXPECT_EQ(linhas, c.linhas) << c.nome << ": " << s.saida;
    EXPECT_EQ(hardware::placa_das_linhas(linhas).driver, c.driver_da_escolhida) << c.nome;
  }
}

// SCRIPT_DA_PLACA answers with a single card or none, and the reader maps no card to nullopt. A
// driver date is a condition for being considered, whereas a version is optional.
TEST(SondasNoPowershell, PlacaComDriverMaisRecenteEDeMaisMemoria) {
  PULAR_SEM_POWERSHELL();
  using R = hardware::RawGpu;
  // RTX has both more memory and the later date than VEGA, so it wins from first place. Without
  // its date it leaves the contest despite its memory, and the Vega is the answer. The last row
  // shows that a null version becomes nullopt and the card is kept.
  const std::vector<std::pair<std::string, std::pair<std::string, std::optional<R>>>> tabela = {
      {"nenhuma", {"", std::nullopt}},
      {"uma", {std::string(RTX), R{"NVIDIA GeForce RTX 4080", "32.0.15.6094", "2024-09-27"}}},
      {"a de mais memória, em qualquer ordem",
       {juntos({RTX, VEGA}), R{"NVIDIA GeForce RTX 4080", "32.0.15.6094", "2024-09-27"}}},
      {"a sem data fica de fora",
       {juntos({"[pscustomobject]@{ Name = 'NVIDIA GeForce RTX 4080'; AdapterRAM = [uint32]4293918720; DriverVersion = "
                "'32.0.15.6094'; DriverDate = $null }",
                VEGA}),
        R{"AMD Radeon(TM) Vega 8 Graphics", "27.20.11044.7", "2020-11-23"}}},
      {"sem versão",
       {"[pscustomobject]@{ Name = 'Intel(R) UHD Graphics 770'; AdapterRAM = [uint32]1073741824; "
        "DriverVersion = $null; DriverDate = [datetime]'2023-10-05' }",
        R{"Intel(R) UHD Graphics 770", std::nullopt, "2023-10-05"}}},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& [nome, c] : tabela)
    casos.push_back({nome, cim({{"Win32_VideoController", c.first}}), std::string(hardware::SCRIPT_DA_PLACA)});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& [nome, c] : tabela) {
    const auto& s = saidas->at(nome);
    ASSERT_TRUE(s.sucesso) << nome << ": " << s.erro;
    EXPECT_EQ(hardware::interpretar_placa_do_driver(s.saida), c.second) << nome << ": " << s.saida;
  }
}

// The driver's date is read as a Gregorian yyyy-MM-dd whatever calendar the user's culture keeps.
TEST(SondasNoPowershell, DataDoDriverNoCalendarioGregorianoEmQualquerCultura) {
  PULAR_SEM_POWERSHELL();
  // The culture is set ahead of the class definitions and the script, so the date is formatted
  // under it. Thai culture counts years in the Buddhist era, where 2024 is 2567, and Saudi culture
  // uses an Islamic calendar; formatting by culture would change the year in both. pt-BR is
  // Gregorian and serves as the control.
  std::vector<CasoNoPowershell> casos;
  for (const char* cultura : {"th-TH", "ar-SA", "pt-BR"})
    casos.push_back({cultura,
                     "[Globalization.CultureInfo]::CurrentCulture = '" + std::string(cultura) + "'\n" +
                         cim({{"Win32_VideoController", std::string(RTX)}}),
                     std::string(hardware::SCRIPT_DA_PLACA)});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  // There is no expectation per row, because the same card must give the same date under each
  // culture. The loop therefore walks the cases themselves, whose name is the culture.
  for (const auto& c : casos) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    const auto placa = hardware::interpretar_placa_do_driver(s.saida);
    // A date the reader cannot accept may leave the optional empty, so it is checked before the
    // field is read through it.
    ASSERT_TRUE(placa) << c.nome << ": " << s.saida;
    EXPECT_EQ(placa->DriverDate, "2024-09-27") << c.nome;
  }
}

// With 1 GiB against the nearly 4 GiB that RTX reports, this is the secondary card in the provider
// tests, whichever of the two is listed first.
constexpr std::string_view UHD =
    "[pscustomobject]@{ Name = 'Intel(R) UHD Graphics 770'; AdapterRAM = [uint32]1073741824; DriverVersion = "
    "'31.0.101.4502'; DriverDate = [datetime]'2023-06-14'; PNPDeviceID = "
    "'PCI\\VEN_8086&DEV_4680&SUBSYS_88821043&REV_0C\\3&11583659&0&10' }";

// Win32_PnPSignedDriver of the display class, in WMI's order: an integrated GPU usually comes before
// the dedicated one. DeviceID is the device's instance path, Win32_VideoController's PNPDeviceID.
std::string driver(std::string_view id_pnp, std::string_view nome, std::string_view provedor) {
  // id_pnp and nome are quoted here, but provedor goes in as a PowerShell expression: callers pass
  // "'NVIDIA'" with its own quotes, or "$null" for a driver without a provider. An apostrophe
  // inside the id or the name would end the string early.
  return "[pscustomobject]@{ DeviceClass = 'DISPLAY'; DeviceID = '" + std::string(id_pnp) + "'; DeviceName = '" +
         std::string(nome) + "'; DriverProviderName = " + std::string(provedor) + " }";
}
// These ids repeat the PNPDeviceID of RTX and UHD. They are what ties a driver to its card in this
// test, so a change to an id up there must be made here as well.
constexpr std::string_view ID_RTX = "PCI\\VEN_10DE&DEV_2704&SUBSYS_51101028&REV_A1\\4&2283F625&0&0019";
constexpr std::string_view ID_UHD = "PCI\\VEN_8086&DEV_4680&SUBSYS_88821043&REV_0C\\3&11583659&0&10";

// SCRIPT_DO_PROVEDOR first finds the main card and then that card's driver by device id. The
// provider of the first driver listed would be wrong on machines where the integrated card comes
// first.
TEST(SondasNoPowershell, ProvedorDoDriverDaPlacaPrincipal) {
  PULAR_SEM_POWERSHELL();
  const std::string intel = driver(ID_UHD, "Intel(R) UHD Graphics 770", "'Intel Corporation'");
  struct Caso {
    std::string nome, placas, drivers;
    bool sucesso;
    std::optional<std::string> provedor;
  };
  // The first row's driver class throws when queried, so success there proves that it is not asked
  // without a card. In the Windows driver row the driver's name differs from the card's, so only
  // the id can link them. A null provider gives nullopt, not the other card's Intel, while a
  // failing query makes the whole script fail.
  const std::vector<Caso> tabela = {
      {"nenhuma placa", "", "throw 'sem placa o driver não é consultado'", true, std::nullopt},
      {"uma", std::string(RTX), driver(ID_RTX, "NVIDIA GeForce RTX 4080", "'NVIDIA'"), true, "NVIDIA"},
      {"a integrada listada antes", juntos({UHD, RTX}),
       intel + "; " + driver(ID_RTX, "NVIDIA GeForce RTX 4080", "'NVIDIA'"), true, "NVIDIA"},
      {"a principal com o driver do Windows", juntos({RTX, UHD}),
       intel + "; " + driver(ID_RTX, "Microsoft Basic Display Adapter", "'Microsoft'"), true, "Microsoft"},
      {"o driver da principal sem provedor", juntos({UHD, RTX}),
       intel + "; " + driver(ID_RTX, "NVIDIA GeForce RTX 4080", "$null"), true, std::nullopt},
      {"a consulta dos drivers falha", std::string(RTX), std::string(CIM_FALHA), false, std::nullopt},
  };
  std::vector<CasoNoPowershell> casos;
  // The third member given for Win32_PnPSignedDriver is the filter that the query has to carry. It
  // is part of the expectation: a script that dropped the filter would be refused instead of
  // receiving the drivers.
  for (const auto& c : tabela)
    casos.push_back({c.nome, cim({{"Win32_VideoController", c.placas}, {"Win32_PnPSignedDriver", c.drivers, "DeviceClass='DISPLAY'"}}),
                     std::string(hardware::SCRIPT_DO_PROVEDOR)});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_EQ(s.sucesso, c.sucesso) << c.nome << ": " << s.erro;
    // Without this condition the failing row would hand the reader the output of a script that
    // stopped halfway.
    if (s.sucesso) {
      EXPECT_EQ(hardware::provedor_da_saida(s.saida), c.provedor) << c.nome << ": " << s.saida;
    }
  }
}

// What counts here is the device id and not the memory: the virtual adapter is dropped for its
// ROOT id. A null id has to drop that card alone, without ending the script or losing the RTX
// after it.
TEST(SondasNoPowershell, PlacasNoBarramentoPci) {
  PULAR_SEM_POWERSHELL();
  const std::vector<std::pair<std::string, std::pair<std::string, std::vector<std::string>>>> tabela = {
      {"nenhuma", {"", {}}},
      {"uma", {std::string(RTX), {"NVIDIA GeForce RTX 4080"}}},
      {"a virtual fica de fora",
       {juntos({VIRTUAL, VEGA, RTX}), {"AMD Radeon(TM) Vega 8 Graphics", "NVIDIA GeForce RTX 4080"}}},
      {"sem identificador",
       {"[pscustomobject]@{ Name = 'Placa sem id'; PNPDeviceID = $null }; " + std::string(RTX),
        {"NVIDIA GeForce RTX 4080"}}},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& [nome, c] : tabela)
    casos.push_back({nome, cim({{"Win32_VideoController", c.first}}), std::string(diagnostico::SCRIPT_DAS_PLACAS_PCI)});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& [nome, c] : tabela) {
    const auto& s = saidas->at(nome);
    ASSERT_TRUE(s.sucesso) << nome << ": " << s.erro;
    EXPECT_EQ(diagnostico::placas_da_saida(s.saida), c.second) << nome << ": " << s.saida;
  }
}

// ---- Monitors and the machine ----------------------------------------------------------------------

// WmiMonitorID.UserFriendlyName: the EDID's name as a uint16 array, zeros after it.
std::string nome_em_uint16(std::string_view nome, std::size_t tamanho = 13) {
  // Builds the array as PowerShell source with exactly tamanho elements. "DELL U2720Q" has 11
  // characters and gets two zeros, "LG ULTRAGEAR" has 12 and gets one, and a name of 13 fills the
  // array and gets none. Anything longer is cut.
  std::string r = "[uint16[]](";
  for (std::size_t i = 0; i < tamanho; ++i) {
    if (i) r += ",";
    // The cast to unsigned char keeps a byte above 127 from turning negative, which [uint16] would
    // refuse. Each character is written as its number, so 'D' becomes 68.
    r += std::to_string(i < nome.size() ? static_cast<unsigned char>(nome[i]) : 0);
  }
  return r + ")";
}

// nome is inserted without quotes because it is an expression, either the array from
// nome_em_uint16 or "$null".
std::string monitor(std::string_view instancia, std::string_view nome) {
  return "[pscustomobject]@{ InstanceName = '" + std::string(instancia) + "'; UserFriendlyName = " + std::string(nome) +
         "; Active = $true }";
}

// Covers the way from the numeric array back to text, and the instance name's change of form,
// which is needed as the name is expected as a key and not as WMI writes it.
TEST(SondasNoPowershell, NomesDosMonitoresDoArrayDeUint16) {
  PULAR_SEM_POWERSHELL();
  const std::string dell = monitor(R"(DISPLAY\DELA1A8\5&1a2b3c&0&UID4352_0)", nome_em_uint16("DELL U2720Q"));
  const std::string lg = monitor(R"(DISPLAY\GSM5BBF\5&1a2b3c&0&UID4353_0)", nome_em_uint16("LG ULTRAGEAR"));
  using N = acesso::NomeDeMonitor;
  // WMI's instance ends in "_0" and has lower case letters; the expected one has lost the suffix
  // and is in upper case. So 5&1a2b3c&0&UID4352_0 becomes 5&1A2B3C&0&UID4352.
  const N nome_dell{R"(DISPLAY\DELA1A8\5&1A2B3C&0&UID4352)", "DELL U2720Q"};
  const N nome_lg{R"(DISPLAY\GSM5BBF\5&1A2B3C&0&UID4353)", "LG ULTRAGEAR"};
  // A failing class gives an empty list and a successful script, the same as no monitor. The name
  // of 13 letters has no zero after it, so the end of the array must also end the name. Null and
  // all-zero names drop their monitor, and the LG listed after them must survive.
  const std::vector<std::pair<std::string, std::pair<std::string, std::vector<N>>>> tabela = {
      {"nenhum", {"", {}}},
      {"a máquina virtual não tem a classe", {std::string(CIM_FALHA), {}}},
      {"um", {dell, {nome_dell}}},
      {"dois", {dell + "; " + lg, {nome_dell, nome_lg}}},
      {"nome de treze letras sem zero",
       {monitor(R"(DISPLAY\GSM5BBF\5&1a2b3c&0&UID4353_0)", nome_em_uint16("LG ULTRAGEAR1")),
        {{nome_lg.instancia, "LG ULTRAGEAR1"}}}},
      {"sem nome ou só zeros",
       {monitor(R"(DISPLAY\AUO1234\4&aa&0&UID1_0)", "$null") + "; " +
            monitor(R"(DISPLAY\BOE0900\4&bb&0&UID2_0)", nome_em_uint16("")) + "; " + lg,
        {nome_lg}}},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& [nome, c] : tabela)
    casos.push_back({nome, cim({{"WmiMonitorID", c.first}}), std::string(acesso::scripts::NOMES_DOS_MONITORES)});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& [nome, c] : tabela) {
    const auto& s = saidas->at(nome);
    ASSERT_TRUE(s.sucesso) << nome << ": " << s.erro;
    EXPECT_EQ(acesso::nomes_dos_monitores_da_saida(s.saida), c.second) << nome << ": " << s.saida;
  }
}

// The stand-in holds a query to the class's namespace and to the case's filter: the catalogue's own
// scripts with a planted wrong namespace or filter fail, where they would otherwise get the objects.
TEST(SondasNoPowershell, SubstitutoDoCimRecusaOutroNamespaceEOutroFiltro) {
  PULAR_SEM_POWERSHELL();
  // Returns the script with the first occurrence of a text replaced. The text has to be there
  // exactly as written, trailing space included, or the planted mistake would not be planted and
  // the row would test the unchanged script.
  const auto trocado = [](std::string_view script, std::string_view de, std::string_view para) {
    std::string r(script);
    const auto i = r.find(de);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. The test below then avoids calling replace with npos, which would
    // throw.
    EXPECT_NE(i, std::string::npos) << de;
    if (i != std::string::npos) r.replace(i, de.size(), para);
    return r;
  };
  const std::string monitores = cim({{"WmiMonitorID", monitor(R"(DISPLAY\DELA1A8\5&1a2b3c&0&UID4352_0)",
                                                              nome_em_uint16("DELL U2720Q"))}});
  // Both classes are needed even though only the filter is under test, since the script looks for
  // the main card before it asks for drivers.
  const std::string drivers =
      cim({{"Win32_VideoController", std::string(RTX)},
           {"Win32_PnPSignedDriver", driver(ID_RTX, "NVIDIA GeForce RTX 4080", "'NVIDIA'"), "DeviceClass='DISPLAY'"}});
  const std::string_view nomes = acesso::scripts::NOMES_DOS_MONITORES;
  const std::string_view provedor = hardware::SCRIPT_DO_PROVEDOR;
  const std::string armazenamento = cim({{"MSFT_Partition", "[pscustomobject]@{ DiskNumber = [uint32]0; DriveLetter = [char]'C' }"},
                                         {"MSFT_PhysicalDisk", "[pscustomobject]@{ DeviceId = '0'; MediaType = [uint16]4 }"}});
  const std::string disco = trechos::preencher(acesso::scripts::DISCO_CIM, {{"letra", "C"}});
  struct Caso {
    std::string nome, substitutos, script;
    bool sucesso;
  };
  // The rows with the script as it is show that the refusals come from the planted change and not
  // from the setup. WMI namespaces ignore case and accept either slash, so
  // ROOT/microsoft/windows/storage must pass. Leaving the namespace or the filter out must be
  // refused just like a wrong one.
  const std::vector<Caso> tabela = {
      {"o namespace do script", monitores, std::string(nomes), true},
      {"outro namespace", monitores, trocado(nomes, "root\\wmi", "root\\cimv2"), false},
      {"sem o namespace", monitores, trocado(nomes, "-Namespace root\\wmi ", ""), false},
      {"com a outra barra e outra caixa", armazenamento,
       trocado(disco, "root\\Microsoft\\Windows\\Storage", "ROOT/microsoft/windows/storage"), true},
      {"o filtro do script", drivers, std::string(provedor), true},
      {"outro filtro", drivers, trocado(provedor, "DeviceClass='DISPLAY'", "DeviceClass='NET'"), false},
      {"sem o filtro", drivers, trocado(provedor, "-Filter \"DeviceClass='DISPLAY'\" ", ""), false},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& c : tabela) casos.push_back({c.nome, c.substitutos, c.script});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    EXPECT_EQ(s.sucesso, c.sucesso) << c.nome << ": " << s.erro << s.saida;
    // The prefix proves that the refusal came from the query. A script broken by the text
    // replacement would fail too, but with another message, and would pass for a refusal if only
    // success were compared.
    if (!c.sucesso) { EXPECT_TRUE(s.erro.starts_with("Get-CimInstance: ")) << c.nome << ": " << s.erro; }
  }
}

// The type and the batteries come from separate classes, and either can decide on its own that the
// machine is a notebook. tem_bateria follows the battery class alone.
TEST(SondasNoPowershell, TipoDaMaquinaEBaterias) {
  PULAR_SEM_POWERSHELL();
  // The type is passed as an expression, so that "$null" can stand where a number is expected.
  const auto sistema = [](std::string_view tipo) {
    return "[pscustomobject]@{ PCSystemType = " + std::string(tipo) + " }";
  };
  const std::string bateria = "[pscustomobject]@{ Name = 'DELL 7FMXV9C'; BatteryStatus = [uint16]2 }";
  struct Caso {
    std::string nome, sistema, baterias;
    bool notebook, tem_bateria;
  };
  // Type 2 is a notebook even with no battery listed, as when it was removed. A desktop of type 1
  // with a UPS, which Windows lists as a battery, is expected to count as a notebook as well. A
  // null type without batteries counts as a desktop and is no failure.
  const std::vector<Caso> tabela = {
      {"desktop", sistema("[uint16]1"), "", false, false},
      {"notebook com uma bateria", sistema("[uint16]2"), bateria, true, true},
      {"notebook com duas", sistema("[uint16]2"), bateria + "; " + bateria, true, true},
      {"notebook sem bateria", sistema("[uint16]2"), "", true, false},
      {"desktop com nobreak", sistema("[uint16]1"), bateria, true, true},
      {"tipo ausente", sistema("$null"), "", false, false},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& c : tabela)
    casos.push_back({c.nome, cim({{"Win32_ComputerSystem", c.sistema}, {"Win32_Battery", c.baterias}}),
                     std::string(acesso::scripts::TIPO_DA_MAQUINA)});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    const auto t = acesso::tipo_da_maquina_da_saida(s.saida);
    EXPECT_EQ(t.notebook, c.notebook) << c.nome << ": " << s.saida;
    EXPECT_EQ(t.tem_bateria, c.tem_bateria) << c.nome << ": " << s.saida;
  }
}

// ---- BIOS ----------------------------------------------------------------------------------------

constexpr std::string_view BIOS =
    "[pscustomobject]@{ SMBIOSBIOSVersion = '3607'; ReleaseDate = [datetime]'2024-08-20'; Manufacturer = 'American "
    "Megatrends Inc.' }";
// The reader gives the board as one text, so these two become "ASUSTeK COMPUTER INC. ROG STRIX
// B550-F GAMING".
constexpr std::string_view PLACA_MAE =
    "[pscustomobject]@{ Manufacturer = 'ASUSTeK COMPUTER INC.'; Product = 'ROG STRIX B550-F GAMING' }";

// cmd.exe expands %firmware_type% itself ("UEFI" or "Legacy"); a cmd that does not know the name prints it
// as written. Confirm-SecureBootUEFI answers only on UEFI firmware and to an administrator.
std::string firmware(std::string_view tipo, std::string_view secure_boot) {
  // PowerShell resolves a function before a program of the same name, so this cmd.exe is the one
  // that runs. It answers only to the exact arguments; any other command line throws. secure_boot
  // becomes the body of the second function, so it can be a value or a throw.
  return "function cmd.exe { if (($args -join ' ') -eq '/d /c echo %firmware_type%') { '" + std::string(tipo) +
         "' } else { throw \"cmd sem substituto: $args\" } }\n"
         "function Confirm-SecureBootUEFI { [CmdletBinding()] param() " +
         std::string(secure_boot) + " }\n";
}
// Two different exceptions for one cmdlet: this one for firmware without UEFI, the next for a user
// without rights. Both must leave Secure Boot unknown and the script successful.
constexpr std::string_view SO_NO_UEFI =
    "throw [System.PlatformNotSupportedException]::new('Cmdlet not supported on this platform: 0xC0000002')";
constexpr std::string_view SEM_ADMINISTRADOR = "throw [System.UnauthorizedAccessException]::new('Access was denied.')";

// One script reads board, BIOS version, date, boot mode and Secure Boot. The first three are equal
// in all rows, so they also show that a failure in the last two does not disturb them.
TEST(BiosNoPowershell, GuiaLeModoDeBootESecureBoot) {
  PULAR_SEM_POWERSHELL();
  struct Caso {
    std::string nome, substitutos;
    // nullopt means that the value could not be read and is different from false. Without an
    // administrator Secure Boot is nullopt, which must not be shown as turned off.
    std::optional<bool> uefi, secure;
  };
  const std::string placa = cim({{"Win32_BIOS", std::string(BIOS)}, {"Win32_BaseBoard", std::string(PLACA_MAE)}});
  // The boot mode is judged by the text that cmd prints. "UEFI" and "Legacy" give true and false,
  // while "%firmware_type%" returned unexpanded is neither and gives nullopt.
  const std::vector<Caso> tabela = {
      {"uefi com secure boot", placa + firmware("UEFI", "$true"), true, true},
      {"uefi sem secure boot", placa + firmware("UEFI", "$false"), true, false},
      {"uefi sem administrador", placa + firmware("UEFI", SEM_ADMINISTRADOR), true, std::nullopt},
      {"legacy", placa + firmware("Legacy", SO_NO_UEFI), false, std::nullopt},
      {"modo que o cmd não conhece", placa + firmware("%firmware_type%", SO_NO_UEFI), std::nullopt, std::nullopt},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& c : tabela) casos.push_back({c.nome, c.substitutos, std::string(hardware::SCRIPT_DO_GUIA_DA_BIOS)});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    const auto l = hardware::leitura_da_saida(s.saida);
    ASSERT_TRUE(l) << c.nome << ": " << s.saida;
    EXPECT_EQ(l->placa_mae, "ASUSTeK COMPUTER INC. ROG STRIX B550-F GAMING") << c.nome;
    EXPECT_EQ(l->versao_da_bios, "3607") << c.nome;
    // The date is expected as PowerShell casts a datetime to text, month first and with midnight,
    // a form that does not depend on the user's culture.
    EXPECT_EQ(l->data_da_bios, "08/20/2024 00:00:00") << c.nome;
    EXPECT_EQ(l->uefi, c.uefi) << c.nome << ": " << s.saida;
    EXPECT_EQ(l->secure_boot, c.secure) << c.nome << ": " << s.saida;
    // Only an unknown boot mode counts as a gap. Secure Boot without an answer does not, neither
    // under UEFI without rights nor under Legacy.
    EXPECT_EQ(l->lacunas.size(), c.uefi.has_value() ? 0u : 1u) << c.nome;
  }
}

// A class that fails and a class without instances must look the same to the reader: the three
// fields are nullopt and the script succeeds. The boot mode is still read, so the absence of one
// source does not cost the others.
TEST(BiosNoPowershell, GuiaSemPlacaNemBios) {
  PULAR_SEM_POWERSHELL();
  const std::vector<std::pair<std::string, std::string>> tabela = {
      {"as classes não respondem", std::string(CIM_FALHA)},
      {"nada nas classes", ""},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& [nome, objetos] : tabela)
    casos.push_back({nome, cim({{"Win32_BIOS", objetos}, {"Win32_BaseBoard", objetos}}) + firmware("UEFI", "$true"),
                     std::string(hardware::SCRIPT_DO_GUIA_DA_BIOS)});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& [nome, _] : tabela) {
    const auto& s = saidas->at(nome);
    ASSERT_TRUE(s.sucesso) << nome << ": " << s.erro;
    const auto l = hardware::leitura_da_saida(s.saida);
    ASSERT_TRUE(l) << nome << ": " << s.saida;
    EXPECT_EQ(l->placa_mae, std::nullopt) << nome;
    EXPECT_EQ(l->versao_da_bios, std::nullopt) << nome;
    EXPECT_EQ(l->data_da_bios, std::nullopt) << nome;
    EXPECT_EQ(l->uefi, true) << nome;
  }
}

// Get-ItemProperty of the two registry keys; a key or value that is not there is a non-terminating
// error, which the script silences.
std::string registro(std::string_view processador, std::string_view fw_post_time) {
  // The two arguments are pasted in as function bodies, so they run with $Path and $Name in scope
  // and can return an object or write an error. The patterns start with * and so accept any
  // spelling of the path before the key's name. Any other key reaches the throw.
  return "function Get-ItemProperty { [CmdletBinding()] param([Parameter(Position = 0)] $Path, $Name)\n"
         "  if ($Path -like '*CentralProcessor\\0') { " +
         std::string(processador) +
         " }\n"
         "  elseif ($Path -like '*Session Manager\\Power') { " +
         std::string(fw_post_time) +
         " }\n"
         "  else { throw \"chave sem substituto: $Path\" }\n}\n";
}
// revisao is an expression that gives the byte array of the registry value. The reader takes the
// model number from the text of Identifier, so "Family 6 Model 183 Stepping 1" gives 183. 'Update
// Revision' is quoted because the property's name has a space.
std::string processador(std::string_view nome, std::string_view identificador, std::string_view revisao) {
  return "[pscustomobject]@{ ProcessorNameString = '" + std::string(nome) + "'; Identifier = '" +
         std::string(identificador) +
         "'; VendorIdentifier = 'GenuineIntel'; 'Update Revision' = " + std::string(revisao) + " }";
}
// $Path and $Name are left for PowerShell to expand when the error is written inside
// Get-ItemProperty. This text used outside registro would refer to variables that do not exist
// there.
constexpr std::string_view SEM_A_CHAVE =
    "Write-Error -Message \"Cannot find path '$Path' because it does not exist.\" -Category ObjectNotFound";
constexpr std::string_view SEM_O_VALOR =
    "Write-Error -Message \"Property $Name does not exist at path $Path.\" -Category InvalidArgument";
std::string post(std::string_view ms) { return "[pscustomobject]@{ FwPOSTTime = [int]" + std::string(ms) + " }"; }
// servicos is the list of running security services, from which the reader tells whether memory
// integrity is on: it looks for a 2 in the list, which may also be empty.
std::string device_guard(std::string_view servicos) {
  return "[pscustomobject]@{ SecurityServicesRunning = " + std::string(servicos) +
         "; VirtualizationBasedSecurityStatus = [uint32]2 }";
}

// Checks both what ficha_da_saida reads and the known defects it derives from the reading. The
// sources are independent, so each row can lose one of them and still get the rest.
TEST(BiosNoPowershell, FichaDoProcessadorDoMicrocodigoEDoBoot) {
  PULAR_SEM_POWERSHELL();
  // REG_BINARY: the revision in the upper four bytes, little-endian (0x129 here).
  const std::string revisao_antiga = "[byte[]](0,0,0,0,0x29,0x01,0,0)";
  const std::string i9 =
      processador("Intel(R) Core(TM) i9-14900K", "Intel64 Family 6 Model 183 Stepping 1", revisao_antiga);
  // The upper four bytes hold a revision here too, but for this processor the microcode is
  // expected as nullopt and is not counted as a gap. The row's only gap is the failed Device Guard
  // query.
  const std::string ryzen = processador("AMD Ryzen 7 7800X3D 8-Core Processor", "AMD64 Family 25 Model 97 Stepping 2",
                                        "[byte[]](0,0,0,0,0x0B,0x41,0x60,0x0A)");
  struct Caso {
    std::string nome, substitutos;
    hardware::LeituraDoFirmware leitura;  // lacunas: only how many
    std::size_t lacunas;
    std::vector<hardware::DefeitoConhecido> defeitos;
  };
  using T = hardware::DefeitoConhecido::Tipo;
  // Services (2) give true, (1,3) and the empty list give false, and a failed query gives nullopt.
  // A zeroed revision must become a gap and not the number 0, which would pass for very old
  // microcode and raise a defect. In the last row four fields are nullopt but only two gaps are
  // counted.
  const std::vector<Caso> tabela = {
      {"intel com microcódigo antigo",
       registro(i9, post("9270")) + cim({{"Win32_DeviceGuard", device_guard("[uint32[]](2)")}}),
       {"Intel(R) Core(TM) i9-14900K", 183u, 0x129u, true, 9.27, {}},
       0,
       {{T::MicrocodigoIntelAntigo, 0x129u}}},
      {"ryzen de boot lento sem device guard",
       registro(ryzen, post("31000")) + cim({{"Win32_DeviceGuard", std::string(CIM_FALHA)}}),
       {"AMD Ryzen 7 7800X3D 8-Core Processor", 97u, std::nullopt, std::nullopt, 31.0, {}},
       1,
       {{T::BootLentoAm5, 31u}}},
      {"integridade de memória desligada entre outros serviços",
       registro(i9, post("9270")) + cim({{"Win32_DeviceGuard", device_guard("[uint32[]](1,3)")}}),
       {"Intel(R) Core(TM) i9-14900K", 183u, 0x129u, false, 9.27, {}},
       0,
       {{T::MicrocodigoIntelAntigo, 0x129u}}},
      {"revisão zerada de máquina virtual",
       registro(processador("Intel(R) Core(TM) i9-14900K", "Intel64 Family 6 Model 183 Stepping 1",
                            "[byte[]](0,0,0,0,0,0,0,0)"),
                post("9270")) +
           cim({{"Win32_DeviceGuard", device_guard("[uint32[]]@()")}}),
       {"Intel(R) Core(TM) i9-14900K", 183u, std::nullopt, false, 9.27, {}},
       1,
       {}},
      {"sem a chave do processador nem o tempo do boot",
       registro(SEM_A_CHAVE, SEM_O_VALOR) + cim({{"Win32_DeviceGuard", device_guard("[uint32[]](2)")}}),
       {std::nullopt, std::nullopt, std::nullopt, true, std::nullopt, {}},
       2,
       {}},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& c : tabela) casos.push_back({c.nome, c.substitutos, std::string(hardware::SCRIPT_DA_FICHA_DA_BIOS)});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    const auto f = hardware::ficha_da_saida(s.saida);
    ASSERT_TRUE(f) << c.nome << ": " << s.saida;
    // The fields are compared one by one because the expected leitura has no texts for its gaps;
    // comparing the whole structure would fail wherever there is a gap.
    EXPECT_EQ(f->leitura.cpu, c.leitura.cpu) << c.nome;
    EXPECT_EQ(f->leitura.modelo, c.leitura.modelo) << c.nome;
    EXPECT_EQ(f->leitura.microcodigo, c.leitura.microcodigo) << c.nome << ": " << s.saida;
    EXPECT_EQ(f->leitura.integridade_de_memoria, c.leitura.integridade_de_memoria) << c.nome << ": " << s.saida;
    // An exact comparison without tolerance. It holds when 9270 is divided by 1000, which rounds
    // to the same double as the literal 9.27.
    EXPECT_EQ(f->leitura.tempo_da_bios_s, c.leitura.tempo_da_bios_s) << c.nome;
    EXPECT_EQ(f->leitura.lacunas.size(), c.lacunas) << c.nome << ": " << s.saida;
    EXPECT_EQ(f->defeitos, c.defeitos) << c.nome;
  }
}

// ---- Memory --------------------------------------------------------------------------------------

std::string pente(std::string_view local, std::string_view banco, std::string_view nominal, std::string_view rodando) {
  // The speeds are expressions, so that "$null" can be passed; the capacity is fixed at 16 GiB,
  // 17179869184 bytes. Part number and manufacturer are given although the modules compared here
  // do not include them.
  return "[pscustomobject]@{ DeviceLocator = '" + std::string(local) + "'; BankLabel = '" + std::string(banco) +
         "'; Speed = " + std::string(nominal) + "; ConfiguredClockSpeed = " + std::string(rodando) +
         "; Capacity = [uint64]17179869184; PartNumber = 'CMK32GX4M2E3200C16  '; Manufacturer = 'Corsair' }";
}

// PowerShell turns a one-element result into a bare object, so a single module could reach the
// reader in another shape than two. Both must give a vector, and no module an empty one.
TEST(MemoriaNoPowershell, PentesComoListaAteDeUmSo) {
  PULAR_SEM_POWERSHELL();
  using M = hardware::MemoryModule;
  // The fields are locator, bank, nominal speed, configured speed and capacity. The two speeds
  // differ, 3200 and 2133, so swapping them would be noticed.
  const M a{"Controller0-ChannelA-DIMM1", "BANK 0", 3200u, 2133u, 17179869184ull};
  const M b{"Controller1-ChannelB-DIMM1", "BANK 2", 3200u, 2133u, 17179869184ull};
  // Modules keep the query's order. Null speeds become nullopt while the locator, bank and
  // capacity of that module are kept.
  const std::vector<std::pair<std::string, std::pair<std::string, std::vector<M>>>> tabela = {
      {"nenhum", {"", {}}},
      {"um", {pente("Controller0-ChannelA-DIMM1", "BANK 0", "[uint32]3200", "[uint32]2133"), {a}}},
      {"dois",
       {pente("Controller0-ChannelA-DIMM1", "BANK 0", "[uint32]3200", "[uint32]2133") + "; " +
            pente("Controller1-ChannelB-DIMM1", "BANK 2", "[uint32]3200", "[uint32]2133"),
        {a, b}}},
      {"velocidades ausentes",
       {pente("Controller0-ChannelA-DIMM1", "BANK 0", "$null", "$null"),
        {{"Controller0-ChannelA-DIMM1", "BANK 0", std::nullopt, std::nullopt, 17179869184ull}}}},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& [nome, c] : tabela)
    casos.push_back({nome, cim({{"Win32_PhysicalMemory", c.first}}), std::string(hardware::SCRIPT_DOS_PENTES)});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& [nome, c] : tabela) {
    const auto& s = saidas->at(nome);
    ASSERT_TRUE(s.sucesso) << nome << ": " << s.erro;
    EXPECT_EQ(hardware::interpretar_pentes(s.saida), c.second) << nome << ": " << s.saida;
  }
}

// ---- The disks of the games ----------------------------------------------------------------------

TEST(DiscosNoPowershell, MidiaDeCadaLetraPeloArmazenamento) {
  PULAR_SEM_POWERSHELL();
  using enum prova::TipoDeMidia;
  using Mapa = std::map<char, prova::TipoDeMidia>;
  // letra is an expression because both forms are needed: "[char]'C'" for a letter and "[char]0"
  // for a partition without one.
  const auto particao = [](int disco, std::string_view letra) {
    return "[pscustomobject]@{ DiskNumber = [uint32]" + std::to_string(disco) +
           "; DriveLetter = " + std::string(letra) + " }";
  };
  // The id is written as text and the medium as a number, so the script has to match the
  // partition's numeric DiskNumber against a string.
  const auto disco = [](int id, int midia) {
    return "[pscustomobject]@{ DeviceId = '" + std::to_string(id) + "'; MediaType = [uint16]" + std::to_string(midia) +
           " }";
  };
  struct Caso {
    std::string nome, particoes, discos;
    Mapa mapa;
  };
  // A letter whose medium cannot be told stays in the map as NaoDeuParaLer: F on disk 2, which no
  // physical disk has, and C with medium 0. A partition without a letter leaves no entry at all. G
  // on disk 11 must give Ssd although disk 1, a mechanical one, is listed first.
  const std::vector<Caso> tabela = {
      {"nada", "", "", {}},
      {"um disco, uma letra", particao(0, "[char]'C'"), disco(0, 4), {{'C', Ssd}}},
      {"partições sem letra ficam de fora",
       particao(0, "[char]0") + "; " + particao(0, "[char]'C'") + "; " + particao(1, "[char]'D'") + "; " +
           particao(1, "[char]'E'") + "; " + particao(1, "[char]0"),
       disco(0, 4) + "; " + disco(1, 3),
       {{'C', Ssd}, {'D', Mecanico}, {'E', Mecanico}}},
      {"disco de dois algarismos", particao(11, "[char]'G'"), disco(1, 3) + "; " + disco(11, 4), {{'G', Ssd}}},
      {"disco virtual fora da lista dos físicos",
       particao(0, "[char]'C'") + "; " + particao(2, "[char]'F'"),
       disco(0, 4),
       {{'C', Ssd}, {'F', NaoDeuParaLer}}},
      {"mídia não especificada", particao(0, "[char]'C'"), disco(0, 0), {{'C', NaoDeuParaLer}}},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& c : tabela)
    casos.push_back({c.nome, cim({{"MSFT_PhysicalDisk", c.discos}, {"MSFT_Partition", c.particoes}}),
                     std::string(prova::scripts::MIDIA_PELO_ARMAZENAMENTO)});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    // The reader's entries carry more than the medium, so only that part is copied into a plain
    // map. Comparing whole maps also catches letters that should not be there.
    Mapa lido;
    for (const auto& [letra, m] : prova::ler_saida_do_armazenamento(s.saida)) lido[letra] = m.midia;
    EXPECT_EQ(lido, c.mapa) << c.nome << ": " << s.saida;
  }
}

// Get-CimAssociatedInstance walks Win32_DiskDrive → Win32_DiskPartition → Win32_LogicalDisk; here each
// object carries its associated objects by class.
constexpr std::string_view ASSOCIACOES = R"ps(
function Get-CimAssociatedInstance { [CmdletBinding()] param($InputObject, $ResultClassName)
  $r = $InputObject.Associados[$ResultClassName]
  if ($null -ne $r) { $r }
}
)ps";

// The end of the chain: a drive with no further objects. A lookup in its empty table gives $null,
// for which the replaced function returns nothing.
std::string unidade(std::string_view letra) {
  return "[pscustomobject]@{ DeviceID = '" + std::string(letra) + "'; Associados = @{} }";
}
// The @( ) keeps the list an array for zero, one or several drives. With empty text it is an empty
// array, the partition without a letter.
std::string particao_com(std::string_view id, std::string_view unidades) {
  return "[pscustomobject]@{ DeviceID = '" + std::string(id) + "'; Associados = @{ Win32_LogicalDisk = @(" +
         std::string(unidades) + ") } }";
}
// modelo is an expression, a quoted name or "$null". DeviceID is the same for all disks, also when
// a case has two, because the replaced association follows the nested objects and not the ids.
std::string disco_com(std::string_view modelo, std::string_view particoes) {
  return "[pscustomobject]@{ DeviceID = '\\\\.\\PHYSICALDRIVE0'; Model = " + std::string(modelo) +
         "; Associados = @{ Win32_DiskPartition = @(" + std::string(particoes) + ") } }";
}

// Here the medium can only come from the model's text, as the disks carry no media type. The walk
// goes down from each disk, so every letter under it gets that disk's model.
TEST(DiscosNoPowershell, ModeloDeCadaLetraPelasAssociacoes) {
  PULAR_SEM_POWERSHELL();
  using enum prova::TipoDeMidia;
  using Mapa = std::map<char, prova::MidiaDaUnidade>;
  const std::string efi = particao_com("Disk #0, Partition 0", "");
  const std::string ssd =
      disco_com("'Samsung SSD 980 PRO 1TB'", efi + "; " + particao_com("Disk #0, Partition 1", unidade("C:")));
  // A disk with two lettered partitions, to check that both D and E receive the model and not just
  // the first.
  const std::string hdd = disco_com("'ST2000DM008-2FR102'", particao_com("Disk #1, Partition 0", unidade("D:")) + "; " +
                                                                particao_com("Disk #1, Partition 1", unidade("E:")));
  struct Caso {
    std::string nome, discos;
    Mapa mapa;
  };
  // "Samsung SSD 980 PRO 1TB" is enough for Ssd, but "ST2000DM008-2FR102" does not state its
  // medium and gives NaoDeuParaLer, not Mecanico. A disk without partitions adds no letter. A null
  // model keeps the letter, with nullopt for the model.
  const std::vector<Caso> tabela = {
      {"nenhum disco", "", {}},
      {"um disco com a partição do boot sem letra", ssd, {{'C', {Ssd, "Samsung SSD 980 PRO 1TB"}}}},
      {"dois discos",
       ssd + "; " + hdd,
       {{'C', {Ssd, "Samsung SSD 980 PRO 1TB"}},
        {'D', {NaoDeuParaLer, "ST2000DM008-2FR102"}},
        {'E', {NaoDeuParaLer, "ST2000DM008-2FR102"}}}},
      {"disco sem partição",
       disco_com("'WDC WD10EZEX-08WN4A0'", "") + "; " + ssd,
       {{'C', {Ssd, "Samsung SSD 980 PRO 1TB"}}}},
      {"disco sem modelo",
       disco_com("$null", particao_com("Disk #0, Partition 0", unidade("C:"))),
       {{'C', {NaoDeuParaLer, std::nullopt}}}},
  };
  std::vector<CasoNoPowershell> casos;
  // Both substitutes are needed: the class query yields only the disks, and partitions and letters
  // come through Get-CimAssociatedInstance.
  for (const auto& c : tabela)
    casos.push_back({c.nome, std::string(ASSOCIACOES) + cim({{"Win32_DiskDrive", c.discos}}),
                     std::string(prova::scripts::MODELO_DOS_DISCOS)});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    EXPECT_EQ(prova::ler_saida_dos_modelos(s.saida), c.mapa) << c.nome << ": " << s.saida;
  }
}

}  // namespace
}  // namespace quelmo
