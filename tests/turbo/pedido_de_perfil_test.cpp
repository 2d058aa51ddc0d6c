// The one-word request file for the next match's graphics profile.
#include <gtest/gtest.h>

#include "app/ambiente_do_app.hpp"
#include "turbo/pedido_de_perfil.hpp"

namespace quelmo::turbo {
namespace {

class PedidoDePerfil : public teste::ComMaquina {};

TEST_F(PedidoDePerfil, GravaLeEApaga) {
  EXPECT_EQ(gravar_pedido_de_perfil_do_jogo(std::string("Competitivo")).error(), "perfil desconhecido: Competitivo");
  EXPECT_EQ(gravar_pedido_de_perfil_do_jogo(std::string("sem_teto")).error(), "perfil desconhecido: sem_teto");
  EXPECT_FALSE(existe(caminho_do_pedido_de_perfil()));
  ASSERT_TRUE(gravar_pedido_de_perfil_do_jogo(std::string("competitivo")));
  EXPECT_EQ(lido(caminho_do_pedido_de_perfil()), "competitivo");
  EXPECT_EQ(ler_pedido_de_perfil_do_jogo(), "competitivo");
  ASSERT_TRUE(gravar_pedido_de_perfil_do_jogo(std::nullopt));
  EXPECT_TRUE(gravar_pedido_de_perfil_do_jogo(std::nullopt)) << "apagar o que não existe não é erro";
  EXPECT_EQ(ler_pedido_de_perfil_do_jogo(), std::nullopt);
}

TEST_F(PedidoDePerfil, SoOsDoisNomesContam) {
  const std::pair<std::string, std::optional<std::string>> casos[] = {
      {"equilibrado\r\n", "equilibrado"}, {"  competitivo", "competitivo"}, {"sem_teto", std::nullopt},
      {"Competitivo", std::nullopt},      {"", std::nullopt},               {"competitivo x", std::nullopt}};
  for (const auto& [conteudo, esperado] : casos) {
    escrever(caminho_do_pedido_de_perfil(), conteudo);
    EXPECT_EQ(ler_pedido_de_perfil_do_jogo(), esperado) << conteudo;
  }
}

}  // namespace
}  // namespace quelmo::turbo
