// Serving the embedded pages: lookup by exact path, content types, the policy on HTML answers only,
// a fresh style nonce per answer, and a table that holds exactly the front end's build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "casca/contexto_da_aplicacao.hpp"
#include "casca/paginas.hpp"

namespace quelmo::casca {
namespace {

namespace fs = std::filesystem;

// Built on first use and shared by the tests below. The member is copied or moved out of the
// temporary context into the static, so the returned reference stays valid until the program ends.
const PoliticaDeSeguranca& politica() {
  static const auto p = gerar_contexto_da_aplicacao().politica;
  return p;
}

// The sources of one directive in a policy header.
std::string diretiva(const std::string& cabecalho, const std::string& nome) {
  // The name must stand at the start or right after "; " and be followed by a space, so asking for
  // script-src cannot match inside a longer directive name. Group 2 runs up to the next semicolon:
  // "default-src 'self'; script-src 'self' 'x'" gives "'self' 'x'". A missing directive gives an
  // empty string.
  std::smatch m;
  if (std::regex_search(cabecalho, m, std::regex("(^|; )" + nome + " ([^;]*)"))) return m[2];
  return "";
}

// Returns capture group 1 of each match, in text order, so the pattern needs at least one group.
// The captures are copied into strings, which lets a caller pass a temporary text.
std::vector<std::string> nonces_em(const std::string& texto, const std::regex& padrao) {
  std::vector<std::string> r;
  for (auto it = std::sregex_iterator(texto.begin(), texto.end(), padrao); it != std::sregex_iterator(); ++it)
    r.push_back((*it)[1]);
  return r;
}

// A query or fragment is cut before the lookup, but the path itself is not normalised: case, a
// missing or doubled slash, a trailing slash and "/./" all miss, and "/" does not fall back to the
// index page.
TEST(PaginasEmbutidas, AchaSoOCaminhoExato) {
  struct Caso {
    const char* endereco;
    int status;
  } casos[] = {
      {"/index.html", 200},        {"/overlay.html", 200},          {"/mira.html", 200},
      {"/quelmo-logo.svg", 200},   {"/mira.html#eyJjb3IiOiJ2In0", 200}, {"/index.html?x=1", 200},
      {"index.html", 404},         {"/INDEX.HTML", 404},            {"/index.html/", 404},
      {"/", 404},                  {"", 404},                       {"/assets", 404},
      {"/assets/", 404},           {"//index.html", 404},           {"/./index.html", 404},
      {"/__quelmo/internos.js", 404},  // the host's own script is not part of the table
  };
  for (const auto& c : casos) {
    const auto r = servir_pagina(c.endereco, politica());
    EXPECT_EQ(r.status, c.status) << c.endereco;
    // A miss must carry no policy at all, not an empty one.
    if (r.status == 404) {
      EXPECT_FALSE(r.politica) << c.endereco;
    }
  }
  // The fragment never reaches the lookup: the crosshair page comes whole.
  EXPECT_EQ(servir_pagina("/mira.html#eyJjb3IiOiJ2In0", politica()).corpo.size(),
            servir_pagina("/mira.html", politica()).corpo.size());
}

// An explicit br entry outranks the wildcard in either order, so "*, br;q=0" and "br;q=0, *" both
// refuse. The name is matched whole and without regard to case, and a weight of zero in any
// spelling means no.
TEST(PaginasEmbutidas, AceitaBrotliSoQuandoOCabecalhoOAceita) {
  struct Caso {
    const char* cabecalho;
    bool aceita;
  } casos[] = {
      {"gzip, deflate, br, zstd", true}, {"br", true},          {"BR;q=0.5", true},    {" gzip ,br ", true},
      {"*", true},                       {"br;q=0", false},     {"br; q=0.000", false}, {"gzip, deflate", false},
      {"", false},                       {"brotli, gzip", false}, {"*, br;q=0", false}, {"br;q=0, *", false},
      {"identity;q=0, *;q=0.1", true},
  };
  for (const auto& c : casos) EXPECT_EQ(aceita_brotli(c.cabecalho), c.aceita) << '"' << c.cabecalho << '"';
}

// Only what follows the last dot of the last path segment counts, in lower case:
// "/pasta.d/arquivo" has no extension, and "/x.html.br" is not HTML. Anything unknown falls back
// to a plain byte stream.
TEST(PaginasEmbutidas, TipoDeConteudoPelaExtensao) {
  struct Caso {
    const char* caminho;
    const char* tipo;
  } casos[] = {
      {"/index.html", "text/html; charset=utf-8"},   {"/assets/a-B1.js", "text/javascript; charset=utf-8"},
      {"/assets/a.css", "text/css; charset=utf-8"},  {"/quelmo-logo.svg", "image/svg+xml"},
      {"/zeb.png", "image/png"},                     {"/previas/rua.jpg", "image/jpeg"},
      {"/x.jpeg", "image/jpeg"},                     {"/geist-variavel.woff2", "font/woff2"},
      {"/LEIA", "application/octet-stream"},         {"/pasta.d/arquivo", "application/octet-stream"},
      {"/x.HTML", "application/octet-stream"},       {"/x.html.br", "application/octet-stream"},
  };
  for (const auto& c : casos) EXPECT_EQ(tipo_de_conteudo(c.caminho), c.tipo) << c.caminho;
  // Every file of the build is served with the type of its own extension.
  for (const auto& a : arquivos_embutidos()) {
    const auto r = servir_pagina(a.caminho, politica());
    EXPECT_EQ(r.status, 200) << a.caminho;
    EXPECT_EQ(r.tipo, tipo_de_conteudo(a.caminho)) << a.caminho;
  }
}

TEST(PaginasEmbutidas, APoliticaViajaSoNasRespostasHtml) {
  const std::string base = politica_em_texto(politica());
  for (const auto& a : arquivos_embutidos()) {
    const auto r = servir_pagina(a.caminho, politica());
    const bool html = std::string_view(a.caminho).ends_with(".html");
    EXPECT_EQ(r.politica.has_value(), html) << a.caminho;
    // Only the console page is compared with the unchanged policy, because the other two entry
    // pages get a nonce in their style-src.
    if (html && a.caminho == "/index.html") {
      EXPECT_EQ(*r.politica, base);
    }
  }
  // The host's injected-script hashes join script-src and nothing else.
  const std::vector<std::string> hashes{"sha256-AAAA", "sha256-BBBB"};
  const auto r = servir_pagina("/index.html", politica(), hashes);
  ASSERT_TRUE(r.politica);
  // The whole directive is compared, so the hashes must come after 'self', in the order given,
  // each in single quotes.
  EXPECT_EQ(diretiva(*r.politica, "script-src"), "'self' 'sha256-AAAA' 'sha256-BBBB'");
  EXPECT_EQ(diretiva(*r.politica, "style-src"), "'self' 'unsafe-inline'");
}

TEST(PaginasEmbutidas, CadaRespostaDaPaginaComMarcaTemSeuProprioNonce) {
  const std::regex no_corpo("nonce=\"([^\"]+)\"");
  const std::regex na_politica("'nonce-([^']+)'");
  for (const char* pagina : {"/overlay.html", "/mira.html"}) {
    const auto a = servir_pagina(pagina, politica());
    const auto b = servir_pagina(pagina, politica());
    ASSERT_TRUE(a.politica && b.politica) << pagina;
    for (const auto* r : {&a, &b}) {
      // The placeholder must be gone from the body. Left in place, it would be the same in each
      // answer.
      EXPECT_EQ(r->corpo.find(MARCA_DO_NONCE), std::string::npos) << pagina;
      const auto corpo = nonces_em(r->corpo, no_corpo);
      // This has to be an assertion that stops the test, since corpo[0] is read below.
      ASSERT_EQ(corpo.size(), 1u) << pagina;
      // A browser applies the inline style only if its nonce is also in the header, so body and
      // style-src must carry the same single value.
      EXPECT_EQ(nonces_em(diretiva(*r->politica, "style-src"), na_politica), corpo) << pagina;
      EXPECT_GE(corpo[0].size(), 22u);
    }
    // Two requests for the same page must differ, which fails if the nonce is made once and
    // reused.
    EXPECT_NE(nonces_em(a.corpo, no_corpo), nonces_em(b.corpo, no_corpo)) << pagina;
  }
  // The console page has no inline style: its style-src keeps 'unsafe-inline' and no nonce.
  const auto console = servir_pagina("/index.html", politica());
  ASSERT_TRUE(console.politica);
  EXPECT_EQ(console.politica->find("nonce-"), std::string::npos);
}

TEST(PaginasEmbutidas, ATabelaEhAConstrucaoDoFrontInteira) {
  const fs::path dist = QUELMO_DIST_DAS_PAGINAS;
  std::set<std::string> no_disco;
  // The generic form uses forward slashes on Windows too, and the added leading slash matches the
  // table's keys, as in "/assets/a.css".
  for (const auto& e : fs::recursive_directory_iterator(dist))
    if (e.is_regular_file()) no_disco.insert("/" + fs::relative(e.path(), dist).generic_string());
  std::set<std::string> na_tabela;
  for (const auto& a : arquivos_embutidos()) na_tabela.emplace(a.caminho);
  // Comparing whole sets catches both a file missing from the table and a stale entry whose file
  // has left the build.
  EXPECT_EQ(na_tabela, no_disco);
  for (const auto& a : arquivos_embutidos()) {
    // The leading slash is dropped because joining a folder with a rooted path would discard the
    // folder. Binary mode keeps line endings from being translated before the byte comparison.
    std::ifstream f(dist / std::string(a.caminho).substr(1), std::ios::binary);
    const std::string esperado((std::istreambuf_iterator<char>(f)), {});
    auto conteudo = conteudo_do_arquivo(a);
    ASSERT_TRUE(conteudo.has_value()) << a.caminho << ": " << conteudo.error();
    EXPECT_EQ(*conteudo, esperado) << a.caminho;
  }
  // The set comparison would still pass if the build itself lacked a page, so the three entry
  // pages are looked up by name.
  for (const char* entrada : {"/index.html", "/overlay.html", "/mira.html"})
    EXPECT_TRUE(achar_arquivo_embutido(entrada)) << entrada;
}

TEST(PaginasEmbutidas, BrotliEstragadoOuDeOutroTamanhoFalha) {
  const auto* a = achar_arquivo_embutido("/index.html");
  ASSERT_TRUE(a);
  // A copy of the compressed bytes, since the test cuts it in half further down.
  std::vector<std::uint8_t> dados(a->dados, a->dados + a->tamanho);
  // The declared size must match exactly: valid data fails when the expected length is one byte
  // too long or one too short.
  EXPECT_FALSE(descomprimir_brotli(dados, a->tamanho_original + 1));
  EXPECT_FALSE(descomprimir_brotli(dados, a->tamanho_original - 1));
  dados.resize(dados.size() / 2);
  EXPECT_FALSE(descomprimir_brotli(dados, a->tamanho_original));
  EXPECT_FALSE(descomprimir_brotli(std::vector<std::uint8_t>{0xff, 0xff, 0xff}, 10));
}

}  // namespace
}  // namespace quelmo::casca
