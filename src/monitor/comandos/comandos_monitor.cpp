// The live monitor: the busiest programs, the monitoring switch, the quick measurements and the
// live diagnosis of a running game.
#include <chrono>
#include <nlohmann/json.hpp>

#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/tarefas.hpp"
#include "estado/estado.hpp"
#include "monitor/comandos/registro.hpp"
#include "monitor/diagnostico_ao_vivo.hpp"
#include "monitor/gargalo_rapido.hpp"
#include "monitor/processos_ocupados.hpp"
#include "monitor/quadros_rapidos.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

// The table is refreshed and grouped under one hold, so two callers take turns over the same list.
Resultado<JsonOrdenado> top_processes(ContextoDoComando& c) {
  const double logicos = c.estado.processadores;
  return c.estado.sistema.com([&](SistemaDoApp& s) {
    (void)medicao::atualizar_tabela(s.coletor.tabela);
    s.coletor.carregado = true;
    return json::escrever(
        monitor::agrupar_processos_ocupados(s.coletor.tabela, logicos, s.executaveis_de_inicio));
  });
}

Resultado<JsonOrdenado> start_monitoring(ContextoDoComando& c) {
  c.estado.coletor.com([](medicao::ColetorDeMetricas& m) { m.monitorando = true; });
  return JsonOrdenado("Monitoring started");
}

Resultado<JsonOrdenado> stop_monitoring(ContextoDoComando& c) {
  c.estado.coletor.com([](medicao::ColetorDeMetricas& m) { m.monitorando = false; });
  return JsonOrdenado("Monitoring stopped");
}

Resultado<JsonOrdenado> measure_frames(ContextoDoComando& c) {
  auto processo = c.argumentos.ler<std::string>("process");
  if (!processo) return std::unexpected(std::move(processo.error()));
  auto segundos = c.argumentos.ler<std::uint64_t>("seconds");
  if (!segundos) return std::unexpected(std::move(segundos.error()));
  // Only frees the page from a stuck worker: the session bounds itself.
  const so::Duracao limite = std::chrono::seconds(monitor::segundos_da_medicao_rapida(*segundos) + 60);
  auto r = rodar_bloqueante("measure_frames", limite,
                            [p = *processo, s = *segundos] { return monitor::medir_quadros_rapido(p, s); });
  if (!r) return falha(std::string(monitor::FALHA_AO_MEDIR_OS_QUADROS) + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  return monitor::quadros_rapidos_para_json(**r);
}

Resultado<JsonOrdenado> analyze_bottleneck(ContextoDoComando& c) {
  auto segundos = c.argumentos.ler<std::uint64_t>("seconds");
  if (!segundos) return std::unexpected(std::move(segundos.error()));
  // Each sample's script has its own 120 s limit; this one only frees the page from a stuck worker.
  auto r = rodar_bloqueante("analyze_bottleneck", std::chrono::minutes(10), [s = *segundos] {
    return monitor::sample_bottleneck(monitor::segundos_do_gargalo(s));
  });
  if (!r) return falha(std::string(monitor::FALHA_AO_ANALISAR_O_GARGALO) + r.error());
  return json::escrever(*r);
}

Resultado<JsonOrdenado> diagnostico_ao_vivo(ContextoDoComando& c) {
  auto pedidos = c.argumentos.ler<std::uint64_t>("segundos");
  if (!pedidos) return std::unexpected(std::move(pedidos.error()));
  const std::uint64_t segundos = monitor::segundos_do_diagnostico(*pedidos);
  // The collector learns the floor under its lock: a copy taken there, and the lock is not held
  // through the window (a metric snapshot would wait a whole minute).
  const medicao::PisoCompartilhado piso =
      c.estado.coletor.com([](medicao::ColetorDeMetricas& m) { return m.piso_da_memoria_compartilhada; });
  // The capture's own limit is the window plus 20 s; this one only frees the page from a stuck worker.
  auto r = rodar_bloqueante("diagnostico_ao_vivo", std::chrono::seconds(segundos + 120),
                            [segundos, piso] { return monitor::diagnosticar_ao_vivo(segundos, piso); });
  if (!r) return falha(std::string(monitor::FALHA_NO_DIAGNOSTICO) + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  return monitor::diagnostico_ao_vivo_para_json(**r);
}

}  // namespace

void registrar_comandos_de_monitor(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, top_processes, start_monitoring, analyze_bottleneck, diagnostico_ao_vivo, measure_frames,
                    stop_monitoring);
}

}  // namespace quelmo::app
