// Game mode (switch, status, reset of the governor's note), the permanent priority of older versions,
// the game running now, and the readiness fix.
#include <chrono>

#include <nlohmann/json.hpp>

#include "ajustes/prontidao.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/execucao.hpp"
#include "estado/comandos_com_historico.hpp"
#include "estado/estado.hpp"
#include "ajustes/comandos/registro.hpp"
#include "comandos/tarefas.hpp"
#include "mudancas/historico.hpp"
#include "partida/interruptor_do_modo_jogo.hpp"

namespace quelmo::app {
namespace {

using Json = nlohmann::ordered_json;
using mudancas::HistoricoCarregado;

// The limits only keep a tool or process call that never answers from holding the answer for ever.
constexpr so::Duracao LIMITE_DO_MODO_JOGO = std::chrono::hours(3);
constexpr so::Duracao LIMITE_DO_TRIM = std::chrono::hours(1);

Resultado<Json> texto_ou_erro(Resultado<std::string> r) {
  if (!r) return std::unexpected(std::move(r.error()));
  return Json(*r);
}

Resultado<Json> set_game_mode(ContextoDoComando& c) {
  auto active = c.argumentos.ler<bool>("active");
  if (!active) return std::unexpected(std::move(active.error()));
  return texto_ou_erro(desembrulhar(com_historico(
      c.estado, "set_game_mode", LIMITE_DO_MODO_JOGO,
      [ligar = *active, governador = c.execucao.de<partida::ConsultasDoGovernador>()](HistoricoCarregado& h) {
        return partida::set_game_mode(h, ligar, governador);
      })));
}

Resultado<Json> game_mode_status(ContextoDoComando& c) {
  auto s = com_historico(c.estado, "game_mode_status", LIMITE_DO_MODO_JOGO,
                         [](HistoricoCarregado& h) { return partida::estado_do_modo_jogo(h.entradas); });
  if (!s) return std::unexpected(std::move(s.error()));
  return partida::status_do_modo_jogo_para_json(*s);
}

Resultado<Json> zerar_modo_jogo(ContextoDoComando& c) {
  return texto_ou_erro(desembrulhar(com_historico(c.estado, "zerar_modo_jogo", LIMITE_DO_MODO_JOGO,
                                                  [](HistoricoCarregado& h) { return partida::zerar_modo_jogo(h); })));
}

Resultado<Json> set_persistent_priority(ContextoDoComando& c) {
  auto executavel = c.argumentos.ler_caminho("executable");
  if (!executavel) return std::unexpected(std::move(executavel.error()));
  auto enable = c.argumentos.ler<bool>("enable");
  if (!enable) return std::unexpected(std::move(enable.error()));
  if (*enable) return std::unexpected(std::string(ajustes::PRIORIDADE_RETIRADA));
  auto r = desembrulhar(com_historico(c.estado, "set_persistent_priority", LIMITE_DO_MODO_JOGO,
                                      [exe = *executavel](HistoricoCarregado& h) {
                                        return ajustes::set_persistent_priority(h, exe, false);
                                      }));
  if (!r) return std::unexpected(std::move(r.error()));
  return json::escrever(*r);
}

Resultado<Json> running_game_executable(ContextoDoComando&) {
  auto exe = ajustes::running_game_executable();
  return exe ? Json(*exe) : Json(nullptr);
}

Resultado<Json> fix_readiness(ContextoDoComando& c) {
  auto id = c.argumentos.ler<std::string>("id");
  if (!id) return std::unexpected(std::move(id.error()));
  auto r = rodar_bloqueante("fix_readiness", LIMITE_DO_TRIM, [id = *id] { return ajustes::fix_readiness(id); });
  if (!r) return std::unexpected("Falha ao corrigir: " + r.error());
  return texto_ou_erro(std::move(*r));
}

}  // namespace

void registrar_comandos_de_modo_jogo(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, set_game_mode, game_mode_status, zerar_modo_jogo, set_persistent_priority,
                    running_game_executable, fix_readiness);
}

}  // namespace quelmo::app
