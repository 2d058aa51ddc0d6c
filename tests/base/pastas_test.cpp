#include "so/pastas.hpp"

#include <gtest/gtest.h>

#include "base/textos.hpp"
#include "plataforma_de_teste.hpp"

namespace quelmo {
namespace {

// Three damaged copies set aside within one second: each keeps its own bytes under its own name.
TEST(PorDeLado, CopiasDoMesmoSegundoNaoSeSobrepoem) {
  teste::PlataformaDeTeste p;
  auto& arq = so::arquivos();
  const std::string pasta = base::obter_pasta_de_dados();
  ASSERT_TRUE(arq.criar_pastas(pasta));
  const std::string caminho = base::juntar_caminho(pasta, "estado.json");
  const std::string s = std::to_string(teste::INSTANTE_DE_TESTE_NS / 1'000'000'000);

  const std::string esperados[] = {caminho + ".ilegivel-" + s, caminho + ".ilegivel-" + s + "-2",
                                   caminho + ".ilegivel-" + s + "-3"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(arq.escrever(caminho, "{estragado " + std::to_string(i), false));
    auto destino = base::por_de_lado_como_ilegivel(caminho);
    ASSERT_TRUE(destino) << i;
    EXPECT_EQ(*destino, esperados[i]);
    EXPECT_FALSE(arq.metadados(caminho));
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(arq.ler(esperados[i]).value_or(""), "{estragado " + std::to_string(i));
}

TEST(PorDeLado, ArquivoAusenteDaErroECriaNada) {
  teste::PlataformaDeTeste p;
  const std::string caminho = base::juntar_caminho(base::obter_pasta_de_dados(), "nada.json");
  auto destino = base::por_de_lado_como_ilegivel(caminho);
  ASSERT_FALSE(destino);
  EXPECT_NE(destino.error(), so::ERRO_ARQUIVO_EXISTE);
}

}  // namespace
}  // namespace quelmo
