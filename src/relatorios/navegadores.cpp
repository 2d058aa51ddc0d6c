// The Chromium-based browsers with data on this account: memory of their processes, the default for
// web links, and per profile the caches, extensions and site data. Only sizes, folder names and
// manifest.json are read; cookies, history, logins and site storage are never opened, and no link
// or junction is entered.
#include <algorithm>
#include <array>
#include <map>

#include "acesso/registro.hpp"
#include "acesso/sondas.hpp"
#include "base/json.hpp"
#include "base/textos.hpp"
#include "jogos/instalacao_do_fivem.hpp"
#include "relatorios/levantamento.hpp"
#include "so/plataforma.hpp"

namespace quelmo::relatorios {
namespace {

struct NavegadorConhecido {
  std::string_view nome;
  std::string_view programa;
  std::string_view dados;  // below LOCALAPPDATA
};

constexpr std::array<NavegadorConhecido, 5> NAVEGADORES{{
    {"Google Chrome", "chrome.exe", R"(Google\Chrome\User Data)"},
    {"Microsoft Edge", "msedge.exe", R"(Microsoft\Edge\User Data)"},
    {"Brave", "brave.exe", R"(BraveSoftware\Brave-Browser\User Data)"},
    {"Vivaldi", "vivaldi.exe", R"(Vivaldi\User Data)"},
    {"Opera", "opera.exe", R"(Programs\Opera\User Data)"},
}};
constexpr std::array<std::string_view, 6> PROGRAMAS_PADRAO{"chrome.exe", "msedge.exe", "brave.exe",
                                                           "vivaldi.exe", "opera.exe", "firefox.exe"};
constexpr std::array<std::string_view, 6> PASTAS_DE_CACHE{"Cache",           "Code Cache",       "GPUCache",
                                                          "DawnGraphiteCache", "DawnWebGPUCache", "Shared Dictionary"};
constexpr std::array<std::string_view, 3> PASTAS_DE_DADOS{"IndexedDB", "Local Storage", "Local Extension Settings"};
constexpr std::uint64_t MAIOR_MANIFESTO = 1024 * 1024;
constexpr double MIB = 1048576.0;

std::optional<so::Metadados> metadados(const std::string& caminho) {
  auto m = so::arquivos().metadados(caminho);
  if (!m) return std::nullopt;
  return *m;
}
bool e_pasta_de_verdade(const std::string& caminho) {
  auto m = metadados(caminho);
  return m && m->pasta && !m->link;
}
bool e_arquivo_de_verdade(const std::string& caminho) {
  auto m = metadados(caminho);
  return m && !m->pasta && !m->link;
}

// Sizes from the listing; a link is counted by its own size and never walked, the start included.
std::uint64_t tamanho(const std::string& pasta) {
  return e_pasta_de_verdade(pasta) ? jogos::medir_tamanho_da_pasta(pasta) : 0;
}

std::vector<so::EntradaDePasta> listar(const std::string& pasta) {
  auto l = so::arquivos().listar(pasta);
  return l ? std::move(*l) : std::vector<so::EntradaDePasta>{};
}

std::map<std::string, double> memoria_por_programa() {
  std::map<std::string, double> r;
  auto lista = so::informacao().processos();
  if (!lista) return r;
  for (const auto& p : *lista)
    r[base::minusculas(base::utf8_com_substituicao(p.nome))] += static_cast<double>(p.memoria_bytes) / MIB;
  return r;
}

std::optional<std::string_view> programa_padrao() {
  auto progid = acesso::ler_valor_do_registro(
      "HKCU", R"(SOFTWARE\Microsoft\Windows\Shell\Associations\UrlAssociations\https\UserChoice)", "ProgId");
  if (!progid || progid->kind != mudancas::TipoDeValorAnterior::Text) return std::nullopt;
  auto v = so::registro().ler(so::Raiz::HKCR, progid->texto + R"(\shell\open\command)", "");
  if (!v) return std::nullopt;
  const auto comando = acesso::valor_anterior_de(*v);
  if (comando.kind != mudancas::TipoDeValorAnterior::Text) return std::nullopt;
  const std::string linha = base::minusculas(comando.texto);
  for (auto p : PROGRAMAS_PADRAO)
    if (linha.find(p) != std::string::npos) return p;
  return std::nullopt;
}

bool nome_de_extensao(std::string_view nome) {
  return nome.size() == 32 && std::all_of(nome.begin(), nome.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool manifesto_valido(std::string_view texto) {
  using json::LeitorDeObjeto;
  using json::Valor;
  auto r = json::ler_texto<bool>(texto, [](const Valor& v) -> Resultado<bool> {
    LeitorDeObjeto l(v, "struct Manifest");
    l.recusar_forma_de_array();
    (void)l.opcional<std::string>("name");
    (void)l.opcional<std::string>("version");
    (void)l.opcional<std::string>("default_locale");
    (void)l.opcional_com<bool>("permissions", [](const Valor& x) -> Resultado<bool> {
      if (!x.e_array()) return x.erro_tipo("a sequence");
      return true;
    });
    (void)l.opcional_com<bool>("host_permissions", [](const Valor& x) -> Resultado<bool> {
      if (!x.e_array()) return x.erro_tipo("a sequence");
      return true;
    });
    return l.concluir(true);
  });
  return r.has_value();
}

// Component by component, names by character code: 1.9.0_0 sorts after 1.10.0_0.
bool conta_como_extensao(const std::string& pasta, std::string_view nome) {
  if (!nome_de_extensao(nome) || !e_pasta_de_verdade(pasta)) return false;
  std::optional<std::string> ultima;
  for (const auto& v : listar(pasta)) {
    if (v.metadados.link) continue;
    if (!e_arquivo_de_verdade(base::juntar_caminho(base::juntar_caminho(pasta, v.nome), "manifest.json"))) continue;
    if (!ultima || v.nome > *ultima) ultima = v.nome;
  }
  if (!ultima) return false;
  const std::string manifesto = base::juntar_caminho(base::juntar_caminho(pasta, *ultima), "manifest.json");
  auto m = metadados(manifesto);
  if (!m || m->tamanho > MAIOR_MANIFESTO) return false;
  auto texto = so::arquivos().ler(manifesto);
  if (!texto || texto->size() > MAIOR_MANIFESTO) return false;
  return manifesto_valido(*texto);
}

PerfilDoNavegador medir_perfil(const std::string& perfil, std::uint64_t& dados_de_sites) {
  PerfilDoNavegador p;
  for (auto c : PASTAS_DE_CACHE) p.cache_bytes += tamanho(base::juntar_caminho(perfil, c));
  const std::uint64_t scripts = tamanho(base::juntar_caminho(base::juntar_caminho(perfil, "Service Worker"), "ScriptCache"));
  p.cache_bytes += scripts;
  std::uint64_t dados = scripts;
  for (auto d : PASTAS_DE_DADOS) dados += tamanho(base::juntar_caminho(perfil, d));
  dados_de_sites += dados;
  const std::string extensoes = base::juntar_caminho(perfil, "Extensions");
  if (e_pasta_de_verdade(extensoes))
    for (const auto& e : listar(extensoes))
      p.extensoes += conta_como_extensao(base::juntar_caminho(extensoes, e.nome), e.nome);
  return p;
}

}  // namespace

SecaoDeNavegadores levantar_navegadores() {
  const auto memoria = memoria_por_programa();
  const auto padrao = programa_padrao();
  const std::string base_dos_dados = so::sistema().ambiente("LOCALAPPDATA").value_or("");

  SecaoDeNavegadores s;
  std::uint64_t dados_de_sites = 0;
  for (const auto& n : NAVEGADORES) {
    const std::string pasta = base_dos_dados.empty() ? std::string(n.dados) : base::juntar_caminho(base_dos_dados, n.dados);
    if (!e_pasta_de_verdade(pasta)) continue;
    NavegadorEncontrado achado;
    achado.nome = std::string(n.nome);
    if (auto it = memoria.find(std::string(n.programa)); it != memoria.end()) achado.memoria_mb = it->second;
    achado.padrao = padrao && *padrao == n.programa;
    for (const auto& e : listar(pasta)) {
      if (e.metadados.link || !e.metadados.pasta) continue;
      const std::string perfil = base::juntar_caminho(pasta, e.nome);
      if (!e_arquivo_de_verdade(base::juntar_caminho(perfil, "Preferences"))) continue;
      achado.perfis.push_back(medir_perfil(perfil, dados_de_sites));
    }
    s.memoria_total_mb += achado.memoria_mb;
    s.encontrados.push_back(std::move(achado));
  }
  std::stable_sort(s.encontrados.begin(), s.encontrados.end(),
                   [](const auto& a, const auto& b) { return a.memoria_mb > b.memoria_mb; });
  const double fisica_mb = acesso::resumo_de_hardware().memoria_gb * 1024;
  s.memoria_pct = fisica_mb > 0 ? s.memoria_total_mb / fisica_mb * 100 : 0;
  s.dados_de_sites_mb = static_cast<double>(dados_de_sites) / MIB;
  return s;
}

}  // namespace quelmo::relatorios
