#include <nlohmann/json.hpp>

#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "medicao/coletor.hpp"
#include "monitor/comandos/registro.hpp"

namespace quelmo::app {
namespace {

// The monitor page's live reading: one collection under the collector's lock, answered whole.
Resultado<json::JsonOrdenado> get_performance_metrics(ContextoDoComando& ctx) {
  const medicao::PerformanceMetrics p =
      ctx.estado.coletor.com([](medicao::ColetorDeMetricas& c) { return medicao::collect_telemetry(c); });
  return json::escrever(p);
}

}  // namespace

void registrar_comandos_de_medicao(TabelaDeComandos& t) { QUELMO_TRATADORES(t, get_performance_metrics); }

}  // namespace quelmo::app
