/*
 * Decides whether the Windows disk is short of space and, if so, how much of it could be
 * reclaimed. The free space and the measuring function are handed to achados_do_espaco, which
 * calls that function only when it has a finding to write. Measuring goes through a table of
 * categories, each holding a function that builds its paths from environment variables at the time
 * of the call. Unset variables shorten the path list or bring in a default folder, and do not
 * raise an error.
 */
#include "relatorios/espaco_do_disco.hpp"

#include <fmt/format.h>

#include "base/numeros.hpp"
#include "base/textos.hpp"
#include "so/plataforma.hpp"
#include "so/sistema.hpp"

namespace quelmo::relatorios {
namespace {

// 2^30 bytes, in 64 bits. The texts shown to the user say GB, but the figures are in this unit.
constexpr std::uint64_t GIB = 1ull << 30;

std::optional<std::string> variavel(std::string_view nome) { return so::sistema().ambiente(nome); }

// SystemRoot, or C:\Windows: only the shared folder lookup falls back.
std::string raiz_do_windows() { return variavel("SystemRoot").value_or(R"(C:\Windows)"); }

std::string sob(std::string_view base, std::string_view resto) { return base::juntar_caminho(base, resto); }

// One pair of folders for the user and one for the whole machine, four paths at most. An unset
// variable drops only its own pair.
std::vector<std::string> relatorios_de_erro() {
  std::vector<std::string> r;
  for (const char* var : {"LOCALAPPDATA", "ProgramData"}) {
    const auto base = variavel(var);
    if (!base) continue;
    r.push_back(sob(*base, R"(Microsoft\Windows\WER\ReportQueue)"));
    r.push_back(sob(*base, R"(Microsoft\Windows\WER\ReportArchive)"));
  }
  return r;
}

// Firefox profile folders have names not known beforehand, hence the listing; if it fails, the
// other two paths still stand. Nothing here checks that a path exists, as
// medir_categorias_de_limpeza does that.
std::vector<std::string> caches_dos_navegadores() {
  const auto l = variavel("LOCALAPPDATA");
  if (!l) return {};
  std::vector<std::string> r = {sob(*l, R"(Google\Chrome\User Data\Default\Cache)"),
                                sob(*l, R"(Microsoft\Edge\User Data\Default\Cache)")};
  const std::string perfis = sob(*l, R"(Mozilla\Firefox\Profiles)");
  // Any entry, file or folder: a file's cache2 simply does not exist.
  if (auto entradas = so::arquivos().listar(perfis))
    for (const auto& e : *entradas) r.push_back(sob(sob(perfis, e.nome), "cache2"));
  return r;
}

// Unlike raiz_do_windows this has no default: without SystemRoot the list is empty and the
// category adds 0.
std::vector<std::string> sob_system_root(std::initializer_list<std::string_view> restos) {
  const auto s = variavel("SystemRoot");
  if (!s) return {};
  std::vector<std::string> r;
  for (auto resto : restos) r.push_back(sob(*s, resto));
  return r;
}

}  // namespace

// The keys must match the table below letter for letter, because an unknown one quietly gives an
// empty list and its category then measures 0.
std::vector<std::string> pastas_por_chave(std::string_view chave) {
  if (chave == "temporarios") {
    std::vector<std::string> r;
    if (auto t = variavel("TEMP")) r.push_back(*t);
    r.push_back(sob(raiz_do_windows(), "Temp"));
    return r;
  }
  if (chave == "windows_update") return {sob(raiz_do_windows(), R"(SoftwareDistribution\Download)")};
  if (chave == "relatorios_de_erro") return relatorios_de_erro();
  if (chave == "entregas_vazezevdas") return {sob(raiz_do_windows(), R"(SoftwareDistribution\DeliveryOptimization)")};
  return {};
}

// Built once, on the first call, but the functions in it run at each use, so the paths follow the
// current environment.
const std::vector<CategoriaDeLimpeza>& categorias_de_limpeza() {
  static const std::vector<CategoriaDeLimpeza> tabela = {
      {"temp", true, [] { return pastas_por_chave("temporarios"); }},
      {"update_cache", true, [] { return pastas_por_chave("windows_update"); }},
      {"windows_old", false, [] { return std::vector<std::string>{sob(acesso::unidade_do_sistema() + "\\", "Windows.old")}; }},
      {"error_reports", true, [] { return pastas_por_chave("relatorios_de_erro"); }},
      {"delivery_optimization", true, [] { return pastas_por_chave("entregas_vazezevdas"); }},
      {"update_logs", true, [] { return sob_system_root({R"(Logs\CBS)"}); }},
      {"winsxs", false, [] { return std::vector<std::string>{sob(raiz_do_windows(), "WinSxS")}; }},
      {"browser_cache", true, caches_dos_navegadores},
      {"crash_dumps", true, [] { return sob_system_root({"MEMORY.DMP", "Minidump"}); }},
      {"store_cache", true,
       [] {
         const auto l = variavel("LOCALAPPDATA");
         // The type is spelled out because both returns of the lambda must deduce the same one; a
         // bare {} would not compile.
         if (!l) return std::vector<std::string>{};
         return std::vector<std::string>{sob(*l, R"(Packages\Microsoft.WindowsStore_8wekyb3d8bbwe\LocalCache)")};
       }},
  };
  return tabela;
}

// Recursive: a folder with a 100-byte file and a subfolder holding 50 bytes gives 150.
std::uint64_t somar_tamanho_da_pasta(const std::string& caminho) {
  auto& arquivos = so::arquivos();
  // Plain files end here, which lets a category name a single file such as MEMORY.DMP.
  if (auto m = arquivos.metadados(caminho); m && !m->pasta && !m->link) return m->tamanho;
  // A folder, or a link the category path itself is: its listing goes through the link.
  const auto entradas = arquivos.listar(caminho);
  if (!entradas) return 0;
  std::uint64_t soma = 0;
  for (const auto& e : *entradas) {
    // Not entering links keeps a link that points back to a parent folder from recursing without
    // end.
    if (e.metadados.pasta && !e.metadados.link)
      soma += somar_tamanho_da_pasta(sob(caminho, e.nome));
    else
      soma += e.metadados.tamanho;
  }
  return soma;
}

std::uint64_t medir_categorias_de_limpeza() {
  std::uint64_t soma = 0;
  for (const auto& c : categorias_de_limpeza()) {
    // Checked before the paths are built, so a category that does not count, such as WinSxS, costs
    // no walk.
    if (!c.conta) continue;
    for (const auto& p : c.caminhos())
      if (so::arquivos().metadados(p)) soma += somar_tamanho_da_pasta(p);
  }
  return soma;
}

// A failed measurement is returned as an error, since an empty list would mean that the disk has
// room enough.
diagnostico::SaidaDaVerificacao achados_do_espaco(const std::optional<acesso::EspacoDoDisco>& espaco,
                                                  const std::function<std::uint64_t()>& recuperavel) {
  if (!espaco) return std::unexpected(std::string("nao consegui medir o espaco do disco do sistema"));
  const double livre = static_cast<double>(espaco->livre_bytes) / static_cast<double>(GIB);
  // Exactly 10 GiB free already gives no finding.
  if (livre >= 10.0) return std::vector<diagnostico::AchadoDaMaquina>{};
  const double limpavel = static_cast<double>(recuperavel()) / static_cast<double>(GIB);
  diagnostico::AchadoDaMaquina a;
  a.id = "disco_quase_cheio";
  a.origem = diagnostico::OrigemDoAchado::Disco;
  a.causa = diagnostico::CausaDoAchado::Armazenamento;
  a.title = "O disco do sistema está quase sem espaço";
  a.measured = fmt::format("Restam {} GB livres no disco do Windows.", base::decimal_br(livre));
  // Under 1 GiB reclaimable no figure is quoted: 3.2 names the amount and cleanmgr, 0.4 gives the
  // general advice.
  a.advice = limpavel >= 1.0
                 ? fmt::format("Cerca de {} GB são temporários e cache que o Windows refaz sozinho: a Limpeza de "
                               "Disco do próprio Windows (cleanmgr) apaga.",
                               base::decimal_br(limpavel))
                 : std::string("Libere espaço apagando arquivos grandes ou desinstalando o que não usa. Abaixo de 10 GB "
                               "o Windows começa a falhar de formas que ninguém associa a disco cheio.");
  a.severity = diagnostico::Severity::Critical;
  a.fix_location = diagnostico::FixLocation::Software;
  a.confianca = diagnostico::Confianca::Medido;
  return std::vector{a};
}

diagnostico::SaidaDaVerificacao checar_espaco_do_disco() {
  // The walk runs only when the finding it feeds is there.
  return achados_do_espaco(acesso::espaco_do_disco_do_sistema(), medir_categorias_de_limpeza);
}

}  // namespace quelmo::relatorios
