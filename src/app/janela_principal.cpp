/*
 * Turns a close request on the main window into a retreat to the tray while a game is open, and
 * brings the window back on demand. One atomic flag, kept in the platform's store, joins the two
 * paths: the close branch raises it after hiding the window, and showing the window lowers it
 * again.
 */
#include "app/janela_principal.hpp"

#include "casca/casca.hpp"
#include "hardware/jogo_aberto.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {

using base::NivelDoLog;

namespace {
struct Bandeja {
  std::atomic<bool> so_na_bandeja{false};
};
}  // namespace

std::atomic<bool>& janela_so_na_bandeja() {
  return so::plataforma().pertences.obter<Bandeja>([] { return std::make_shared<Bandeja>(); }).so_na_bandeja;
}

void tratar_evento_de_janela(casca::Janela& janela, casca::EventoDaJanela& evento) {
  switch (evento.tipo) {
    case casca::TipoDeEventoDaJanela::PedidoDeFechar: {
      const std::string rotulo = janela.rotulo();
      base::anotar_no_log(NivelDoLog::Info, "fechando: a janela " + rotulo + " pediu para fechar");
      // Another window's request, or one with no game open, leaves with the event untouched:
      // nothing is refused or hidden.
      if (rotulo != casca::JANELA_PRINCIPAL || !hardware::ler_jogo_aberto()) return;
      if (evento.recusar_fechamento) evento.recusar_fechamento();
      (void)janela.esconder();
      // The exchange makes the line appear once per hiding, however many closes come meanwhile.
      if (!janela_so_na_bandeja().exchange(true))
        base::anotar_no_log(NivelDoLog::Info,
                            "janela fechada com o jogo aberto: o QUELMO fica na bandeja até o jogo fechar");
      return;
    }
    case casca::TipoDeEventoDaJanela::Destruida:
      base::anotar_no_log(NivelDoLog::Info, "fechando: a janela " + janela.rotulo() + " foi destruída");
      return;
    case casca::TipoDeEventoDaJanela::Outro:
      return;
  }
}

void mostrar_janela_principal(casca::Aplicacao& aplicacao) {
  // Lowered before the lookup, so the flag is cleared even when there is no main window to show.
  janela_so_na_bandeja().store(false);
  auto janela = aplicacao.janela(casca::JANELA_PRINCIPAL);
  if (!janela) return;
  (void)janela->mostrar();
  (void)janela->desminimizar();
  (void)janela->focar();
}

}  // namespace quelmo::app
