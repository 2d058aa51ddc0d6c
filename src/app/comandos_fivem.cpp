// Rows of the command table for FiveM's installation (cleaning, pools, crashes) and the hidden
// frame caps.
#include <nlohmann/json.hpp>

#include "app/comandos.hpp"
#include "app/registro_de_comandos.hpp"
#include "driver/nvidia_com_prazo.hpp"
#include "jogos/tetos_escondidos.hpp"

namespace quelmo::app {

void registrar_comandos_do_fivem(TabelaDeComandos& t) {
  using enum Forma;
  // The power commands' row; the search reads the driver, processes and files, so it runs here, on a worker.
  t.registrar(LinhaDeComando{"tetos_escondidos", 11, AssincronoValorOuErro, {},
                             [](ContextoDoComando&) -> Resultado<nlohmann::ordered_json> {
                               return jogos::tetos_para_json(driver::procurar_tetos_escondidos());
                             }});
}

}  // namespace quelmo::app
