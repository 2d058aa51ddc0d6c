// Maintenance: start-up programs, tasks, services, the account check, the quick cleanup, dispensable
// programs and Store apps, the page file, restore points and the platform line.
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/execucao.hpp"
#include "estado/estado.hpp"
#include "manutencao/comandos/registro.hpp"
#include "comandos/tarefas.hpp"
#include "manutencao/conta.hpp"
#include "manutencao/inicializacao.hpp"
#include "manutencao/limpeza.hpp"
#include "manutencao/programas_dispensaveis.hpp"
#include "manutencao/sistema_e_pontos.hpp"
#include "manutencao/servicos_de_terceiros.hpp"
#include "manutencao/tarefas_agendadas.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

// The queries stop themselves at 120 s; this only keeps a stuck worker from holding the page for good.
constexpr so::Duracao LIMITE_DAS_LISTAS = std::chrono::minutes(3);

// Runs on the calling thread, with no worker or deadline. The value starts as an array so that a
// PC without entries answers [] and not null. One entry that cannot be read fails the whole list,
// because read_startup_entries does.
Resultado<JsonOrdenado> list_startup(ContextoDoComando&) {
  auto lista = manutencao::read_startup_entries();
  if (!lista) return std::unexpected(std::move(lista.error()));
  JsonOrdenado r = JsonOrdenado::array();
  for (const auto& e : *lista) r.push_back(json::escrever(e));
  return r;
}

// Arguments are read one by one, and the first bad one returns its own error before the history is
// locked or anything is written.
Resultado<JsonOrdenado> set_startup_enabled(ContextoDoComando& c) {
  auto hive = c.argumentos.ler<std::string>("hive");
  if (!hive) return std::unexpected(std::move(hive.error()));
  auto nome = c.argumentos.ler<std::string>("name");
  if (!nome) return std::unexpected(std::move(nome.error()));
  auto ligado = c.argumentos.ler<bool>("enabled");
  if (!ligado) return std::unexpected(std::move(ligado.error()));
  // The lock is held over the registry write and its record together, so no other command can
  // change the history between the two. The lambda captures by reference, which holds because its
  // result is back before this function goes on.
  auto r = c.estado.historico.com([&](mudancas::HistoricoCarregado& h) {
    auto feito = manutencao::set_startup_enabled(h, *hive, *nome, *ligado);
    // History lock first, then the start-up set's.
    if (feito)
      c.estado.sistema.com(
          [](SistemaDoApp& s) { s.executaveis_de_inicio = manutencao::collect_startup_executables(); });
    // The start-up set is read again from the registry only after a successful change; a failed
    // one leaves the set as it was.
    return feito;
  });
  if (!r) return std::unexpected(std::move(r.error()));
  return json::escrever(*r);
}

Resultado<JsonOrdenado> list_scheduled_tasks(ContextoDoComando&) {
  // Two layers can fail. The outer result is the worker itself (not run, or past the limit) and
  // gets the prefix; the inner one is the listing's own error and goes out unchanged. Only after
  // both tests may **r be read.
  auto r = rodar_bloqueante("listar_tarefas_agendadas", LIMITE_DAS_LISTAS,
                            [] { return manutencao::listar_tarefas_agendadas(); });
  if (!r) return falha("Falha ao listar tarefas: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  JsonOrdenado lista = JsonOrdenado::array();
  for (const auto& t : **r) lista.push_back(json::escrever(t));
  return lista;
}

// Folder path and name travel separately, and both are needed to point at one task. The change
// runs under the history lock on the calling thread, so other commands that need the history wait
// for it.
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
  return json::escrever(*r);
}

// Same two layers of failure as list_scheduled_tasks: prefix for the worker, unchanged text for
// the listing.
Resultado<JsonOrdenado> list_third_party_services(ContextoDoComando&) {
  auto r = rodar_bloqueante("listar_servicos_de_terceiros", LIMITE_DAS_LISTAS,
                            [] { return manutencao::listar_servicos_de_terceiros(); });
  if (!r) return falha("Falha ao listar serviços: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  JsonOrdenado lista = JsonOrdenado::array();
  for (const auto& s : **r) lista.push_back(json::escrever(s));
  return lista;
}

// The boolean goes on as it came; what start type false leads to is decided in
// manutencao::set_service_start, not here.
Resultado<JsonOrdenado> set_service_start(ContextoDoComando& c) {
  auto nome = c.argumentos.ler<std::string>("name");
  if (!nome) return std::unexpected(std::move(nome.error()));
  auto automatico = c.argumentos.ler<bool>("automatic");
  if (!automatico) return std::unexpected(std::move(automatico.error()));
  auto r = c.estado.historico.com(
      [&](mudancas::HistoricoCarregado& h) { return manutencao::set_service_start(h, *nome, *automatico); });
  if (!r) return std::unexpected(std::move(r.error()));
  return json::escrever(*r);
}

// There is no error path: when the accounts cannot be compared, the command still succeeds and the
// JSON carries the state NaoDeuParaLer with its reason. The caller waits for the PowerShell run,
// since no worker is used.
Resultado<JsonOrdenado> conta_que_esta_rodando(ContextoDoComando&) {
  return manutencao::conta_para_json(manutencao::conta_que_esta_rodando());
}

Resultado<JsonOrdenado> limpeza_medir(ContextoDoComando&) {
  JsonOrdenado r = JsonOrdenado::array();
  for (const auto& m : manutencao::limpeza_medir()) r.push_back(json::escrever(m));
  return r;
}

// The hooks are fetched by type from the command's execution context, so whoever runs the command
// supplies them and the cleanup need not know where they come from.
Resultado<JsonOrdenado> limpeza_executar(ContextoDoComando& c) {
  auto id = c.argumentos.ler<std::string>("id");
  if (!id) return std::unexpected(std::move(id.error()));
  auto r = manutencao::limpeza_executar(*id, c.execucao.de<manutencao::GanchosDaLimpeza>());
  if (!r) return std::unexpected(std::move(r.error()));
  return json::escrever(*r);
}

// A text job on a blocking worker: its text as a JSON string, its error unchanged, a failed worker
// with the command's own prefix.
template <class F>
Resultado<JsonOrdenado> texto_em_trabalhador(std::string nome, std::string_view prefixo, F&& f) {
  // The callable must itself return a result holding a string: r is the worker's outcome, *r the
  // job's, **r the text, which is moved out and not copied.
  auto r = rodar_bloqueante(std::move(nome), LIMITE_DAS_LISTAS, std::forward<F>(f));
  if (!r) return falha(std::string(prefixo) + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  return JsonOrdenado(std::move(**r));
}

Resultado<JsonOrdenado> set_automatic_pagefile(ContextoDoComando&) {
  return texto_em_trabalhador("ligar_paginacao_automatica", "Falha ao alterar a paginação: ",
                              [] { return manutencao::ligar_paginacao_automatica(); });
}

// Only one layer is tested here, unlike the lists: the reader hands back a plain state, so the one
// error this command can give is a failed worker.
Resultado<JsonOrdenado> restore_status(ContextoDoComando&) {
  auto r = rodar_bloqueante("ler_estado_dos_pontos", LIMITE_DAS_LISTAS, [] { return manutencao::ler_estado_dos_pontos(); });
  if (!r) return falha("Restore status failed: " + r.error());
  return json::escrever(*r);
}

// If each of the three runs took 120 s, that would be 6 minutes, past the 3 of LIMITE_DAS_LISTAS;
// the 8 given here leave room for all of them.
Resultado<JsonOrdenado> create_restore_point(ContextoDoComando&) {
  // Up to three runs inside: two listings and the request.
  auto r = rodar_bloqueante("criar_ponto_manual", std::chrono::minutes(8), [] { return manutencao::criar_ponto_manual(); });
  if (!r) return falha("Restore point failed: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  return JsonOrdenado(std::move(**r));
}

Resultado<JsonOrdenado> enable_system_protection(ContextoDoComando&) {
  return texto_em_trabalhador("ligar_protecao_do_sistema", "Enable protection failed: ",
                              [] { return manutencao::ligar_protecao_do_sistema(); });
}

Resultado<JsonOrdenado> get_platform_info(ContextoDoComando&) { return manutencao::informacao_da_plataforma(); }

// The answer is a single object written whole, not an array built item by item like the other
// listings.
Resultado<JsonOrdenado> analyze_bloatware(ContextoDoComando&) {
  auto r = rodar_bloqueante("examinar_programas_dispensaveis", LIMITE_DAS_LISTAS,
                            [] { return manutencao::examinar_programas_dispensaveis(); });
  if (!r) return falha("Falha ao examinar programas: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  return json::escrever(**r);
}

// The package name is copied into the lambda because the worker may still be running when the
// limit returns control here; a reference to the local would then dangle.
Resultado<JsonOrdenado> remove_store_app(ContextoDoComando& c) {
  auto pacote = c.argumentos.ler<std::string>("pacote");
  if (!pacote) return std::unexpected(std::move(pacote.error()));
  return texto_em_trabalhador("remover_app_da_loja", "Falha ao remover: ",
                              [p = *pacote] { return manutencao::remover_app_da_loja(p); });
}

Resultado<JsonOrdenado> open_apps_settings(ContextoDoComando&) {
  auto r = manutencao::abrir_tela_de_apps();
  if (!r) return std::unexpected(std::move(r.error()));
  return JsonOrdenado(std::move(*r));
}

}  // namespace

// The handlers sit in an unnamed namespace, so this list is their only way into the table: a new
// handler left out of it compiles but cannot be called.
void registrar_comandos_de_manutencao(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, conta_que_esta_rodando, limpeza_medir, limpeza_executar, get_platform_info, open_apps_settings,
                    analyze_bloatware, create_restore_point, enable_system_protection, remove_store_app, restore_status,
                    set_automatic_pagefile, list_startup, list_scheduled_tasks, list_third_party_services,
                    set_scheduled_task, set_service_start, set_startup_enabled);
}

}  // namespace quelmo::app
