// The processor baseline: measure and keep it, read it back, compare a fresh run with it.
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>

#include "comandos/comandos.hpp"
#include "comandos/tarefas.hpp"
#include "monitor/comandos/registro.hpp"
#include "monitor/linha_de_base.hpp"
#include "mudancas/pendencia.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

// The run lasts about 14 s of the machine's clock; this only frees the page from a stuck worker.
constexpr so::Duracao LIMITE_DO_BENCHMARK = std::chrono::minutes(10);

// Loading every core spoils a proof's round and shifts what a stutter test sees, so the run holds
// the one long-operation flag.
Resultado<monitor::BenchmarkSnapshot> medir_com_a_guarda() {
  auto guarda = std::make_shared<mudancas::GuardaDeOperacaoLonga>(mudancas::OperacaoLonga::MedicaoDeDesempenho);
  if (!guarda->tomada()) return falha(monitor::recusa_da_medicao(guarda->dona()));
  // The work keeps the flag: a run still going past the limit is not joined by a second one.
  auto r = rodar_bloqueante("run_benchmark", LIMITE_DO_BENCHMARK, [guarda]() mutable {
    auto s = monitor::run_benchmark();
    guarda.reset();  // the pool may keep this job a while after it ran
    return s;
  });
  if (!r) return falha(std::string(monitor::FALHA_NO_BENCHMARK) + r.error());
  if (!*r) return falha(std::string(monitor::FALHA_NO_BENCHMARK) + r->error());
  return **r;
}

Resultado<JsonOrdenado> measure_baseline(ContextoDoComando&) {
  auto s = medir_com_a_guarda();
  if (!s) return std::unexpected(std::move(s.error()));
  if (auto r = monitor::salvar_linha_de_base(*s); !r) return std::unexpected(std::move(r.error()));
  return json::escrever(monitor::avaliar_linha_de_base(*s));
}

Resultado<JsonOrdenado> get_baseline(ContextoDoComando&) {
  auto s = monitor::load_baseline();
  if (!s) return JsonOrdenado(nullptr);
  return json::escrever(*s);
}

Resultado<JsonOrdenado> measure_and_compare(ContextoDoComando&) {
  auto antes = monitor::load_baseline();
  if (!antes) return falha(std::string(monitor::SEM_LINHA_DE_BASE));
  auto depois = medir_com_a_guarda();
  if (!depois) return std::unexpected(std::move(depois.error()));
  return json::escrever(monitor::comparar_com_a_linha_de_base(*antes, *depois));
}

}  // namespace

void registrar_comandos_de_desempenho(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, get_baseline, measure_and_compare, measure_baseline);
}

}  // namespace quelmo::app
