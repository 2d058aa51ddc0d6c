// Why the running game stutters, from the console: the investigation, the stutter-cause test and
// "Devolver agora". The shell hands the stutter area the pieces of the run that live above it.
#include <algorithm>
#include <chrono>

#include "comandos/execucao.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/emissor.hpp"
#include "travadas/comandos/registro.hpp"
#include "comandos/tarefas.hpp"
#include "partida/governador.hpp"
#include "partida/medicoes.hpp"
#include "travadas/rodadas.hpp"
#include "travadas/teste_da_travada.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

// The runs keep their own flags; these only bound how long the page waits for an answer.
constexpr so::Duracao LIMITE_DA_INVESTIGACAO = std::chrono::minutes(5);
constexpr so::Duracao LIMITE_DO_TESTE = std::chrono::minutes(20);
constexpr so::Duracao LIMITE_DA_DEVOLUCAO = std::chrono::minutes(2);

Resultado<JsonOrdenado> investigar_travadas(ContextoDoComando& c) {
  auto segundos = c.argumentos.ler<std::uint32_t>("segundos");
  if (!segundos) return std::unexpected(std::move(segundos.error()));
  const std::uint32_t s = std::clamp<std::uint32_t>(*segundos, 30, 120);
  // A copy: the work may outlive this call when the limit passes.
  auto r = rodar_bloqueante("investigar_travadas", LIMITE_DA_INVESTIGACAO,
                            [s, a = c.execucao.de<travadas::AmbienteDaTravada>()] {
                              return travadas::investigar_travadas_do_jogo(a, s);
                            });
  if (!r) return falha("a investigação não terminou: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  return std::move(**r);
}

Resultado<JsonOrdenado> testar_causa_da_travada(ContextoDoComando& c) {
  auto processo = c.argumentos.ler<std::string>("processo");
  if (!processo) return std::unexpected(std::move(processo.error()));
  if (auto a = console_aberto(); !a) return std::unexpected(std::move(a.error()));
  auto r = rodar_bloqueante("testar_causa_da_travada", LIMITE_DO_TESTE,
                            [p = *processo, a = c.execucao.de<travadas::AmbienteDaTravada>()] {
                              return travadas::rodar_teste_da_travada(a, p);
                            });
  if (!r) return falha("o teste não terminou: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  return travadas::resposta_do_teste_para_json(**r);
}

Resultado<JsonOrdenado> devolver_teste_da_travada(ContextoDoComando&) {
  auto r = rodar_bloqueante("devolver_teste_da_travada", LIMITE_DA_DEVOLUCAO, travadas::devolver_anotacao_da_travada);
  if (!r) return falha("a devolução não terminou: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  return **r ? JsonOrdenado(***r) : JsonOrdenado(nullptr);
}

}  // namespace

void preencher_travadas(Execucao& execucao) {
  auto& a = execucao.de<travadas::AmbienteDaTravada>();
  a.ler_driver_e_windows = [] {
    std::optional<std::string> driver;
    if (auto p = partida::ler_placa_pelo_dxgi()) driver = p->versao_do_driver;
    return std::pair(driver, partida::ler_build_do_windows());
  };
  a.tabela_de_processos = partida::tabela_para_os_contadores;
  a.modo_seguro = [ex = execucao.weak_from_this()] {
    const auto e = ex.lock();
    return e && e->modo_seguro();
  };
  a.emitir = emissor_do_console();
}

void registrar_comandos_de_travadas(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, investigar_travadas, testar_causa_da_travada, devolver_teste_da_travada);
}

}  // namespace quelmo::app
