// The one-word request file for the next match's graphics profile.
#include <gtest/gtest.h>

#include "app/ambiente_do_app.hpp"
#include "comum/danos_de_estado.hpp"
#include "turbo/pedido_de_perfil.hpp"

namespace quelmo::turbo {
namespace {

class PedidoDePerfil : public teste::ComMaquina {};

TEST_F(PedidoDePerfil, GravaLeEApaga) {
  // Names are matched exactly, so a capital letter is enough to be refused, and so is sem_teto.
  // The refusal comes before any write, which is why the file must still not exist after both
  // calls.
  EXPECT_EQ(gravar_pedido_de_perfil_do_jogo(std::string("Competitivo")).error(), "perfil desconhecido: Competitivo");
  EXPECT_EQ(gravar_pedido_de_perfil_do_jogo(std::string("sem_teto")).error(), "perfil desconhecido: sem_teto");
  EXPECT_FALSE(existe(caminho_do_pedido_de_perfil()));
  ASSERT_TRUE(gravar_pedido_de_perfil_do_jogo(std::string("competitivo")));
  EXPECT_EQ(lido(caminho_do_pedido_de_perfil()), "competitivo");
  EXPECT_EQ(ler_pedido_de_perfil_do_jogo(), "competitivo");
  // Passing nullopt takes the request away. Doing it twice must succeed, so a caller need not
  // check first whether a request is there.
  ASSERT_TRUE(gravar_pedido_de_perfil_do_jogo(std::nullopt));
  EXPECT_TRUE(gravar_pedido_de_perfil_do_jogo(std::nullopt)) << "apagar o que não existe não é erro";
  EXPECT_EQ(ler_pedido_de_perfil_do_jogo(), std::nullopt);
}

TEST_F(PedidoDePerfil, SoOsDoisNomesContam) {
  // Whitespace around the word is forgiven, as in "equilibrado\r\n", but case and extra words are
  // not. An empty file counts as damaged, which differs from having no file at all.
  const std::pair<std::string, std::optional<std::string>> casos[] = {
      {"equilibrado\r\n", "equilibrado"}, {"  competitivo", "competitivo"}, {"sem_teto", std::nullopt},
      {"Competitivo", std::nullopt},      {"", std::nullopt},               {"competitivo x", std::nullopt}};
  for (const auto& [conteudo, esperado] : casos) {
    escrever(caminho_do_pedido_de_perfil(), conteudo);
    EXPECT_EQ(ler_pedido_de_perfil_do_jogo(), esperado) << conteudo;
    // Any other content is set aside whole, not read as no request.
    const auto copias = quelmo::teste::copias_ilegiveis(caminho_do_pedido_de_perfil());
    if (esperado) {
      EXPECT_TRUE(copias.empty()) << conteudo;
    } else {
      ASSERT_EQ(copias.size(), 1u) << conteudo;
      EXPECT_EQ(lido(no_dados(copias[0])), conteudo);
    }
    // Copies from one content would be counted again for the next, so each turn has to end with a
    // clean folder.
    quelmo::teste::limpar_dano(*pc_.maquina, caminho_do_pedido_de_perfil());
  }
}

// Neither a new request nor taking the request away overwrites or deletes a damaged file: it is set
// aside with a warning first.
TEST_F(PedidoDePerfil, DanificadoFicaDeLadoAntesDeQualquerEscrita) {
  const std::string caminho = caminho_do_pedido_de_perfil();
  for (const auto& d : quelmo::teste::danos_de_estado()) {
    for (const std::optional<std::string>& novo : {std::optional<std::string>("equilibrado"), std::optional<std::string>()}) {
      SCOPED_TRACE(std::string(d.nome) + " -> " + novo.value_or("nenhum"));
      quelmo::teste::esvaziar_o_log();
      d.plantar(*pc_.maquina, caminho);
      // Taken before the write, because afterwards the path holds the new request or nothing.
      // Size, folder flag and link flag are compared instead of bytes, so the check also works
      // when the planted damage is not a plain file.
      const auto antes = so::arquivos().metadados(caminho);
      ASSERT_TRUE(antes);
      ASSERT_TRUE(gravar_pedido_de_perfil_do_jogo(novo));
      EXPECT_EQ(ler_pedido_de_perfil_do_jogo(), novo);
      const auto copias = quelmo::teste::copias_ilegiveis(caminho);
      ASSERT_EQ(copias.size(), 1u);
      const auto depois = so::arquivos().metadados(no_dados(copias[0]));
      ASSERT_TRUE(depois);
      EXPECT_EQ(depois->tamanho, antes->tamanho);
      EXPECT_EQ(depois->pasta, antes->pasta);
      EXPECT_EQ(depois->link, antes->link);
      const auto l = log();
      // The log was emptied at the start of this turn, so one line means that the read after the
      // write found nothing more to warn about.
      ASSERT_EQ(l.size(), 1u);
      EXPECT_EQ(l[0].nivel, "WARN");
      EXPECT_TRUE(l[0].texto.starts_with("turbo_perfil_do_jogo ilegível (")) << l[0].texto;
      EXPECT_TRUE(l[0].texto.ends_with("guardei como " + copias[0])) << l[0].texto;
      // A missing target passes through value_or. What fails is a target with other bytes, as when
      // a write follows the link.
      EXPECT_EQ(lido(std::string(quelmo::teste::ALVO_DO_LINK)).value_or(std::string(quelmo::teste::BYTES_DO_ALVO)), quelmo::teste::BYTES_DO_ALVO);
      quelmo::teste::limpar_dano(*pc_.maquina, caminho);
    }
  }
}

}  // namespace
}  // namespace quelmo::turbo
