// Applying one tweak of the table by its id.
#include <chrono>

#include <nlohmann/json.hpp>

#include "ajustes/aplicar.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "ajustes/comandos/registro.hpp"
#include "comandos/tarefas.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::app {
namespace {

using Json = nlohmann::ordered_json;

// Far above what the longest row can take (39 actions of at most 120 s each): the limit only keeps a
// Windows tool that never answers from holding the answer for ever.
constexpr so::Duracao LIMITE_DA_APLICACAO = std::chrono::hours(3);

Resultado<Json> apply_optimization(ContextoDoComando& c) {
  auto id = c.argumentos.ler<std::string>("id");
  if (!id) return std::unexpected(std::move(id.error()));
  AppState& estado = c.estado;
  // The history lock is held from before the first action until the entry is recorded, so applies,
  // undos and the history commands never interleave.
  auto feito = rodar_bloqueante("apply_optimization", LIMITE_DA_APLICACAO, [&estado, id = std::move(*id)] {
    return estado.historico.com([&](mudancas::HistoricoCarregado& h) { return ajustes::aplicar_ajuste_por_id(h, id); });
  });
  if (!feito) return std::unexpected(std::move(feito.error()));
  if (!*feito) return std::unexpected(std::move(feito->error()));
  return json::escrever(**feito);
}

}  // namespace

void registrar_comandos_de_aplicar_ajustes(TabelaDeComandos& t) { QUELMO_TRATADORES(t, apply_optimization); }

}  // namespace quelmo::app
