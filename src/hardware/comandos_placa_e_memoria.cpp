#include <nlohmann/json.hpp>

#include "comandos/comandos.hpp"
#include "hardware/comandos/registro.hpp"
#include "hardware/memoria_instalada.hpp"
#include "hardware/placa_de_video.hpp"
#include "hardware/rbar.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

Resultado<JsonOrdenado> placa_de_video(ContextoDoComando&) {
  return json::escrever(hardware::ler_relatorio_da_placa());
}

Resultado<JsonOrdenado> memoria_instalada(ContextoDoComando&) {
  return json::escrever(hardware::ler_memoria_instalada());
}

Resultado<JsonOrdenado> analyze_rbar(ContextoDoComando&) {
  return json::escrever(hardware::checar_resizable_bar());
}

}  // namespace

void registrar_comandos_de_placa_e_memoria(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, placa_de_video, memoria_instalada, analyze_rbar);
}

}  // namespace quelmo::app
