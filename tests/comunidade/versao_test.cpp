// The version read as numbers, its shown form, and the published release read against this version.
#include <gtest/gtest.h>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "comunidade/versao.hpp"

namespace quelmo::comunidade {
namespace {

using Numeros = std::optional<std::vector<std::uint32_t>>;

// Blanks around the text and around each part are dropped, as are any leading v's, and a part may
// carry a plus sign. Each part must fit 32 bits: 4294967295 is read, 4294967296 is not. One bad or
// empty part refuses the whole version, so "4." gives nothing rather than {4}.
TEST(Versao, NumerosDaVersao) {
  const std::vector<std::pair<std::string, Numeros>> casos = {
      {"4.0.1", std::vector<std::uint32_t>{4, 0, 1}},
      {"v4.0.1", std::vector<std::uint32_t>{4, 0, 1}},
      {"V4.0.1", std::vector<std::uint32_t>{4, 0, 1}},
      {"vv4.0.1", std::vector<std::uint32_t>{4, 0, 1}},
      {"4.+0.1", std::vector<std::uint32_t>{4, 0, 1}},
      {" \u00a0v4.0.10\u3000", std::vector<std::uint32_t>{4, 0, 10}},
      {"4. 0", std::vector<std::uint32_t>{4, 0}},
      {"4294967295", std::vector<std::uint32_t>{4294967295u}},
      {"4294967296", std::nullopt},
      {"4.0.1-beta", std::nullopt},
      {"4..1", std::nullopt},
      {"release-4", std::nullopt},
      {"+", std::nullopt},
      {"4.-1", std::nullopt},
      {"4.", std::nullopt},
      {"v", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
  };
  // The quotes make the blank and empty inputs visible in a failure message.
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(ler_numeros_da_versao(texto), esperado) << "\"" << texto << "\"";
}

TEST(Versao, FormaExibida) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> casos = {
      {"4.0.1", "1.0.1"}, {"4.0.0", "1.0"}, {"5.2", "2.2"}, {"3.1.0", "3.1"}, {"v4", "1.0"},
      {"0.9", "0.9"},     {"4.0.1.7", "1.0.1"}, {"v4.0.10", "1.0.10"}, {"4.0.2-beta", std::nullopt},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(versao_exibida(texto), esperado) << texto;
  const auto app = versao_do_app();
  // These literals follow the app's own version and have to change with it.
  EXPECT_EQ(app.interna, "4.0.1");
  EXPECT_EQ(app.exibida, "1.0.1");
  EXPECT_FALSE(app.oficial);
}

// Builds an answer that did arrive, whatever its status; a transport failure is written as
// std::unexpected instead.
so::ResultadoHttps resposta(int status, std::string corpo) { return so::RespostaHttps{status, std::move(corpo)}; }

// Both arguments are pasted in as raw JSON, so callers bring the quotes themselves; that is how
// the bare 4 below becomes a number instead of a string. Doubled braces are fmt's escape for
// single ones.
std::string registro(std::string_view tag, std::string_view pagina = R"("https://versoes.test/QUELMO-Oficial/QUELMO/releases/tag/x")") {
  return fmt::format(R"({{"url":"x","tag_name":{},"html_url":{},"assets":[],"draft":false}})", tag, pagina);
}

TEST(Versao, ReleasePublicadaComparadaComEstaVersao) {
  struct Caso {
    so::ResultadoHttps r;
    Comparacao comparacao;
    // The two differ for "4.0.2-beta": the tag is text and is kept, but it has no numbers to
    // compare or show.
    std::optional<std::string> publicada, exibida;
  };
  // Several rejected rows carry v9, which would be newer if it were read: a wrong status, a
  // trailing byte or a repeated key must prevail over it.
  const std::vector<Caso> casos = {
      {resposta(200, registro(R"("v4.0.1")")), Comparacao::NaoHaNova, "v4.0.1", "1.0.1"},
      {resposta(200, registro(R"("v4.0.1.0")")), Comparacao::NaoHaNova, "v4.0.1.0", "1.0.1"},
      {resposta(200, registro(R"("4.0.1.0")")), Comparacao::NaoHaNova, "4.0.1.0", "1.0.1"},
      {resposta(200, registro(R"(" v4.0.10 ")")), Comparacao::HaVersaoNova, "v4.0.10", "1.0.10"},
      {resposta(200, registro(R"("v4.1")")), Comparacao::HaVersaoNova, "v4.1", "1.1"},
      {resposta(200, registro(R"("v3.9.9")")), Comparacao::NaoHaNova, "v3.9.9", "3.9.9"},
      {resposta(200, registro(R"("4.0.2-beta")")), Comparacao::NaoSei, "4.0.2-beta", std::nullopt},
      {resposta(200, registro(R"("   ")")), Comparacao::NaoSei, std::nullopt, std::nullopt},
      {resposta(200, registro("4")), Comparacao::NaoSei, std::nullopt, std::nullopt},
      {resposta(200, R"({"html_url":"https://versoes.test/QUELMO-Oficial/QUELMO/releases/"})"), Comparacao::NaoSei,
       std::nullopt, std::nullopt},
      {resposta(403, registro(R"("v9")")), Comparacao::NaoSei, std::nullopt, std::nullopt},
      {resposta(404, ""), Comparacao::NaoSei, std::nullopt, std::nullopt},
      {resposta(200, "[]"), Comparacao::NaoSei, std::nullopt, std::nullopt},
      {resposta(200, registro(R"("v9")") + "x"), Comparacao::NaoSei, std::nullopt, std::nullopt},
      {resposta(200, R"({"tag_name":"v9","tag_name":"v9"})"), Comparacao::NaoSei, std::nullopt, std::nullopt},
      {std::unexpected(so::FalhaHttps::TempoEsgotado), Comparacao::NaoSei, std::nullopt, std::nullopt},
  };
  for (const auto& c : casos) {
    const auto v = ler_versao_publicada(c.r, "4.0.1");
    // Only an answer has a body; reading it from the timeout row would be undefined behaviour.
    SCOPED_TRACE(c.r ? c.r->corpo : "falha");
    EXPECT_EQ(v.comparacao, c.comparacao);
    EXPECT_EQ(v.versao_publicada, c.publicada);
    EXPECT_EQ(v.versao_publicada_exibida, c.exibida);
    // registro supplies an acceptable page by default, so this shows that the page is dropped
    // along with an unusable release.
    if (!c.publicada) { EXPECT_EQ(v.pagina, std::nullopt); }
  }
}

// The link must begin with https, this exact host and this repository's path; a port, a user name
// before the host, a longer host name or a blank in the path refuses it.
TEST(Versao, PaginaSoNoHostDasVersoesDentroDoRepositorio) {
  const std::string boa = "https://versoes.test/QUELMO-Oficial/QUELMO/releases/tag/v4.0.10";
  const std::vector<std::pair<std::string, bool>> casos = {
      {boa, true},
      {"https://outro.test/QUELMO-Oficial/QUELMO/releases/tag/v4.0.10", false},
      {"http://versoes.test/QUELMO-Oficial/QUELMO/releases/tag/v4.0.10", false},
      {"https://versoes.test:8443/QUELMO-Oficial/QUELMO/releases/tag/v4.0.10", false},
      {"https://x@versoes.test/QUELMO-Oficial/QUELMO/releases/tag/v4.0.10", false},
      {"https://versoes.test.outro.test/QUELMO-Oficial/QUELMO/releases/", false},
      {"https://versoes.test/Outro/QUELMO/releases/tag/v4.0.10", false},
      {"https://versoes.test/QUELMO-Oficial/QUELMO/releases/tag/v4 0", false},
      {"javascript:alert(1)", false},
  };
  for (const auto& [url, vale] : casos) {
    // dump() adds the quotes and escapes that registro expects around the address.
    const auto v = ler_versao_publicada(resposta(200, registro(R"("v4.0.10")", nlohmann::json(url).dump())), "4.0.1");
    EXPECT_EQ(v.pagina, vale ? std::optional(url) : std::nullopt) << url;
    // Refusing the page must not hide the new version: the comparison stands without a link.
    EXPECT_EQ(v.comparacao, Comparacao::HaVersaoNova) << url;
  }
  // A html_url of the wrong type costs only the page, while a tag_name of the wrong type makes the
  // result NaoSei.
  const auto sem = ler_versao_publicada(resposta(200, R"({"tag_name":"v4.0.1","html_url":7})"), "4.0.1");
  EXPECT_EQ(sem.pagina, std::nullopt);
  EXPECT_EQ(sem.comparacao, Comparacao::NaoHaNova);
}

}  // namespace
}  // namespace quelmo::comunidade
