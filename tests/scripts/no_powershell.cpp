#include "scripts/no_powershell.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>

#include "base/textos.hpp"

namespace quelmo::testes {
namespace {

// A file that cannot be opened gives an empty text, not an error. rodar_no_powershell leans on
// this: a driver that stopped early leaves no saida.json.
std::string ler_arquivo(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Base64 carries each text into the driver untouched, as the program carries its scripts.
std::string decodificado(std::string_view texto) {
  return "[Text.Encoding]::UTF8.GetString([Convert]::FromBase64String('" + base::para_base64(texto) + "'))";
}

// Case names are keys of an [ordered] table, which ignores letter case, so two names that differ
// only in case would share one result.
std::string programa(const std::vector<CasoNoPowershell>& casos, const std::string& destino) {
  std::string p = "$ErrorActionPreference = 'Stop'\n$__r = [ordered]@{}\n";
  for (const auto& c : casos) {
    p += "$__r[" + decodificado(c.nome) + "] = & {\n  . ([ScriptBlock]::Create(" + decodificado(c.substitutos) +
         "))\n  $ErrorActionPreference = 'Stop'\n  try {\n    $__s = & ([ScriptBlock]::Create(" +
         decodificado(c.script) +
         ")) | Out-String -Width 4096\n    [ordered]@{ ok = $true; saida = [string]$__s; erro = '' }\n  } catch {\n"
         "    [ordered]@{ ok = $false; saida = ''; erro = \"$_\" }\n  }\n}\n";
  }
  // Written only after the last case, so the file is either complete or absent.
  p += "[IO.File]::WriteAllText(" + decodificado(destino) +
       ", (ConvertTo-Json -Depth 3 -Compress -InputObject $__r), [Text.UTF8Encoding]::new($false))\n";
  return p;
}

// How many cases and distinct scripts this program ran, said once at its end: the test log shows
// that the scripts really ran, not only that nothing failed.
struct Contagem : ::testing::Environment {
  std::size_t casos = 0;
  std::set<std::string> scripts;
  void TearDown() override {
    if (casos) std::printf("%zu casos de %zu scripts rodados pelo PowerShell da build\n", casos, scripts.size());
  }
};
Contagem* const contagem = [] {
  auto* c = new Contagem;
  ::testing::AddGlobalTestEnvironment(c);
  return c;
}();

// One PowerShell for the whole test program: its start, a second of .NET's, was most of each call's
// cost. Every call still runs in a runspace of its own, so none sees another's functions or variables.
// It reads a program's path per line and answers one line: "ok", or "erro " and the error in Base64.
constexpr std::string_view LACO = R"(
$ErrorActionPreference = 'Stop'
while ($null -ne ($arquivo = [Console]::In.ReadLine())) {
  $ps = [powershell]::Create()
  try {
    [void]$ps.AddScript([IO.File]::ReadAllText($arquivo, [Text.Encoding]::UTF8))
    [void]$ps.Invoke()
    $resposta = 'ok'
  } catch {
    $resposta = 'erro ' + [Convert]::ToBase64String([Text.Encoding]::UTF8.GetBytes("$_"))
  } finally {
    $ps.Dispose()
  }
  [Console]::Out.WriteLine($resposta)
  [Console]::Out.Flush()
}
)";

class PowershellAberto : public ::testing::Environment {
 public:
  // Empty when the program ran to its end; otherwise what stopped it.
  std::string rodar(const std::filesystem::path& arquivo) {
    // A failed start leaves pid_ negative, so the next call tries again.
    if (pid_ < 0 && !abrir()) return "o PowerShell da build não abriu: " + ler_arquivo(pasta_ / "erro.txt");
    const std::string linha = arquivo.string() + "\n";
    // A socket rather than a pipe: a PowerShell gone fails the call instead of ending this program.
    if (::send(entrada_, linha.data(), linha.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(linha.size()))
      return "o PowerShell da build fechou: " + ler_arquivo(pasta_ / "erro.txt");
    std::string resposta;
    // Waits with no time limit; only a line feed or the end of the child's output ends the loop.
    for (char c; resposta.empty() || resposta.back() != '\n';) {
      if (std::fread(&c, 1, 1, saida_) != 1) return "o PowerShell da build parou: " + ler_arquivo(pasta_ / "erro.txt");
      resposta += c;
    }
    resposta.pop_back();
    if (resposta == "ok") return "";
    // "erro " has five characters, so the Base64 starts at index 5. A text that does not decode is
    // returned raw.
    if (resposta.starts_with("erro ")) return base::de_base64(resposta.substr(5)).value_or(resposta);
    return "resposta inesperada do PowerShell: " + resposta;
  }

  // Its input closed, it ends its loop; nothing of it outlives the test program.
  void TearDown() override {
    if (pid_ < 0) return;
    ::close(entrada_);
    // The input is closed before the wait because the child leaves its loop only at end of input;
    // in the other order waitpid would never return.
    std::fclose(saida_);
    int estado = 0;
    ::waitpid(pid_, &estado, 0);
    std::filesystem::remove_all(pasta_);
    pid_ = -1;
  }

 private:
  bool abrir() {
    char modelo[] = "/tmp/quelmo-pwsh-laco-XXXXXX";
    if (!::mkdtemp(modelo)) return false;
    pasta_ = modelo;
    std::ofstream(pasta_ / "laco.ps1", std::ios::binary) << LACO;
    int para_ele[2], dele[2];
    // Close-on-exec keeps para_ele[1] out of the child. Holding a copy of it, the child would
    // never see its own input end.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, para_ele) != 0) return false;
    if (::pipe2(dele, O_CLOEXEC) != 0) {
      ::close(para_ele[0]);
      ::close(para_ele[1]);
      return false;
    }
    std::vector<std::string> ambiente;
    for (char** e = environ; *e; ++e) ambiente.emplace_back(*e);
    for (const char* v : {"DOTNET_CLI_TELEMETRY_OPTOUT=1", "POWERSHELL_TELEMETRY_OPTOUT=1", "POWERSHELL_UPDATECHECK=Off"})
      ambiente.emplace_back(v);
    std::vector<char*> envp;
    // Pointers are taken once ambiente has stopped growing: a reallocation moves the strings and
    // would leave earlier pointers dangling.
    for (auto& a : ambiente) envp.push_back(a.data());
    envp.push_back(nullptr);
    // The dereference relies on rodar_no_powershell having found the program first.
    std::string exe = *pwsh_da_build(), sem_perfil = "-NoProfile", sem_perguntas = "-NonInteractive", arquivo = "-File",
                laco = (pasta_ / "laco.ps1").string(), erro = (pasta_ / "erro.txt").string();
    char* argv[] = {exe.data(), sem_perfil.data(), sem_perguntas.data(), arquivo.data(), laco.data(), nullptr};
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, para_ele[0], 0);
    posix_spawn_file_actions_adddup2(&acoes, dele[1], 1);
    // A file needs nobody to drain it, so a talkative child cannot block on it, and it can still
    // be read after the child has died.
    posix_spawn_file_actions_addopen(&acoes, 2, erro.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int r = ::posix_spawn(&pid_, exe.c_str(), &acoes, nullptr, argv, envp.data());
    // The child's ends are closed here too: with dele[1] still open in this process, fread would
    // never see the end of a dead child's output.
    posix_spawn_file_actions_destroy(&acoes);
    ::close(para_ele[0]);
    ::close(dele[1]);
    if (r != 0) {
      pid_ = -1;
      ::close(para_ele[1]);
      ::close(dele[0]);
      return false;
    }
    entrada_ = para_ele[1];
    saida_ = ::fdopen(dele[0], "r");
    return true;
  }

  std::filesystem::path pasta_;
  // Negative while no child runs; rodar and TearDown both decide by it.
  pid_t pid_ = -1;
  int entrada_ = -1;
  std::FILE* saida_ = nullptr;
};

// Opened by the first call; gtest ends it after the last test.
PowershellAberto* const powershell = [] {
  auto* p = new PowershellAberto;
  ::testing::AddGlobalTestEnvironment(p);
  return p;
}();

}  // namespace

std::optional<std::string> pwsh_da_build() {
  const std::filesystem::path p = std::filesystem::path(QUELMO_BINARIOS) / "ferramentas" / "pwsh" / "pwsh";
  if (::access(p.c_str(), X_OK) != 0) return std::nullopt;
  return p.string();
}

// Nothing is returned only when PowerShell is not installed. Other failures mark the test failed
// and return an empty or partial map, so a caller's at() throws for the case that is absent.
std::optional<std::map<std::string, SaidaNoPowershell>> rodar_no_powershell(const std::vector<CasoNoPowershell>& casos) {
  if (!pwsh_da_build()) return std::nullopt;
  char modelo[] = "/tmp/quelmo-pwsh-XXXXXX";
  const char* pasta = ::mkdtemp(modelo);
  if (!pasta) {
    ADD_FAILURE() << "mkdtemp falhou";
    return std::map<std::string, SaidaNoPowershell>{};
  }
  const std::filesystem::path dir(pasta);
  {
    // The inner block closes the stream, so the whole driver is on disk before the child opens it.
    std::ofstream f(dir / "casos.ps1", std::ios::binary);
    f << programa(casos, (dir / "saida.json").string());
  }
  const std::string erro = powershell->rodar(dir / "casos.ps1");
  const std::string saida = ler_arquivo(dir / "saida.json");
  std::filesystem::remove_all(dir);
  std::map<std::string, SaidaNoPowershell> r;
  if (!erro.empty()) {
    ADD_FAILURE() << "o PowerShell não rodou os casos: " << erro << saida;
    return r;
  }
  // With exceptions off, a bad text parses to a discarded value, which is not an object.
  const auto json = nlohmann::json::parse(saida, nullptr, false);
  if (!json.is_object()) {
    ADD_FAILURE() << "saída do PowerShell ilegível: " << saida << erro;
    return r;
  }
  for (const auto& c : casos) {
    const auto it = json.find(c.nome);
    if (it == json.end() || !it->is_object()) {
      ADD_FAILURE() << c.nome << ": o caso não deu resultado";
      continue;
    }
    SaidaNoPowershell s;
    s.sucesso = it->value("ok", false);
    // Out-String ends its text with a line break. Every trailing one comes off below: "a\r\n\n"
    // becomes "a".
    s.saida = it->value("saida", "");
    while (!s.saida.empty() && (s.saida.back() == '\n' || s.saida.back() == '\r')) s.saida.pop_back();
    s.erro = it->value("erro", "");
    r.emplace(c.nome, std::move(s));
    ++contagem->casos;
    contagem->scripts.insert(c.script);
  }
  return r;
}

namespace {

// The namespaces of the classes the scripts ask for outside root\cimv2.
constexpr std::pair<std::string_view, std::string_view> NAMESPACES[] = {
    {"MSFT_Partition", R"(root\Microsoft\Windows\Storage)"},
    {"MSFT_PhysicalDisk", R"(root\Microsoft\Windows\Storage)"},
    {"WmiMonitorID", R"(root\wmi)"},
    {"BatteryStaticData", R"(root\wmi)"},
    {"BatteryFullChargedCapacity", R"(root\wmi)"},
    {"AntiVirusProduct", R"(root\SecurityCenter2)"},
    {"Win32_DeviceGuard", R"(root\Microsoft\Windows\DeviceGuard)"},
    {"SystemRestore", R"(root\default)"},
};

// Inside single quotes PowerShell reads a doubled quote as one: d'Ana becomes 'd''Ana'.
std::string literal(std::string_view texto) {
  std::string r = "'";
  for (char c : texto) r += c == '\'' ? std::string("''") : std::string(1, c);
  return r + "'";
}

}  // namespace

// The function it writes has two switches: the first finds the class's namespace and refuses a
// query made elsewhere, the second answers. For WmiMonitorID, -Namespace root/WMI turns into
// root\WMI and passes, since -ne ignores case.
std::string substituto_do_cim(const std::vector<ClasseDoCim>& classes, SemAClasse sem_a_classe) {
  std::string s =
      "function Get-CimInstance { [CmdletBinding()] param([Parameter(Position = 0)] [string] $ClassName, "
      "[string] $Namespace, [string] $Filter)\n"
      "  $__ns = if ($Namespace) { $Namespace -replace '/', '\\' } else { 'root\\cimv2' }\n"
      "  $__onde = switch ($ClassName) {";
  for (const auto& [classe, ns] : NAMESPACES) s += " " + literal(classe) + " { " + literal(ns) + " }";
  s += " default { 'root\\cimv2' } }\n"
       "  if ($__ns -ne $__onde) { throw \"Get-CimInstance: $ClassName fica em $__onde, não em $__ns\" }\n"
       "  switch ($ClassName) {\n";
  for (const auto& c : classes) {
    // -cne minds letter case, so the filter must match exactly. Give a class once: a PowerShell
    // switch without break runs every matching branch, and a second entry with another filter
    // would throw.
    s += "    " + literal(c.classe) + " {\n      if ($Filter -cne " + literal(c.filtro.value_or("")) +
         ") { throw \"Get-CimInstance: $ClassName sem substituto para o filtro '$Filter'\" }\n      " + c.objetos +
         "\n    }\n";
  }
  switch (sem_a_classe) {
    case SemAClasse::Recusa: s += "    default { throw \"classe sem substituto: $ClassName\" }\n"; break;
    case SemAClasse::Vazia: s += "    default { }\n"; break;
    case SemAClasse::Inexistente:
      // Write-Error obeys the -ErrorAction the script passes, which CmdletBinding lets the
      // function accept.
      s += "    default { Write-Error -Message 'Invalid class ' -Category MetadataError }\n";
      break;
  }
  return s + "  }\n}\n";
}

// Goes depth first and returns the first difference, with onde growing into its path: from "r",
// {"x":[{"y":1}]} against {"x":[{"y":"1"}]} reports r.x[0].y as number and string.
std::string diferenca_de_forma(const nlohmann::json& a, const nlohmann::json& b, const std::string& onde) {
  if (a.is_null() || b.is_null()) return "";
  const auto tipo = [](const nlohmann::json& j) { return j.is_number() ? std::string("number") : std::string(j.type_name()); };
  if (tipo(a) != tipo(b)) return onde + ": " + tipo(a) + " no script, " + tipo(b) + " no PC simulado";
  if (a.is_object()) {
    // Keys are checked both ways before any value, so b.at(k) below cannot throw. A key missing on
    // one side counts even when its value is null.
    for (const auto& [k, v] : a.items())
      if (!b.contains(k)) return onde + "." + k + " só no script";
    for (const auto& [k, v] : b.items())
      if (!a.contains(k)) return onde + "." + k + " só no PC simulado";
    for (const auto& [k, v] : a.items())
      if (auto d = diferenca_de_forma(v, b.at(k), onde + "." + k); !d.empty()) return d;
  }
  if (a.is_array()) {
    // Reported even when both lists are empty; otherwise a test could pass having compared no item
    // at all.
    if (a.empty() || b.empty()) return onde + ": lista vazia, nada a comparar";
    return diferenca_de_forma(a.front(), b.front(), onde + "[0]");
  }
  return "";
}

}  // namespace quelmo::testes
