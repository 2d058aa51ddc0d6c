/*
 * Answers the page's power plan commands by running each operation as a blocking job with a time
 * limit and turning its result into JSON. Most jobs return a result inside a result: the outer one
 * fails when the job could not be run to its end, the inner one when the operation itself failed.
 * The history is consulted or changed here only around applying and restoring, so that its
 * "plano_quelmo" entry matches the plan on the machine.
 */
#include <chrono>

#include "base/textos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/tarefas.hpp"
#include "energia/backup.hpp"
#include "energia/comandos/registro.hpp"
#include "energia/diagnostico_de_energia.hpp"
#include "energia/plano_quelmo.hpp"
#include "estado/estado.hpp"
#include "so/log.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

// A build runs about thirty powercfg processes one after another, each bounded by 60 s.
constexpr so::Duracao LIMITE_DO_PLANO = std::chrono::minutes(32);

// Only the outer error gets the "Falha ao ..." prefix; the operation's own error passes unchanged.
Resultado<JsonOrdenado> relatorio_ou_erro(std::string_view verbo, Resultado<Resultado<energia::RelatorioDoPlano>> r) {
  if (!r) return falha("Falha ao " + std::string(verbo) + ": " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  return json::escrever(**r);
}

Resultado<JsonOrdenado> simular_plano_quelmo(ContextoDoComando&) {
  return relatorio_ou_erro("simular", rodar_bloqueante("simular_plano_quelmo", LIMITE_DO_PLANO,
                                                       [] { return energia::montar_plano_quelmo(true); }));
}

// The engine calls back with the entry to record, so the history is held only for that step and
// not for a build that may take many minutes. The job captures the application state, not the
// command context.
Resultado<JsonOrdenado> aplicar_plano_quelmo(ContextoDoComando& c) {
  AppState& estado = c.estado;
  return relatorio_ou_erro("aplicar", rodar_bloqueante("aplicar_plano_quelmo", LIMITE_DO_PLANO, [&estado] {
                             return energia::aplicar_plano_quelmo([&estado](const mudancas::AppliedOptimization& e) {
                               return estado.historico.com([&](mudancas::HistoricoCarregado& h) {
                                 return energia::registrar_plano_quelmo(h, e);
                               });
                             });
                           }));
}

Resultado<JsonOrdenado> reparar_plano_quelmo(ContextoDoComando&) {
  return relatorio_ou_erro("reparar", rodar_bloqueante("reparar_plano_quelmo", LIMITE_DO_PLANO,
                                                       [] { return energia::reparar_plano_quelmo(); }));
}

// A job that fails is still an answer here: the page receives {"estado":"NaoConsegui"} instead of
// an error.
Resultado<JsonOrdenado> vistoriar_plano_quelmo(ContextoDoComando&) {
  auto r = rodar_bloqueante("vistoriar_plano_quelmo", LIMITE_DO_PLANO, [] { return energia::vistoriar_plano_quelmo(); });
  if (!r) {
    JsonOrdenado j = JsonOrdenado::object();
    j["estado"] = "NaoConsegui";
    return j;
  }
  return std::move(*r);
}

constexpr so::Duracao LIMITE_DA_RESTAURACAO = std::chrono::minutes(32);

Resultado<JsonOrdenado> energia_restaurar_windows(ContextoDoComando& c) {
  auto r = rodar_bloqueante("energia_restaurar_windows", LIMITE_DA_RESTAURACAO,
                            [] { return energia::restaurar_padrao_do_windows(); });
  if (!r) return falha("Falha ao restaurar: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  // The entry leaves the history only when the plan was really deleted; otherwise it still
  // describes something that can be undone. By now Windows has already changed, so a history that
  // cannot be saved is logged and the restore still counts as done.
  if ((*r)->plano_quelmo_apagado) {
    auto tirado = c.estado.historico.com(
        [](mudancas::HistoricoCarregado& h) { return mudancas::tirar_do_historico(h, "plano_quelmo"); });
    if (!tirado)
      base::anotar_no_log(base::NivelDoLog::Warn, "o plano QUELMO foi apagado, mas o histórico não gravou: " +
                                                      base::escapar_controles(tirado.error()));
  }
  return json::escrever(**r);
}

// The history decides which way back is taken: with a "plano_quelmo" entry the product plan is
// rebuilt, without one the plan in the backup returns. The answer is taken before the job starts
// and copied into it, so the history is not held while powercfg runs.
Resultado<JsonOrdenado> energia_restaurar_anterior(ContextoDoComando& c) {
  const bool registrado = c.estado.historico.com([](mudancas::HistoricoCarregado& h) {
    for (const auto& e : h.entradas)
      if (e.optimization_id == "plano_quelmo") return true;
    return false;
  });
  auto r = rodar_bloqueante("energia_restaurar_anterior", LIMITE_DA_RESTAURACAO,
                            [registrado] { return energia::restaurar_plano_anterior(registrado); });
  if (!r) return falha("Falha ao restaurar: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  return json::escrever(**r);
}

// It answers even when every probe fails; only a pool failure is an error.
Resultado<JsonOrdenado> diagnostico_de_energia(ContextoDoComando&) {
  // The report is serialised inside the job, so there is one result layer to unwrap instead of
  // two.
  auto r = rodar_bloqueante("diagnostico_de_energia", LIMITE_DO_PLANO,
                            [] { return json::escrever(energia::diagnosticar_energia()); });
  if (!r) return falha("Falha ao diagnosticar: " + r.error());
  return std::move(*r);
}

}  // namespace

// The handlers are local to this source, so the table filled here is how the rest of the program
// reaches them.
void registrar_comandos_de_energia(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, simular_plano_quelmo, aplicar_plano_quelmo, vistoriar_plano_quelmo, energia_restaurar_windows,
                    energia_restaurar_anterior, reparar_plano_quelmo, diagnostico_de_energia);
}

}  // namespace quelmo::app
