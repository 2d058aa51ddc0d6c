/*
 * Exercises the check that decides whether a recorded change may be undone, by feeding
 * validar_registro records of many kinds and looking at the verdict and the refusal text. One
 * group must pass: the records of a stored history and a hand-written list. The other must fail,
 * mostly with a single detail out of place. The link test shows that the verdict also depends on
 * the simulated disk, so the fixture installs a machine before each of its tests. The last test
 * needs no machine and inspects the list of permitted registry keys directly.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "mudancas/historico.hpp"
#include "mudancas/validacao.hpp"
#include "so/plataforma.hpp"
#include "so/posix/arquivos_posix.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

using namespace quelmo;
using namespace quelmo::mudancas;
namespace sim = quelmo::so::simulado;

namespace {

// Members are built in declaration order, so pc_ must stay above guarda_, which reads its
// platform. They are destroyed in reverse, so the guard goes while the machine still exists.
class Validacao : public ::testing::Test {
 protected:
  sim::MaquinaPronta pc_ = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda_{pc_.plataforma};
};

// A well-formed value for the fields that are not under test, so that a refusal can be put down to
// the one malformed field beside it.
const std::string GUID = "381b4222-f694-41f0-9685-ff5bb260df2e";

// The previous value is fixed at Dword 0 because these cases vary only hive, path and name. The
// default name serves the cases where the key is the point.
RegistryValue registro(std::string hive, std::string path, std::string name = "v") {
  return RegistryValue{std::move(hive), std::move(path), std::move(name), PreviousValue::de_dword(0)};
}

}  // namespace

// The fixture is read from the host's real disk with ifstream, not through the simulated one.
// Parsing is asserted first, since the loop dereferences the result.
TEST_F(Validacao, TodoRegistroDoFixtureEAceito) {
  std::ifstream f(std::string(QUELMO_FIXTURES) + "/mudancas/historico-todos-os-tipos.json", std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  auto entradas = ler_texto_do_historico(s.str());
  ASSERT_TRUE(entradas) << entradas.error();
  // The message after EXPECT_TRUE is evaluated only when the check fails, so error() is never
  // asked of an accepted record. The same holds for the loop over the accepted list in the next
  // test.
  for (const auto& e : *entradas)
    for (const auto& m : e.changes) EXPECT_TRUE(validar_registro(m)) << e.optimization_id << ": " << validar_registro(m).error();
}

// Several entries mark how far the rules stretch. The first path is all lowercase, so key paths
// match without regard to case. The paths ending in \0007, {a1b2} and cs2.exe\PerfOptions have a
// part that varies by machine or program. truncatememory takes hexadecimal text, and a GameConfig
// without earlier content is still valid.
TEST_F(Validacao, AceitaOQueOProgramaEscreve) {
  const ChangeRecord aceitos[] = {
      registro("HKLM", "system\\currentcontrolset\\control\\prioritycontrol", "Win32PrioritySeparation"),
      registro("HKLM", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\location", "Value"),
      registro("HKLM", "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e972-e325-11ce-bfc1-08002be10318}\\0007", "PnPCapabilities"),
      registro("HKLM", "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\{a1b2}", "TcpAckFrequency"),
      registro("HKLM", "SYSTEM\\CurrentControlSet\\Enum\\PCI\\VEN_10DE&DEV_2684\\4&1a2b\\Device Parameters\\Interrupt Management\\MessageSignaledInterruptProperties", "MSISupported"),
      registro("HKLM", "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\cs2.exe\\PerfOptions", "CpuPriorityClass"),
      registro("HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run", "OneDrive"),
      ServiceStartType{"FontCache3.0.0.0", "delayed-auto"},
      BootLimits{{{"numproc", "8"}, {"truncatememory", "0x10000000"}}},
      BootLimits{{{"hypervisorlaunchtype", "Auto"}, {"useplatformclock", "Sim"}}},
      BootValor{"tscsyncpolicy", std::string("Enhanced")},
      ScheduledTask{"\\", "Atualizador", true},
      GameConfig{"D:\\Jogos\\Apex\\local\\videoconfig.txt", std::nullopt, "Apex"},
      DriverAmd{"amd-frtc", "1:-1"},
      DriverIntel{"intel-limite", "l:1:144"},
      LimiteNvidia{"cs2.exe", 200, false, "0", std::string("D:\\Jogos\\cs2.exe")},
  };
  for (const auto& r : aceitos) EXPECT_TRUE(validar_registro(r)) << validar_registro(r).error();
}

// Each entry carries its reason in porque, which is printed on failure. Many sit right next to an
// accepted form: the Class key passes with \0007 after it and is refused without it, and the hive
// must be spelled "HKLM" although the path may change case. When a rule is loosened, the matching
// entry here is the one that should start failing.
TEST_F(Validacao, RecusaOQueOProgramaNaoPoderiaTerEscrito) {
  struct Caso {
    const char* porque;
    ChangeRecord registro;
  };
  // Free text is tried with quotes, wildcards, line breaks, tabs and extra arguments, because a
  // name or value has to be refused whole, not trimmed to its valid part: "3000 -x" is not taken
  // as 3000. The service name of 257 letters is an over-long case, and the last GUID differs from
  // a good one only in its final g.
  const Caso recusados[] = {
      {"Run de HKLM", registro("HKLM", "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Atualizador")},
      {"Run de HKCU", registro("HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Run")},
      {"chave certa na raiz errada", registro("HKCU", "SYSTEM\\CurrentControlSet\\Control\\PriorityControl")},
      {"raiz em minúsculas", registro("hklm", "SYSTEM\\CurrentControlSet\\Control\\PriorityControl")},
      {"subchave de uma chave exata", registro("HKCU", "System\\GameConfigStore\\Children")},
      {"ponto-ponto", registro("HKCU", "System\\GameConfigStore\\..\\..\\Software\\Microsoft\\Windows\\CurrentVersion\\Run")},
      {"componente vazio", registro("HKCU", "System\\\\GameConfigStore")},
      {"barra no início", registro("HKCU", "\\System\\GameConfigStore")},
      {"Debugger de IFEO", registro("HKLM", "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\sethc.exe", "Debugger")},
      {"curinga vazio", registro("HKLM", "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e972-e325-11ce-bfc1-08002be10318}")},
      {"nome de valor com controle", registro("HKCU", "System\\GameConfigStore", "a\nb")},
      {"serviço com espaço", ServiceStartType{"Sys Main", "auto"}},
      {"serviço com barra", ServiceStartType{"..\\x", "auto"}},
      {"serviço longo", ServiceStartType{std::string(257, 'a'), "auto"}},
      {"início desconhecido", ServiceStartType{"SysMain", "boot"}},
      {"GUID curto", PowerPlan{"abc"}},
      {"GUID sem hífen", PowerPlan{"381b4222xf694-41f0-9685-ff5bb260df2e"}},
      {"GUID com letra", PowerSetting{GUID, GUID, "381b4222-f694-41f0-9685-ff5bb260df2g", PreviousValue::absent(), std::nullopt}},
      {"testsigning", BootLimits{{{"testsigning", "Yes"}}}},
      {"limite com valor estranho", BootLimits{{{"numproc", "8 /set nx AlwaysOff"}}}},
      {"boot valor desconhecido", BootValor{"testsigning", std::string("on")}},
      {"boot valor com espaço", BootValor{"disabledynamictick", std::string("yes no")}},
      {"tarefa com aspas tipográficas", ScheduledTask{"\\Fabricante\\", "Tarefa\u2019; Remove-Item C:\\ -Recurse; \u2019", true}},
      {"pasta com aspas", ScheduledTask{"\\Fa'bricante\\", "t", true}},
      {"tarefa com curinga", ScheduledTask{"\\", "*", true}},
      {"tarefa do Windows", ScheduledTask{"\\microsoft\\Windows\\Defrag\\", "ScheduledDefrag", true}},
      {"pasta sem barra inicial", ScheduledTask{"Fabricante\\", "t", true}},
      {"tarefa com controle", ScheduledTask{"\\", "a\tb", true}},
      {"jogo relativo", GameConfig{"settings.xml", std::nullopt, "GTA V"}},
      {"jogo com ponto-ponto", GameConfig{"C:\\Users\\a\\..\\..\\Windows\\settings.xml", std::nullopt, "GTA V"}},
      {"jogo com barra comum", GameConfig{"C:/Users/a/settings.xml", std::nullopt, "GTA V"}},
      {"arquivo desconhecido", GameConfig{"C:\\Windows\\System32\\drivers\\etc\\hosts", std::string("x"), "GTA V"}},
      {"opção NVIDIA desconhecida", DriverNvidia{"0x10835002", "1"}},
      {"valor NVIDIA estranho", DriverNvidia{"vsync", "1; x"}},
      {"valor AMD estranho", DriverAmd{"amd-frtc", "1:x"}},
      {"valor Intel estranho", DriverIntel{"intel-latencia", "l:1"}},
      {"executável com caminho", SmoothMotionNvidia{"..\\cs2.exe", false, "0"}},
      {"par NVIDIA desconhecido", PerfilNvidia{"cs2.exe", "P", false, {{"outra", "1"}}}},
      {"TCP desconhecido", RedeTcp{"TcpTimedWaitDelay", "30"}},
      {"TCP com espaço", RedeTcp{"InitialRto", "3000 -x"}},
      {"offload desconhecido", RedeOffload{"Chimney", "Enabled"}},
      {"placa com aspas", PropriedadeDaPlaca{"Eth'; Stop-Computer; '", "*InterruptModeration", "1"}},
      {"palavra desconhecida", PropriedadeDaPlaca{"Ethernet", "*SpeedDuplex", "1"}},
      {"recurso desconhecido", RedeAdaptador{"Rss", {"Ethernet"}}},
      {"placa com controle", RedeAdaptador{"Lso", {"Ether\nnet"}}},
      {"monitor que não é tela", RefreshRate{"\\\\.\\PhysicalDrive0", 60}},
      {"modo de monitor estranho", ModoDeTela{"DISPLAY1", {}}},
  };
  for (const auto& c : recusados) {
    auto r = validar_registro(c.registro);
    // Asserted rather than expected, because error() on the next line is meaningful only for a
    // refusal.
    ASSERT_FALSE(r) << c.porque;
    EXPECT_TRUE(r.error().starts_with("Registro recusado: ")) << c.porque << ": " << r.error();
  }
}

// Pins the full wording, while the table above checks only the shared prefix. The message quotes
// the offending part: hive and path joined by a backslash, or the name of the boot limit.
TEST_F(Validacao, TextosDasRecusas) {
  EXPECT_EQ(validar_registro(registro("HKLM", "Software\\Microsoft\\Windows\\CurrentVersion\\Run")).error(),
            "Registro recusado: a chave HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run não é uma das que o QUELMO altera.");
  EXPECT_EQ(validar_registro(BootLimits{{{"testsigning", "Yes"}}}).error(),
            "Registro recusado: testsigning não é um limite de boot que o QUELMO remove.");
  // Outside text is escaped so it cannot forge a line of the log or the answer.
  EXPECT_EQ(validar_registro(ServiceStartType{"a\nb", "auto"}).error(),
            "Registro recusado: a\\nb não é um nome de serviço válido.");
}

// The same record is judged twice, and only the disk changes in between. The first verdict proves
// that path and content are acceptable, so the second refusal can come only from the link.
TEST_F(Validacao, ArquivoDeJogoQueEAtalhoERecusado) {
  const std::string pasta = "C:\\Users\\jogador\\Documents\\Rockstar Games\\GTA V";
  const std::string caminho = pasta + "\\settings.xml";
  ASSERT_TRUE(so::arquivos().criar_pastas(pasta));
  ASSERT_TRUE(so::arquivos().escrever(caminho, "<x/>"));
  EXPECT_TRUE(validar_registro(GameConfig{caminho, std::string("<y/>"), "GTA V"}));

  // Swap the file for a link to another file: an elevated undo would write through it.
  so::posix::ArquivosPosix disco(pc_.maquina->pasta_do_disco(), so::posix::OpcoesDeArquivos{.sem_caixa = true});
  // Translates the simulated path into the host's, because std::filesystem knows nothing of the
  // simulated drive letters.
  auto no_host = disco.caminho_no_host(caminho);
  ASSERT_TRUE(no_host);
  ASSERT_TRUE(so::arquivos().escrever("C:\\Users\\jogador\\alvo.txt", "importante"));
  auto alvo = disco.caminho_no_host("C:\\Users\\jogador\\alvo.txt");
  ASSERT_TRUE(alvo);
  // The file has to go first: create_symlink fails when something already exists at the link's
  // path.
  std::filesystem::remove(*no_host);
  std::filesystem::create_symlink(*alvo, *no_host);
  auto r = validar_registro(GameConfig{caminho, std::string("<y/>"), "GTA V"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Registro recusado: " + caminho + " é um atalho para outro lugar.");
}

// Compares each pair once, so three entries give (0,1), (0,2) and (1,2). The same path under two
// hives is not a repetition. The suffix test leaves Explorer\StartupApproved\Run alone, since that
// path does not end in CurrentVersion\Run.
TEST(ChavesPermitidas, ListaSemRepeticoesNemAsChavesDeInicio) {
  const auto chaves = chaves_de_registro_permitidas();
  for (std::size_t i = 0; i < chaves.size(); ++i) {
    EXPECT_FALSE(chaves[i].caminho.ends_with("CurrentVersion\\Run")) << chaves[i].caminho;
    for (std::size_t j = i + 1; j < chaves.size(); ++j)
      EXPECT_FALSE(chaves[i].hive == chaves[j].hive && chaves[i].caminho == chaves[j].caminho) << chaves[i].caminho;
  }
}
