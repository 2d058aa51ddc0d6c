#include <nlohmann/json.hpp>

#include "comandos/comandos.hpp"
#include "relatorios/comandos/registro.hpp"
#include "relatorios/suporte.hpp"

namespace quelmo::app {
namespace {

// Never an error: every source that cannot be read shows up inside the text.
Resultado<json::JsonOrdenado> relatorio_de_suporte(const relatorios::EstadoDaCasca& casca) {
  return json::JsonOrdenado(relatorios::texto_do_suporte(relatorios::montar_dados_do_suporte(casca)));
}

}  // namespace

void registrar_comandos_de_suporte(TabelaDeComandos& t, EstadoDaCascaAgora estado_da_casca) {
  t.registrar("relatorio_de_suporte", [estado_da_casca = std::move(estado_da_casca)](ContextoDoComando&) {
    return relatorio_de_suporte(estado_da_casca());
  });
}

}  // namespace quelmo::app
