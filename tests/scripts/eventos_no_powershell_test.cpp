// The event-log scripts (the diagnosis's, the boot survey's, the thermal log's and the stability
// watch's) run by PowerShell with a stand-in of Get-WinEvent handing records with real event XML, read
// by the program's own readers; and each answer's shape set beside the simulated PC's answer.
//
// The event XML is written by hand after Windows' event schema (System block, EventData or UserData);
// the fixtures hold no event samples. Times are given as local clock readings and come back as such,
// but the stability watch's, given in UTC, whatever the machine's zone.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "diagnostico/eventos_e_placas.hpp"
#include "diagnostico/limite_do_processador.hpp"
#include "partida/estabilidade.hpp"
#include "relatorios/eventos_do_windows.hpp"
#include "relatorios/levantamento.hpp"
#include "scripts/boot_ps.hpp"
#include "scripts/estabilidade_ps.hpp"
#include "scripts/eventos_ps.hpp"
#include "scripts/limite_do_processador_ps.hpp"
#include "scripts/no_powershell.hpp"
#include "simulado/maquina/estado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/maquina/registro_de_eventos.hpp"
#include "so/plataforma.hpp"

namespace quelmo {
namespace {

using testes::CasoNoPowershell;
using testes::SaidaNoPowershell;
namespace rs = relatorios::scripts;

struct Rodada {
  std::string nome, script, substitutos;
};

std::optional<std::map<std::string, SaidaNoPowershell>> rodar(const std::vector<Rodada>& rodadas) {
  std::vector<CasoNoPowershell> casos;
  for (const auto& r : rodadas) casos.push_back({r.nome, r.substitutos, r.script});
  return testes::rodar_no_powershell(casos);
}

template <class Tabela>
std::vector<Rodada> rodadas(std::string_view script, const Tabela& tabela) {
  std::vector<Rodada> r;
  for (const auto& c : tabela) r.push_back({c.nome, std::string(script), c.substitutos});
  return r;
}

std::string aspas_simples(std::string_view t) {
  std::string r = "'";
  for (char c : t) r += c == '\'' ? std::string("''") : std::string(1, c);
  return r + "'";
}

// A record as Get-WinEvent hands it. `quando` is the local clock's "yyyy-MM-ddTHH:mm:ss"; with `utc`
// it is UTC, turned to the machine's local time as TimeCreated is.
std::string evento(std::string_view quando, std::string_view provedor, int id, int nivel, std::string_view corpo,
                   bool utc = false) {
  const std::string hora = utc ? "[datetime]::SpecifyKind([datetime]'" + std::string(quando) + "', 'Utc').ToLocalTime()"
                               : "[datetime]::SpecifyKind([datetime]'" + std::string(quando) + "', 'Local')";
  const std::string xml =
      "<Event xmlns=\"http://schemas.microsoft.com/win/2004/08/events/event\"><System><Provider Name=\"" +
      std::string(provedor) + "\"/><EventID Qualifiers=\"0\">" + std::to_string(id) + "</EventID><Version>0</Version><Level>" +
      std::to_string(nivel) +
      "</Level><Task>0</Task><Opcode>0</Opcode><Keywords>0x80000000000000</Keywords><TimeCreated SystemTime=\"" +
      std::string(quando) +
      ".5170000Z\"/><EventRecordID>48213</EventRecordID><Correlation/><Execution ProcessID=\"4\" ThreadID=\"9812\"/>"
      "<Channel>System</Channel><Computer>DESKTOP-7F3K2QJ</Computer><Security/></System>" +
      std::string(corpo) + "</Event>";
  return "& { $r = [pscustomobject]@{ TimeCreated = " + hora + "; ProviderName = " + aspas_simples(provedor) +
         "; Id = " + std::to_string(id) + "; Level = [byte]" + std::to_string(nivel) +
         "; LogName = 'System'; RecordId = [long]48213; MachineName = 'DESKTOP-7F3K2QJ' }; "
         "$r | Add-Member -MemberType ScriptMethod -Name ToXml -Value { " +
         aspas_simples(xml) + " } -PassThru }";
}

std::string registro(std::string_view corpo) {
  return "function Get-WinEvent { [CmdletBinding()] param([Parameter(Position = 0)] $LogName, $FilterXPath, "
         "$FilterHashtable, $MaxEvents, [switch]$Oldest) " +
         std::string(corpo) + " }\n";
}
std::string eventos(const std::vector<std::string>& lista) {
  std::string corpo;
  for (const auto& e : lista) corpo += (corpo.empty() ? "" : "; ") + e;
  return registro(corpo);
}

// Written as the cmdlet writes it, not thrown: -ErrorAction Stop makes it end the command, SilentlyContinue
// drops it, and its full id is the id and the command's name.
std::string erro_do_registro(std::string_view excecao, std::string_view mensagem, std::string_view id,
                             std::string_view categoria) {
  return registro("$PSCmdlet.WriteError([System.Management.Automation.ErrorRecord]::new([" + std::string(excecao) +
                  "]::new(" + aspas_simples(mensagem) + "), " + aspas_simples(id) + ", '" + std::string(categoria) +
                  "', $null))");
}
const std::string NENHUM_EVENTO = erro_do_registro(
    "Exception", "No events were found that match the specified selection criteria.", "NoMatchingEventsFound", "ObjectNotFound");
const std::string REGISTRO_NEGADO =
    erro_do_registro("UnauthorizedAccessException", "Attempted to perform an unauthorized operation.",
                     "System.UnauthorizedAccessException", "NotSpecified");

std::string dados(const std::vector<std::pair<std::string, std::string>>& itens) {
  std::string r = "<EventData>";
  for (const auto& [nome, valor] : itens)
    r += (nome.empty() ? std::string("<Data>") : "<Data Name=\"" + nome + "\">") + valor + "</Data>";
  return r + "</EventData>";
}

// Resource-Exhaustion-Detector 2004: the system's figures and the largest processes.
std::string esgotamento(std::string_view quando, std::string_view info_do_sistema,
                        const std::vector<std::pair<std::string, std::string>>& processos) {
  std::string lista;
  for (std::size_t i = 0; i < processos.size(); ++i) {
    const std::string n = "Process_" + std::to_string(i + 1);
    lista += "<" + n + ">" + (processos[i].first.empty() ? "" : "<Name>" + processos[i].first + "</Name>") +
             "<ID>" + std::to_string(4100 + i) + "</ID><CreationTime>2026-01-14T18:02:04.7540000Z</CreationTime>"
             "<CommitCharge>" + processos[i].second + "</CommitCharge><HandleCount>1500</HandleCount>"
             "<Version>10.0.22631</Version><TypeInfo>1</TypeInfo></" + n + ">";
  }
  return evento(quando, "Microsoft-Windows-Resource-Exhaustion-Detector", 2004, 2,
                "<UserData><MemoryExhaustionInfo xmlns=\"http://www.microsoft.com/Windows/Resource/Exhaustion/Detector/"
                "Events\">" + std::string(info_do_sistema) + "<ProcessInfo>" + lista +
                "</ProcessInfo><PagedPoolInfo><Tag_1><Name>MmSt</Name><PoolUsed>412876800</PoolUsed></Tag_1>"
                "</PagedPoolInfo><ExhaustionEventInfo><Time>" + std::string(quando) +
                ".2000000Z</Time></ExhaustionEventInfo></MemoryExhaustionInfo></UserData>");
}
constexpr std::string_view INFO_DO_SISTEMA =
    "<SystemInfo><SystemCommitLimit>34242904064</SystemCommitLimit><SystemCommitCharge>34120183808</SystemCommitCharge>"
    "<ProcessCommitCharge>31598428160</ProcessCommitCharge><PagedPoolUsage>649261056</PagedPoolUsage>"
    "<PhysicalMemorySize>17108676608</PhysicalMemorySize><PhysicalMemoryUsage>16678662144</PhysicalMemoryUsage>"
    "<NonPagedPoolUsage>552644608</NonPagedPoolUsage><Processes>219</Processes></SystemInfo>";

Resultado<std::string> do_registro(const SaidaNoPowershell& s) {
  return relatorios::saida_do_registro(acesso::SaidaDoComando{s.saida, s.erro, std::nullopt, s.sucesso});
}

TEST(ScriptsDeEventosNoPowershell, EsgotamentosDeMemoriaChegamAoLeitor) {
  PULAR_SEM_POWERSHELL();
  using diagnostico::RawCulpado;
  using diagnostico::RawEsgotamento;
  struct Caso {
    std::string nome, substitutos;
    std::optional<std::vector<RawEsgotamento>> esgotamentos;  // none: the log was not read
  };
  const auto com = [](std::string when, std::vector<RawCulpado> processos) {
    return RawEsgotamento{std::move(when), 34120183808.0, 34242904064.0, 17108676608.0, std::move(processos)};
  };
  const std::string dois_processos =
      esgotamento("2026-01-14T21:05:33", INFO_DO_SISTEMA, {{"chrome.exe", "3513815040"}, {"jogo.exe", "8589934592"}});
  const std::vector<Caso> tabela = {
      {"nenhum", NENHUM_EVENTO, std::vector<RawEsgotamento>{}},
      {"um", eventos({dois_processos}),
       std::vector{com("2026-01-14T21:05:33", {{"chrome.exe", 3513815040.0}, {"jogo.exe", 8589934592.0}})}},
      {"um processo só", eventos({esgotamento("2026-01-14T21:05:33", INFO_DO_SISTEMA, {{"jogo.exe", "8589934592"}})}),
       std::vector{com("2026-01-14T21:05:33", {{"jogo.exe", 8589934592.0}})}},
      {"sem processos", eventos({esgotamento("2026-01-14T21:05:33", INFO_DO_SISTEMA, {})}),
       std::vector{com("2026-01-14T21:05:33", {})}},
      {"processo sem nome", eventos({esgotamento("2026-01-14T21:05:33", INFO_DO_SISTEMA, {{"", "1073741824"}})}),
       std::vector{com("2026-01-14T21:05:33", {{std::nullopt, 1073741824.0}})}},
      {"sem os números do sistema", eventos({esgotamento("2026-01-14T21:05:33", "", {{"jogo.exe", "8589934592"}})}),
       std::vector{RawEsgotamento{"2026-01-14T21:05:33", 0, 0, 0, std::vector<RawCulpado>{{"jogo.exe", 8589934592.0}}}}},
      {"dois", eventos({dois_processos, esgotamento("2026-01-12T08:30:00", INFO_DO_SISTEMA, {{"jogo.exe", "8589934592"}})}),
       std::vector{com("2026-01-14T21:05:33", {{"chrome.exe", 3513815040.0}, {"jogo.exe", 8589934592.0}}),
                   com("2026-01-12T08:30:00", {{"jogo.exe", 8589934592.0}})}},
      {"negado", REGISTRO_NEGADO, std::nullopt},
  };
  const auto saidas = rodar(rodadas(rs::ESGOTAMENTOS, tabela));
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    const auto saida = do_registro(s);
    if (!c.esgotamentos) {
      EXPECT_FALSE(saida) << c.nome << ": " << s.saida;
      continue;
    }
    ASSERT_TRUE(saida) << c.nome << ": " << s.erro;
    if (saida->empty()) {
      EXPECT_EQ(*c.esgotamentos, std::vector<RawEsgotamento>{}) << c.nome;
      continue;
    }
    const auto lidos = diagnostico::interpretar_esgotamentos(*saida);
    ASSERT_TRUE(lidos) << c.nome << ": " << lidos.error() << "\n" << *saida;
    EXPECT_EQ(*lidos, *c.esgotamentos) << c.nome << ": " << *saida;
  }
}

std::string travamento(std::string_view quando, std::string_view corpo) {
  return evento(quando, "Application Hang", 1002, 2, corpo);
}
// Windows 11 24H2 names the hang's data items.
const std::string NOMEADO = travamento(
    "2026-01-14T21:05:33", dados({{"AppName", "jogo.exe"}, {"AppVersion", "1.0.3.0"}, {"ProcessId", "0x2a10"},
                                  {"StartTime", "0x01dc8591a3c7e0b2"}, {"TerminationTime", "4294967295"},
                                  {"ExeFileName", "C:\\Jogos\\jogo.exe"}, {"ReportId", "7d1c2e04-5b1a-4c07-9d2e-3f7b0c1a9e55"},
                                  {"PackageFullName", ""}, {"PackageRelativeAppId", ""}, {"HangType", "Quiesce"}}));
// Earlier builds write the same ten items unnamed, then the binary.
const std::string POSICIONAL = travamento(
    "2026-01-12T08:30:00",
    "<EventData><Data>jogo.exe</Data><Data>1.0.3.0</Data><Data>2a10</Data><Data>01dc8591a3c7e0b2</Data>"
    "<Data>4294967295</Data><Data>C:\\Jogos\\jogo.exe</Data><Data>7d1c2e04-5b1a-4c07-9d2e-3f7b0c1a9e55</Data>"
    "<Data></Data><Data></Data><Data>Unknown</Data><Binary>55006E006B006E006F0077006E000000</Binary></EventData>");

TEST(ScriptsDeEventosNoPowershell, ProgramasTravadosChegamAoLeitor) {
  PULAR_SEM_POWERSHELL();
  using diagnostico::RawTravamento;
  struct Caso {
    std::string nome, substitutos;
    std::vector<RawTravamento> travamentos;
  };
  const std::vector<Caso> tabela = {
      {"nenhum", NENHUM_EVENTO, {}},
      {"nomeado", eventos({NOMEADO}), {{"2026-01-14T21:05:33", "jogo.exe"}}},
      {"sem nomes", eventos({POSICIONAL}), {{"2026-01-12T08:30:00", "jogo.exe"}}},
      {"sem nomes, um item", eventos({travamento("2026-01-12T08:30:00", dados({{"", "jogo.exe"}}))}),
       {{"2026-01-12T08:30:00", "jogo.exe"}}},
      {"sem dados", eventos({travamento("2026-01-12T08:30:00", "")}), {{"2026-01-12T08:30:00", std::nullopt}}},
      {"nomeado sem o programa", eventos({travamento("2026-01-12T08:30:00", dados({{"AppVersion", "1.0"}}))}),
       {{"2026-01-12T08:30:00", std::nullopt}}},
      {"dois", eventos({NOMEADO, POSICIONAL}), {{"2026-01-14T21:05:33", "jogo.exe"}, {"2026-01-12T08:30:00", "jogo.exe"}}},
  };
  const auto saidas = rodar(rodadas(rs::TRAVAMENTOS, tabela));
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    const auto saida = do_registro(s);
    ASSERT_TRUE(saida) << c.nome << ": " << s.erro;
    const auto lidos = saida->empty() ? Resultado<std::vector<RawTravamento>>(std::vector<RawTravamento>{})
                                      : diagnostico::interpretar_travamentos(*saida);
    ASSERT_TRUE(lidos) << c.nome << ": " << lidos.error();
    EXPECT_EQ(*lidos, c.travamentos) << c.nome << ": " << *saida;
    // A program that hung is named in the finding.
    const auto l = relatorios::achados_de_esgotamento_e_travamento(std::vector<diagnostico::RawEsgotamento>{}, *lidos);
    const bool nomeado = std::any_of(c.travamentos.begin(), c.travamentos.end(), [](const auto& t) { return t.programa; });
    ASSERT_EQ(l.achados.size(), nomeado ? 1u : 0u) << c.nome;
    if (nomeado) {
      EXPECT_NE(l.achados.front().measured.find("jogo.exe"), std::string::npos) << l.achados.front().measured;
    }
  }
}

TEST(ScriptsDeEventosNoPowershell, ErrosDeHardwareEVideoChegamAoLeitor) {
  PULAR_SEM_POWERSHELL();
  using relatorios::Evento;
  struct Caso {
    std::string nome, substitutos;
    std::optional<std::vector<Evento>> eventos;
  };
  const std::string tdr = evento("2026-01-14T21:05:33", "Display", 4101, 3, dados({{"", "nvlddmkm"}, {"", ""}}));
  const std::string whea_corrigido =
      evento("2026-01-12T08:30:00", "Microsoft-Windows-WHEA-Logger", 19, 3,
             dados({{"ErrorSource", "2"}, {"ApicId", "0"}, {"MCABank", "27"}, {"ErrorType", "Cache Hierarchy Error"}}));
  const std::string whea_fatal = evento("2026-01-10T23:59:59", "Microsoft-Windows-WHEA-Logger", 18, 1,
                                        dados({{"ErrorSource", "3"}, {"ErrorType", "Bus/Interconnect Error"}}));
  const std::vector<Caso> tabela = {
      {"nenhum", NENHUM_EVENTO, std::vector<Evento>{}},
      {"um", eventos({tdr}), std::vector<Evento>{{"2026-01-14T21:05:33", "Display", 4101, 3}}},
      {"três", eventos({tdr, whea_corrigido, whea_fatal}),
       std::vector<Evento>{{"2026-01-14T21:05:33", "Display", 4101, 3},
                           {"2026-01-12T08:30:00", "Microsoft-Windows-WHEA-Logger", 19, 3},
                           {"2026-01-10T23:59:59", "Microsoft-Windows-WHEA-Logger", 18, 1}}},
      {"negado", REGISTRO_NEGADO, std::nullopt},
  };
  const auto saidas = rodar(rodadas(rs::ERROS_DE_HARDWARE_E_VIDEO, tabela));
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    const auto saida = do_registro(s);
    if (!c.eventos) {
      EXPECT_FALSE(saida) << c.nome << ": " << s.saida;
      continue;
    }
    ASSERT_TRUE(saida) << c.nome << ": " << s.erro;
    const auto lidos = saida->empty() ? Resultado<std::vector<Evento>>(std::vector<Evento>{}) : relatorios::interpretar_eventos(*saida);
    ASSERT_TRUE(lidos) << c.nome << ": " << lidos.error();
    EXPECT_EQ(*lidos, *c.eventos) << c.nome << ": " << *saida;
  }
}

std::optional<std::string> aparada(const SaidaNoPowershell& s) {
  if (!s.sucesso) return std::nullopt;
  const std::string_view t = acesso::aparar_brancos(s.saida);
  return t.empty() ? std::nullopt : std::optional<std::string>(t);
}

std::string tipo_de_boot(std::string_view quando, std::string_view tipo) {
  return evento(quando, "Microsoft-Windows-Kernel-Boot", 27, 4, dados({{"BootType", std::string(tipo)}}));
}
std::string medicao_de_boot(std::string_view quando, std::string_view total, std::string_view ate_a_area,
                            std::string_view depois) {
  return evento(quando, "Microsoft-Windows-Diagnostics-Performance", 100, 2,
                dados({{"BootTsVersion", "2"}, {"BootStartTime", std::string(quando) + ".5000000Z"},
                       {"SystemBootInstance", "31"}, {"UserBootInstance", "27"}, {"BootTime", std::string(total)},
                       {"MainPathBootTime", std::string(ate_a_area)}, {"BootKernelInitTime", "12"},
                       {"BootDriverInitTime", "2410"}, {"BootPostBootTime", std::string(depois)},
                       {"BootIsRebootAfterInstall", "false"}, {"BootUserProfileProcessingTime", "1903"}}));
}
std::string programa_lento(std::string_view quando, std::string_view nome, std::string_view caminho,
                           std::string_view total) {
  return evento(quando, "Microsoft-Windows-Diagnostics-Performance", 101, 3,
                dados({{"Name", std::string(nome)}, {"FriendlyName", "Microsoft OneDrive"}, {"Version", "24.226.1110.4"},
                       {"TotalTime", std::string(total)}, {"DegradationTime", "3100"}, {"Path", std::string(caminho)}}));
}

TEST(ScriptsDoBootNoPowershell, AsTresConsultasChegamAoLeitorDoBoot) {
  PULAR_SEM_POWERSHELL();
  using relatorios::MedicaoDeBoot;
  using relatorios::ProgramaQueAtrasou;
  struct CasoDosTipos {
    std::string nome, substitutos;
    std::vector<std::uint8_t> tipos;
  };
  const std::vector<CasoDosTipos> tipos = {
      {"tipos: nenhum", NENHUM_EVENTO, {}},
      {"tipos: um", eventos({tipo_de_boot("2026-01-14T21:05:33", "1")}), {1}},
      {"tipos: vários", eventos({tipo_de_boot("2026-01-14T21:05:33", "0"), tipo_de_boot("2026-01-12T08:30:00", "1"),
                                 tipo_de_boot("2026-01-10T23:59:59", "2"), tipo_de_boot("2026-01-09T12:00:00", "")}),
       {0, 1, 2}},
  };
  struct CasoDasMedicoes {
    std::string nome, substitutos;
    std::optional<MedicaoDeBoot> ultima;
  };
  const std::vector<CasoDasMedicoes> medicoes = {
      {"medições: nenhuma", NENHUM_EVENTO, std::nullopt},
      {"medições: uma", eventos({medicao_de_boot("2026-01-14T21:05:33", "48210", "21210", "27000")}),
       MedicaoDeBoot{48210, 21210, 27000}},
      {"medições: a primeira com tempo",
       eventos({medicao_de_boot("2026-01-14T21:05:33", "0", "0", "0"),
                medicao_de_boot("2026-01-12T08:30:00", "61003", "30001", "31002")}),
       MedicaoDeBoot{61003, 30001, 31002}},
      {"medições: negado", REGISTRO_NEGADO, std::nullopt},
  };
  struct CasoDosProgramas {
    std::string nome, substitutos;
    std::vector<ProgramaQueAtrasou> programas;
  };
  const std::string onedrive = "C:\\Users\\jogador\\AppData\\Local\\Microsoft\\OneDrive\\OneDrive.exe";
  const std::vector<CasoDosProgramas> programas = {
      {"programas: nenhum", NENHUM_EVENTO, {}},
      {"programas: um", eventos({programa_lento("2026-01-14T21:05:33", "OneDrive.exe", onedrive, "5120")}),
       {{"OneDrive.exe", onedrive, 5120}}},
      {"programas: dois",
       eventos({programa_lento("2026-01-14T21:05:33", "OneDrive.exe", onedrive, "5120"),
                programa_lento("2026-01-12T08:30:00", "Discord.exe", "C:\\Discord\\Discord.exe", "9000")}),
       {{"Discord.exe", "C:\\Discord\\Discord.exe", 9000}, {"OneDrive.exe", onedrive, 5120}}},
  };
  auto todas = rodadas(rs::script_de_boot(rs::CONSULTA_DOS_TIPOS_DE_BOOT), tipos);
  for (auto& r : rodadas(rs::script_de_boot(rs::CONSULTA_DAS_MEDICOES_DE_BOOT), medicoes)) todas.push_back(std::move(r));
  for (auto& r : rodadas(rs::script_de_boot(rs::CONSULTA_DOS_PROGRAMAS_LENTOS), programas)) todas.push_back(std::move(r));
  const auto saidas = rodar(todas);
  ASSERT_TRUE(saidas);
  for (const auto& c : tipos) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    EXPECT_EQ(relatorios::avaliar_inicializacao(true, aparada(s), std::nullopt, std::nullopt).tipos, c.tipos)
        << c.nome << ": " << s.saida;
  }
  for (const auto& c : medicoes) {
    const auto& s = saidas->at(c.nome);
    // The query lets "no event" fail the run: the survey then says it has no measure.
    EXPECT_EQ(s.sucesso, c.ultima.has_value()) << c.nome << ": " << s.erro;
    const auto t = relatorios::avaliar_inicializacao(true, std::nullopt, aparada(s), std::nullopt);
    EXPECT_EQ(t.ultima, c.ultima) << c.nome << ": " << s.saida;
  }
  for (const auto& c : programas) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    EXPECT_EQ(relatorios::avaliar_inicializacao(true, std::nullopt, std::nullopt, aparada(s)).programas_lentos, c.programas)
        << c.nome << ": " << s.saida;
  }
}

std::string termico(std::string_view quando) {
  return evento(quando, "Microsoft-Windows-Kernel-Power", 86, 4,
                dados({{"ThermalZone", "\\_TZ.TZ00"}, {"Temperature", "371"}, {"PassiveLimit", "50"}}));
}

TEST(ScriptsDoLimiteDoProcessadorNoPowershell, EventosTermicosChegamAoLeitor) {
  PULAR_SEM_POWERSHELL();
  using diagnostico::RawTermico;
  struct Caso {
    std::string nome, substitutos;
    std::optional<std::vector<RawTermico>> eventos;  // none: the run fails
  };
  const std::vector<Caso> tabela = {
      {"nenhum", NENHUM_EVENTO, std::vector<RawTermico>{}},
      {"um", eventos({termico("2026-01-14T21:05:33")}), std::vector<RawTermico>{{"2026-01-14T21:05:33"}}},
      {"dois", eventos({termico("2026-01-14T21:05:33"), termico("2026-01-12T08:30:00")}),
       std::vector<RawTermico>{{"2026-01-14T21:05:33"}, {"2026-01-12T08:30:00"}}},
      {"sem o registro",
       erro_do_registro("Exception",
                        "There is not an event log on the localhost computer that matches "
                        "\"Microsoft-Windows-Kernel-Power/Thermal-Operational\".",
                        "NoMatchingLogsFound", "ObjectNotFound"),
       std::nullopt},
      {"negado", REGISTRO_NEGADO, std::nullopt},
  };
  const auto saidas = rodar(rodadas(rs::EVENTOS_TERMICOS, tabela));
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_EQ(s.sucesso, c.eventos.has_value()) << c.nome << ": " << s.erro;
    if (c.eventos) {
      EXPECT_EQ(diagnostico::interpretar_eventos_termicos(s.saida), c.eventos) << c.nome << ": " << s.saida;
    }
  }
}

TEST(ScriptsDaPartidaNoPowershell, EventosDeEstabilidadeChegamAoLeitorEmUtc) {
  PULAR_SEM_POWERSHELL();
  using P = partida::ProblemaDeEstabilidade;
  struct Sinal {
    std::int64_t instante;
    P tipo;
    bool operator==(const Sinal&) const = default;
  };
  struct Caso {
    std::string nome, substitutos;
    std::optional<std::vector<Sinal>> sinais;  // none: the run fails
  };
  const std::string desligou = evento("2026-01-14T21:05:33", "Microsoft-Windows-Kernel-Power", 41, 1,
                                      dados({{"BugcheckCode", "0"}, {"PowerButtonTimestamp", "0"}}), true);
  const std::string tela_azul = evento("2026-01-12T08:30:00", "Microsoft-Windows-WER-SystemErrorReporting", 1001, 2,
                                       dados({{"param1", "0x0000009f"}, {"param2", "0x00000003"}}), true);
  const std::string video = evento("2026-01-10T23:59:59", "Display", 4101, 3, dados({{"", "nvlddmkm"}}), true);
  const std::string hardware = evento("2026-01-09T12:00:00", "Microsoft-Windows-WHEA-Logger", 1, 2,
                                      dados({{"ErrorSource", "3"}}), true);
  const std::vector<Caso> tabela = {
      {"nenhum", NENHUM_EVENTO, std::vector<Sinal>{}},
      {"um", eventos({desligou}), std::vector<Sinal>{{1768424733, P::DesligouSemDesligar}}},
      {"um de cada", eventos({desligou, tela_azul, video, hardware}),
       std::vector<Sinal>{{1768424733, P::DesligouSemDesligar},
                          {1768206600, P::TelaAzul},
                          {1768089599, P::DriverDeVideoReiniciou},
                          {1767960000, P::ErroDeHardware}}},
      {"negado", REGISTRO_NEGADO, std::nullopt},
  };
  const auto saidas = rodar(rodadas(partida::scripts::EVENTOS_DE_ESTABILIDADE, tabela));
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_EQ(s.sucesso, c.sinais.has_value()) << c.nome << ": " << s.erro;
    if (!c.sinais) continue;
    const auto lidos = partida::ler_sinais_da_saida(s.saida);
    ASSERT_TRUE(lidos) << c.nome << ": " << lidos.error();
    std::vector<Sinal> sinais;
    for (const auto& x : *lidos) sinais.push_back({x.instante, x.tipo});
    EXPECT_EQ(sinais, *c.sinais) << c.nome << ": " << s.saida;
  }
}

TEST(ScriptsDeEventosNoPowershell, AFormaDaRespostaEADoPcSimulado) {
  PULAR_SEM_POWERSHELL();
  auto pc = so::simulado::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  namespace sim = so::simulado;
  const std::int64_t agora = pc.maquina->agora_utc_ns() / 1'000'000'000;
  const auto acrescentar = [&](sim::EventoDoSistema e, std::string registro = "System") {
    e.registro = std::move(registro);
    ASSERT_TRUE(sim::acrescentar_evento_do_sistema(*pc.maquina, e));
  };
  sim::EventoDoSistema falta{"Microsoft-Windows-Resource-Exhaustion-Detector", 2004, 2, agora - 3600};
  falta.dados = {{"SystemCommitCharge", "34120183808"}, {"SystemCommitLimit", "34242904064"},
                 {"PhysicalMemorySize", "17108676608"}};
  falta.processos = {{"jogo.exe", 8589934592.0}};
  acrescentar(falta);
  sim::EventoDoSistema travou{"Application Hang", 1002, 2, agora - 3600};
  travou.dados = {{"AppName", "jogo.exe"}};
  acrescentar(travou, "Application");
  acrescentar({"Display", 4101, 3, agora - 3600});
  acrescentar({"Microsoft-Windows-Kernel-Power", 41, 1, agora - 3600});
  sim::EventoDoSistema boot{"Microsoft-Windows-Kernel-Boot", 27, 4, agora - 3600};
  boot.dados = {{"BootType", "1"}};
  acrescentar(boot);
  sim::EventoDoSistema medicao{"Microsoft-Windows-Diagnostics-Performance", 100, 2, agora - 3600};
  medicao.dados = {{"BootTime", "48210"}, {"MainPathBootTime", "21210"}, {"BootPostBootTime", "27000"}};
  acrescentar(medicao, std::string(rs::LOG_DE_DESEMPENHO));
  sim::EventoDoSistema lento{"Microsoft-Windows-Diagnostics-Performance", 101, 3, agora - 3600};
  lento.dados = {{"Name", "OneDrive.exe"}, {"Path", "C:\\OneDrive.exe"}, {"TotalTime", "5120"}};
  acrescentar(lento, std::string(rs::LOG_DE_DESEMPENHO));
  const std::string quando = so::simulado::em_formato_s(agora - 3600);
  ASSERT_TRUE(pc.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.contadores.eventos_termicos = {quando};
    return {};
  }));

  const std::vector<Rodada> tabela = {
      {"esgotamentos", std::string(rs::ESGOTAMENTOS),
       eventos({esgotamento("2026-01-14T21:05:33", INFO_DO_SISTEMA, {{"jogo.exe", "8589934592"}})})},
      {"travamentos", std::string(rs::TRAVAMENTOS), eventos({NOMEADO})},
      {"hardware e vídeo", std::string(rs::ERROS_DE_HARDWARE_E_VIDEO),
       eventos({evento("2026-01-14T21:05:33", "Display", 4101, 3, dados({{"", "nvlddmkm"}}))})},
      {"tipos de boot", rs::script_de_boot(rs::CONSULTA_DOS_TIPOS_DE_BOOT),
       eventos({evento("2026-01-14T21:05:33", "Microsoft-Windows-Kernel-Boot", 27, 4, dados({{"BootType", "1"}}))})},
      {"medições de boot", rs::script_de_boot(rs::CONSULTA_DAS_MEDICOES_DE_BOOT),
       eventos({evento("2026-01-14T21:05:33", "Microsoft-Windows-Diagnostics-Performance", 100, 2,
                       dados({{"BootTime", "48210"}, {"MainPathBootTime", "21210"}, {"BootPostBootTime", "27000"}}))})},
      {"programas lentos", rs::script_de_boot(rs::CONSULTA_DOS_PROGRAMAS_LENTOS),
       eventos({evento("2026-01-14T21:05:33", "Microsoft-Windows-Diagnostics-Performance", 101, 3,
                       dados({{"Name", "OneDrive.exe"}, {"Path", "C:\\OneDrive.exe"}, {"TotalTime", "5120"}}))})},
      {"térmicos", std::string(rs::EVENTOS_TERMICOS), eventos({termico("2026-01-14T21:05:33")})},
      {"estabilidade", std::string(partida::scripts::EVENTOS_DE_ESTABILIDADE),
       eventos({evento("2026-01-14T21:05:33", "Microsoft-Windows-Kernel-Power", 41, 1, dados({{"BugcheckCode", "0"}}), true)})},
  };
  const auto saidas = rodar(tabela);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    const auto simulado = acesso::rodar_powershell(c.script, 120);
    ASSERT_TRUE(simulado && simulado->sucesso) << c.nome;
    const auto real = nlohmann::json::parse(s.saida, nullptr, false);
    const auto do_pc = nlohmann::json::parse(simulado->saida_padrao, nullptr, false);
    ASSERT_FALSE(real.is_discarded()) << c.nome << ": " << s.saida;
    ASSERT_FALSE(do_pc.is_discarded()) << c.nome << ": " << simulado->saida_padrao;
    EXPECT_EQ(testes::diferenca_de_forma(real, do_pc, "$"), "")
        << c.nome << "\n  script: " << s.saida << "\n  PC simulado: " << simulado->saida_padrao;
    // Both write times as "s" does.
    const auto primeiro = real.front();
    for (const auto& chave : {"when", "quando"})
      if (primeiro.contains(chave)) {
        EXPECT_EQ(primeiro[chave].get<std::string>().size(), do_pc.front()[chave].get<std::string>().size()) << c.nome;
      }
  }
}

}  // namespace
}  // namespace quelmo
