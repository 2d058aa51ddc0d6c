// The tweak screen's rows of the command table: the list, the profiles and the levels.
#include <chrono>

#include <nlohmann/json.hpp>

#include "ajustes/lista.hpp"
#include "ajustes/niveis.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "ajustes/comandos/registro.hpp"
#include "comandos/tarefas.hpp"

namespace quelmo::app {
namespace {

using Json = nlohmann::ordered_json;

// Reading every row runs a few dozen tools of at most 120 s each; the limit only keeps one that never
// answers from holding the answer for ever.
constexpr so::Duracao LIMITE_DA_LISTA = std::chrono::hours(1);

Resultado<Json> list_optimizations(ContextoDoComando& c) {
  AppState& estado = c.estado;
  // The rows are read on the blocking pool over a copy of the history: an apply or undo waits only
  // for the copy, never for the list's tools.
  auto lista = rodar_bloqueante("list_optimizations", LIMITE_DA_LISTA, [&estado] {
    return ajustes::montar_lista_conferida(
        [&estado] { return estado.historico.com([](mudancas::HistoricoCarregado& h) { return h.entradas; }); });
  });
  if (!lista) return std::unexpected(std::move(lista.error()));
  return json::escrever(*lista);
}

}  // namespace

void registrar_comandos_de_ajustes(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, list_optimizations);
  t.registrar("list_profiles", [](ContextoDoComando&) -> Resultado<Json> {
    return ajustes::perfis_para_json(ajustes::perfis_de_ajustes());
  });
  t.registrar("niveis_de_vazezevcao", [](ContextoDoComando&) -> Resultado<Json> {
    return ajustes::niveis_para_json(ajustes::descrever_niveis());
  });
}

}  // namespace quelmo::app
