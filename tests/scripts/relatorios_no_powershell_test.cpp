// The support report's, the machine checks' and the processor-limit probe's scripts run by PowerShell
// with stand-ins of Windows' cmdlets, read by the program's own readers; and each answer's shape set
// beside the simulated PC's answer to the same script.
//
// Shapes written by hand from the classes' documented properties (no sample output of these in the
// fixtures): Win32_OperatingSystem, Win32_ComputerSystem, Win32_PageFileUsage, MSFT_PhysicalDisk
// (Get-PhysicalDisk), MSFT_Partition, MSFT_Disk, MSFT_StorageReliabilityCounter, root\wmi's battery
// classes, AntiVirusProduct, Win32_DeviceGuard, Get-PnpDevice's devices, Get-Service's services,
// Get-AppxPackage's packages, Win32_Battery and the processor-information counters.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "diagnostico/limite_do_processador.hpp"
#include "relatorios/disco_e_bateria.hpp"
#include "relatorios/memoria_e_paginacao.hpp"
#include "relatorios/programas_em_conflito.hpp"
#include "relatorios/prontidao_da_maquina.hpp"
#include "relatorios/suporte.hpp"
#include "relatorios/verificacoes_do_sistema.hpp"
#include "scripts/conflitos_ps.hpp"
#include "scripts/limite_do_processador_ps.hpp"
#include "scripts/no_powershell.hpp"
#include "scripts/suporte_ps.hpp"
#include "simulado/maquina/estado.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/plataforma.hpp"

namespace quelmo {
namespace {

using testes::CasoNoPowershell;
using testes::SaidaNoPowershell;
namespace rs = relatorios::scripts;

template <class Tabela>
std::optional<std::map<std::string, SaidaNoPowershell>> rodar(std::string_view script, const Tabela& tabela) {
  std::vector<CasoNoPowershell> casos;
  for (const auto& c : tabela) casos.push_back({c.nome, c.substitutos, std::string(script)});
  return testes::rodar_no_powershell(casos);
}

// Get-CimInstance with the case's classes; the others are there with no instance.
std::string cim(const std::vector<testes::ClasseDoCim>& classes) {
  return testes::substituto_do_cim(classes, testes::SemAClasse::Vazia);
}

// Both arguments are pasted in as PowerShell expressions, so text must bring its own single quotes
// ("'22631'") and a missing value is passed as "$null". The four memory figures are fixed here and
// repeated as expected values in MemoriaChegaAoLeitor; change them in both places.
std::string sistema(std::string_view legenda, std::string_view build) {
  return "[pscustomobject]@{ Caption = " + std::string(legenda) + "; BuildNumber = " + std::string(build) +
         "; Version = '10.0.22631'; OSArchitecture = '64 bits'; TotalVisibleMemorySize = [uint64]16651320; "
         "FreePhysicalMemory = [uint64]7340032; TotalVirtualMemorySize = [uint64]19141688; FreeVirtualMemory = "
         "[uint64]6291456 }";
}

// An empty argument leaves AutomaticManagedPagefile out of the object altogether, which is not the
// same as a property holding $null. The "sem a marca" row relies on this to expect nullopt instead
// of false.
std::string computador(std::string_view automatico) {
  return "[pscustomobject]@{ Name = 'DESKTOP-7F3K2QJ'; Manufacturer = 'Micro-Star International Co., Ltd.'; "
         "TotalPhysicalMemory = [uint64]17050951680" +
         (automatico.empty() ? std::string() : "; AutomaticManagedPagefile = " + std::string(automatico)) + " }";
}

// The name is quoted here, while the two sizes are pasted as expressions and so carry their own
// cast or "$null". The doubled backslash in the callers' paths is C++ escaping only; PowerShell
// receives C:\pagefile.sys, and its single quotes leave the backslash alone.
std::string arquivo_de_paginacao(std::string_view nome, std::string_view alocado, std::string_view pico) {
  return "[pscustomobject]@{ Name = '" + std::string(nome) + "'; Caption = '" + std::string(nome) +
         "'; AllocatedBaseSize = " + std::string(alocado) + "; CurrentUsage = [uint32]310; PeakUsage = " +
         std::string(pico) + "; TempPageFile = $false }";
}

// MSFT_PhysicalDisk's codes as Get-PhysicalDisk hands them: enums, which Windows PowerShell 5.1's
// ConvertTo-Json writes as their numbers.
constexpr std::string_view ENUMS_DO_ARMAZENAMENTO =
    "enum TipoDeMidia { Unspecified = 0; HDD = 3; SSD = 4; SCM = 5 }\n"
    "enum EstadoDeSaude { Healthy = 0; Warning = 1; Unhealthy = 2; Unknown = 5 }\n";

std::string disco(std::string_view numero, std::string_view nome, std::string_view midia, std::string_view saude,
                  std::string_view bytes) {
  return "[pscustomobject]@{ DeviceId = '" + std::string(numero) + "'; FriendlyName = '" + std::string(nome) +
         "'; MediaType = " + std::string(midia) + "; BusType = [uint16]17; HealthStatus = " + std::string(saude) +
         "; OperationalStatus = 'OK'; Size = " + std::string(bytes) + " }";
}

// The readers' expected size is in units of 1024^3 bytes, rounded to the nearest: 1000204886016 /
// 1073741824 = 931.51, expected as 932. The mechanical disk's 2000398934016 gives 1863.02,
// expected as 1863.
const std::string SSD = disco("0", "Samsung SSD 980 PRO 1TB", "[TipoDeMidia]::SSD", "[EstadoDeSaude]::Healthy",
                              "[uint64]1000204886016");
const std::string HDD_EM_AVISO = disco("1", "ST2000DM008-2FR102", "[TipoDeMidia]::HDD", "[EstadoDeSaude]::Warning",
                                       "[uint64]2000398934016");

std::string discos_fisicos(std::string_view objetos) {
  return std::string(ENUMS_DO_ARMAZENAMENTO) +
         "function Get-PhysicalDisk { [CmdletBinding()] param($FriendlyName, $DeviceNumber, $UniqueId) " +
         std::string(objetos) + " }\n";
}

// The counters of each disk piped in, by DeviceId (PowerShell switch bodies), an access error for the rest.
std::string contadores_por_disco(std::string_view casos) {
  // The process block is what answers once per piped disk; without it a PowerShell function body
  // runs a single time, with the last disk only, and the "dois" row would lose a counter. The
  // error for an unlisted disk must not hide the next one: "um escondido" has no clause for disk 0
  // and still expects disk 1.
  return "function Get-StorageReliabilityCounter { [CmdletBinding()] param([Parameter(ValueFromPipeline = $true)] "
         "$PhysicalDisk) process { switch ($PhysicalDisk.DeviceId) { " +
         std::string(casos) + " default { Write-Error 'Access denied' } } } }\n";
}

// One error figure fills both the read and the write totals, which is why the expected records
// repeat it (4, 4 for the mechanical disk). A reader that swapped the two totals would not be
// noticed by these rows.
std::string contador(std::string_view numero, std::string_view desgaste, std::string_view temperatura,
                     std::string_view erros, std::string_view horas) {
  return "[pscustomobject]@{ DeviceId = '" + std::string(numero) + "'; Wear = " + std::string(desgaste) +
         "; Temperature = " + std::string(temperatura) + "; TemperatureMax = [byte]70; ReadErrorsTotal = " +
         std::string(erros) + "; WriteErrorsTotal = " + std::string(erros) + "; PowerOnHours = " + std::string(horas) +
         " }";
}

// Both classes are always declared. An empty argument means the class exists with no instance, the
// case of "sem a carga total", whereas SEM_BATERIA makes the queries themselves report an error.
std::string baterias(std::string_view projetadas, std::string_view cheias) {
  return cim({{"BatteryStaticData", std::string(projetadas)}, {"BatteryFullChargedCapacity", std::string(cheias)}});
}
// The InstanceName is the same one cheia() writes, so a designed capacity and a full charge built
// by the two helpers belong to the same battery.
std::string projetada(std::string_view mwh) {
  return "[pscustomobject]@{ InstanceName = 'ACPI\\PNP0C0A\\1_0'; DesignedCapacity = " + std::string(mwh) +
         "; ManufactureName = 'SMP' }";
}
std::string cheia(std::string_view mwh) {
  return "[pscustomobject]@{ InstanceName = 'ACPI\\PNP0C0A\\1_0'; FullChargedCapacity = " + std::string(mwh) + " }";
}
// What a desktop's root\wmi says when asked for a battery.
const std::string SEM_BATERIA = cim({{"BatteryStaticData", "Write-Error 'Not supported'"},
                                     {"BatteryFullChargedCapacity", "Write-Error 'Not supported'"}});

// The expected text is the caption without its leading "Microsoft ", then one space and the build:
// 'Microsoft Windows 11 Pro' with 22631 gives "Windows 11 Pro 22631". A caption ending in a blank
// must not produce two spaces, and a missing caption gives no version at all even when the build
// is known.
TEST(ScriptsDoSuporteNoPowershell, VersaoDoWindowsChegaAoLeitorDoSuporte) {
  PULAR_SEM_POWERSHELL();
  struct Caso {
    std::string nome, substitutos;
    std::optional<std::string> versao;
  };
  const std::vector<Caso> tabela = {
      {"windows 11", cim({{"Win32_OperatingSystem", sistema("'Microsoft Windows 11 Pro'", "'22631'")}}),
       "Windows 11 Pro 22631"},
      {"legenda com branco no fim", cim({{"Win32_OperatingSystem", sistema("'Microsoft Windows 10 Home '", "'19045'")}}),
       "Windows 10 Home 19045"},
      {"sem legenda", cim({{"Win32_OperatingSystem", sistema("$null", "'19045'")}}), std::nullopt},
      {"sem o objeto", cim({}), std::nullopt},
  };
  const auto saidas = rodar(rs::VERSAO_DO_WINDOWS, tabela);
  // A missing result ends the test here, before the loop dereferences it. Inside the loop, a
  // failed ASSERT also ends the whole test and leaves later rows unchecked, while a failed EXPECT
  // goes on to the next row; so the script's success is asserted and the reader's value only
  // expected.
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    EXPECT_EQ(relatorios::interpretar_versao_do_windows(s.saida), c.versao) << c.nome << ": " << s.saida;
  }
}

// The three rows share the same figures and differ only in the managed-page-file flag, so a
// failure points at the flag. It has three outcomes: true, false, and nullopt when the property is
// absent, which must not collapse into false.
TEST(ScriptsDoSuporteNoPowershell, MemoriaChegaAoLeitor) {
  PULAR_SEM_POWERSHELL();
  using relatorios::RawMemory;
  struct CasoDaMemoria {
    std::string nome, substitutos;
    RawMemory memoria;
  };
  const std::string os = sistema("'Microsoft Windows 11 Pro'", "'22631'");
  const std::vector<CasoDaMemoria> memorias = {
      {"gerenciada", cim({{"Win32_OperatingSystem", os}, {"Win32_ComputerSystem", computador("$true")}}),
       {16651320, 7340032, 19141688, 6291456, true}},
      {"fixa", cim({{"Win32_OperatingSystem", os}, {"Win32_ComputerSystem", computador("$false")}}),
       {16651320, 7340032, 19141688, 6291456, false}},
      {"sem a marca", cim({{"Win32_OperatingSystem", os}, {"Win32_ComputerSystem", computador("")}}),
       {16651320, 7340032, 19141688, 6291456, std::nullopt}},
  };
  const auto saidas = rodar(rs::MEMORIA, memorias);
  ASSERT_TRUE(saidas);
  for (const auto& c : memorias) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    EXPECT_EQ(relatorios::interpretar_memoria(s.saida), c.memoria) << c.nome << ": " << s.saida;
  }
}

// State and file are compared separately, because a default-constructed RawPagefile alone could
// not tell "no page file" from a file whose fields were lost. With two files the first one the
// class returns is taken, so D: never shows. A $null peak stays nullopt and the file still counts
// as read.
TEST(ScriptsDoSuporteNoPowershell, UsoDaPaginacaoChegaAoLeitor) {
  PULAR_SEM_POWERSHELL();
  using E = relatorios::LeituraDaPaginacao::Estado;
  using relatorios::RawPagefile;
  struct CasoDaPaginacao {
    std::string nome, substitutos;
    E estado;
    RawPagefile arquivo;
  };
  const std::string c = arquivo_de_paginacao("C:\\pagefile.sys", "[uint32]4864", "[uint32]1200");
  const std::string d = arquivo_de_paginacao("D:\\pagefile.sys", "[uint32]2048", "[uint32]0");
  const std::vector<CasoDaPaginacao> paginacoes = {
      {"nenhum", cim({}), E::Nenhuma, {}},
      {"um", cim({{"Win32_PageFileUsage", c}}), E::Lida, {"C:\\pagefile.sys", 4864, 1200}},
      {"dois: o primeiro", cim({{"Win32_PageFileUsage", c + "; " + d}}), E::Lida, {"C:\\pagefile.sys", 4864, 1200}},
      {"sem pico", cim({{"Win32_PageFileUsage", arquivo_de_paginacao("C:\\pagefile.sys", "[uint32]4864", "$null")}}),
       E::Lida, {"C:\\pagefile.sys", 4864, std::nullopt}},
  };
  const auto lidas = rodar(rs::USO_DA_PAGINACAO, paginacoes);
  ASSERT_TRUE(lidas);
  for (const auto& p : paginacoes) {
    const auto& s = lidas->at(p.nome);
    ASSERT_TRUE(s.sucesso) << p.nome << ": " << s.erro;
    const auto l = relatorios::ler_saida_da_paginacao(s.saida);
    EXPECT_EQ(l.estado, p.estado) << p.nome << ": " << s.saida;
    EXPECT_EQ(l.arquivo, p.arquivo) << p.nome << ": " << s.saida;
  }
}

// Each row follows a disk from the cmdlet's code to the reader's name: media 4 becomes "SSD", 3
// "HDD" and 0 "Unspecified". A $null health stays nullopt, but a $null size becomes 0. When the
// storage service reports an error the script still succeeds and the list is empty, so that answer
// looks the same as a PC with no disks.
TEST(ScriptsDoSuporteNoPowershell, DiscosFisicosChegamAoLeitorComOsCodigosDo51) {
  PULAR_SEM_POWERSHELL();
  using relatorios::RawDisk;
  struct Caso {
    std::string nome, substitutos;
    std::vector<RawDisk> discos;
  };
  const RawDisk ssd{"Samsung SSD 980 PRO 1TB", "SSD", "Healthy", 932};
  const RawDisk hdd{"ST2000DM008-2FR102", "HDD", "Warning", 1863};
  const std::vector<Caso> tabela = {
      {"nenhum", discos_fisicos(""), {}},
      {"um", discos_fisicos(SSD), {ssd}},
      {"dois", discos_fisicos(SSD + "; " + HDD_EM_AVISO), {ssd, hdd}},
      // Formatted objects and later PowerShells may carry the names.
      {"nomes em texto", discos_fisicos(disco("0", "Samsung SSD 980 PRO 1TB", "'SSD'", "'Healthy'", "[uint64]1000204886016")),
       {ssd}},
      {"sem tamanho nem saúde", discos_fisicos(disco("0", "Virtual Disk", "[TipoDeMidia]::Unspecified", "$null", "$null")),
       {{"Virtual Disk", "Unspecified", std::nullopt, 0}}},
      {"serviço de armazenamento parado", discos_fisicos("Write-Error 'The service cannot be started'"), {}},
  };
  const auto saidas = rodar(rs::DISCOS_FISICOS, tabela);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    EXPECT_EQ(relatorios::interpretar_discos(s.saida), c.discos) << c.nome << ": " << s.saida;
  }
  EXPECT_NE(saidas->at("um").saida.find("\"MediaType\":4"), std::string::npos) << saidas->at("um").saida;
}

// A disk whose counters can't be read is dropped from the list, while one that answers with
// nothing but $null keeps its entry with only the DeviceId filled. So "sem administrador" expects
// an empty list and "nada publicado" expects one record of nullopt fields.
TEST(ScriptsDoSuporteNoPowershell, ContadoresDosDiscosChegamAoLeitor) {
  PULAR_SEM_POWERSHELL();
  using relatorios::RawReliability;
  struct Caso {
    std::string nome, substitutos;
    std::vector<RawReliability> contadores;
  };
  const std::string do_ssd = "'0' { " + contador("0", "[byte]3", "[byte]38", "[uint64]0", "[uint32]9120") + " } ";
  const std::string do_hdd = "'1' { " + contador("1", "$null", "[byte]61", "[uint64]4", "[uint32]26280") + " } ";
  const RawReliability ssd{"0", 3, 38, 0, 0, 9120};
  const RawReliability hdd{"1", std::nullopt, 61, 4, 4, 26280};
  const std::vector<Caso> tabela = {
      {"nenhum disco", discos_fisicos("") + contadores_por_disco(do_ssd), {}},
      {"um", discos_fisicos(SSD) + contadores_por_disco(do_ssd), {ssd}},
      {"dois", discos_fisicos(SSD + "; " + HDD_EM_AVISO) + contadores_por_disco(do_ssd + do_hdd), {ssd, hdd}},
      {"sem administrador", discos_fisicos(SSD + "; " + HDD_EM_AVISO) + contadores_por_disco(""), {}},
      {"um escondido", discos_fisicos(SSD + "; " + HDD_EM_AVISO) + contadores_por_disco(do_hdd), {hdd}},
      {"nada publicado",
       discos_fisicos(SSD) + contadores_por_disco("'0' { " + contador("0", "$null", "$null", "$null", "$null") + " } "),
       {{"0", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
  };
  const auto saidas = rodar(rs::CONTADORES_DOS_DISCOS, tabela);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    EXPECT_EQ(relatorios::interpretar_contadores_dos_discos(s.saida), c.contadores) << c.nome << ": " << s.saida;
  }
}

// With two batteries, both figures must come from the first one: 50000 with 41000, never 50000
// with the second battery's 20000. A designed capacity of zero or a missing full charge yields no
// answer instead of a half-filled one.
TEST(ScriptsDoSuporteNoPowershell, CapacidadeDaBateriaChegaAoLeitor) {
  PULAR_SEM_POWERSHELL();
  using relatorios::RawBattery;
  struct Caso {
    std::string nome, substitutos;
    std::optional<RawBattery> bateria;  // none: the script prints nothing
  };
  const std::vector<Caso> tabela = {
      {"desktop", SEM_BATERIA, std::nullopt},
      {"uma", baterias(projetada("[uint32]50000"), cheia("[uint32]41000")), RawBattery{50000, 41000}},
      {"duas: a primeira", baterias(projetada("[uint32]50000") + "; " + projetada("[uint32]24000"),
                                    cheia("[uint32]41000") + "; " + cheia("[uint32]20000")),
       RawBattery{50000, 41000}},
      {"projetada zero", baterias(projetada("[uint32]0"), cheia("[uint32]41000")), std::nullopt},
      {"sem a carga total", baterias(projetada("[uint32]50000"), ""), std::nullopt},
  };
  const auto saidas = rodar(rs::CAPACIDADE_DA_BATERIA, tabela);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    // For these rows the expectation is on the script itself, which must print nothing but blanks.
    // The reader is not called, so its behaviour on empty text is not covered here.
    if (!c.bateria) {
      EXPECT_EQ(acesso::aparar_brancos(s.saida), "") << c.nome;
      continue;
    }
    EXPECT_EQ(relatorios::interpretar_bateria(s.saida), c.bateria) << c.nome << ": " << s.saida;
  }
}

// Disk 0 holds C: with Windows' small partitions beside it; disk 1 holds D:.
constexpr std::string_view PARTICOES =
    "function Get-Partition { [CmdletBinding()] param($DriveLetter, $DiskNumber) "
    "[pscustomobject]@{ DiskNumber = [uint32]0; PartitionNumber = [uint32]1; DriveLetter = [char]0; Type = 'System' }; "
    "[pscustomobject]@{ DiskNumber = [uint32]0; PartitionNumber = [uint32]2; DriveLetter = [char]0; Type = 'Reserved' }; "
    "[pscustomobject]@{ DiskNumber = [uint32]0; PartitionNumber = [uint32]3; DriveLetter = [char]'C'; Type = 'Basic' }; "
    "[pscustomobject]@{ DiskNumber = [uint32]1; PartitionNumber = [uint32]1; DriveLetter = [char]'D'; Type = 'Basic' } }\n"
    "function Get-Disk { [CmdletBinding()] param($Number) [pscustomobject]@{ Number = [uint32]$Number; "
    "PartitionStyle = 'GPT' } }\n";

// The answer joins three sources: the page file's drive letter, the partition that has that
// letter, and the physical disk with that partition's number. D: sits on disk 1, whose media is
// HDD, so the flag is true; C: sits on disk 0, an SSD, so it is false. When the chain breaks, by a
// letter with no partition or a disk not listed, the path is still returned with false. Only the
// absence of a page file gives no answer.
TEST(ScriptsDoSuporteNoPowershell, PaginacaoNoDiscoMecanicoChegaAoLeitor) {
  PULAR_SEM_POWERSHELL();
  using relatorios::RawPaginacao;
  struct Caso {
    std::string nome, substitutos;
    std::optional<RawPaginacao> paginacao;
  };
  const auto em = [](std::string_view nome) {
    return cim({{"Win32_PageFileUsage", arquivo_de_paginacao(nome, "[uint32]4864", "[uint32]1200")}});
  };
  const std::string ssd_e_hdd = discos_fisicos(SSD + "; " + HDD_EM_AVISO) + std::string(PARTICOES);
  const std::vector<Caso> tabela = {
      {"sem arquivo", cim({}) + ssd_e_hdd, std::nullopt},
      {"no ssd", em("C:\\pagefile.sys") + ssd_e_hdd, RawPaginacao{"C:\\pagefile.sys", false}},
      {"no hdd", em("D:\\pagefile.sys") + ssd_e_hdd, RawPaginacao{"D:\\pagefile.sys", true}},
      {"letra minúscula", em("d:\\pagefile.sys") + ssd_e_hdd, RawPaginacao{"d:\\pagefile.sys", true}},
      // The code itself, as MSFT_PhysicalDisk holds it.
      {"hdd pelo código",
       em("D:\\pagefile.sys") +
           discos_fisicos(SSD + "; " + disco("1", "ST2000DM008", "[uint16]3", "[uint16]0", "[uint64]2000398934016")) +
           std::string(PARTICOES),
       RawPaginacao{"D:\\pagefile.sys", true}},
      {"letra sem partição", em("E:\\pagefile.sys") + ssd_e_hdd, RawPaginacao{"E:\\pagefile.sys", false}},
      {"disco fora da lista", em("D:\\pagefile.sys") + discos_fisicos(SSD) + std::string(PARTICOES),
       RawPaginacao{"D:\\pagefile.sys", false}},
  };
  const auto saidas = rodar(rs::PAGINACAO_NO_DISCO, tabela);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    if (!c.paginacao) {
      EXPECT_EQ(acesso::aparar_brancos(s.saida), "") << c.nome;
      continue;
    }
    EXPECT_EQ(relatorios::interpretar_paginacao_no_disco(s.saida), c.paginacao) << c.nome << ": " << s.saida;
  }
}

std::string antivirus(std::string_view objetos) { return cim({{"AntiVirusProduct", std::string(objetos)}}); }
// The name is quoted here, but the state is pasted as an expression, so a row can pass "$null" for
// a product registered without one.
std::string produto(std::string_view nome, std::string_view estado) {
  return "[pscustomobject]@{ displayName = '" + std::string(nome) +
         "'; instanceGuid = '{D68DDC3A-831F-4fae-9E44-DA132C1ACF46}'; pathToSignedProductExe = "
         "'windowsdefender://'; productState = " +
         std::string(estado) + "; timestamp = 'Tue, 14 Jan 2026 21:05:33 GMT' }";
}
// 0x61100 scans in real time; 0x60100 does not.
const std::string DEFENDER_LIGADO = produto("Windows Defender", "[uint32]397568");
const std::string DEFENDER_DESLIGADO = produto("Windows Defender", "[uint32]393472");
// 266240 is 0x41000, which has the 0x1000 bit that 0x61100 also has and 0x60100 lacks. The "dois"
// row pairs it with the switched-off Defender and expects Avast alone.
const std::string AVAST = produto("Avast Antivirus", "[uint32]266240");

// One product without a state makes the whole reading fail, even with Defender plainly on beside
// it, instead of returning a list that may be incomplete. Having no product registered is a
// success with an empty list, not a failure.
TEST(ScriptsDosConflitosNoPowershell, AntivirusRegistradosChegamAoLeitor) {
  PULAR_SEM_POWERSHELL();
  struct Caso {
    std::string nome, substitutos;
    bool sucesso;
    Resultado<std::vector<std::string>> ativos;
  };
  // Holds only the beginning of the expected message, since the check below uses starts_with; the
  // rest of the text may change without breaking a row.
  const auto falha = [](std::string_view inicio) { return std::unexpected(std::string(inicio)); };
  const std::vector<Caso> tabela = {
      {"nenhum", antivirus(""), true, std::vector<std::string>{}},
      {"um", antivirus(DEFENDER_LIGADO), true, std::vector<std::string>{"Windows Defender"}},
      {"dois", antivirus(DEFENDER_DESLIGADO + "; " + AVAST), true, std::vector<std::string>{"Avast Antivirus"}},
      {"sem estado", antivirus(DEFENDER_LIGADO + "; " + produto("Avast Antivirus", "$null")), true,
       falha("A Central de Segurança do Windows respondeu sem o estado")},
      // Windows Server has no Security Center.
      {"sem a central", antivirus("throw 'Invalid namespace'"), false, falha("Não consegui ler")},
  };
  const auto saidas = rodar(rs::ANTIVIRUS_REGISTRADOS, tabela);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    // Compared with the row's value instead of asserted true, because a failing script is an
    // expected outcome here: "sem a central" throws. For the same reason the reader is handed the
    // whole command result, with its error text and success flag, and not just the output.
    ASSERT_EQ(s.sucesso, c.sucesso) << c.nome << ": " << s.erro;
    const auto r = relatorios::antivirus_em_tempo_real(acesso::SaidaDoComando{s.saida, s.erro, std::nullopt, s.sucesso});
    // This asks whether the row expects a value or an error, not whether the list has names in it.
    // "nenhum" holds an empty vector, which is a value, and so takes the first branch.
    if (c.ativos) {
      ASSERT_TRUE(r) << c.nome << ": " << r.error();
      EXPECT_EQ(*r, *c.ativos) << c.nome << ": " << s.saida;
    } else {
      ASSERT_FALSE(r) << c.nome << ": " << s.saida;
      EXPECT_TRUE(r.error().starts_with(c.ativos.error())) << c.nome << ": " << r.error();
    }
  }
}

// The argument is an expression for the whole list, which lets rows tell apart an array holding 0,
// an empty array and $null.
std::string device_guard(std::string_view servicos) {
  return cim({{"Win32_DeviceGuard", "[pscustomobject]@{ VirtualizationBasedSecurityStatus = [uint32]2; "
                                    "SecurityServicesConfigured = [uint32[]]@(2); SecurityServicesRunning = " +
                                        std::string(servicos) + " }"}});
}

// The script's answer is a count of running services, and three different inputs must all count as
// "0": an array whose single element is 0, an empty array, and no array. So the 0 element is not
// counted, while @(1, 2) gives "2". The count then picks the finding: "0" gives vbs_sem_uso, and 1
// or 2 gives vbs_running.
TEST(ScriptsDosConflitosNoPowershell, ServicosDoVbsChegamAoAchado) {
  PULAR_SEM_POWERSHELL();
  struct Caso {
    std::string nome, substitutos;
    std::string id, contagem;
  };
  const std::vector<Caso> tabela = {
      {"nenhum rodando", device_guard("[uint32[]]@(0)"), "vbs_sem_uso", "0"},
      {"lista vazia", device_guard("[uint32[]]@()"), "vbs_sem_uso", "0"},
      {"sem a lista", device_guard("$null"), "vbs_sem_uso", "0"},
      {"um", device_guard("[uint32[]]@(2)"), "vbs_running", "1"},
      {"dois", device_guard("[uint32[]]@(1, 2)"), "vbs_running", "2"},
  };
  const auto saidas = rodar(rs::SERVICOS_DO_VBS, tabela);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    EXPECT_EQ(acesso::aparar_brancos(s.saida), c.contagem) << c.nome;
    const auto a = relatorios::achados_da_virtualizacao(ajustes::VbsEmExecucao::Sim,
                                                        std::string(acesso::aparar_brancos(s.saida)));
    // The size is settled before front() is used below, which is undefined on an empty vector. It
    // also pins the rule that each count yields exactly one finding.
    ASSERT_TRUE(a && a->size() == 1) << c.nome;
    EXPECT_EQ(a->front().id, c.id) << c.nome;
  }
}

// Parameters are accepted but ignored, so every device is returned whatever class or name is asked
// for. Telling the wanted device from the keyboard and the graphics card is up to the script.
std::string dispositivos(std::string_view objetos) {
  return "function Get-PnpDevice { [CmdletBinding()] param([switch]$PresentOnly, $Class, $FriendlyName) " +
         std::string(objetos) + " }\n";
}
// The class is quoted here but the name is an expression, so callers add the quotes themselves and
// "um sem nome" can pass "$null".
std::string dispositivo(std::string_view classe, std::string_view nome) {
  return "[pscustomobject]@{ Class = '" + std::string(classe) + "'; FriendlyName = " + std::string(nome) +
         "; InstanceId = 'ACPI\\INTC1042\\2&DABA3FF&1'; Status = 'OK'; Present = $true }";
}

// The script answers with a word and succeeds even when the query throws, so "erro" arrives as
// ordinary output. A device with no name must neither match nor stop the search.
TEST(ScriptsDosConflitosNoPowershell, DispositivoDoApoChegaAoAchado) {
  PULAR_SEM_POWERSHELL();
  struct Caso {
    std::string nome, substitutos;
    std::string resposta;
  };
  const std::string teclado = dispositivo("Keyboard", "'HID Keyboard Device'");
  const std::string placa = dispositivo("Display", "'NVIDIA GeForce RTX 4070'");
  const std::vector<Caso> tabela = {
      {"com o dynamic tuning",
       dispositivos(teclado + "; " + dispositivo("System", "'Intel(R) Dynamic Tuning Technology Manager'") + "; " + placa),
       "sim"},
      {"com o innovation platform",
       dispositivos(teclado + "; " + dispositivo("System", "'Intel(R) Innovation Platform Framework Manager'")), "sim"},
      {"só ele", dispositivos(dispositivo("System", "'Intel(R) Dynamic Tuning Technology Generic Participant'")), "sim"},
      {"sem ele", dispositivos(teclado + "; " + placa), "nao"},
      {"um sem nome", dispositivos(teclado + "; " + dispositivo("System", "$null")), "nao"},
      {"nenhum", dispositivos(""), "nao"},
      {"a consulta falha", dispositivos("throw 'Generic failure'"), "erro"},
  };
  const auto saidas = rodar(rs::DISPOSITIVO_DO_APO, tabela);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    const std::string resposta(acesso::aparar_brancos(s.saida));
    EXPECT_EQ(resposta, c.resposta) << c.nome;
    // Processor and build are held fixed, so the script's word is the only thing that varies. Only
    // "nao" produces a finding: "erro" stays as silent as "sim", which keeps a failed query from
    // being reported as a missing device.
    const auto a = relatorios::achados_do_apo("Intel(R) Core(TM) i9-14900K", 22631, resposta);
    ASSERT_TRUE(a) << c.nome;
    EXPECT_EQ(a->size(), c.resposta == "nao" ? 1u : 0u) << c.nome;
  }
}

std::string servicos(std::string_view objetos) {
  return "function Get-Service { [CmdletBinding()] param([Parameter(Position = 0)] $Name, $DisplayName) @(" +
         std::string(objetos) + ") | Where-Object { $_.DisplayName -like $DisplayName } }\n";
}
// The status is the .NET enum and not text. Windows PowerShell 5.1's ConvertTo-Json would write it
// as a number, while the test expects "Running" or "Stopped", so the script has to turn it into
// its name first.
std::string servico(std::string_view nome, std::string_view estado) {
  return "[pscustomobject]@{ Name = 'amd3dvcacheSvc'; DisplayName = '" + std::string(nome) +
         "'; Status = [System.ServiceProcess.ServiceControllerStatus]::" + std::string(estado) +
         "; StartType = 'Automatic' }";
}
std::string pacotes(std::string_view objetos) {
  return "function Get-AppxPackage { [CmdletBinding()] param([Parameter(Position = 0)] $Name, [switch]$AllUsers) @(" +
         std::string(objetos) + ") | Where-Object { $_.Name -like $Name } }\n";
}
const std::string BITS = "[pscustomobject]@{ Name = 'BITS'; DisplayName = 'Background Intelligent Transfer Service'; "
                         "Status = [System.ServiceProcess.ServiceControllerStatus]::Running }";
const std::string VCACHE = servico("AMD 3D V-Cache Performance Optimizer Service", "Running");
const std::string GAME_BAR =
    "[pscustomobject]@{ Name = 'Microsoft.XboxGamingOverlay'; PackageFullName = "
    "'Microsoft.XboxGamingOverlay_7.325.9082.0_x64__8wekyb3d8bbwe'; Version = '7.325.9082.0' }";
const std::string CALCULADORA = "[pscustomobject]@{ Name = 'Microsoft.WindowsCalculator'; Version = '11.2411.1.0' }";

// Each half of the probe tells "not there" from "could not ask". A service that was searched for
// and not found reads "ausente", and a missing package reads false; a query that throws gives
// nullopt. One half failing must leave the other intact: with the services down, the Game Bar is
// still reported as present.
TEST(ScriptsDosConflitosNoPowershell, SondaDoX3dChegaAoLeitor) {
  PULAR_SEM_POWERSHELL();
  using relatorios::SondaDoX3d;
  struct Caso {
    std::string nome, substitutos;
    SondaDoX3d sonda;
  };
  const std::vector<Caso> tabela = {
      {"tudo no lugar", servicos(BITS + ", " + VCACHE) + pacotes(CALCULADORA + ", " + GAME_BAR), {"Running", true}},
      {"serviço parado",
       servicos(servico("AMD 3D V-Cache Performance Optimizer Service", "Stopped")) + pacotes(GAME_BAR),
       {"Stopped", true}},
      {"sem o serviço", servicos(BITS) + pacotes(GAME_BAR), {"ausente", true}},
      {"sem a game bar", servicos(VCACHE) + pacotes(CALCULADORA), {"Running", false}},
      {"serviços não respondem", servicos("throw 'Cannot open Service Control Manager'") + pacotes(GAME_BAR),
       {std::nullopt, true}},
      {"pacotes não respondem", servicos(VCACHE) + pacotes("throw 'Access is denied'"), {"Running", std::nullopt}},
  };
  const auto saidas = rodar(rs::SONDA_DO_X3D, tabela);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    const auto r = relatorios::ler_sonda_do_x3d(acesso::aparar_brancos(s.saida));
    ASSERT_TRUE(r) << c.nome << ": " << r.error();
    EXPECT_EQ(*r, c.sonda) << c.nome << ": " << s.saida;
  }
}

std::string bateria_do_sistema(std::string_view estado) {
  return "[pscustomobject]@{ DeviceID = 'SMP 5B10W13975'; Name = '5B10W13975'; BatteryStatus = [uint16]" +
         std::string(estado) + "; EstimatedChargeRemaining = [uint16]87 }";
}

// Frequency and flags are placed straight after a cast, so callers pass plain digits, unlike the
// helpers that take whole expressions.
std::string processador(std::string_view nome, std::string_view frequencia, std::string_view flags) {
  return "[pscustomobject]@{ Name = '" + std::string(nome) + "'; PercentofMaximumFrequency = [uint64]" +
         std::string(frequencia) + "; PerformanceLimitFlags = [uint32]" + std::string(flags) +
         "; PercentPerformanceLimit = [uint64]100; ProcessorFrequency = [uint64]3600 }";
}
const std::string CONTADORES_DO_PROCESSADOR =
    cim({{"Win32_PerfFormattedData_Counters_ProcessorInformation",
          processador("0,0", "99", "0") + "; " + processador("0,1", "95", "0") + "; " + processador("0,_Total", "97", "0") +
              "; " + processador("_Total", "87", "1")}});

// Only the first battery decides: with one on mains followed by one discharging, the answer is
// false. A PC with no battery also reads as false and not as an error.
TEST(ScriptsDoLimiteDoProcessadorNoPowershell, StatusDaBateriaChegaAoLeitor) {
  PULAR_SEM_POWERSHELL();
  struct CasoDaBateria {
    std::string nome, substitutos;
    bool na_bateria;
  };
  const std::vector<CasoDaBateria> estados = {
      {"sem bateria", cim({}), false},
      {"descarregando", cim({{"Win32_Battery", bateria_do_sistema("1")}}), true},
      {"na tomada", cim({{"Win32_Battery", bateria_do_sistema("2")}}), false},
      {"duas: a primeira", cim({{"Win32_Battery", bateria_do_sistema("2") + "; " + bateria_do_sistema("1")}}), false},
  };
  const auto baterias_lidas = rodar(rs::STATUS_DA_BATERIA, estados);
  ASSERT_TRUE(baterias_lidas);
  for (const auto& c : estados) {
    const auto& s = baterias_lidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    EXPECT_EQ(diagnostico::interpretar_status_da_bateria(s.saida), c.na_bateria) << c.nome << ": " << s.saida;
  }
}

// When "_Total" is missing there must be no answer, even though core "0,0" is available with 99; a
// single core must not pass for the whole processor. An unregistered counter class ends the same
// way, and in both cases the script itself still succeeds.
TEST(ScriptsDoLimiteDoProcessadorNoPowershell, ContadoresDoProcessadorChegamAoLeitor) {
  PULAR_SEM_POWERSHELL();
  using diagnostico::RawPerf;
  struct CasoDosContadores {
    std::string nome, substitutos;
    std::optional<RawPerf> contadores;
  };
  const std::vector<CasoDosContadores> contadores = {
      {"o total entre os núcleos", CONTADORES_DO_PROCESSADOR, RawPerf{87, 1}},
      {"sem o registro dos contadores", cim({}), std::nullopt},
      {"sem o total",
       cim({{"Win32_PerfFormattedData_Counters_ProcessorInformation", processador("0,0", "99", "0")}}), std::nullopt},
  };
  const auto contadores_lidos = rodar(rs::CONTADORES_DO_PROCESSADOR, contadores);
  ASSERT_TRUE(contadores_lidos);
  for (const auto& c : contadores) {
    const auto& s = contadores_lidos->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    EXPECT_EQ(diagnostico::interpretar_contadores_do_processador(s.saida), c.contadores) << c.nome << ": " << s.saida;
  }
}


TEST(ScriptsDoSuporteNoPowershell, AFormaDaRespostaEADoPcSimulado) {
  PULAR_SEM_POWERSHELL();
  struct Caso {
    std::string nome, script, substitutos;
  };
  const std::string os = sistema("'Microsoft Windows 11 Pro'", "'22631'");
  const std::string ssd_e_hdd = discos_fisicos(SSD + "; " + HDD_EM_AVISO);
  const std::vector<Caso> tabela = {
      {"versao", std::string(rs::VERSAO_DO_WINDOWS), cim({{"Win32_OperatingSystem", os}})},
      {"memoria", std::string(rs::MEMORIA),
       cim({{"Win32_OperatingSystem", os}, {"Win32_ComputerSystem", computador("$true")}})},
      {"uso da paginacao", std::string(rs::USO_DA_PAGINACAO),
       cim({{"Win32_PageFileUsage", arquivo_de_paginacao("C:\\pagefile.sys", "[uint32]4864", "[uint32]1200")}})},
      {"discos", std::string(rs::DISCOS_FISICOS), ssd_e_hdd},
      {"contadores dos discos", std::string(rs::CONTADORES_DOS_DISCOS),
       ssd_e_hdd + contadores_por_disco("'0' { " + contador("0", "[byte]3", "[byte]38", "[uint64]0", "[uint32]9120") + " } ")},
      {"bateria", std::string(rs::CAPACIDADE_DA_BATERIA), baterias(projetada("[uint32]50000"), cheia("[uint32]41000"))},
      {"paginacao no disco", std::string(rs::PAGINACAO_NO_DISCO),
       cim({{"Win32_PageFileUsage", arquivo_de_paginacao("C:\\pagefile.sys", "[uint32]4864", "[uint32]1200")}}) +
           ssd_e_hdd + std::string(PARTICOES)},
      {"antivirus", std::string(rs::ANTIVIRUS_REGISTRADOS), antivirus(DEFENDER_LIGADO)},
      {"x3d", std::string(rs::SONDA_DO_X3D), servicos(VCACHE) + pacotes(GAME_BAR)},
      {"contadores do processador", std::string(rs::CONTADORES_DO_PROCESSADOR), CONTADORES_DO_PROCESSADOR},
  };
  // The cases are built by hand because rodar() gives one script to all its rows, and here each
  // row has its own.
  std::vector<CasoNoPowershell> casos;
  for (const auto& c : tabela) casos.push_back({c.nome, c.substitutos, c.script});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);

  // A notebook with its battery's capacities, elevated so that the disks' counters show.
  auto pc = so::simulado::MaquinaDeTeste()
                .com([](so::simulado::EstadoDaMaquina& e) {
                  e.saude.bateria_projetada_mwh = 50000;
                  e.saude.bateria_carga_total_mwh = 41000;
                })
                .criar();
  // The PowerShell runs are already finished when the simulated platform takes over, and from here
  // rodar_powershell is answered by the simulated PC. Declared after pc, the guard is destroyed
  // before it.
  so::GuardaDePlataforma guarda(pc.plataforma);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    const auto simulado = acesso::rodar_powershell(c.script, 120);
    ASSERT_TRUE(simulado && simulado->sucesso) << c.nome;
    // With false as the last argument the parser throws nothing and returns a discarded value on
    // bad text. The assertions below can then name the row and show the text that failed.
    const auto real = nlohmann::json::parse(s.saida, nullptr, false);
    const auto do_pc = nlohmann::json::parse(simulado->saida_padrao, nullptr, false);
    ASSERT_FALSE(real.is_discarded()) << c.nome << ": " << s.saida;
    ASSERT_FALSE(do_pc.is_discarded()) << c.nome << ": " << simulado->saida_padrao;
    EXPECT_EQ(testes::diferenca_de_forma(real, do_pc, "$"), "") << c.nome << "\n  script: " << s.saida
                                                  << "\n  PC simulado: " << simulado->saida_padrao;
  }
}

}  // namespace
}  // namespace quelmo
