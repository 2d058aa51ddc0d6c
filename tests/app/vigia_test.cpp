#include <gtest/gtest.h>

#include <fmt/core.h>

#include "ambiente_do_app.hpp"
#include "aplicacao_falsa.hpp"
#include "app/instancia.hpp"
#include "app/sessao.hpp"
#include "app/vigia_do_webview.hpp"
#include "simulado/maquina/plataforma_simulada.hpp"

namespace quelmo::teste {
namespace {

using app::ReacaoDoVigia;

class Vigia : public ComMaquina {
 protected:
  Vigia() {
    EXPECT_TRUE(app::tomar_instancia_unica());
    app::ligar_vigia_do_webview(app_);
  }

  // Whether another program on this machine could take the single-instance name now.
  bool nome_livre_para_outro() {
    auto outra = so::simulado::plataforma_simulada(pc_.maquina, {.processo_proprio = false});
    auto r = outra->sistema->criar_mutex(app::NOME_DA_INSTANCIA_UNICA);
    const bool livre = r && !*r;
    if (livre) outra->sistema->soltar_mutex(app::NOME_DA_INSTANCIA_UNICA);
    return livre;
  }

  std::size_t recargas() {
    auto p = app_->pedidos->copia();
    return static_cast<std::size_t>(std::count(p.begin(), p.end(), "main:recarregar"));
  }

  std::shared_ptr<AplicacaoFalsa> app_ = std::make_shared<AplicacaoFalsa>();
  std::shared_ptr<JanelaFalsa> main_ = app_->abrir_janela("main");
};

TEST(ReacaoDoVigia, PeloTipoDaFalha) {
  const std::vector<std::pair<std::uint32_t, ReacaoDoVigia>> casos = {
      {0, ReacaoDoVigia::Reabrir},     {1, ReacaoDoVigia::Recarregar},  {2, ReacaoDoVigia::Recarregar},
      {3, ReacaoDoVigia::Recarregar},  {4, ReacaoDoVigia::SoAnotar},    {6, ReacaoDoVigia::SoAnotar},
      {9, ReacaoDoVigia::SoAnotar},    {10, ReacaoDoVigia::SoAnotar},   {0xFFFFFFFF, ReacaoDoVigia::SoAnotar},
  };
  for (const auto& [tipo, reacao] : casos) EXPECT_EQ(app::reacao_para_o_tipo(tipo), reacao) << "tipo " << tipo;
}

TEST_F(Vigia, TresRecargasPorExecucaoETodaFalhaAnotada) {
  for (std::uint32_t tipo : {1u, 2u, 3u, 1u}) app::tratar_falha_do_webview(tipo);
  EXPECT_EQ(recargas(), 3u);
  EXPECT_EQ(app::recargas_da_pagina().load(), 4u);
  EXPECT_EQ(log(), (std::vector<LinhaDoLog>{
                       {"ERROR", "WebView2: processo falhou (tipo 1); reação: Recarregar"},
                       {"ERROR", "WebView2: processo falhou (tipo 2); reação: Recarregar"},
                       {"ERROR", "WebView2: processo falhou (tipo 3); reação: Recarregar"},
                       {"ERROR", "WebView2: processo falhou (tipo 1); reação: Recarregar"},
                   }));
}

TEST_F(Vigia, OutrosProcessosSoSaoAnotados) {
  for (std::uint32_t tipo : {4u, 6u, 10u}) app::tratar_falha_do_webview(tipo);
  EXPECT_EQ(recargas(), 0u);
  EXPECT_EQ(app::recargas_da_pagina().load(), 0u);
  EXPECT_EQ(textos_do_log().back(), "WebView2: processo falhou (tipo 10); reação: SoAnotar");
  EXPECT_TRUE(app_->pedidos->copia().empty());
}

TEST_F(Vigia, NavegadorCaidoReiniciaPassandoONomeDaInstanciaParaACopia) {
  app::tratar_falha_do_webview(std::nullopt);  // no event arguments: counts as the browser process
  EXPECT_EQ(textos_do_log(), (std::vector<std::string>{"WebView2: processo falhou (tipo 0); reação: Reabrir"}));
  EXPECT_TRUE(app::reinicio_pedido());
  EXPECT_EQ(app_->pedidos->copia(), (std::vector<std::string>{"reiniciar"}));
  EXPECT_TRUE(nome_livre_para_outro());
}

TEST_F(Vigia, EmModoSeguroONavegadorCaidoSoEAnotado) {
  app::modo_seguro_ligado() = true;
  app::tratar_falha_do_webview(0);
  EXPECT_FALSE(app::reinicio_pedido());
  EXPECT_TRUE(app_->pedidos->copia().empty());
  EXPECT_FALSE(nome_livre_para_outro());
}

TEST_F(Vigia, ReinicioQueNaoChegaAoLacoFechaIniciaACopiaESai) {
  app_->reinicio_nao_entregue = true;
  try {
    app::tratar_falha_do_webview(0);
    FAIL() << "o vigia devia ter saído direto";
  } catch (const SaidaDireta& s) {
    EXPECT_EQ(s.codigo, app::CODIGO_DE_REINICIO);
  }
  const auto inicios = pc_.maquina->copia().inicios_proprios;
  ASSERT_EQ(inicios.size(), 1u);
  EXPECT_FALSE(inicios[0].elevado);
  const auto linhas = textos_do_log();
  ASSERT_GE(linhas.size(), 2u);
  EXPECT_EQ(linhas[1], "fechando: saída pedida (código Some(2147483647))");
  EXPECT_EQ(linhas.back(), "fechando: programas suspensos conferidos");
}

TEST_F(Vigia, CopiaQueNaoAbreDeixaEstaExecucaoComONomeEASessaoParaFechar) {
  app_->reinicio_nao_entregue = true;
  so::simulado::RegraDeFalha regra;
  regra.operacao = "processo.iniciar_proprio";
  regra.efeito.codigo = so::ERRO_ACESSO_NEGADO;
  ASSERT_TRUE(pc_.maquina->anotar([&](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.falhas.push_back(regra);
    return {};
  }));
  app::tratar_falha_do_webview(0);
  EXPECT_FALSE(app::reinicio_pedido());
  EXPECT_FALSE(nome_livre_para_outro());
  EXPECT_EQ(log().back(),
            (LinhaDoLog{"ERROR", "WebView2: não consegui abrir o QUELMO de novo (" +
                                    so::sistema().texto_do_erro(so::ERRO_ACESSO_NEGADO) + "); sigo aberto"}));
}

TEST_F(Vigia, SemVigiaLigadoNadaAcontece) {
  // A run over the same machine whose watcher was never installed.
  so::GuardaDePlataforma outra_execucao(std::make_shared<so::Plataforma>(*so::plataforma_atual()));
  app::tratar_falha_do_webview(1);
  EXPECT_TRUE(textos_do_log().empty());
  EXPECT_EQ(recargas(), 0u);
}

}  // namespace
}  // namespace quelmo::teste
