#include "app/comandos.hpp"
#include "app/registro_de_comandos.hpp"

namespace quelmo::app {

void registrar_comandos_de_catalogo_de_mudancas(TabelaDeComandos& /*t*/) {}

}  // namespace quelmo::app
