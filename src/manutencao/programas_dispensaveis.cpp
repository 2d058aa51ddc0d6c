#include "manutencao/programas_dispensaveis.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "acesso/programas.hpp"
#include "acesso/registro.hpp"
#include "base/textos.hpp"
#include "jogos/instalados.hpp"
#include "manutencao/motivo_da_recusa.hpp"
#include "scripts/manutencao_ps.hpp"
#include "scripts/trechos.hpp"

namespace quelmo::manutencao {
namespace {

constexpr std::array<std::string_view, 18> PALAVRAS_QUE_EXCLUEM = {
    "driver",      "chipset",   "audio",     "realtek",    "graphics",        "geforce",
    "radeon",      "runtime",   "redistributable", "redistributável", "framework", ".net",
    "visual c++",  "directx",   "update for", "security update", "hotfix",   "service pack"};

struct Dispensavel {
  std::string_view palavra;
  BloatwareKind tipo;
  std::string_view motivo;
};

constexpr std::string_view EM_TESTE = "Antivírus em teste que veio de fábrica.";
constexpr std::string_view JUNTO_DO_DEFENDER = "Antivírus de terceiro rodando junto com o Defender.";
constexpr std::string_view JOGOS_PATROCINADOS = "Plataforma de jogos patrocinada, pré-instalada de fábrica.";

constexpr std::array<Dispensavel, 22> PROGRAMAS_DISPENSAVEIS = {{
    {"hp support assistant", BloatwareKind::OemUtility, "Utilitário da HP que roda em segundo plano procurando atualizações."},
    {"hp jumpstart", BloatwareKind::OemUtility, "Assistente de configuração da HP, útil só na primeira semana de uso."},
    {"hp documentation", BloatwareKind::OemUtility, "Manuais da HP, disponíveis no site da fabricante."},
    {"dell supportassist", BloatwareKind::OemUtility, "Utilitário da Dell que roda em segundo plano verificando o computador."},
    {"dell digital delivery", BloatwareKind::OemUtility, "Entregador de software da Dell, usado só na primeira configuração."},
    {"dell customer connect", BloatwareKind::OemUtility, "Canal de comunicação comercial da Dell."},
    {"lenovo vantage", BloatwareKind::OemUtility, "Painel da Lenovo com atualizações e propaganda de acessórios."},
    {"lenovo now", BloatwareKind::OemUtility, "Ofertas da Lenovo apresentadas dentro do Windows."},
    {"acer care center", BloatwareKind::OemUtility, "Painel da Acer que roda em segundo plano."},
    {"acer jumpstart", BloatwareKind::OemUtility, "Assistente inicial da Acer."},
    {"asus giftbox", BloatwareKind::OemUtility, "Vitrine de aplicativos patrocinados da ASUS."},
    {"asus webstorage", BloatwareKind::OemUtility, "Armazenamento em nuvem da ASUS, em teste."},
    {"mcafee", BloatwareKind::TrialSecurity,
     "Antivírus em teste que veio de fábrica. Expira e passa a pedir renovação — e brigar com o Defender enquanto "
     "isso."},
    {"norton security", BloatwareKind::TrialSecurity, EM_TESTE},
    {"norton 360", BloatwareKind::TrialSecurity, EM_TESTE},
    {"avast free", BloatwareKind::TrialSecurity, JUNTO_DO_DEFENDER},
    {"avg antivirus", BloatwareKind::TrialSecurity, JUNTO_DO_DEFENDER},
    {"wildtangent", BloatwareKind::Sponsored, JOGOS_PATROCINADOS},
    {"wild tangent", BloatwareKind::Sponsored, JOGOS_PATROCINADOS},
    {PALAVRA_DO_SITE_DE_HOTEIS, BloatwareKind::Sponsored, "Atalho comercial pré-instalado."},
    {"keeper password", BloatwareKind::Sponsored, "Gerenciador de senhas em teste, pré-instalado de fábrica."},
    {"expressvpn", BloatwareKind::Sponsored, "VPN em teste, pré-instalada de fábrica."},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 10> APPS_DA_LOJA_DISPENSAVEIS = {{
    {"Microsoft.BingNews", "Notícias da Microsoft, pré-instalado."},
    {"Microsoft.BingWeather", "Previsão do tempo da Microsoft, pré-instalado."},
    {"Microsoft.GetHelp", "Assistente de suporte da Microsoft."},
    {"Microsoft.Getstarted", "Tour de boas-vindas do Windows."},
    {"Microsoft.MicrosoftSolitaireCollection", "Coleção de paciência, com anúncios."},
    {"Microsoft.MicrosoftOfficeHub", "Atalho para comprar o Office."},
    {"Microsoft.MixedReality.Portal", "Portal de realidade mista, sem uso sem o óculos."},
    {"Microsoft.People", "Agenda de contatos, substituída pelo Outlook."},
    {"Microsoft.SkypeApp", "Skype pré-instalado, descontinuado pela Microsoft."},
    {"Clipchamp.Clipchamp", "Editor de vídeo pré-instalado."},
}};

constexpr std::string_view SUJEITO_DA_LOJA = "Não consegui ler os aplicativos da Microsoft Store";
constexpr std::string_view NAO_REMOVE = "Não foi possível remover: ";

const std::string_view* descricao_da_loja(std::string_view nome) {
  for (const auto& [n, d] : APPS_DA_LOJA_DISPENSAVEIS)
    if (n == nome) return &d;
  return nullptr;
}

bool tem_a_palavra(std::string_view texto, std::string_view parte) { return texto.find(parte) != std::string_view::npos; }

// The listing run; the error is the text that follows the subject (": ..." included).
Resultado<std::vector<RawAppx>> listar_appx(std::string_view script) {
  auto r = acesso::rodar_powershell(script, 120);
  if (!r) return falha(": " + r.error());
  if (!r->sucesso) return falha(": " + std::string(motivo_da_recusa(*r)));
  return ler_lista_de_appx(r->saida_padrao);
}

Resultado<std::vector<ProgramaInstalado>> ler_programas_instalados() {
  std::vector<ProgramaInstalado> r;
  for (const auto& raiz : jogos::CHAVES_DE_DESINSTALACAO) {
    auto subchaves = jogos::listar_subchaves_do_registro(raiz.hive, raiz.caminho);
    if (!subchaves) return falha(subchaves.error());
    for (const auto& s : *subchaves) {
      const std::string chave = std::string(raiz.caminho) + "\\" + s;
      const auto nome = acesso::ler_valor_do_registro(raiz.hive, chave, "DisplayName");
      if (!nome || nome->kind != mudancas::TipoDeValorAnterior::Text) continue;
      const std::string_view aparado = acesso::aparar_brancos(nome->texto);
      if (aparado.empty()) continue;
      ProgramaInstalado p{std::string(aparado), {}, 0};
      if (auto v = acesso::ler_valor_do_registro(raiz.hive, chave, "EstimatedSize");
          v && v->kind == mudancas::TipoDeValorAnterior::Dword)
        p.tamanho_kb = v->dword;
      if (auto v = acesso::ler_valor_do_registro(raiz.hive, chave, "Publisher");
          v && v->kind == mudancas::TipoDeValorAnterior::Text)
        p.publisher = v->texto;
      r.push_back(std::move(p));
    }
  }
  return r;
}

}  // namespace

std::string_view nome_do_tipo(BloatwareKind k) { return json::nome_da_variante(k); }

Resultado<std::vector<RawAppx>> ler_lista_de_appx(std::string_view saida) {
  const std::string_view texto = acesso::aparar_brancos(saida);
  if (texto.empty()) return falha(": a consulta não devolveu resposta");
  const auto inesperado = [](std::string_view porque) {
    return falha(fmt::format(": a resposta veio num formato inesperado ({})", porque));
  };
  auto doc = json::analisar(texto);
  if (!doc) return inesperado(doc.error());
  if (!doc->is_array()) return inesperado("não veio uma lista de pacotes");
  std::vector<RawAppx> r;
  for (const auto& o : *doc) {
    if (!o.is_object()) return inesperado("um pacote não veio como objeto");
    RawAppx a;
    for (auto [chave, destino] : {std::pair{"Name", &a.name}, std::pair{"PackageFullName", &a.package_full_name}}) {
      const auto it = o.find(chave);
      if (it == o.end() || it->is_null()) continue;
      if (!it->is_string()) return inesperado(fmt::format("o campo {} não é texto", chave));
      *destino = it->get<std::string>();
    }
    if (const auto it = o.find("NonRemovable"); it != o.end() && !it->is_null()) {
      if (!it->is_boolean()) return inesperado("o campo NonRemovable não é verdadeiro ou falso");
      a.non_removable = it->get<bool>();
    }
    r.push_back(std::move(a));
  }
  return r;
}

BloatwareReport montar_relatorio(const std::vector<ProgramaInstalado>& programas, const std::vector<RawAppx>& appx,
                                 std::vector<std::string> lacunas) {
  BloatwareReport r;
  r.programs_scanned = programas.size();
  r.lacunas = std::move(lacunas);
  for (const auto& p : programas) {
    const std::string busca = base::minusculas(p.name + " " + p.publisher);
    if (std::any_of(PALAVRAS_QUE_EXCLUEM.begin(), PALAVRAS_QUE_EXCLUEM.end(),
                    [&](std::string_view w) { return tem_a_palavra(busca, w); }))
      continue;
    const auto linha = std::find_if(PROGRAMAS_DISPENSAVEIS.begin(), PROGRAMAS_DISPENSAVEIS.end(),
                                    [&](const Dispensavel& d) { return tem_a_palavra(busca, d.palavra); });
    if (linha == PROGRAMAS_DISPENSAVEIS.end()) continue;
    BloatwareItem i{p.name, p.publisher, linha->tipo, std::nullopt, std::string(linha->motivo), std::nullopt, false};
    if (p.tamanho_kb != 0) i.size_mb = static_cast<double>(p.tamanho_kb) * 0.0009765625;
    r.items.push_back(std::move(i));
  }
  for (const auto& a : appx) {
    if (!a.name) continue;
    const std::string_view* d = descricao_da_loja(*a.name);
    if (!d) continue;
    r.items.push_back({*a.name, "Microsoft Store", BloatwareKind::StoreApp, std::nullopt,
                       std::string(*d) + " Pode ser reinstalado pela Loja quando quiser.", a.package_full_name, true});
  }
  std::stable_sort(r.items.begin(), r.items.end(), [](const BloatwareItem& a, const BloatwareItem& b) {
    if (a.size_mb.has_value() != b.size_mb.has_value()) return a.size_mb.has_value();
    return a.size_mb && *a.size_mb > *b.size_mb;
  });
  for (const auto& i : r.items) {
    if (i.size_mb)
      r.total_mb += *i.size_mb;
    else
      ++r.unmeasured;
  }
  return r;
}

Resultado<BloatwareReport> examinar_programas_dispensaveis() {
  auto programas = ler_programas_instalados();
  if (!programas) return falha(programas.error());
  std::vector<std::string> lacunas;
  auto appx = listar_appx(scripts::APPX);
  if (!appx) lacunas.push_back(std::string(SUJEITO_DA_LOJA) + appx.error());
  return montar_relatorio(*programas, appx ? *appx : std::vector<RawAppx>{}, std::move(lacunas));
}

bool identificador_de_pacote_valido(std::string_view id) {
  if (id.empty()) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
  });
}

Resultado<std::string> remover_app_da_loja(std::string_view pacote) {
  if (!identificador_de_pacote_valido(pacote)) return falha("Identificador de pacote inválido.");
  auto lista = listar_appx(scripts::APPX_REMOVIVEIS);
  if (!lista) return falha(std::string(NAO_REMOVE) + "não consegui ler os aplicativos desta conta" + lista.error());
  const auto achado = std::find_if(lista->begin(), lista->end(),
                                   [&](const RawAppx& a) { return a.package_full_name == std::optional<std::string>(pacote); });
  if (achado == lista->end())
    return falha("Não foi possível remover: o pacote não está instalado nesta conta.");
  if (!achado->name || !descricao_da_loja(*achado->name) || achado->non_removable.value_or(false))
    return falha("Este aplicativo não está entre os que o QUELMO remove.");
  const std::string script = trechos::preencher(scripts::REMOVER_APPX, {{"pacote", pacote}});
  auto r = acesso::rodar_script_powershell(script);
  if (!r) return falha(std::string(NAO_REMOVE) + r.error());
  return std::string("Aplicativo removido. Ele pode ser reinstalado pela Microsoft Store.");
}

Resultado<std::string> abrir_tela_de_apps() {
  // The bare name goes through the fixed table of tools, never PATH.
  auto r = acesso::rodar_comando("cmd", {"/c", "start", "", "ms-settings:appsfeatures"}, LIMITE_DA_TELA_DE_APPS_S);
  if (!r) return falha(r.error());
  return std::string("Tela de aplicativos do Windows aberta.");
}

}  // namespace quelmo::manutencao
