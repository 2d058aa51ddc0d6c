// The bandwidth, route, adapter and bottleneck scripts run by PowerShell with stand-ins of Windows'
// cmdlets, their output read by the program's own readers. Stand-ins that change something print what
// they changed, one line each, where the real cmdlets print nothing.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "acesso/powershell.hpp"
#include "ajustes/leituras.hpp"
#include "base/textos.hpp"
#include "monitor/gargalo_rapido.hpp"
#include "rede/banda_de_fundo.hpp"
#include "rede/ping_do_servidor.hpp"
#include "rede/prova_da_placa.hpp"
#include "relatorios/saida_do_powershell.hpp"
#include "scripts/banda_ps.hpp"
#include "scripts/gargalo_ps.hpp"
#include "scripts/leituras_dos_ajustes_ps.hpp"
#include "scripts/no_powershell.hpp"
#include "scripts/setters_ps.hpp"
#include "scripts/testes_de_rede_ps.hpp"
#include "scripts/trechos.hpp"

namespace quelmo {
namespace {

using testes::CasoNoPowershell;
using testes::SaidaNoPowershell;

// What the host hands the program: the output, and the catch's message as the error.
Resultado<acesso::SaidaDoComando> como_o_host_devolve(const SaidaNoPowershell& s) {
  acesso::SaidaDoComando r;
  r.saida_padrao = s.saida;
  r.saida_de_erro = s.erro;
  r.sucesso = s.sucesso;
  return r;
}

// The result brings its own quotes, so callers join it to PowerShell text with none around it;
// quoting it again would make the quotes part of the name.
std::string citado(std::string_view texto) { return acesso::aspas_powershell(texto).value(); }

// The stand-ins' own lines.
std::vector<std::string> linhas_de(std::string_view saida) {
  // Blank lines are dropped, so a script that printed nothing gives an empty list, equal to the
  // expectation of a case where nothing should change.
  std::vector<std::string> r;
  for (std::string_view l : base::linhas(saida))
    if (!l.empty()) r.emplace_back(l);
  return r;
}

// Get-NetAdapter over the case's $__placas. Shape written by hand from MSFT_NetAdapter: ifIndex is the
// alias Windows gives InterfaceIndex; -Physical keeps the adapters with a connector.
constexpr std::string_view PLACAS = R"ps(
function __placa($nome, $descricao, $indice, [bool] $fisica = $true) {
  [pscustomobject]@{ Name = $nome; InterfaceDescription = $descricao; ifIndex = [uint32]$indice; InterfaceIndex = [uint32]$indice;
    Status = 'Up'; MacAddress = '00-1B-21-3A-4F-5C'; LinkSpeed = '1 Gbps'; ConnectorPresent = $fisica; HardwareInterface = $fisica;
    Virtual = -not $fisica }
}
function Get-NetAdapter {
  [CmdletBinding()]
  param([Parameter(Position = 0)] [string[]] $Name, [uint32[]] $InterfaceIndex, [switch] $Physical, [switch] $IncludeHidden)
  $r = @($__placas | Where-Object { (-not $Physical -or $_.ConnectorPresent) -and ($null -eq $InterfaceIndex -or $InterfaceIndex -contains $_.ifIndex) })
  if ($null -ne $InterfaceIndex -and $r.Count -eq 0) {
    Write-Error -Message "No MSFT_NetAdapter objects found with property 'InterfaceIndex' equal to '$InterfaceIndex'.  Verify the value of the property and retry." -Category ObjectNotFound
    return
  }
  $r
}
)ps";

// ---- Bandwidth limiter ----

TEST(ScriptsDaBandaNoPowershell, TemQosPeloGetCommandDeVerdade) {
  // GTEST_SKIP returns from the function it stands in, so the macro has to be in the test body
  // itself, ahead of the first call that needs PowerShell.
  PULAR_SEM_POWERSHELL();
  // The real Get-Command looks for the cmdlet: here it finds only a function of that name.
  const std::vector<std::pair<CasoNoPowershell, bool>> tabela = {
      {{"sem o módulo", "", std::string(rede::scripts::TEM_QOS)}, false},
      {{"com o módulo", "function New-NetQosPolicy { [CmdletBinding()] param($Name) }", std::string(rede::scripts::TEM_QOS)},
       true},
  };
  // The cases of a table go to PowerShell in a single call, and their results come back by name.
  // Each name must therefore be unique within its table.
  std::vector<CasoNoPowershell> casos;
  for (const auto& [c, _] : tabela) casos.push_back(c);
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& [c, tem] : tabela) {
    // at() throws when a case left no result; gtest reports that as a failure of this test, on top
    // of the one rodar_no_powershell already recorded.
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    // Two things are held apart here: that the reader understood the output, and that the answer
    // is right. A "no" for the missing module must be a successful reading of false, not an error.
    const auto lido = rede::ler_consulta_do_windows<bool>(como_o_host_devolve(s), "QoS");
    ASSERT_TRUE(lido) << c.nome << ": " << lido.error();
    EXPECT_EQ(*lido, tem) << c.nome;
  }
}

// Shape written by hand from the cmdlet's list view (Name, Owner, NetworkProfile, Precedence,
// AppPathName, ThrottleRate); AppPathName is how it shows AppPathNameMatchCondition.
std::string politica(std::string_view nome, std::optional<std::string_view> app) {
  // The bare word $null, outside quotes, so a policy with no program reaches the script as a real
  // null and not as the text "$null".
  const std::string a = app ? citado(*app) : "$null";
  return "[pscustomobject]@{ PSTypeName = "
         "'Microsoft.Management.Infrastructure.CimInstance#ROOT/StandardCimv2/MSFT_NetQosPolicySettingData'; Name = " +
         citado(nome) + "; Owner = 'PowerShell / WMI'; NetworkProfile = 'All'; Precedence = [uint32]127; AppPathNameMatchCondition = " +
         a + "; AppPathName = " + a + "; ThrottleRateActionBitsPerSecond = [uint64]2000000; PolicyStore = 'ActiveStore' }";
}

// A pipeline with no item, with one and with several looks different to a PowerShell script, and a
// lone object easily loses its list on the way to JSON. Each count has its case, and the reader
// must give a list for all of them.
TEST(ScriptsDaBandaNoPowershell, PoliticasDeQosChegamAoLeitorComoLista) {
  PULAR_SEM_POWERSHELL();
  using rede::PoliticaExistente;
  // Wraps a body in a Get-NetQosPolicy that accepts -Name and -PolicyStore but ignores both, so
  // the policies written in the case are what the script gets, whatever it asks for.
  const auto get = [](std::string corpo) {
    return "function Get-NetQosPolicy { [CmdletBinding()] param([Parameter(Position = 0)] $Name, $PolicyStore) " + corpo + " }";
  };
  struct Caso {
    std::string nome, substitutos;
    // An empty list and no list differ: the first is a good reading of a PC without policies, the
    // second a reading that failed.
    std::optional<std::vector<PoliticaExistente>> lidas;  // none: the reader answers an error
  };
  // The case with several policies also carries a path with spaces and an apostrophe, and a policy
  // without a program between two that have one, so a shifted or dropped field shows up.
  const std::vector<Caso> tabela = {
      {"nenhuma", get(""), std::vector<PoliticaExistente>{}},
      {"uma só", get(politica("QUELMO-onedrive", "OneDrive.exe")),
       std::vector<PoliticaExistente>{{"QUELMO-onedrive", "OneDrive.exe"}}},
      {"várias, uma sem programa",
       get(politica("Backup", "C:\\Program Files\\Backup d'Ana\\backup.exe") + "; " + politica("Porta 3389", std::nullopt) + "; " +
           politica("QuelmoJogo-cs2", "cs2.exe")),
       std::vector<PoliticaExistente>{{"Backup", "C:\\Program Files\\Backup d'Ana\\backup.exe"},
                                      {"Porta 3389", std::nullopt},
                                      {"QuelmoJogo-cs2", "cs2.exe"}}},
      {"o cmdlet falha", get("Write-Error -Message 'Access denied' -Category PermissionDenied"), std::nullopt},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& c : tabela) casos.push_back({c.nome, c.substitutos, std::string(rede::scripts::LISTAR_QOS)});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    const auto lidas = rede::ler_politicas_de_qos(como_o_host_devolve(s));
    if (!c.lidas) {
      EXPECT_FALSE(s.sucesso) << c.nome;
      ASSERT_FALSE(lidas) << c.nome;
      // Windows' own reason has to survive into the reader's message.
      EXPECT_NE(lidas.error().find("Access denied"), std::string::npos) << lidas.error();
      continue;
    }
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    ASSERT_TRUE(lidas) << c.nome << ": " << lidas.error() << "\n" << s.saida;
    // Vectors compare item by item, so the order in which the cmdlet gave the policies counts as
    // well.
    EXPECT_EQ(*lidas, *c.lidas) << c.nome << ": " << s.saida;
  }
}

TEST(ScriptsDaBandaNoPowershell, RemoverMarcasTiraSoAsPoliticasDoJogo) {
  PULAR_SEM_POWERSHELL();
  // Remove-NetQosPolicy's two parameter sets as the module declares them: -PolicyStore only beside
  // -Name (by property name), so the piped policies bind by name.
  const std::string remove = R"ps(
function Remove-NetQosPolicy {
  [CmdletBinding(DefaultParameterSetName = 'Query', SupportsShouldProcess)]
  param([Parameter(ParameterSetName = 'Query', Position = 0, ValueFromPipelineByPropertyName)] [string[]] $Name,
        [Parameter(ParameterSetName = 'Query')] [string] $PolicyStore,
        [Parameter(ParameterSetName = 'InputObject', Mandatory, ValueFromPipeline)] [PSTypeName('Microsoft.Management.Infrastructure.CimInstance#ROOT/StandardCimv2/MSFT_NetQosPolicySettingData')] [psobject[]] $InputObject,
        [switch] $PassThru)
  process {
    if ($PSCmdlet.ParameterSetName -ne 'Query' -or $PolicyStore -ne 'ActiveStore') { throw "Remove-NetQosPolicy inesperado: $($PSCmdlet.ParameterSetName) $PolicyStore" }
    foreach ($n in $Name) { "removida $n" }
  }
}
)ps";
  const auto get = [&](std::string corpo) {
    return remove + "function Get-NetQosPolicy { [CmdletBinding()] param([Parameter(Position = 0)] $Name, $PolicyStore) " +
           corpo + " }";
  };
  // "quelmojogo-valorant" must go, since the match ignores case, while "Jogo QuelmoJogo-x" must
  // stay, since the prefix is not at its start. A failing Get-NetQosPolicy expects no removal and
  // no error. The script field stays empty here and is filled in below.
  const std::vector<std::pair<CasoNoPowershell, std::vector<std::string>>> tabela = {
      {{"nenhuma do jogo", get(politica("Backup", "backup.exe") + "; " + politica("QUELMO-onedrive", "onedrive.exe")), ""}, {}},
      {{"só as do jogo, qualquer caixa",
        get(politica("QuelmoJogo-cs2", "cs2.exe") + "; " + politica("QUELMO-onedrive", "onedrive.exe") + "; " +
            politica("quelmojogo-valorant", "VALORANT.exe") + "; " + politica("Jogo QuelmoJogo-x", std::nullopt)),
        ""},
       {"removida QuelmoJogo-cs2", "removida quelmojogo-valorant"}},
      {{"o Get-NetQosPolicy falha", get("Write-Error -Message 'Access denied' -Category PermissionDenied"), ""}, {}},
  };
  // The star is added before quoting, so the wildcard sits inside the PowerShell literal together
  // with the prefix.
  const std::string script = trechos::preencher(rede::scripts::REMOVER_MARCAS,
                                                {{"padrao", citado(std::string(rede::PREFIXO_DO_JOGO) + "*")}});
  std::vector<CasoNoPowershell> casos;
  // The binding is a copy: the script can be set on it and the case moved away while tabela keeps
  // its names for the checks below.
  for (auto [c, _] : tabela) {
    c.script = script;
    casos.push_back(std::move(c));
  }
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& [c, removidas] : tabela) {
    const auto& s = saidas->at(c.nome);
    // Success is asked of every row, the one whose query fails included: the clean-up must not end
    // in an error when there is nothing it can list.
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    // The whole list is compared, so one removal too many fails as surely as one too few.
    EXPECT_EQ(linhas_de(s.saida), removidas) << c.nome << ": " << s.saida;
  }
}

TEST(ScriptsDaBandaNoPowershell, RotaPadraoDizSeOAgendadorDePacotesEstaNaPlaca) {
  PULAR_SEM_POWERSHELL();
  // Find-NetRoute answers the local address it would use, then the route; shapes written by hand from
  // MSFT_NetIPAddress and MSFT_NetRoute. Bindings from MSFT_NetAdapterBindingSettingData.
  const std::string find_net_route = R"ps(
function __endereco($indice) { [pscustomobject]@{ IPAddress = '192.168.0.10'; InterfaceIndex = [uint32]$indice; InterfaceAlias = 'x'; AddressFamily = 'IPv4'; PrefixOrigin = 'Dhcp' } }
function __rota($indice) { [pscustomobject]@{ DestinationPrefix = '0.0.0.0/0'; NextHop = '192.168.0.1'; InterfaceIndex = [uint32]$indice; ifIndex = [uint32]$indice; RouteMetric = [uint16]0; AddressFamily = 'IPv4' } }
function Find-NetRoute {
  [CmdletBinding()]
  param($RemoteIPAddress, $InterfaceIndex, $LocalIPAddress)
  if ($RemoteIPAddress -ne '1.1.1.1') { throw "destino inesperado: $RemoteIPAddress" }
  if ($__rotas.Count -eq 0) { Write-Error -Message 'The network location cannot be reached.' -Category ConnectionError; return }
  $__rotas
}
function __ligacao($nome, [bool] $ligada) { [pscustomobject]@{ Name = $nome; InterfaceAlias = $nome; DisplayName = 'QoS Packet Scheduler'; ComponentID = 'ms_pacer'; Enabled = $ligada } }
function Get-NetAdapterBinding {
  [CmdletBinding()]
  param([Parameter(Position = 0)] [string[]] $Name, [string[]] $ComponentID, [switch] $AllBindings, [switch] $IncludeHidden)
  $r = @($__ligacoes | Where-Object { $Name -contains $_.Name -and $ComponentID -contains $_.ComponentID })
  if ($r.Count -eq 0) {
    Write-Error -Message "No MSFT_NetAdapterBindingSettingData objects found with property 'ComponentID' equal to '$ComponentID'.  Verify the value of the property and retry." -Category ObjectNotFound
    return
  }
  $r
}
$__placas = @((__placa 'Ethernet' 'Intel(R) Ethernet Connection (7) I219-V' 12), (__placa 'Túnel' 'WireGuard Tunnel' 31 $false))
)ps";
  const std::string cabo = "$__ligacoes = @(__ligacao 'Ethernet' $true)\n";
  struct Caso {
    std::string nome, substitutos;
    std::optional<rede::RotaPadrao> rota;  // none: the reader answers an error
  };
  // The first two rows differ only in the address object that comes before the route, and must
  // read alike, so the script cannot depend on the position of the route. A binding that is there
  // but disabled and one that is absent both read as false. No route, and a route on index 40, are
  // errors.
  const std::vector<Caso> tabela = {
      {"cabo com o agendador", cabo + "$__rotas = @((__endereco 12), (__rota 12))",
       rede::RotaPadrao{"Ethernet", "Intel(R) Ethernet Connection (7) I219-V", true}},
      {"só a rota", cabo + "$__rotas = @(__rota 12)", rede::RotaPadrao{"Ethernet", "Intel(R) Ethernet Connection (7) I219-V", true}},
      {"agendador desligado", "$__ligacoes = @(__ligacao 'Ethernet' $false); $__rotas = @((__endereco 12), (__rota 12))",
       rede::RotaPadrao{"Ethernet", "Intel(R) Ethernet Connection (7) I219-V", false}},
      {"túnel sem o agendador", cabo + "$__rotas = @((__endereco 31), (__rota 31))",
       rede::RotaPadrao{"Túnel", "WireGuard Tunnel", false}},
      {"sem rota", cabo + "$__rotas = @()", std::nullopt},
      {"placa que o Get-NetAdapter não mostra", cabo + "$__rotas = @((__endereco 40), (__rota 40))", std::nullopt},
  };
  const std::string script = trechos::preencher(rede::scripts::ROTA_PADRAO, {{"destino", citado("1.1.1.1")}});
  std::vector<CasoNoPowershell> casos;
  // The order matters: the last line of find_net_route calls __placa, defined in PLACAS, and the
  // case's own text calls __endereco, __rota and __ligacao, defined in find_net_route.
  for (const auto& c : tabela) casos.push_back({c.nome, std::string(PLACAS) + find_net_route + c.substitutos, script});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    const auto rota = rede::ler_rota_padrao(como_o_host_devolve(s));
    if (!c.rota) {
      EXPECT_FALSE(s.sucesso) << c.nome << ": " << s.saida;
      ASSERT_FALSE(rota) << c.nome;
      // The reader opens its message with its own sentence, whichever of the queries failed, so
      // this check does not depend on the wording of Windows' error.
      EXPECT_TRUE(rota.error().starts_with("Não consegui ler a rota padrão: ")) << rota.error();
      continue;
    }
    ASSERT_TRUE(rota) << c.nome << ": " << rota.error() << "\n" << s.saida;
    // Compared field by field, so a failure names the part of the route that went wrong.
    EXPECT_EQ(rota->interface, c.rota->interface) << c.nome;
    EXPECT_EQ(rota->descricao, c.rota->descricao) << c.nome;
    EXPECT_EQ(rota->pacer, c.rota->pacer) << c.nome;
  }
}

// ---- Server and adapter tests ----

// .NET's Ping, answering from a list ("<ms>", "perdido" for a timeout, "erro" for a PingException),
// the last answer repeated once the list runs out.
std::string pingador(const std::vector<std::string>& respostas) {
  // Builds the inside of a PowerShell array: {"20", "perdido"} becomes '20', 'perdido'. The
  // answers are joined without escaping, so none may hold an apostrophe.
  std::string lista;
  for (const auto& r : respostas) lista += (lista.empty() ? "'" : ", '") + r + "'";
  // The list goes between the @( that ends this piece and the bracket that opens the next. The
  // position i lives in the object, so the script must keep one Ping for the whole series: with
  // three answers, the twentieth Send reads index min(19, 2) = 2, the third answer again. A second
  // object would start over from the first.
  return R"ps(
function New-Object {
  [CmdletBinding()]
  param([Parameter(Position = 0)] [string] $TypeName)
  if ($TypeName -ne 'System.Net.NetworkInformation.Ping') { throw "tipo inesperado: $TypeName" }
  $o = [pscustomobject]@{ i = 0; r = @()ps" + lista + R"ps() }
  $o | Add-Member -MemberType ScriptMethod -Name Send -Value {
    param($destino, $limite)
    if ($destino -ne '155.133.252.38' -or $limite -ne 1000) { throw "Send inesperado: $destino $limite" }
    $x = $this.r[[Math]::Min($this.i, $this.r.Count - 1)]
    $this.i++
    if ($x -eq 'erro') { throw [System.Net.NetworkInformation.PingException]::new('An exception occurred during a Ping request.') }
    if ($x -eq 'perdido') { return [pscustomobject]@{ Status = [System.Net.NetworkInformation.IPStatus]::TimedOut; RoundtripTime = [long]0 } }
    [pscustomobject]@{ Status = [System.Net.NetworkInformation.IPStatus]::Success; RoundtripTime = [long]$x }
  }
  $o | Add-Member -MemberType ScriptMethod -Name Dispose -Value { }
  $o
}
)ps";
}

// Twenty attempts are the full series; five losses in a row end it early. Whether a loss is a
// timeout or an exception must make no difference.
TEST(ScriptsDosTestesDeRedeNoPowershell, PingDoServidorParaDepoisDeCincoPerdasSeguidas) {
  PULAR_SEM_POWERSHELL();
  struct Caso {
    std::string nome;
    std::vector<std::string> respostas;
    std::uint32_t tentativas, perdidas;
    // None when no attempt was answered: there is no median of nothing, and a zero would look like
    // a perfect ping.
    std::optional<double> mediana;
  };
  // Four losses and one answer, four times over: 20 answers, 16 of them lost, yet never five in a
  // row, so the script must reach the end.
  std::vector<std::string> esparsas;
  for (int i = 0; i < 4; ++i) esparsas.insert(esparsas.end(), {"perdido", "perdido", "perdido", "perdido", "40"});
  // In the first row the last answer repeats, so the series is 20, 22 and eighteen times 24, with
  // median 24. In the second, three answers and five losses make 8 attempts, and the median of 30,
  // 31 and 32 is 31. In the last, one answer and five exceptions make 6 attempts, and the lone 18
  // is the median.
  const std::vector<Caso> tabela = {
      {"todas respondem", {"20", "22", "24"}, 20, 0, 24.0},
      {"cinco perdidas seguidas encerram", {"30", "31", "32", "perdido"}, 8, 5, 31.0},
      {"quatro seguidas e uma resposta, até o fim", esparsas, 20, 16, 40.0},
      {"exceção do Ping conta como perda", {"erro"}, 5, 5, std::nullopt},
      {"uma resposta só antes das perdas", {"18", "erro"}, 6, 5, 18.0},
  };
  const std::string script = trechos::preencher(rede::scripts::PING_DO_SERVIDOR, {{"host", citado("155.133.252.38")}});
  std::vector<CasoNoPowershell> casos;
  for (const auto& c : tabela) casos.push_back({c.nome, pingador(c.respostas), script});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    const auto serie = rede::ler_respostas_de_ping(s.saida);
    ASSERT_TRUE(serie) << c.nome << ": " << s.saida;
    // An answered attempt must carry its time and a lost one must not. Otherwise the zero that
    // comes with a timeout could slip into the median.
    for (const auto& p : *serie) EXPECT_EQ(p.ok, p.ms.has_value()) << c.nome << ": " << s.saida;
    // The summary takes the server with its port, although the ping used the host alone.
    const auto m = rede::resumir_serie_do_servidor("155.133.252.38:27015", *serie);
    EXPECT_EQ(m.situacao.tentativas, c.tentativas) << c.nome << ": " << s.saida;
    EXPECT_EQ(m.situacao.perdidas, c.perdidas) << c.nome;
    // Exact comparison of doubles is fine here, as the expected medians are whole milliseconds.
    EXPECT_EQ(m.mediana_ms, c.mediana) << c.nome;
  }
}

// The adapter wanted is the one behind the default route with the lowest sum of route metric and
// interface metric, and only when that adapter is physical.
TEST(ScriptsDosTestesDeRedeNoPowershell, PlacaDaRotaEAFisicaDeMenorMetrica) {
  PULAR_SEM_POWERSHELL();
  // MSFT_NetRoute rows as the fixture of default routes shows them (DestinationPrefix, NextHop,
  // RouteMetric, InterfaceAlias, ifIndex), with InterfaceMetric, which Get-NetRoute adds, by hand.
  const std::string get_net_route = R"ps(
function __rota($indice, $metrica, $metrica_da_interface) { [pscustomobject]@{ DestinationPrefix = '0.0.0.0/0'; NextHop = '192.168.0.1'; RouteMetric = [uint16]$metrica; InterfaceMetric = $metrica_da_interface; ifIndex = [uint32]$indice; InterfaceIndex = [uint32]$indice; Store = 'ActiveStore' } }
function Get-NetRoute {
  [CmdletBinding()]
  param($DestinationPrefix, $AddressFamily, $PolicyStore)
  if ($DestinationPrefix -ne '0.0.0.0/0') { throw "prefixo inesperado: $DestinationPrefix" }
  if ($__rotas.Count -eq 0) { Write-Error -Message "No matching MSFT_NetRoute objects found by CIM query for instances of the ROOT/StandardCimv2/MSFT_NetRoute class on the  CIM server: SELECT * FROM MSFT_NetRoute  WHERE ((DestinationPrefix LIKE '0.0.0.0/0')). Verify query parameters and retry." -Category ObjectNotFound; return }
  $__rotas
}
$__placas = @((__placa 'Ethernet' 'Realtek PCIe GbE Family Controller' 7), (__placa 'Wi-Fi' 'Intel(R) Wi-Fi 6 AX201 160MHz' 9), (__placa 'happ-tun' 'sing-tun Tunnel' 10 $false))
)ps";
  // Cable against Wi-Fi is 0+25 against 0+35, so Ethernet wins; with a route metric of 50 it is 75
  // against 35, and Wi-Fi does. A null interface metric adds nothing, leaving 10 against 5. In the
  // last row the tunnel wins with 1 and is not physical: the answer must be none, not the next
  // route's Ethernet.
  const std::vector<std::pair<CasoNoPowershell, std::optional<std::string>>> tabela = {
      {{"sem rota padrão", "$__rotas = @()", ""}, std::nullopt},
      {{"uma rota", "$__rotas = @(__rota 7 0 25)", ""}, "Ethernet"},
      {{"o cabo antes do Wi-Fi pela métrica da interface", "$__rotas = @((__rota 9 0 35), (__rota 7 0 25))", ""}, "Ethernet"},
      {{"a métrica da rota conta", "$__rotas = @((__rota 7 50 25), (__rota 9 0 35))", ""}, "Wi-Fi"},
      {{"sem métrica da interface", "$__rotas = @((__rota 7 10 $null), (__rota 9 5 $null))", ""}, "Wi-Fi"},
      {{"a VPN na frente: nenhuma placa física", "$__rotas = @((__rota 10 0 1), (__rota 7 0 25))", ""}, std::nullopt},
  };
  std::vector<CasoNoPowershell> casos;
  for (auto [c, _] : tabela) {
    // The case's text comes last because it calls __rota, which get_net_route defines; that in
    // turn needs __placa from PLACAS.
    c.substitutos = std::string(PLACAS) + get_net_route + c.substitutos;
    c.script = std::string(rede::scripts::PLACA_DA_ROTA);
    casos.push_back(std::move(c));
  }
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& [c, placa] : tabela) {
    const auto& s = saidas->at(c.nome);
    // Success is asked only where an adapter is expected. With none, the script may fail or print
    // nothing, as long as saida_aparada gives no text.
    if (placa) {
      ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    }
    EXPECT_EQ(relatorios::saida_aparada(como_o_host_devolve(s)), placa) << c.nome << ": " << s.saida << s.erro;
  }
}

// Get-NetAdapterAdvancedProperty -AllProperties over $__propriedades. Shape written by hand from
// MSFT_NetAdapterAdvancedPropertySettingData: RegistryValue and ValidRegistryValues are string
// arrays, the latter $null when the driver describes a range. Set-NetAdapterAdvancedProperty takes
// the objects by value and fails as a driver does for one marked Recusa.
constexpr std::string_view PROPRIEDADES = R"ps(
function __propriedade($placa, $palavra, $valor, $validos, [bool] $recusa = $false) {
  [pscustomobject]@{ PSTypeName = 'Microsoft.Management.Infrastructure.CimInstance#ROOT/StandardCimv2/MSFT_NetAdapterAdvancedPropertySettingData';
    Name = $placa; InterfaceDescription = "$placa (placa)"; DisplayName = $palavra; RegistryKeyword = $palavra; RegistryValue = $valor;
    ValidRegistryValues = $validos; DisplayValue = "$valor"; DefaultRegistryValue = '1'; Recusa = $recusa }
}
function Get-NetAdapterAdvancedProperty {
  [CmdletBinding()]
  param([Parameter(Position = 0)] [string[]] $Name, [string[]] $RegistryKeyword, [switch] $AllProperties, [switch] $IncludeHidden)
  $__propriedades
}
function Set-NetAdapterAdvancedProperty {
  [CmdletBinding()]
  param([Parameter(Mandatory, ValueFromPipeline)] [PSTypeName('Microsoft.Management.Infrastructure.CimInstance#ROOT/StandardCimv2/MSFT_NetAdapterAdvancedPropertySettingData')] [psobject[]] $InputObject,
        [string[]] $RegistryValue, [switch] $NoRestart)
  process {
    foreach ($p in $InputObject) {
      if ($p.Recusa) { Write-Error -Message 'The requested operation is not supported.' -Category NotImplemented; continue }
      "$($p.Name) $($p.RegistryKeyword)=$RegistryValue"
    }
  }
}
$__propriedades = @(
  (__propriedade 'Ethernet' '*EEE' @('1') @('0', '1')),
  (__propriedade 'Ethernet' '*FlowControl' @('3') @('0', '1', '2', '3')),
  (__propriedade 'Ethernet' '*InterruptModeration' @('1') $null),
  (__propriedade 'Ethernet' 'EnableGreenEthernet' $null @('0', '1')),
  (__propriedade 'Wi-Fi' '*EEE' @('1') @('0', '1')),
  (__propriedade "Casa d'Ana" '*EEE' @('1') @('0', '1')),
  (__propriedade 'Realtek' 'EEELinkAdvertisement' @('1') @('0', '1') $true))
)ps";

TEST(ScriptsDosTestesDeRedeNoPowershell, LeituraDaPropriedadeDaPlacaChegaAoLeitorDaProva) {
  PULAR_SEM_POWERSHELL();
  struct Caso {
    std::string nome, placa, palavra;
    // None means there is no reading. A reading whose list is empty is something else: a value
    // whose allowed range the driver does not list.
    std::optional<rede::LeituraDaPropriedade> leitura;
  };
  // *InterruptModeration has a value and null valid values, so it is read as "1" with an empty
  // list. EnableGreenEthernet is the reverse, valid values but no registry value, and gives no
  // reading. An absent property and an absent adapter also give none, without an error.
  const std::vector<Caso> tabela = {
      {"valores listados", "Ethernet", "*FlowControl", rede::LeituraDaPropriedade{"3", {"0", "1", "2", "3"}}},
      {"faixa sem lista", "Ethernet", "*InterruptModeration", rede::LeituraDaPropriedade{"1", {}}},
      {"sem valor no registro", "Ethernet", "EnableGreenEthernet", std::nullopt},
      {"a placa não tem a propriedade", "Wi-Fi", "*FlowControl", std::nullopt},
      {"a placa não existe", "Ethernet 2", "*EEE", std::nullopt},
      {"a caixa do nome não importa", "ETHERNET", "*EEE", rede::LeituraDaPropriedade{"1", {"0", "1"}}},
      {"aspa no nome", "Casa d'Ana", "*EEE", rede::LeituraDaPropriedade{"1", {"0", "1"}}},
  };
  std::vector<CasoNoPowershell> casos;
  // Both the adapter and the keyword are quoted: the keyword's leading star is part of its name,
  // and one adapter's name holds an apostrophe.
  for (const auto& c : tabela)
    casos.push_back({c.nome, std::string(PROPRIEDADES),
                     trechos::preencher(rede::scripts::LER_PROPRIEDADE_DA_PLACA,
                                        {{"placa", citado(c.placa)}, {"palavra", citado(c.palavra)}})});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    // Finding nothing is an ordinary answer for this script, so even the rows without a reading
    // must end well.
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    const auto aparada = relatorios::saida_aparada(como_o_host_devolve(s));
    // With no output there is nothing to parse, so the reader is not called and the result is
    // directly "no reading".
    const auto leitura = aparada ? rede::ler_propriedade_da_placa(*aparada) : std::nullopt;
    EXPECT_EQ(leitura, c.leitura) << c.nome << ": " << s.saida;
  }
}

// ---- Setters ----

TEST(ScriptsDosSettersNoPowershell, PropriedadeDaPlacaMudaSoAQueCasaOuAvisaQueNaoAchou) {
  PULAR_SEM_POWERSHELL();
  struct Caso {
    std::string nome, placa, palavra;
    std::string mudou;                 // what the stand-in set, when it succeeds
    std::optional<std::string> erro;   // a piece of the error, when it fails
  };
  // Kept as a string because it is used twice: as the expected error of two rows and as the word
  // that must be absent from the driver's refusal.
  const std::string nenhuma(mudancas::scripts::NENHUMA_PLACA);
  const std::vector<Caso> tabela = {
      {"uma placa entre outras", "Ethernet", "*EEE", "Ethernet *EEE=0", std::nullopt},
      {"a caixa do nome não importa", "ETHERNET", "*EEE", "Ethernet *EEE=0", std::nullopt},
      {"aspa no nome", "Casa d'Ana", "*EEE", "Casa d'Ana *EEE=0", std::nullopt},
      {"a placa não tem a propriedade", "Wi-Fi", "*FlowControl", "", nenhuma},
      {"a placa não existe", "Ethernet 2", "*EEE", "", nenhuma},
      {"o driver recusa", "Realtek", "EEELinkAdvertisement", "", "The requested operation is not supported."},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& c : tabela)
    casos.push_back({c.nome, std::string(PROPRIEDADES),
                     trechos::preencher(mudancas::scripts::PROPRIEDADE_DA_PLACA,
                                        {{"placa", citado(c.placa)}, {"palavra", citado(c.palavra)}, {"valor", citado("0")}})});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    if (!c.erro) {
      ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
      // The whole output is compared, not searched. Three adapters accept a change of *EEE, so a
      // script that set it on more than the one named would print more lines and fail here.
      EXPECT_EQ(s.saida, c.mudou) << c.nome;
      continue;
    }
    EXPECT_FALSE(s.sucesso) << c.nome << ": " << s.saida;
    // Only a piece of the message is sought, leaving room for whatever the script or PowerShell
    // puts around it.
    EXPECT_NE(s.erro.find(*c.erro), std::string::npos) << c.nome << ": " << s.erro;
    // The callers tell a missing adapter from a refusal by the word alone.
    EXPECT_EQ(s.erro.find(nenhuma) != std::string::npos, *c.erro == nenhuma) << c.nome << ": " << s.erro;
  }
}

// The adapters and their offload settings, and the four Enable-/Disable- cmdlets as the NetAdapter
// module declares them: settings objects by value, or -Name by property name, a wildcard pattern.
// Shapes written by hand from MSFT_NetAdapterLsoSettingData and ..ChecksumOffloadSettingData.
std::string adaptadores() {
  // The last two names are a pair. Read as a wildcard, "Ethernet [casa]" means "Ethernet " and one
  // letter of c, a or s, so it matches "Ethernet c" and not itself. A script that passed the name
  // as a pattern would change the wrong adapter, and the printed line would show it.
  std::string t = std::string(PLACAS) + R"ps(
$__placas = @((__placa 'Ethernet' 'Intel(R) I219-V' 7), (__placa 'Wi-Fi' 'Intel(R) Wi-Fi 6 AX201' 9), (__placa 'Ethernet [casa]' 'Realtek USB GbE' 11), (__placa 'Ethernet c' 'ASIX AX88179' 12))
function __recurso($recurso) {
  $__placas | ForEach-Object { [pscustomobject]@{ PSTypeName = "Microsoft.Management.Infrastructure.CimInstance#ROOT/StandardCimv2/MSFT_NetAdapter$($recurso)SettingData"; Name = $_.Name; InterfaceDescription = $_.InterfaceDescription } }
}
function Get-NetAdapterLso { [CmdletBinding()] param([Parameter(Position = 0)] [string[]] $Name, [switch] $IncludeHidden) __recurso 'Lso' }
function Get-NetAdapterChecksumOffload { [CmdletBinding()] param([Parameter(Position = 0)] [string[]] $Name, [switch] $IncludeHidden) __recurso 'ChecksumOffload' }
)ps";
  // The four cmdlets differ only in verb and resource, so one text is written four times with
  // those two words put in.
  for (std::string verbo : {"Enable", "Disable"}) {
    for (std::string recurso : {"Lso", "ChecksumOffload"}) {
      // The resource is also part of the type name that -InputObject demands, so by value the Lso
      // cmdlets take only Lso settings and the checksum ones only checksum settings. The printed
      // line opens with the function's own name, which tells the test that the right one of the
      // four was called.
      t += "function " + verbo + "-NetAdapter" + recurso + R"ps( {
  [CmdletBinding(DefaultParameterSetName = 'ByName')]
  param(
    [Parameter(ParameterSetName = 'ByName', Mandatory, Position = 0, ValueFromPipelineByPropertyName)] [Alias('ifAlias', 'InterfaceAlias')] [string[]] $Name,
    [Parameter(ParameterSetName = 'ByInstanceID', Mandatory, ValueFromPipelineByPropertyName)] [Alias('ifDesc')] [string[]] $InterfaceDescription,
    [Parameter(ParameterSetName = 'InputObject', Mandatory, ValueFromPipeline)] [PSTypeName('Microsoft.Management.Infrastructure.CimInstance#ROOT/StandardCimv2/MSFT_NetAdapter)ps" +
           recurso + R"ps(SettingData')] [psobject[]] $InputObject,
    [switch] $NoRestart, [switch] $PassThru, [switch] $IncludeHidden)
  process {
    $alvos = if ($PSCmdlet.ParameterSetName -eq 'InputObject') { $InputObject } else { foreach ($n in $Name) { __recurso ')ps" +
           recurso + R"ps(' | Where-Object { $_.Name -like $n } } }
    foreach ($a in $alvos) { ")ps" + verbo + "-NetAdapter" + recurso + R"ps( $($a.Name)" }
  }
}
)ps";
    }
  }
  return t;
}

// The name can reach the script in two ways, as a quoted literal inside its text or through a
// variable set beforehand, and both must pick exactly one adapter.
TEST(ScriptsDosSettersNoPowershell, AdaptadorMudaAPlacaDoNomeExatoCitadoOuForaDoTexto) {
  PULAR_SEM_POWERSHELL();
  struct Caso {
    std::string nome, placa, verbo, recurso;
    bool fora_do_texto;  // as the tweaks send it: the name in $placa
    std::string mudou;   // empty: the script fails with the missing-adapter word
  };
  // Rows with brackets expect the bracketed adapter itself, in both ways of passing the name;
  // "Ethernet c" in the output would mean the name was taken as a pattern. The lower-case row
  // expects the adapter's own spelling back. "Ethernet 2" must not fall back on the Ethernet whose
  // name it begins with.
  const std::vector<Caso> tabela = {
      {"citada", "Ethernet", "Disable", "Lso", false, "Disable-NetAdapterLso Ethernet"},
      {"em $placa", "Ethernet", "Disable", "ChecksumOffload", true, "Disable-NetAdapterChecksumOffload Ethernet"},
      {"ligar de volta", "Wi-Fi", "Enable", "Lso", true, "Enable-NetAdapterLso Wi-Fi"},
      {"a caixa do nome não importa", "ethernet", "Disable", "Lso", false, "Disable-NetAdapterLso Ethernet"},
      {"colchetes no nome, citada", "Ethernet [casa]", "Disable", "Lso", false, "Disable-NetAdapterLso Ethernet [casa]"},
      {"colchetes no nome, em $placa", "Ethernet [casa]", "Disable", "ChecksumOffload", true,
       "Disable-NetAdapterChecksumOffload Ethernet [casa]"},
      {"a placa não existe", "Ethernet 2", "Disable", "Lso", false, ""},
      {"a placa não existe, em $placa", "Ethernet 2", "Disable", "Lso", true, ""},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& c : tabela) {
    // For the variable form the placeholder gets the word $placa itself, unquoted, so that
    // PowerShell resolves it when the script runs.
    const std::string placa = c.fora_do_texto ? "$placa" : citado(c.placa);
    const std::string antes = c.fora_do_texto ? "$placa = " + citado(c.placa) + "\n" : "";
    casos.push_back({c.nome, antes + adaptadores(),
                     trechos::preencher(mudancas::scripts::ADAPTADOR,
                                        {{"placa", placa}, {"verbo", c.verbo}, {"recurso", c.recurso}})});
  }
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    // An empty expectation stands for failure: a script that matched no adapter must say so with
    // the agreed word and not end quietly as if it had changed something.
    if (c.mudou.empty()) {
      EXPECT_FALSE(s.sucesso) << c.nome << ": " << s.saida;
      EXPECT_NE(s.erro.find(mudancas::scripts::NENHUMA_PLACA), std::string::npos) << c.nome << ": " << s.erro;
      continue;
    }
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    EXPECT_EQ(s.saida, c.mudou) << c.nome;
  }
}

// ---- Readings of the tweaks ----

TEST(ScriptsDasLeiturasNoPowershell, PlacasComChecksumLigadoEmQualquerDosCinco) {
  PULAR_SEM_POWERSHELL();
  // The five properties are enum values (the NetAdapter module's generated Direction type): they print
  // as their names. Shape written by hand from the cmdlet's table view.
  const std::string base = R"ps(
enum Direction { Disabled = 0; TxEnabled = 1; RxEnabled = 2; RxTxEnabled = 3 }
function __checksum($nome, [Direction[]] $d) { [pscustomobject]@{ Name = $nome; InterfaceDescription = "$nome (placa)"; IpIPv4Enabled = $d[0]; TcpIPv4Enabled = $d[1]; TcpIPv6Enabled = $d[2]; UdpIPv4Enabled = $d[3]; UdpIPv6Enabled = $d[4] } }
function Get-NetAdapterChecksumOffload { [CmdletBinding()] param([Parameter(Position = 0)] [string[]] $Name, [switch] $IncludeHidden) $__placas }
)ps";
  // The five numbers are IPv4, TCP over IPv4, TCP over IPv6, UDP over IPv4 and UDP over IPv6, in
  // that order. "Conexão Local 2" has only the second at 1, sending alone, and is listed; the
  // virtual adapter has only the second at 0 and is listed too. Five zeros leave an adapter out.
  const std::vector<std::pair<CasoNoPowershell, std::vector<std::string>>> tabela = {
      {{"nenhuma placa", "$__placas = @()", ""}, {}},
      {{"uma placa toda ligada", "$__placas = @(__checksum 'Ethernet' (3, 3, 3, 3, 3))", ""}, {"Ethernet"}},
      {{"uma placa toda desligada", "$__placas = @(__checksum 'Ethernet' (0, 0, 0, 0, 0))", ""}, {}},
      {{"várias, uma ligada só no envio do TCP",
        "$__placas = @((__checksum 'Ethernet' (0, 0, 0, 0, 0)), (__checksum 'Conexão Local 2' (0, 1, 0, 0, 0)), "
        "(__checksum 'vEthernet (Default Switch)' (3, 0, 3, 3, 3)))",
        ""},
       {"Conexão Local 2", "vEthernet (Default Switch)"}},
  };
  std::vector<CasoNoPowershell> casos;
  for (auto [c, _] : tabela) {
    // The base goes first: the case's text calls __checksum, whose parameter needs the Direction
    // enum to be defined already.
    c.substitutos = base + c.substitutos;
    c.script = std::string(ajustes::scripts::PLACAS_COM_CHECKSUM);
    casos.push_back(std::move(c));
  }
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& [c, placas] : tabela) {
    const auto& s = saidas->at(c.nome);
    // With no adapter at all the script must still succeed, and the reader then gives an empty
    // list.
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    // Names with spaces, accents and brackets must come through whole, one adapter per entry and
    // in the cmdlet's order.
    EXPECT_EQ(ajustes::ler_nomes_das_placas(s.saida), placas) << c.nome << ": " << s.saida;
  }
}

// An adapter counts when any of its three switches is on: the old version 1, or version 2 over
// IPv4 or over IPv6.
TEST(ScriptsDasLeiturasNoPowershell, PlacasComLsoLigadoEmQualquerVersao) {
  PULAR_SEM_POWERSHELL();
  // Booleans, as MSFT_NetAdapterLsoSettingData has them; shape written by hand.
  const std::string base = R"ps(
function __lso($nome, [bool] $v1, [bool] $v4, [bool] $v6) { [pscustomobject]@{ Name = $nome; InterfaceDescription = "$nome (placa)"; V1IPv4Enabled = $v1; IPv4Enabled = $v4; IPv6Enabled = $v6 } }
function Get-NetAdapterLso { [CmdletBinding()] param([Parameter(Position = 0)] [string[]] $Name, [switch] $IncludeHidden) $__placas }
)ps";
  // Wi-Fi has only version 1 on and Ethernet 2 only version 2 over IPv6, so a script that looked
  // at a single property would miss one of them. Ethernet, with all three off in that row, must
  // not appear.
  const std::vector<std::pair<CasoNoPowershell, std::vector<std::string>>> tabela = {
      {{"nenhuma placa", "$__placas = @()", ""}, {}},
      {{"uma placa com LSO v2", "$__placas = @(__lso 'Ethernet' $false $true $true)", ""}, {"Ethernet"}},
      {{"várias",
        "$__placas = @((__lso 'Ethernet' $false $false $false), (__lso 'Wi-Fi' $true $false $false), (__lso 'Ethernet 2' $false "
        "$false $true))",
        ""},
       {"Wi-Fi", "Ethernet 2"}},
  };
  std::vector<CasoNoPowershell> casos;
  for (auto [c, _] : tabela) {
    // As in the checksum test, the helper that builds the adapters must exist before the case's
    // text uses it.
    c.substitutos = base + c.substitutos;
    c.script = std::string(ajustes::scripts::PLACAS_COM_LSO);
    casos.push_back(std::move(c));
  }
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& [c, placas] : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    // The same reader serves both adapter lists, so both scripts have to print names in the same
    // form.
    EXPECT_EQ(ajustes::ler_nomes_das_placas(s.saida), placas) << c.nome << ": " << s.saida;
  }
}

// ---- Bottleneck ----

TEST(ScriptsDoGargaloNoPowershell, ContadoresSomadosLimitadosOuNulosQuandoFaltam) {
  PULAR_SEM_POWERSHELL();
  // The three formatted-counter classes; a class the machine lacks fails as Get-CimInstance does
  // ("Invalid class"). Shapes written by hand from the classes' instance names and properties.
  const std::string base = R"ps(
function __motor($processo, $tipo, $uso) { [pscustomobject]@{ Name = "pid_$($processo)_luid_0x00000000_0x0000C5F1_phys_0_eng_0_engtype_$tipo"; UtilizationPercentage = [uint64]$uso; RunningTime = [uint64]1234567 } }
function __memoria($luid, $bytes) { [pscustomobject]@{ Name = "luid_0x00000000_$($luid)_phys_0"; DedicatedUsage = [uint64]$bytes; SharedUsage = [uint64]104857600; TotalCommitted = [uint64]$bytes } }
function __disco($nome, $pct) { [pscustomobject]@{ Name = $nome; PercentDiskTime = [uint64]$pct; CurrentDiskQueueLength = [uint32]0; AvgDiskQueueLength = [uint64]0 } }
)ps";
  const auto classes = [&](std::optional<std::string> motores, std::optional<std::string> memorias,
                           std::optional<std::string> discos) {
    std::vector<testes::ClasseDoCim> r;
    // No filter is set on the three classes, and none of them is in the list of special
    // namespaces, so the script must ask for them unfiltered and in root\cimv2.
    if (motores) r.push_back({"Win32_PerfFormattedData_GPUPerformanceCounters_GPUEngine", *motores});
    if (memorias) r.push_back({"Win32_PerfFormattedData_GPUPerformanceCounters_GPUAdapterMemory", *memorias});
    if (discos) r.push_back({"Win32_PerfFormattedData_PerfDisk_PhysicalDisk", *discos});
    return base + testes::substituto_do_cim(r, testes::SemAClasse::Inexistente);
  };
  // The disk and the _Total row carry the same figure, so rows that are not about the disk do not
  // depend on which one is read.
  const std::string disco_12 = "(__disco '0 C:' 12), (__disco '_Total' 12)";
  struct Caso {
    std::string nome, substitutos;
    // None stands for a counter that could not be read, which is not the same as an idle one at
    // zero.
    std::optional<double> gpu, vram_mb, disco;
  };
  // The 3D engine alone counts: 37 and a copy at 5 give 37. Two 3D engines add up, 60 + 55 = 115,
  // held at 100, as is the disk's 250. Memory is in bytes: 1610612736 is 1536 MB, and of two
  // adapters, 512 and 3072 MB, the larger is taken, not the sum. An idle card gives 0, while
  // engines without a 3D one give none.
  const std::vector<Caso> tabela = {
      {"sem os contadores da placa nem do disco", classes({}, {}, {}), std::nullopt, std::nullopt, std::nullopt},
      {"só o disco", classes({}, {}, disco_12), std::nullopt, std::nullopt, 12},
      {"um motor 3D e uma cópia",
       classes("(__motor 4242 '3D' 37), (__motor 4242 'Copy' 5)", "(__memoria '0x0000C5F1' 1610612736)", disco_12), 37,
       1536, 12},
      {"placa parada", classes("(__motor 1180 '3D' 0)", "(__memoria '0x0000C5F1' 268435456)", disco_12), 0, 256, 12},
      {"vários motores passam de 100, duas placas, disco acima de 100",
       classes("(__motor 4242 '3D' 60), (__motor 1180 '3D' 55), (__motor 4242 'VideoDecode' 30)",
               "(__memoria '0x0000C5F1' 536870912), (__memoria '0x0000D2A4' 3221225472)",
               "(__disco '0 C:' 130), (__disco '1 D:' 120), (__disco '_Total' 250)"),
       100, 3072, 100},
      {"motores sem o 3D", classes("(__motor 4242 'Copy' 20)", {}, disco_12), std::nullopt, std::nullopt, 12},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& c : tabela) casos.push_back({c.nome, c.substitutos, std::string(monitor::SCRIPT_DO_GARGALO)});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    // Even with all three classes missing the script must end well: a counter that is absent is
    // part of the answer, not an error.
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    const auto lido = monitor::ler_raw_contadores(s.saida);
    ASSERT_TRUE(lido) << c.nome << ": " << s.saida;
    // Optionals are compared whole, so a 0 where nothing was expected fails, and so does the
    // reverse. The whole output goes in each message because one text holds all three figures.
    EXPECT_EQ(lido->gpu, c.gpu) << c.nome << ": " << s.saida;
    EXPECT_EQ(lido->vram_mb, c.vram_mb) << c.nome << ": " << s.saida;
    EXPECT_EQ(lido->disco, c.disco) << c.nome << ": " << s.saida;
  }
}

}  // namespace
}  // namespace quelmo
