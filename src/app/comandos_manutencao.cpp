// Start-up programs, other vendors' scheduled tasks and services, and the account the program runs as.
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "app/argumentos.hpp"
#include "app/comandos.hpp"
#include "app/estado.hpp"
#include "app/registro_de_comandos.hpp"
#include "app/tarefas.hpp"
#include "manutencao/conta.hpp"
#include "manutencao/inicializacao.hpp"
#include "manutencao/servicos_de_terceiros.hpp"
#include "manutencao/tarefas_agendadas.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

// The queries stop themselves at 120 s; this only keeps a stuck worker from holding the page for good.
constexpr so::Duracao LIMITE_DAS_LISTAS = std::chrono::minutes(3);

Resultado<JsonOrdenado> list_startup(ContextoDoComando&) {
  auto lista = manutencao::read_startup_entries();
  if (!lista) return std::unexpected(std::move(lista.error()));
  JsonOrdenado r = JsonOrdenado::array();
  for (const auto& e : *lista) r.push_back(manutencao::entrada_de_inicio_para_json(e));
  return r;
}

Resultado<JsonOrdenado> set_startup_enabled(ContextoDoComando& c) {
  auto hive = c.argumentos.ler<std::string>("hive");
  if (!hive) return std::unexpected(std::move(hive.error()));
  auto nome = c.argumentos.ler<std::string>("name");
  if (!nome) return std::unexpected(std::move(nome.error()));
  auto ligado = c.argumentos.ler<bool>("enabled");
  if (!ligado) return std::unexpected(std::move(ligado.error()));
  auto r = c.estado.historico.com([&](mudancas::HistoricoCarregado& h) {
    auto feito = manutencao::set_startup_enabled(h, *hive, *nome, *ligado);
    // History lock first, then the start-up set's.
    if (feito)
      c.estado.sistema.com(
          [](SistemaDoApp& s) { s.executaveis_de_inicio = manutencao::collect_startup_executables(); });
    return feito;
  });
  if (!r) return std::unexpected(std::move(r.error()));
  return mudancas::optimization_result_para_json(*r);
}

Resultado<JsonOrdenado> list_scheduled_tasks(ContextoDoComando&) {
  auto r = rodar_bloqueante("listar_tarefas_agendadas", LIMITE_DAS_LISTAS,
                            [] { return manutencao::listar_tarefas_agendadas(); });
  if (!r) return falha("Falha ao listar tarefas: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  JsonOrdenado lista = JsonOrdenado::array();
  for (const auto& t : **r) lista.push_back(manutencao::tarefa_para_json(t));
  return lista;
}

Resultado<JsonOrdenado> set_scheduled_task(ContextoDoComando& c) {
  auto caminho = c.argumentos.ler<std::string>("path");
  if (!caminho) return std::unexpected(std::move(caminho.error()));
  auto nome = c.argumentos.ler<std::string>("name");
  if (!nome) return std::unexpected(std::move(nome.error()));
  auto ligar = c.argumentos.ler<bool>("enabled");
  if (!ligar) return std::unexpected(std::move(ligar.error()));
  auto r = c.estado.historico.com(
      [&](mudancas::HistoricoCarregado& h) { return manutencao::set_scheduled_task(h, *caminho, *nome, *ligar); });
  if (!r) return std::unexpected(std::move(r.error()));
  return mudancas::optimization_result_para_json(*r);
}

Resultado<JsonOrdenado> list_third_party_services(ContextoDoComando&) {
  auto r = rodar_bloqueante("listar_servicos_de_terceiros", LIMITE_DAS_LISTAS,
                            [] { return manutencao::listar_servicos_de_terceiros(); });
  if (!r) return falha("Falha ao listar serviços: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  JsonOrdenado lista = JsonOrdenado::array();
  for (const auto& s : **r) lista.push_back(manutencao::servico_para_json(s));
  return lista;
}

Resultado<JsonOrdenado> set_service_start(ContextoDoComando& c) {
  auto nome = c.argumentos.ler<std::string>("name");
  if (!nome) return std::unexpected(std::move(nome.error()));
  auto automatico = c.argumentos.ler<bool>("automatic");
  if (!automatico) return std::unexpected(std::move(automatico.error()));
  auto r = c.estado.historico.com(
      [&](mudancas::HistoricoCarregado& h) { return manutencao::set_service_start(h, *nome, *automatico); });
  if (!r) return std::unexpected(std::move(r.error()));
  return mudancas::optimization_result_para_json(*r);
}

Resultado<JsonOrdenado> conta_que_esta_rodando(ContextoDoComando&) {
  return manutencao::conta_para_json(manutencao::conta_que_esta_rodando());
}

}  // namespace

void registrar_comandos_de_manutencao(TabelaDeComandos& t) {
  t.registrar({"conta_que_esta_rodando", 20, Forma::SincronoValor, {}, conta_que_esta_rodando});
  t.registrar({"list_startup", 20, Forma::SincronoValorOuErro, {}, list_startup});
  t.registrar({"list_scheduled_tasks", 20, Forma::AssincronoValorOuErro, {}, list_scheduled_tasks});
  t.registrar({"list_third_party_services", 20, Forma::AssincronoValorOuErro, {}, list_third_party_services});
  t.registrar({"set_scheduled_task", 20, Forma::AssincronoValorOuErro, {"AppState", "path", "name", "enabled"},
               set_scheduled_task});
  t.registrar({"set_service_start", 20, Forma::AssincronoValorOuErro, {"AppState", "name", "automatic"},
               set_service_start});
  t.registrar({"set_startup_enabled", 20, Forma::AssincronoValorOuErro, {"AppState", "hive", "name", "enabled"},
               set_startup_enabled});
}

}  // namespace quelmo::app
