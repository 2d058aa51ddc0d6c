/*
 * Turns version texts into numbers, shows them in the public numbering and compares the running
 * version with the latest published release. `versao_mais_nova` does the request and hands the raw
 * answer to `ler_versao_publicada`, which needs no network. A failure along that path ends in a
 * default record, whose comparison is NaoSei, so no error reaches the caller.
 */
#include "comunidade/versao.hpp"

#include <fmt/core.h>

#include "acesso/brancos.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "base/json.hpp"
#include "base/numeros.hpp"
#include "comunidade/servidor.hpp"

namespace quelmo::comunidade {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t LIMITE_DO_REGISTRO = 1u << 20;

// The slash closing the prefix makes host and repository match whole, so a longer name that merely
// starts alike is refused. Blanks, control characters and backslashes are refused before the
// address is parsed.
bool pagina_permitida(std::string_view url) {
  const std::string prefixo = fmt::format("https://{}/{}/releases/", host_das_paginas_de_versoes(), REPOSITORIO_DE_VERSOES);
  if (!url.starts_with(prefixo)) return false;
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == '\\' || c == 0x7F) return false;
  return so::ler_endereco_https(url).has_value();
}

Comparacao comparar(std::vector<std::uint32_t> a, std::vector<std::uint32_t> b) {
  const auto n = std::max(a.size(), b.size());
  a.resize(n, 0);
  b.resize(n, 0);
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return b[i] > a[i] ? Comparacao::HaVersaoNova : Comparacao::NaoHaNova;
  return Comparacao::NaoHaNova;
}

}  // namespace

std::optional<std::vector<std::uint32_t>> ler_numeros_da_versao(std::string_view t) {
  t = acesso::aparar_brancos(t);
  while (!t.empty() && (t.front() == 'v' || t.front() == 'V')) t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::vector<std::uint32_t> r;
  for (;;) {
    const auto ponto = t.find('.');
    auto n = base::numero_u32(acesso::aparar_brancos(t.substr(0, ponto)));
    if (!n) return std::nullopt;
    r.push_back(*n);
    if (ponto == std::string_view::npos) break;
    t.remove_prefix(ponto + 1);
  }
  return r;
}

std::optional<std::string> versao_exibida(std::string_view texto) {
  const auto n = ler_numeros_da_versao(texto);
  if (!n) return std::nullopt;
  const std::uint32_t maior = (*n)[0];
  const std::uint32_t menor = n->size() > 1 ? (*n)[1] : 0;
  const std::uint32_t correcao = n->size() > 2 ? (*n)[2] : 0;
  std::string r = fmt::format("{}.{}", maior >= 4 ? maior - 3 : maior, menor);
  if (correcao != 0) r += fmt::format(".{}", correcao);
  return r;
}

VersaoDoApp versao_do_app() {
  const std::string interna(acesso::VERSAO_DO_QUELMO);
  return {interna, versao_exibida(interna).value_or(interna), build_oficial()};
}

std::string_view nome_da_comparacao(Comparacao c) {
  switch (c) {
    case Comparacao::HaVersaoNova: return "HaVersaoNova";
    case Comparacao::NaoHaNova: return "NaoHaNova";
    case Comparacao::NaoSei: return "NaoSei";
  }
  return "NaoSei";
}

VersaoMaisNova ler_versao_publicada(const so::ResultadoHttps& resposta, std::string_view interna) {
  if (!resposta || resposta->status < 200 || resposta->status > 299) return {};
  const auto j = json::analisar(resposta->corpo);
  if (!j || !j->is_object()) return {};
  const auto tag = j->find("tag_name");
  if (tag == j->end() || !tag->is_string()) return {};
  const std::string publicada(acesso::aparar_brancos(tag->get<std::string>()));
  if (publicada.empty()) return {};
  VersaoMaisNova r;
  r.versao_publicada = publicada;
  r.versao_publicada_exibida = versao_exibida(publicada);
  // A refused page only leaves `pagina` empty; the comparison goes on.
  if (const auto url = j->find("html_url"); url != j->end() && url->is_string() && pagina_permitida(url->get<std::string>()))
    r.pagina = url->get<std::string>();
  const auto a = ler_numeros_da_versao(interna), b = ler_numeros_da_versao(publicada);
  // A tag such as "beta" still fills `versao_publicada`, but has no numbers, so the result is
  // NaoSei.
  r.comparacao = a && b ? comparar(*a, *b) : Comparacao::NaoSei;
  return r;
}

VersaoMaisNova versao_mais_nova() {
  auto cliente = montar_cliente(10s, LIMITE_DO_REGISTRO);
  if (!cliente) return {};
  const auto resposta = cliente->get(
      fmt::format("https://{}/repos/{}/releases/latest", host_da_api_de_versoes(), REPOSITORIO_DE_VERSOES),
      {{"Accept", "application/vnd.github+json"}});
  return ler_versao_publicada(resposta, acesso::VERSAO_DO_QUELMO);
}

}  // namespace quelmo::comunidade
