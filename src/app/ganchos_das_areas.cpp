/*
 * Hands one hooks object by reference to the tweak, game and game-power areas in turn, so all
 * three receive the same instance.
 */
#include "app/ganchos_das_areas.hpp"

#include "ajustes/aplicar.hpp"
#include "energia/comandos/energia_de_jogo_no_app.hpp"
#include "jogos/espera_do_desfazer.hpp"

namespace quelmo::app {

void preencher_ganchos_do_desfazer(mudancas::GanchosDoDesfazer& ganchos) {
  ajustes::preencher_ganchos_da_tabela(ganchos);
  jogos::preencher_espera_do_desfazer(ganchos);
  preencher_energia_de_jogo_do_desfazer(ganchos);
}

}  // namespace quelmo::app
