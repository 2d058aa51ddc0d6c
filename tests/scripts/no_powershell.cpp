#include "scripts/no_powershell.hpp"

#include <gtest/gtest.h>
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

std::string programa(const std::vector<CasoNoPowershell>& casos) {
  std::string p = "$ErrorActionPreference = 'Stop'\n$__r = [ordered]@{}\n";
  for (const auto& c : casos) {
    p += "$__r[" + decodificado(c.nome) + "] = & {\n  . ([ScriptBlock]::Create(" + decodificado(c.substitutos) +
         "))\n  $ErrorActionPreference = 'Stop'\n  try {\n    $__s = & ([ScriptBlock]::Create(" +
         decodificado(c.script) +
         ")) | Out-String -Width 4096\n    [ordered]@{ ok = $true; saida = [string]$__s; erro = '' }\n  } catch {\n"
         "    [ordered]@{ ok = $false; saida = ''; erro = \"$_\" }\n  }\n}\n";
  }
  p += "[Console]::Out.Write((ConvertTo-Json -Depth 3 -Compress -InputObject $__r))\n";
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

}  // namespace

std::optional<std::string> pwsh_da_build() {
  const std::filesystem::path p = std::filesystem::path(QUELMO_BINARIOS) / "ferramentas" / "pwsh" / "pwsh";
  if (::access(p.c_str(), X_OK) != 0) return std::nullopt;
  return p.string();
}

std::optional<std::map<std::string, SaidaNoPowershell>> rodar_no_powershell(const std::vector<CasoNoPowershell>& casos) {
  const auto pwsh = pwsh_da_build();
  if (!pwsh) return std::nullopt;
  char modelo[] = "/tmp/quelmo-pwsh-XXXXXX";
  const char* pasta = ::mkdtemp(modelo);
  if (!pasta) {
    ADD_FAILURE() << "mkdtemp falhou";
    return std::map<std::string, SaidaNoPowershell>{};
  }
  const std::filesystem::path dir(pasta);
  {
    std::ofstream f(dir / "casos.ps1", std::ios::binary);
    f << programa(casos);
  }
  const std::string comando = "DOTNET_CLI_TELEMETRY_OPTOUT=1 POWERSHELL_TELEMETRY_OPTOUT=1 POWERSHELL_UPDATECHECK=Off '" +
                              *pwsh + "' -NoProfile -NonInteractive -File '" + (dir / "casos.ps1").string() + "' > '" +
                              (dir / "saida.json").string() + "' 2> '" + (dir / "erro.txt").string() + "'";
  const int estado = std::system(comando.c_str());
  const std::string saida = ler_arquivo(dir / "saida.json");
  const std::string erro = ler_arquivo(dir / "erro.txt");
  std::filesystem::remove_all(dir);
  std::map<std::string, SaidaNoPowershell> r;
  if (estado == -1 || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0) {
    ADD_FAILURE() << "o PowerShell não rodou os casos (estado " << estado << "): " << erro << saida;
    return r;
  }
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

std::string literal(std::string_view texto) {
  std::string r = "'";
  for (char c : texto) r += c == '\'' ? std::string("''") : std::string(1, c);
  return r + "'";
}

}  // namespace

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
    s += "    " + literal(c.classe) + " {\n      if ($Filter -cne " + literal(c.filtro.value_or("")) +
         ") { throw \"Get-CimInstance: $ClassName sem substituto para o filtro '$Filter'\" }\n      " + c.objetos +
         "\n    }\n";
  }
  switch (sem_a_classe) {
    case SemAClasse::Recusa: s += "    default { throw \"classe sem substituto: $ClassName\" }\n"; break;
    case SemAClasse::Vazia: s += "    default { }\n"; break;
    case SemAClasse::Inexistente:
      s += "    default { Write-Error -Message 'Invalid class ' -Category MetadataError }\n";
      break;
  }
  return s + "  }\n}\n";
}

std::string diferenca_de_forma(const nlohmann::json& a, const nlohmann::json& b, const std::string& onde) {
  if (a.is_null() || b.is_null()) return "";
  const auto tipo = [](const nlohmann::json& j) { return j.is_number() ? std::string("number") : std::string(j.type_name()); };
  if (tipo(a) != tipo(b)) return onde + ": " + tipo(a) + " no script, " + tipo(b) + " no PC simulado";
  if (a.is_object()) {
    for (const auto& [k, v] : a.items())
      if (!b.contains(k)) return onde + "." + k + " só no script";
    for (const auto& [k, v] : b.items())
      if (!a.contains(k)) return onde + "." + k + " só no PC simulado";
    for (const auto& [k, v] : a.items())
      if (auto d = diferenca_de_forma(v, b.at(k), onde + "." + k); !d.empty()) return d;
  }
  if (a.is_array()) {
    if (a.empty() || b.empty()) return onde + ": lista vazia, nada a comparar";
    return diferenca_de_forma(a.front(), b.front(), onde + "[0]");
  }
  return "";
}

}  // namespace quelmo::testes
