#include <nlohmann/json.hpp>

#include "comandos/comandos.hpp"
#include "hardware/comandos/registro.hpp"
#include "hardware/jogo_aberto.hpp"
#include "jogos/catalogo.hpp"

namespace quelmo::app {
namespace {

using JsonOrdenado = nlohmann::ordered_json;

Resultado<JsonOrdenado> catalogo_de_jogos(ContextoDoComando&) {
  JsonOrdenado lista = JsonOrdenado::array();
  for (const auto& jogo : jogos::CATALOGO_DE_JOGOS) lista.push_back(jogos::serializar_jogo_do_catalogo(jogo));
  return lista;
}

Resultado<JsonOrdenado> jogo_aberto(ContextoDoComando&) {
  return hardware::serializar_jogo_aberto(hardware::ler_jogo_aberto());
}

}  // namespace

void registrar_comandos_de_jogos(TabelaDeComandos& t) { QUELMO_TRATADORES(t, catalogo_de_jogos, jogo_aberto); }

}  // namespace quelmo::app
