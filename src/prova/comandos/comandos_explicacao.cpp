// Why the last match ran as it did, its summary, what changed between matches, the raw history and
// the check before playing.
#include <chrono>

#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "estado/preferencias.hpp"
#include "prova/comandos/registro.hpp"
#include "comandos/tarefas.hpp"
#include "partida/medicoes.hpp"
#include "prova/causas_da_partida.hpp"
#include "prova/linha_do_tempo.hpp"
#include "prova/prontidao.hpp"
#include "prova/relatorio_da_partida.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

// Only frees the page from a stuck worker; the readings bound themselves.
constexpr so::Duracao LIMITE_DA_EXPLICACAO = std::chrono::minutes(5);

Resultado<JsonOrdenado> diagnostico_da_partida(ContextoDoComando&) {
  // Two results are nested: the outer one tells whether the worker finished, the inner one whether
  // the measurements could be read. They are checked in that order below, as the inner one exists
  // only when the outer one succeeded.
  auto r = rodar_bloqueante("diagnostico_da_partida", LIMITE_DA_EXPLICACAO, []() -> Resultado<prova::DiagnosticoDaPartida> {
    auto janelas = partida::ler_historico_de_medicoes(partida::montar_caminho_das_medicoes());
    if (!janelas) return std::unexpected(std::move(janelas.error()));
    return prova::diagnosticar_partida(*janelas);
  });
  if (!r) return falha("Falha ao diagnosticar a partida: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  return prova::serializar_diagnostico_da_partida(**r);
}

// Lists the stored windows in file order, without grouping them into matches. An empty history
// gives an empty array, not null or an error.
Resultado<JsonOrdenado> medicoes_automaticas(ContextoDoComando&) {
  auto janelas = partida::ler_historico_de_medicoes(partida::montar_caminho_das_medicoes());
  if (!janelas) return std::unexpected(std::move(janelas.error()));
  JsonOrdenado lista = JsonOrdenado::array();
  for (const auto& j : *janelas) lista.push_back(json::escrever(j));
  return lista;
}

Resultado<JsonOrdenado> relatorio_da_ultima_partida(ContextoDoComando&) {
  auto r = rodar_bloqueante("relatorio_da_ultima_partida", LIMITE_DA_EXPLICACAO, [] { return prova::montar_relatorio_da_partida(); });
  if (!r) return falha("Falha ao montar o relatório da partida: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  // The third layer is an optional: the worker finished and the reading succeeded, but there is no
  // report to show. That is a successful null, and the triple dereference below relies on this
  // check.
  if (!**r) return JsonOrdenado(nullptr);
  return prova::relatorio_para_json(***r);
}

// The change history is copied and let go before the file is read.
Resultado<JsonOrdenado> o_que_mudou(ContextoDoComando& c) {
  // Each entry is reduced to its time and name, copied by value, so the result stays valid after
  // the history is released.
  auto aplicadas = c.estado.historico.com([](mudancas::HistoricoCarregado& h) {
    prova::AplicadasNoHistorico v;
    for (const auto& e : h.entradas) v.emplace_back(e.timestamp, e.name);
    return v;
  });
  // The list is moved into the closure, which then owns all it uses. The worker can outlast this
  // call when the limit passes, so it must not hold references to locals or to `c`.
  auto r = rodar_bloqueante("o_que_mudou", LIMITE_DA_EXPLICACAO,
                            [a = std::move(aplicadas)] { return prova::montar_linha_do_tempo(a); });
  if (!r) return falha("Falha ao montar a linha do tempo: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  JsonOrdenado lista = JsonOrdenado::array();
  for (const auto& l : **r) lista.push_back(prova::linha_do_tempo_para_json(l));
  return lista;
}

Resultado<JsonOrdenado> pronto_para_jogar(ContextoDoComando&) {
  // The preference is handed over as a function, not a value, so it is loaded on the worker when
  // `ler_prontidao` calls it, and not beforehand on the command's own path.
  auto r = rodar_bloqueante("pronto_para_jogar", LIMITE_DA_EXPLICACAO, [] {
    return prova::julgar_prontidao(prova::ler_prontidao([] { return load_preferences().auto_game_mode; }));
  });
  if (!r) return falha("Falha na verificação: " + r.error());
  return prova::prontidao_para_json(*r);
}

}  // namespace

void registrar_comandos_de_explicacao(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, diagnostico_da_partida, medicoes_automaticas, o_que_mudou, pronto_para_jogar,
                    relatorio_da_ultima_partida);
}

}  // namespace quelmo::app
