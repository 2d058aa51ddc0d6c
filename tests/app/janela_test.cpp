/*
 * Checks when the main window hides in the tray instead of closing, how it comes back, and how a
 * second start brings the running window to the front. Close requests go to
 * tratar_evento_de_janela, which can refuse them through the event's callback. The shared flag
 * janela_so_na_bandeja is set when the window is left in the tray and cleared by
 * mostrar_janela_principal. Those tests use fake windows that note requests and can refuse them,
 * while the last fixture opens windows on the simulated machine.
 */
#include <gtest/gtest.h>

#include "comum/cs2_aberto.hpp"
#include "ambiente_do_app.hpp"
#include "aplicacao_falsa.hpp"
#include "app/janela_principal.hpp"
#include "app/ganchos.hpp"
#include "casca/contexto_da_aplicacao.hpp"
#include "simulado/telas/estado_janelas.hpp"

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
    // Stays false unless the handler calls the callback, so silence counts as letting the window
    // close.
    bool recusado = false;
    // The callback holds a reference to a local variable, so the handler must call it before
    // returning and must not keep it.
    EventoDaJanela ev{TipoDeEventoDaJanela::PedidoDeFechar, [&] { recusado = true; }};
    app::tratar_evento_de_janela(janela, ev);
    return recusado;
  }
  void jogo_aberto() { teste::guardar_cs2_aberto(4242); }

  // Must be declared before the two windows: members are built in this order, and both come from
  // it.
  AplicacaoFalsa app_;
  std::shared_ptr<JanelaFalsa> main_ = app_.abrir_janela("main");
  std::shared_ptr<JanelaFalsa> fps_ = app_.abrir_janela("fps");
};

TEST_F(JanelaPrincipal, FecharComJogoAbertoEscondeNaBandejaEAnotaUmaVezPorEscondida) {
  jogo_aberto();
  EXPECT_TRUE(fechar(*main_));
  EXPECT_FALSE(main_->esta_visivel);
  EXPECT_TRUE(app::janela_so_na_bandeja());
  EXPECT_TRUE(fechar(*main_));  // a second close while hidden: no second tray line

  app::mostrar_janela_principal(app_);
  EXPECT_FALSE(app::janela_so_na_bandeja());
  EXPECT_TRUE(fechar(*main_));  // opened from the tray, then closed again: the line comes back

  const std::string pediu = "fechando: a janela main pediu para fechar";
  // Three requests but two tray lines: the second request found the window already hidden, and
  // showing it in between allowed the line again.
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
    nova_execucao();
    if (c.com_jogo) jogo_aberto();
    auto& janela = c.rotulo == "main" ? *main_ : *fps_;
    // The fixture's windows are reused from case to case, so visibility is set again by hand.
    janela.esta_visivel = true;
    EXPECT_EQ(fechar(janela), c.recusa);
    // A refused close hides the window; an accepted one leaves its visibility alone, since the
    // handler does no closing of its own.
    EXPECT_EQ(janela.esta_visivel, !c.recusa);
    EXPECT_EQ(app::janela_so_na_bandeja().load(), c.recusa);
  }
}

TEST_F(JanelaPrincipal, EsconderRecusadoAindaDeixaNaBandeja) {
  jogo_aberto();
  // Even when the window refuses to hide, the close is refused, the flag is set and the line is
  // logged, so a failed hide does not let the window close during a game.
  main_->recusadas = {"esconder"};
  EXPECT_TRUE(fechar(*main_));
  EXPECT_TRUE(app::janela_so_na_bandeja());
  EXPECT_EQ(log().back(), (LinhaDoLog{"INFO", std::string(LINHA_DA_BANDEJA)}));
}

TEST_F(JanelaPrincipal, DestruicaoAnotaORotuloEOutrosEventosNada) {
  EventoDaJanela destruida{TipoDeEventoDaJanela::Destruida, {}};
  EventoDaJanela outro{TipoDeEventoDaJanela::Outro, {}};
  // The line carries the window's label, here fps; the Outro event sent next adds nothing.
  app::tratar_evento_de_janela(*fps_, destruida);
  app::tratar_evento_de_janela(*main_, outro);
  EXPECT_EQ(textos_do_log(), (std::vector<std::string>{"fechando: a janela fps foi destruída"}));
}

TEST_F(JanelaPrincipal, MostrarPedeTudoMesmoQuandoUmPedidoFalha) {
  main_->recusadas = {"mostrar", "desminimizar"};
  main_->esta_visivel = false;
  app::janela_so_na_bandeja() = true;
  app::mostrar_janela_principal(app_);
  EXPECT_FALSE(app::janela_so_na_bandeja());
  // The fake notes refused requests too. All three appear in order, so a failure to show or
  // restore does not stop the request for focus, and none of the failures is logged.
  EXPECT_EQ(app_.pedidos->copia(), (std::vector<std::string>{"main:mostrar", "main:desminimizar", "main:focar"}));
  EXPECT_TRUE(textos_do_log().empty());
}

TEST_F(JanelaPrincipal, MostrarSemJanelaPrincipalSoLimpaAMarca) {
  AplicacaoFalsa sem_janelas;
  app::janela_so_na_bandeja() = true;
  // With no window labelled main the call sends no request, but the flag must still be cleared.
  app::mostrar_janela_principal(sem_janelas);
  EXPECT_FALSE(app::janela_so_na_bandeja());
  EXPECT_TRUE(sem_janelas.pedidos->copia().empty());
}

}  // namespace
}  // namespace quelmo::teste

namespace quelmo::teste {
namespace {

namespace sim = so::simulado;

// A second start finds the running console's window by its title and gives it the front, restored.
class TrazerParaFrente : public ComMaquina {
 protected:
  // A program in front, and the console's window (minimised when asked) behind it: its handle.
  std::uint64_t abrir(std::string titulo, bool minimizada) {
    std::uint64_t console = 0;
    EXPECT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      const std::int64_t t = 0;
      // The console is opened first and Discord after it, so Discord ends up in front; the test
      // asserts this before it relies on it.
      const auto pid = pids_.emplace_back(sim::abrir_programa_com_janela(e, "QUELMO.exe", R"(C:\Program Files\QUELMO\QUELMO.exe)", t, 60,
                                                      {0, 0, 1280, 800}, false));
      // Opening a program gives back its pid, so the process is looked up again to set the title
      // and copy out the window's handle. at(0) throws if the process has no window.
      for (auto& p : e.processos)
        if (p.pid == pid) {
          p.janelas.at(0).titulo = std::move(titulo);
          console = p.janelas[0].hwnd;
        }
      pids_.push_back(
          sim::abrir_programa_com_janela(e, "Discord.exe", R"(C:\Discord\Discord.exe)", t, 60, {0, 0, 800, 600}, true));
      return {};
    }));
    // Minimising needs the handle, so it waits until the change above has been made.
    if (minimizada) so::janelas()->mostrar(console, so::Janelas::Mostrar::Minimizar);
    return console;
  }
  // Both programs must go between cases: the first two cases use the same title, and a leftover
  // window could be found in place of the new one.
  void fechar_todos() {
    EXPECT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      for (const auto pid : pids_) (void)sim::fechar_processo(e, pid);
      return {};
    }));
    pids_.clear();
  }
  std::vector<std::uint32_t> pids_;
};

TEST_F(TrazerParaFrente, AJanelaDoConsoleVemRestauradaESoElaPeloTitulo) {
  struct Caso {
    const char* nome;
    std::string titulo;
    bool minimizada;
    bool vem;
  };
  // The third window has another title, so it must stay minimised and behind.
  const Caso casos[] = {
      {"minimizada", std::string(casca::TITULO_DA_JANELA_PRINCIPAL), true, true},
      {"atras", std::string(casca::TITULO_DA_JANELA_PRINCIPAL), false, true},
      {"outro_titulo", "QUELMO", true, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto console = abrir(c.titulo, c.minimizada);
    const auto antes = so::janelas()->em_primeiro_plano();
    ASSERT_NE(antes, console);
    app::trazer_para_frente_a_janela(casca::TITULO_DA_JANELA_PRINCIPAL);
    EXPECT_EQ(so::janelas()->em_primeiro_plano(), c.vem ? console : antes);
    // Still minimised only if it started so and was not brought forward: true and not true gives
    // false for "minimizada", true and not false gives true for "outro_titulo".
    EXPECT_EQ(so::janelas()->minimizada(console), c.minimizada && !c.vem);
    fechar_todos();
  }
}

}  // namespace
}  // namespace quelmo::teste
