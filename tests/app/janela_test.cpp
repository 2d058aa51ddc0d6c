#include <gtest/gtest.h>

#include "ambiente_do_app.hpp"
#include "aplicacao_falsa.hpp"
#include "app/janela_principal.hpp"

namespace quelmo::teste {
namespace {

using casca::EventoDaJanela;
using casca::TipoDeEventoDaJanela;

constexpr std::string_view LINHA_DA_BANDEJA =
    "janela fechada com o jogo aberto: o QUELMO fica na bandeja até o jogo fechar";

class JanelaPrincipal : public ComMaquina {
 protected:
  // A close request; answers whether the handler refused it.
  bool fechar(casca::Janela& janela) {
    bool recusado = false;
    EventoDaJanela ev{TipoDeEventoDaJanela::PedidoDeFechar, [&] { recusado = true; }};
    app::tratar_evento_de_janela(janela, ev);
    return recusado;
  }
  void jogo_aberto() {
    hardware::JogoAberto j;
    j.pid = 4242;
    j.executavel = "cs2.exe";
    j.nome = "Counter-Strike 2";
    hardware::guardar_jogo_aberto(j);
  }

  AplicacaoFalsa app_;
  std::shared_ptr<JanelaFalsa> main_ = app_.abrir_janela("main");
  std::shared_ptr<JanelaFalsa> fps_ = app_.abrir_janela("fps");
};

TEST_F(JanelaPrincipal, FecharComJogoAbertoEscondeNaBandejaEAnotaUmaVezPorEscondida) {
  jogo_aberto();
  EXPECT_TRUE(fechar(*main_));
  EXPECT_FALSE(main_->esta_visivel);
  EXPECT_TRUE(app::SO_NA_BANDEJA);
  EXPECT_TRUE(fechar(*main_));  // a second close while hidden: no second tray line

  app::mostrar_janela_principal(app_);
  EXPECT_FALSE(app::SO_NA_BANDEJA);
  EXPECT_TRUE(fechar(*main_));  // opened from the tray, then closed again: the line comes back

  const std::string pediu = "fechando: a janela main pediu para fechar";
  EXPECT_EQ(textos_do_log(), (std::vector<std::string>{pediu, std::string(LINHA_DA_BANDEJA), pediu, pediu,
                                                        std::string(LINHA_DA_BANDEJA)}));
}

TEST_F(JanelaPrincipal, SoAJanelaPrincipalComJogoFicaNaBandeja) {
  struct Caso {
    std::string rotulo;
    bool com_jogo;
    bool recusa;
  };
  for (const Caso& c : {Caso{"main", false, false}, Caso{"fps", true, false}, Caso{"main", true, true}}) {
    SCOPED_TRACE(c.rotulo + (c.com_jogo ? " com jogo" : " sem jogo"));
    esquecer_estado_do_processo();
    if (c.com_jogo) jogo_aberto();
    auto& janela = c.rotulo == "main" ? *main_ : *fps_;
    janela.esta_visivel = true;
    EXPECT_EQ(fechar(janela), c.recusa);
    EXPECT_EQ(janela.esta_visivel, !c.recusa);
    EXPECT_EQ(app::SO_NA_BANDEJA.load(), c.recusa);
  }
}

TEST_F(JanelaPrincipal, EsconderRecusadoAindaDeixaNaBandeja) {
  jogo_aberto();
  main_->recusadas = {"esconder"};
  EXPECT_TRUE(fechar(*main_));
  EXPECT_TRUE(app::SO_NA_BANDEJA);
  EXPECT_EQ(log().back(), (LinhaDoLog{"INFO", std::string(LINHA_DA_BANDEJA)}));
}

TEST_F(JanelaPrincipal, DestruicaoAnotaORotuloEOutrosEventosNada) {
  EventoDaJanela destruida{TipoDeEventoDaJanela::Destruida, {}};
  EventoDaJanela outro{TipoDeEventoDaJanela::Outro, {}};
  app::tratar_evento_de_janela(*fps_, destruida);
  app::tratar_evento_de_janela(*main_, outro);
  EXPECT_EQ(textos_do_log(), (std::vector<std::string>{"fechando: a janela fps foi destruída"}));
}

TEST_F(JanelaPrincipal, MostrarPedeTudoMesmoQuandoUmPedidoFalha) {
  main_->recusadas = {"mostrar", "desminimizar"};
  main_->esta_visivel = false;
  app::SO_NA_BANDEJA = true;
  app::mostrar_janela_principal(app_);
  EXPECT_FALSE(app::SO_NA_BANDEJA);
  EXPECT_EQ(app_.pedidos->copia(), (std::vector<std::string>{"main:mostrar", "main:desminimizar", "main:focar"}));
  EXPECT_TRUE(textos_do_log().empty());
}

TEST_F(JanelaPrincipal, MostrarSemJanelaPrincipalSoLimpaAMarca) {
  AplicacaoFalsa sem_janelas;
  app::SO_NA_BANDEJA = true;
  app::mostrar_janela_principal(sem_janelas);
  EXPECT_FALSE(app::SO_NA_BANDEJA);
  EXPECT_TRUE(sem_janelas.pedidos->copia().empty());
}

}  // namespace
}  // namespace quelmo::teste
