// What each window may ask of the shell: the main window's capability, and nothing for the others.
#include <gtest/gtest.h>

#include "casca/contexto_da_aplicacao.hpp"

namespace quelmo::casca {
namespace {

TEST(ContextoDaAplicacao, OAbridorAceitaSoOsEnderecosDaListaESoParaAJanelaPrincipal) {
  const auto c = gerar_contexto_da_aplicacao();
  struct Caso {
    const char* endereco;
    bool aceito;
  } casos[] = {
      {"https://www.nvidia.com/drivers", true},
      {"http://exemplo.com.br", true},
      {"https://", true},
      {"mailto:alguem@exemplo.com.br", true},
      {"tel:+55", true},
      {"ms-settings:storagepolicies", true},
      {"ms-settings:storagepolicies2", false},
      {"ms-settings:display", false},
      {"MS-SETTINGS:storagepolicies", false},
      {"file:///C:/Windows/System32/cmd.exe", false},
      {"HTTPS://exemplo.com.br", false},
      {" https://exemplo.com.br", false},
      {"javascript:alert(1)", false},
      {"quelmo://app/index.html", false},
      {"", false},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(endereco_permitido(c, "main", caso.endereco), caso.aceito) << caso.endereco;
    EXPECT_FALSE(endereco_permitido(c, "overlay", caso.endereco)) << caso.endereco;
    EXPECT_FALSE(endereco_permitido(c, "mira", caso.endereco)) << caso.endereco;
  }
}

TEST(ContextoDaAplicacao, OperacoesDaJanelaSoNaPrincipal) {
  const auto c = gerar_contexto_da_aplicacao();
  for (auto op : {OperacaoDaJanela::Fechar, OperacaoDaJanela::Minimizar, OperacaoDaJanela::AlternarMaximizar,
                  OperacaoDaJanela::ComecarArrasto}) {
    EXPECT_TRUE(operacao_permitida(c, "main", op));
    EXPECT_FALSE(operacao_permitida(c, "overlay", op));
    EXPECT_FALSE(operacao_permitida(c, "mira", op));
  }
}

TEST(ContextoDaAplicacao, PadroesComEstrela) {
  struct Caso {
    const char* padrao;
    const char* texto;
    bool casa;
  } casos[] = {
      {"*", "", true},         {"a*", "a", true},         {"a*c", "abbbc", true}, {"a*c", "abbbcd", false},
      {"*b*", "aaabaaa", true}, {"a**b", "ab", true},     {"abc", "ab", false},   {"ab", "abc", false},
      {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const auto& c : casos) EXPECT_EQ(casa_com_padrao(c.padrao, c.texto), c.casa) << c.padrao << " ~ " << c.texto;
}

TEST(ContextoDaAplicacao, MontadoNaLinhaPropriaEhOMesmoValor) {
  auto c = gerar_contexto_numa_pilha_propria();
  ASSERT_TRUE(c.has_value()) << c.error();
  const auto* principal = janela_do_contexto(*c, "main");
  ASSERT_TRUE(principal);
  EXPECT_EQ(principal->titulo, TITULO_DA_JANELA_PRINCIPAL);
  EXPECT_EQ(c->paginas.size(), arquivos_embutidos().size());
  EXPECT_EQ(politica_em_texto(c->politica), politica_em_texto(gerar_contexto_da_aplicacao().politica));
  EXPECT_FALSE(janela_do_contexto(*c, "overlay"));
}

}  // namespace
}  // namespace quelmo::casca
