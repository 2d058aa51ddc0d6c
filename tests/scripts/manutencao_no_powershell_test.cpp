// The maintenance scripts and the restore-point listing run by PowerShell with stand-ins of Windows'
// cmdlets, read by the program's own readers. The objects are written by hand from the cmdlets' and
// classes' documented properties, only those the scripts read.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "acesso/powershell.hpp"
#include "manutencao/conta.hpp"
#include "manutencao/programas_dispensaveis.hpp"
#include "manutencao/servicos_de_terceiros.hpp"
#include "manutencao/tarefas_agendadas.hpp"
#include "mudancas/pontos_de_restauracao.hpp"
#include "scripts/manutencao_ps.hpp"
#include "scripts/no_powershell.hpp"
#include "scripts/pontos_de_restauracao_ps.hpp"
#include "simulado/maquina/estado.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/plataforma.hpp"

namespace quelmo::manutencao {

// GoogleTest finds PrintTo by argument-dependent lookup, so these two overloads have to sit in the
// namespace of the types they print. Placed beside the tests in quelmo, they would not be picked
// up when an EXPECT_EQ over a vector of these records fails.
void PrintTo(const RawService& s, std::ostream* o) {
  // An absent optional prints as a bare null, while an empty string goes through PrintToString and
  // shows its quotes, so a failure message tells the two apart.
  const auto ou = [](const auto& v) { return v ? ::testing::PrintToString(*v) : std::string("null"); };
  *o << "{" << ou(s.name) << ", " << ou(s.display_name) << ", " << ou(s.path_name) << ", " << ou(s.state) << ", "
     << ou(s.working_set_mb) << " MB, " << ou(s.shares_process) << "}";
}
// Path and name are printed with nothing between them because the path carries its own trailing
// backslash: "\Adobe\" and the name read as one full task path.
void PrintTo(const ScheduledTaskInfo& t, std::ostream* o) {
  *o << "{" << t.path << t.name << ", " << t.author << (t.enabled ? ", ligada" : ", desligada")
     << (t.microsoft ? ", do Windows}" : "}");
}

}  // namespace quelmo::manutencao

namespace quelmo {
namespace {

using testes::CasoNoPowershell;

// PowerShell resolves a function before a cmdlet of the same name, so defining one is enough to
// take the cmdlet's place. CmdletBinding makes it accept the common parameters, such as
// -ErrorAction; any other parameter the script passes has to be listed in parametros, or the call
// fails to bind. The body is pasted in as code, and the final newline lets several definitions be
// concatenated.
std::string funcao(std::string_view nome, std::string_view parametros, std::string_view corpo) {
  return "function " + std::string(nome) + " { [CmdletBinding()] param(" + std::string(parametros) + ") " +
         std::string(corpo) + " }\n";
}

// ---- Scheduled tasks -----------------------------------------------------------------------------

// Get-ScheduledTask's State is an enum of the ScheduledTasks module (its values as the module numbers
// them); ConvertTo-Json would write it as that number.
constexpr std::string_view ESTADO_DA_TAREFA =
    "enum StateEnum { Unknown = 0; Disabled = 1; Queued = 2; Ready = 3; Running = 4 }\n";

// autor is pasted as a PowerShell expression, so the caller writes its own quotes or passes $null.
// The folder and the name are put inside single quotes here, where backslashes are literal but an
// apostrophe would end the string. ESTADO_DA_TAREFA has to come earlier in the same text, or
// StateEnum does not resolve.
std::string tarefa(std::string_view pasta, std::string_view nome, std::string_view autor, std::string_view estado) {
  return "[pscustomobject]@{ TaskPath = '" + std::string(pasta) + "'; TaskName = '" + std::string(nome) +
         "'; Author = " + std::string(autor) + "; State = [StateEnum]::" + std::string(estado) + " }";
}

// Each row gives the PowerShell text that Get-ScheduledTask runs and the list that
// ler_lista_de_tarefas must build from what the script printed. Script and reader are thus checked
// as a pair: a change to the JSON on one side alone breaks the test.
TEST(ManutencaoNoPowershell, TarefasAgendadasComOEstadoPeloNome) {
  PULAR_SEM_POWERSHELL();
  using T = manutencao::ScheduledTaskInfo;
  // A task with no author is $null in PowerShell and is expected to be read as an empty string, as
  // t_google has it.
  const std::string google = tarefa("\\", "GoogleUpdateTaskMachineCore", "$null", "Ready");
  const std::string defrag =
      tarefa("\\Microsoft\\Windows\\Defrag\\", "ScheduledDefrag", "'Microsoft Corporation'", "Ready");
  const std::string adobe =
      tarefa("\\Adobe\\", "Adobe Acrobat Update Task", "'Adobe Systems Incorporated'", "Disabled");
  const std::string steam = tarefa("\\", "SteamUpdate", "'Valve'", "Running");
  const T t_google{"GoogleUpdateTaskMachineCore", "\\", "", true, false};
  const T t_adobe{"Adobe Acrobat Update Task", "\\Adobe\\", "Adobe Systems Incorporated", false, false};
  // A Running task counts as enabled just as a Ready one does; in these rows Disabled is the state
  // that turns the flag off.
  const T t_steam{"SteamUpdate", "\\", "Valve", true, false};
  struct Caso {
    std::string nome, tarefas;
    bool sucesso;
    std::vector<T> lista;
  };
  // The row with one task matters because PowerShell tends to unwrap a single-item collection,
  // which would give a JSON object where the reader wants a list. The row with several is fed out
  // of order: the Defrag task is dropped, and the rest come back by folder and then name, so "\"
  // puts Google and Steam ahead of "\Adobe\". A scheduler error must make the script fail, not
  // pass for an empty list.
  const std::vector<Caso> tabela = {
      {"nenhuma", "", true, {}},
      {"uma", google, true, {t_google}},
      {"só do Windows", defrag, true, {}},
      {"várias", adobe + "; " + defrag + "; " + steam + "; " + google, true, {t_google, t_steam, t_adobe}},
      {"o agendador recusa", "Write-Error -Message 'Access is denied.' -Category PermissionDenied", false, {}},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& c : tabela)
    casos.push_back({c.nome, std::string(ESTADO_DA_TAREFA) + funcao("Get-ScheduledTask", "", c.tarefas),
                     std::string(manutencao::scripts::TAREFAS)});
  // The cases go in one call and the answers are looked up by case name afterwards, so the names
  // within a table have to be unique.
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    // This has to be settled before the output is parsed: a script that failed has no list to
    // read, and its error text is the useful part of the message. Being an ASSERT, it also ends
    // the test at the first row that disagrees.
    ASSERT_EQ(s.sucesso, c.sucesso) << c.nome << ": " << s.erro;
    if (!s.sucesso) continue;
    const auto lista = manutencao::ler_lista_de_tarefas(s.saida);
    ASSERT_TRUE(lista) << c.nome << ": " << lista.error() << "\n" << s.saida;
    EXPECT_EQ(*lista, c.lista) << c.nome << ": " << s.saida;
  }
}

// ---- Services ------------------------------------------------------------------------------------

std::string servico(std::string_view nome, std::string_view caminho, std::string_view estado, unsigned pid) {
  // ProcessId is typed uint32, as Win32_Service has it, and a pid of 0 goes with a stopped
  // service. The path sits in single quotes, so the double quotes and backslashes of a real
  // command line reach the script unchanged.
  return "[pscustomobject]@{ Name = '" + std::string(nome) + "'; DisplayName = '" + std::string(nome) +
         " Service'; PathName = '" + std::string(caminho) + "'; State = '" + std::string(estado) +
         "'; StartMode = 'Auto'; ProcessId = [uint32]" + std::to_string(pid) + " }";
}
// Id is an int here while the service's ProcessId is a uint32, as with the real objects. The
// difference matters to the script: a PowerShell hashtable keyed by one type does not find the
// same number in the other without a cast.
std::string processo(int pid, std::string_view nome, long long bytes) {
  return "[pscustomobject]@{ Id = [int]" + std::to_string(pid) + "; ProcessName = '" + std::string(nome) +
         "'; WorkingSet64 = [long]" + std::to_string(bytes) + " }";
}

// The script joins two sources: memory comes from Get-Process by pid, and the sharing count comes
// from how many services name the same pid. The rows take away one source at a time to fix what is
// still known without it.
TEST(ManutencaoNoPowershell, ServicosComMemoriaEProcessoCompartilhado) {
  PULAR_SEM_POWERSHELL();
  using R = manutencao::RawService;
  // These command lines mix arguments, inner quotes, spaces and backslashes, so they also check
  // that the path survives JSON escaping and comes back whole.
  const std::string svchost = R"(C:\WINDOWS\system32\svchost.exe -k netsvcs -p)";
  const std::string steam = R"("C:\Program Files (x86)\Common Files\Steam\steamservice.exe" /RunAsService)";
  const std::string nv = R"(C:\WINDOWS\System32\DriverStore\FileRepository\nv_dispi.inf_amd64\Display.NvContainer\)"
                         R"(NVDisplay.Container.exe -s NVDisplay.ContainerLocalSystem)";
  // Get-Process lists the Idle process as Id 0, with a working set of its own.
  const std::string processos = processo(0, "Idle", 8192) + "; " + processo(1204, "svchost", 31457280) + "; " +
                                processo(4410, "NVDisplay.Container", 1310720) + "; " +
                                processo(5120, "steamservice", 7340032);
  // The display name is built with the same " Service" suffix that servico writes; the two have to
  // change together.
  const auto r = [](std::string_view nome, std::string_view caminho, std::string_view estado, std::optional<double> mb,
                    std::optional<std::int64_t> compartilha) {
    return R{std::string(nome), std::string(nome) + " Service", std::string(caminho), std::string(estado), mb,
             compartilha};
  };
  struct Caso {
    std::string nome, servicos, processos;
    bool sucesso;
    std::vector<R> lista;
  };
  // Megabytes are bytes over 1048576: 7340032 gives 7.0 and 31457280 gives 30.0. Both services in
  // pid 1204 report the whole process's 30.0 and a count of 2, not a share of it. The stopped
  // service has neither figure, although the process list does hold an Id 0 that it could be
  // matched with by mistake. Pid 7777 is in no process, so its memory is null, yet its count is
  // still 1. Losing the process list costs just the memory; losing the service list fails the
  // script.
  const std::vector<Caso> tabela = {
      {"um só",
       servico("Steam Client Service", steam, "Running", 5120),
       processos,
       true,
       {r("Steam Client Service", steam, "Running", 7.0, 1)}},
      {"dois no mesmo svchost, um no seu, um parado",
       servico("Schedule", svchost, "Running", 1204) + "; " + servico("Winmgmt", svchost, "Running", 1204) + "; " +
           servico("NVDisplay.ContainerLocalSystem", nv, "Running", 4410) + "; " +
           servico("Steam Client Service", steam, "Stopped", 0),
       processos,
       true,
       {r("Schedule", svchost, "Running", 30.0, 2), r("Winmgmt", svchost, "Running", 30.0, 2),
        // 1.25 MiB: [math]::Round goes to the even tenth.
        r("NVDisplay.ContainerLocalSystem", nv, "Running", 1.2, 1),
        r("Steam Client Service", steam, "Stopped", std::nullopt, std::nullopt)}},
      {"processo que saiu entre as duas consultas",
       servico("Steam Client Service", steam, "Running", 7777),
       processos,
       true,
       {r("Steam Client Service", steam, "Running", std::nullopt, 1)}},
      {"sem a lista de processos",
       servico("Steam Client Service", steam, "Running", 5120),
       "Write-Error -Message 'Access is denied.' -Category PermissionDenied",
       true,
       {r("Steam Client Service", steam, "Running", std::nullopt, 1)}},
      {"a lista de serviços falha",
       "Write-Error -Message 'Access denied' -Category PermissionDenied",
       processos,
       false,
       {}},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& c : tabela)
    casos.push_back(
        {c.nome,
         testes::substituto_do_cim({{"Win32_Service", c.servicos}}) + funcao("Get-Process", "", c.processos),
         std::string(manutencao::scripts::SERVICOS)});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_EQ(s.sucesso, c.sucesso) << c.nome << ": " << s.erro;
    if (!s.sucesso) continue;
    const auto lista = manutencao::ler_lista_de_servicos(s.saida);
    ASSERT_TRUE(lista) << c.nome << ": " << lista.error() << "\n" << s.saida;
    EXPECT_EQ(*lista, c.lista) << c.nome << ": " << s.saida;
  }
}

// The simulated PC's answer and the script's under PowerShell, over the same services and processes,
// read alike: working sets at half a tenth of a MiB go to the even tenth, as [math]::Round does.
TEST(ManutencaoNoPowershell, ServicosDoPcSimuladoComoOsDoScript) {
  PULAR_SEM_POWERSHELL();
  struct Servico {
    std::string nome;
    std::uint32_t pid;
    std::uint64_t bytes;
  };
  // The sizes are exactly 1.25, 1.75, 2.75 and 3.25 MiB, values a double holds without error, so
  // each is a true tie. To the even tenth they give 1.2, 1.8, 2.8 and 3.2, where rounding halves
  // up would give 1.3 and 3.3 for the first and last. Dsvc and Esvc share pid 7004, and Fsvc is
  // stopped.
  const std::vector<Servico> lista = {
      {"Asvc", 7001, 1310720}, {"Bsvc", 7002, 1835008}, {"Csvc", 7003, 2883584},
      {"Dsvc", 7004, 3407872}, {"Esvc", 7004, 3407872}, {"Fsvc", 0, 0},
  };
  auto pc = so::simulado::MaquinaDeTeste("windows11-de-fabrica")
                .com([&](so::simulado::EstadoDaMaquina& e) {
                  // The model's own services have to go, or they would be listed too and the two
                  // answers could not match. Its processes stay, which is why the loop below looks
                  // for a pid before adding one.
                  e.servicos.clear();
                  for (const auto& s : lista) {
                    e.servicos.push_back({s.nome, s.pid != 0, s.pid});
                    // A stopped service adds no process, and Esvc finds pid 7004 already put there
                    // by Dsvc, so the shared process exists once.
                    if (s.pid == 0 || std::any_of(e.processos.begin(), e.processos.end(),
                                                  [&](const auto& p) { return p.pid == s.pid; }))
                      continue;
                    so::simulado::ProcessoSimulado p;
                    p.pid = s.pid;
                    p.nome = s.nome + ".exe";
                    p.usuario = "SYSTEM";
                    p.memoria_bytes = s.bytes;
                    e.processos.push_back(p);
                  }
                })
                .criar();
  std::string do_pc;
  {
    // The guard lives in this block so that the simulated platform answers this call and is gone
    // before the real PowerShell is run below. That is why do_pc is declared outside.
    so::GuardaDePlataforma guarda(pc.plataforma);
    const auto r = acesso::rodar_powershell(manutencao::scripts::SERVICOS, 120);
    ASSERT_TRUE(r && r->sucesso) << (r ? r->saida_de_erro : r.error());
    do_pc = r->saida_padrao;
  }
  // Idle goes first, so each later process can simply be added with a separator before it. It also
  // sets an Id 0 against the stopped Fsvc.
  std::string servicos, processos = processo(0, "Idle", 8192);
  for (const auto& s : lista) {
    // The simulated services were given just a name, a running flag and a pid, so display name and
    // path are null here: the records are compared whole, and any text in those fields would count
    // as a difference.
    servicos += "[pscustomobject]@{ Name = '" + s.nome + "'; DisplayName = $null; PathName = $null; State = '" +
                (s.pid ? "Running" : "Stopped") + "'; ProcessId = [uint32]" + std::to_string(s.pid) + " }; ";
    if (s.pid) processos += "; " + processo(static_cast<int>(s.pid), s.nome, static_cast<long long>(s.bytes));
  }
  const auto saidas =
      testes::rodar_no_powershell({{"o script",
                                    testes::substituto_do_cim({{"Win32_Service", servicos}}) +
                                        funcao("Get-Process", "", processos),
                                    std::string(manutencao::scripts::SERVICOS)}});
  ASSERT_TRUE(saidas);
  const auto& s = saidas->at("o script");
  ASSERT_TRUE(s.sucesso) << s.erro;
  const auto do_script = manutencao::ler_lista_de_servicos(s.saida);
  const auto simulados = manutencao::ler_lista_de_servicos(do_pc);
  ASSERT_TRUE(do_script && simulados) << s.saida << "\n" << do_pc;
  // Equality alone would also hold if both sides were empty or rounded wrongly in the same way, so
  // the checks that follow pin the size and two known values.
  EXPECT_EQ(*simulados, *do_script) << do_pc << "\n" << s.saida;
  ASSERT_EQ(do_script->size(), lista.size());
  // 1.25 must go down to 1.2 and 1.75 up to 1.8. Rounding halves up would fail the first, and
  // cutting off the digits would fail the second.
  EXPECT_EQ((*do_script)[0].working_set_mb, 1.2);
  EXPECT_EQ((*do_script)[1].working_set_mb, 1.8);
}

// ---- The account ---------------------------------------------------------------------------------

// WindowsIdentity has no account off Windows: a class stands in for it, by a type accelerator of the
// same name. PowerShell keeps the first type it resolved for the name, so the class reads the case's
// account from a global. GetOwner's answer rides on the process object.
std::string contas(std::string_view do_programa, std::string_view exploradores) {
  // The accelerator is registered without the leading "System.", so it answers to a script that
  // writes the type in exactly that spelling. Invoke-CimMethod hands back the Dono property of the
  // object it receives and throws for any method but GetOwner, so a script that starts calling
  // something else fails here and does not get an owner's answer by accident.
  return "$global:ContaDoProcesso = '" + std::string(do_programa) +
         "'\n"
         "class IdentidadeDoProcesso { static [object] GetCurrent() { return [pscustomobject]@{ Name = "
         "$global:ContaDoProcesso } } }\n"
         "[psobject].Assembly.GetType('System.Management.Automation.TypeAccelerators')::Add("
         "'Security.Principal.WindowsIdentity', [IdentidadeDoProcesso])\n" +
         testes::substituto_do_cim({{"Win32_Process", std::string(exploradores), "name='explorer.exe'"}}) +
         funcao("Invoke-CimMethod", "$InputObject, $MethodName",
                "if ($MethodName -ne 'GetOwner') { throw \"método sem substituto: $MethodName\" }; $InputObject.Dono");
}
// dominio and usuario are PowerShell expressions, quoted by the caller or $null. A retorno of 0 is
// the method's success; the row for an unreadable owner uses 2 together with null names.
std::string explorador(unsigned pid, std::string_view dominio, std::string_view usuario, unsigned retorno = 0) {
  return "[pscustomobject]@{ Name = 'explorer.exe'; ProcessId = [uint32]" + std::to_string(pid) +
         "; Dono = [pscustomobject]@{ Domain = " + std::string(dominio) + "; User = " + std::string(usuario) +
         "; ReturnValue = [uint32]" + std::to_string(retorno) + " } }";
}

TEST(ManutencaoNoPowershell, ContaDoProgramaEDoExplorer) {
  PULAR_SEM_POWERSHELL();
  using E = manutencao::ComparacaoDeContas::Estado;
  struct Caso {
    std::string nome, programa, exploradores;
    E estado;
    std::string usuario, processo, shell;
  };
  const std::string joao = explorador(4312, "'DESKTOP-7F3K2'", "'joao'");
  // Case does not count in the comparison, but usuario keeps the program's own spelling,
  // "desktop-7f3k2\JOAO". With different accounts usuario stays empty, and processo and shell
  // carry the two names. In the row with two explorers the second one belongs to the program's
  // account, so a check for any match would wrongly say Mesma; the first must decide. No explorer
  // and no owner both end as NaoDeuParaLer.
  const std::vector<Caso> tabela = {
      {"a mesma", "DESKTOP-7F3K2\\joao", joao, E::Mesma, "DESKTOP-7F3K2\\joao", "", ""},
      {"a mesma em outra caixa", "desktop-7f3k2\\JOAO", joao, E::Mesma, "desktop-7f3k2\\JOAO", "", ""},
      {"outra", "DESKTOP-7F3K2\\admin", joao, E::Diferente, "", "DESKTOP-7F3K2\\admin", "DESKTOP-7F3K2\\joao"},
      {"o primeiro de dois explorers", "DESKTOP-7F3K2\\admin",
       joao + "; " + explorador(9000, "'DESKTOP-7F3K2'", "'admin'"), E::Diferente, "", "DESKTOP-7F3K2\\admin",
       "DESKTOP-7F3K2\\joao"},
      {"sem explorer", "DESKTOP-7F3K2\\joao", "", E::NaoDeuParaLer, "", "", ""},
      {"o Windows não diz o dono", "DESKTOP-7F3K2\\joao", explorador(4312, "$null", "$null", 2), E::NaoDeuParaLer, "",
       "", ""},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& c : tabela)
    casos.push_back({c.nome, contas(c.programa, c.exploradores), std::string(manutencao::scripts::CONTA)});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    // The script has to succeed in each row, even with no explorer or no owner: not knowing is an
    // answer the reader gives, not a script failure.
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    const auto r = manutencao::comparar_contas(true, s.saida);
    EXPECT_EQ(r.estado, c.estado) << c.nome << ": " << s.saida;
    EXPECT_EQ(r.usuario, c.usuario) << c.nome;
    EXPECT_EQ(r.processo, c.processo) << c.nome;
    EXPECT_EQ(r.shell, c.shell) << c.nome;
  }
}

// ---- The page file -------------------------------------------------------------------------------

TEST(ManutencaoNoPowershell, PaginacaoSoMudaQuandoNaoEAutomatica) {
  PULAR_SEM_POWERSHELL();
  // The real Set-CimInstance prints nothing; this one says what it was asked, to be seen.
  const auto substitutos = [](std::string_view gerenciado, std::string_view ao_mudar) {
    // gerenciado becomes the property's value, and ao_mudar runs before the line that reports the
    // change, so a throw there leaves no output. The report lists the keys and values of the
    // Property hashtable, and PowerShell writes a true boolean as True, hence
    // "AutomaticManagedPagefile=True" in the table.
    return testes::substituto_do_cim(
               {{"Win32_ComputerSystem",
                 "[pscustomobject]@{ Name = 'DESKTOP-7F3K2'; AutomaticManagedPagefile = " + std::string(gerenciado) + " }"}}) +
           funcao("Set-CimInstance", "$InputObject, $Property",
                  std::string(ao_mudar) +
                      "; 'mudou ' + (($Property.Keys | ForEach-Object { \"$_=$($Property[$_])\" }) -join ',')");
  };
  struct Caso {
    std::string nome, substitutos;
    bool sucesso;
    std::string saida;
  };
  // Empty output in the first row proves that Set-CimInstance was not called when the page file
  // was already automatic. A null value is treated like $false and leads to the change, and a
  // refused change has to fail the script.
  const std::vector<Caso> tabela = {
      {"já automática", substitutos("$true", ""), true, ""},
      {"fixa", substitutos("$false", ""), true, "mudou AutomaticManagedPagefile=True"},
      {"sem o valor", substitutos("$null", ""), true, "mudou AutomaticManagedPagefile=True"},
      {"sem administrador", substitutos("$false", "throw 'Access denied'"), false, ""},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& c : tabela) casos.push_back({c.nome, c.substitutos, std::string(manutencao::scripts::PAGINACAO)});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_EQ(s.sucesso, c.sucesso) << c.nome << ": " << s.erro;
    // There is no early continue for failed rows here: a refused change must also have printed
    // nothing.
    EXPECT_EQ(s.saida, c.saida) << c.nome;
  }
}

// ---- Store packages ------------------------------------------------------------------------------

std::string pacote(std::string_view nome, std::string_view completo, bool fixo) {
  // Publisher is there as part of the object but is not among the values compared. fixo is written
  // as $true or $false, so NonRemovable arrives as a boolean and not as text.
  return "[pscustomobject]@{ Name = '" + std::string(nome) + "'; PackageFullName = '" + std::string(completo) +
         "'; Publisher = 'CN=Microsoft Corporation, O=Microsoft Corporation, L=Redmond, S=Washington, C=US'; "
         "NonRemovable = $" +
         (fixo ? "true" : "false") + " }";
}

TEST(ManutencaoNoPowershell, PacotesDaLojaComoListaAteDeUmSo) {
  PULAR_SEM_POWERSHELL();
  using A = std::tuple<std::optional<std::string>, std::optional<std::string>, std::optional<bool>>;
  const std::string solitaire = pacote("Microsoft.MicrosoftSolitaireCollection",
                                       "Microsoft.MicrosoftSolitaireCollection_4.19.3190.0_x64__8wekyb3d8bbwe", false);
  const std::string edge = pacote("Microsoft.MicrosoftEdge.Stable",
                                  "Microsoft.MicrosoftEdge.Stable_120.0.2210.91_neutral__8wekyb3d8bbwe", true);
  const A a_solitaire{"Microsoft.MicrosoftSolitaireCollection",
                      "Microsoft.MicrosoftSolitaireCollection_4.19.3190.0_x64__8wekyb3d8bbwe", false};
  const A a_edge{"Microsoft.MicrosoftEdge.Stable",
                 "Microsoft.MicrosoftEdge.Stable_120.0.2210.91_neutral__8wekyb3d8bbwe", true};
  // The argument is a copy, so the table's rows stay intact for the other listing. The flag is
  // reset to absent, not to false: a listing that does not ask for it must not claim that the
  // package can be removed.
  const auto sem_o_fixo = [](A a) {
    std::get<2>(a).reset();
    return a;
  };
  struct Caso {
    std::string nome, pacotes;
    bool sucesso;
    std::vector<A> lista;
  };
  // Edge has NonRemovable set and is still expected in both listings: the scripts report the flag
  // and leave the package in. An empty answer is a valid empty list, while a deployment error must
  // fail the script.
  const std::vector<Caso> tabela = {
      {"nenhum", "", true, {}},
      {"um", solitaire, true, {a_solitaire}},
      {"dois", solitaire + "; " + edge, true, {a_solitaire, a_edge}},
      {"o serviço de implantação falha", "Write-Error -Message 'Deployment failed' -Category NotSpecified", false, {}},
  };
  struct Listagem {
    std::string id;
    std::string_view script;
    bool com_fixo;
  };
  // The same four rows run against both scripts. com_fixo says whether the script's output must
  // carry NonRemovable, which is the one difference expected between them.
  const std::vector<Listagem> listagens = {{"appx", manutencao::scripts::APPX, false},
                                           {"appx_removiveis", manutencao::scripts::APPX_REMOVIVEIS, true}};
  std::vector<CasoNoPowershell> casos;
  for (const auto& l : listagens)
    for (const auto& c : tabela)
      casos.push_back({l.id + ", " + c.nome, funcao("Get-AppxPackage", "", c.pacotes), std::string(l.script)});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& l : listagens) {
    for (const auto& c : tabela) {
      const std::string nome = l.id + ", " + c.nome;
      const auto& s = saidas->at(nome);
      ASSERT_EQ(s.sucesso, c.sucesso) << nome << ": " << s.erro;
      if (!s.sucesso) continue;
      const auto lista = manutencao::ler_lista_de_appx(s.saida);
      ASSERT_TRUE(lista) << nome << ": " << lista.error() << "\n" << s.saida;
      std::vector<A> lidos;
      // The packages are reduced to tuples of the three fields under test, which GoogleTest can
      // compare and print without help.
      for (const auto& a : *lista) lidos.emplace_back(a.name, a.package_full_name, a.non_removable);
      std::vector<A> esperados;
      for (const auto& a : c.lista) esperados.push_back(l.com_fixo ? a : sem_o_fixo(a));
      EXPECT_EQ(lidos, esperados) << nome << ": " << s.saida;
    }
  }
}

// ---- Restore points ------------------------------------------------------------------------------

// SystemRestore.CreationTime is text in WMI's datetime form, local time with the offset in minutes.
std::string ponto(unsigned sequencia, std::string_view descricao, std::string_view criado) {
  // descricao is a PowerShell expression, so a point without one passes $null; the time is quoted
  // here. The two type fields are the same for each point and do not show in the expected results.
  return "[pscustomobject]@{ SequenceNumber = [uint32]" + std::to_string(sequencia) +
         "; Description = " + std::string(descricao) + "; CreationTime = '" + std::string(criado) +
         "'; RestorePointType = [uint32]12; EventType = [uint32]100 }";
}

// Unlike the other listings, this script turns a query error into an empty list and still
// succeeds, so the row without administrator rights expects the same result as the row with no
// points.
TEST(PontosNoPowershell, ListagemComADataDoWmi) {
  PULAR_SEM_POWERSHELL();
  using P = mudancas::RestorePoint;
  // The time reads as 2026-12-14 03:12:07 at an offset of -180 minutes. The result must be
  // "14/12/2026 03:12": the local time as written, not 06:12 in UTC, with the seconds dropped.
  const std::string windows_update = ponto(41, "'Windows Update'", "20261214031207.482113-180");
  const std::string quelmo = ponto(42, "'QUELMO - ponto manual'", "20261228101500.000000-180");
  // In each row the first text is what the SystemRestore query returns and the second is the list
  // expected. The two points go in oldest first and must come out as 42, then 41. The midnight of
  // 1 January is the strictest date: converted to UTC it would show 03:00, and a shift the other
  // way would change the year. A null description is read as an empty string.
  const std::vector<std::pair<std::string, std::pair<std::string, std::vector<P>>>> tabela = {
      {"nenhum", {"", {}}},
      {"sem administrador", {"Write-Error -Message 'Access denied' -Category PermissionDenied", {}}},
      {"um", {quelmo, {{42, "QUELMO - ponto manual", "28/12/2026 10:15"}}}},
      {"dois, do mais novo ao mais velho",
       {windows_update + "; " + quelmo,
        {{42, "QUELMO - ponto manual", "28/12/2026 10:15"}, {41, "Windows Update", "14/12/2026 03:12"}}}},
      {"sem descrição", {ponto(7, "$null", "20260101000000.000000-180"), {{7, "", "01/01/2026 00:00"}}}},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& [nome, c] : tabela)
    casos.push_back(
        {nome,
         testes::substituto_do_cim({{"SystemRestore", c.first}}),
         std::string(mudancas::SCRIPT_LISTAR_PONTOS)});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& [nome, c] : tabela) {
    const auto& s = saidas->at(nome);
    // No row expects a failure, so there is nothing to skip and each output goes on to the reader.
    ASSERT_TRUE(s.sucesso) << nome << ": " << s.erro;
    const auto pontos = mudancas::interpretar_lista_de_pontos(s.saida);
    ASSERT_TRUE(pontos) << nome << ": " << pontos.error() << "\n" << s.saida;
    EXPECT_EQ(*pontos, c.second) << nome << ": " << s.saida;
  }
}

}  // namespace
}  // namespace quelmo
