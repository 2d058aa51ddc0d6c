#include <nlohmann/json.hpp>

#include "comandos/comandos.hpp"
#include "hardware/comandos.hpp"
#include "hardware/memoria_instalada.hpp"
#include "hardware/placa_de_video.hpp"
#include "hardware/rbar.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

Resultado<JsonOrdenado> placa_de_video(ContextoDoComando&) {
  return hardware::relatorio_da_placa_para_json(hardware::ler_relatorio_da_placa());
}

Resultado<JsonOrdenado> memoria_instalada(ContextoDoComando&) {
  return hardware::memoria_para_json(hardware::ler_memoria_instalada());
}

Resultado<JsonOrdenado> analyze_rbar(ContextoDoComando&) {
  return hardware::resizable_bar_para_json(hardware::checar_resizable_bar());
}

}  // namespace

void registrar_comandos_de_placa_e_memoria(TabelaDeComandos& t) {
  t.registrar(LinhaDeComando{"placa_de_video", 6, Forma::AssincronoValor, {}, placa_de_video});
  t.registrar(LinhaDeComando{"memoria_instalada", 6, Forma::AssincronoValorOuErro, {}, memoria_instalada});
  t.registrar(LinhaDeComando{"analyze_rbar", 6, Forma::SincronoValorOuErro, {}, analyze_rbar});
}

}  // namespace quelmo::app
