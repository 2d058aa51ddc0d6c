// Undoing and redoing, the inspection, the history, the recovery of an interrupted batch and the export of the history.
#include <chrono>
#include <optional>

#include <nlohmann/json.hpp>

#include "ajustes/desfazer_ajuste.hpp"
#include "ajustes/exportar.hpp"
#include "ajustes/historico_de_ajustes.hpp"
#include "ajustes/recuperacao_do_lote.hpp"
#include "ajustes/refazer.hpp"
#include "ajustes/vistoria.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "estado/comandos_com_historico.hpp"
#include "estado/estado.hpp"
#include "ajustes/comandos/registro.hpp"
#include "comandos/tarefas.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::app {
namespace {

using Json = nlohmann::ordered_json;
using mudancas::HistoricoCarregado;

// Undo and recovery run Windows tools under the history lock; the limit only keeps a tool that never
// answers from holding the answer for ever.
constexpr so::Duracao LIMITE_DO_LOTE = std::chrono::hours(3);
constexpr so::Duracao LIMITE_DA_LEITURA = std::chrono::minutes(5);

Resultado<Json> revert_optimization(ContextoDoComando& c) {
  auto id = c.argumentos.ler<std::string>("id");
  if (!id) return std::unexpected(std::move(id.error()));
  auto r = desembrulhar(com_historico(c.estado, "revert_optimization", LIMITE_DO_LOTE,
                                      [id = *id](HistoricoCarregado& h) { return ajustes::desfazer_ajuste(h, id); }));
  if (!r) return std::unexpected(std::move(r.error()));
  return json::escrever(*r);
}

Resultado<Json> refazer_mudanca(ContextoDoComando& c) {
  auto id = c.argumentos.ler<std::string>("id");
  if (!id) return std::unexpected(std::move(id.error()));
  auto r = desembrulhar(com_historico(c.estado, "refazer_mudanca", LIMITE_DO_LOTE,
                                      [id = *id](HistoricoCarregado& h) { return ajustes::refazer_mudanca(h, id); }));
  if (!r) return std::unexpected(std::move(r.error()));
  return json::escrever(*r);
}

// The lock is held only for the copy: the readings start tools and scripts, and an apply or undo
// may go on meanwhile.
Resultado<Json> vistoriar_mudancas(ContextoDoComando& c) {
  auto pares = c.estado.historico.com([](HistoricoCarregado& h) {
    std::vector<ajustes::ParDoHistorico> p;
    for (const auto& e : h.entradas) p.emplace_back(e.optimization_id, e.name);
    return p;
  });
  auto v = rodar_bloqueante("vistoriar_mudancas", LIMITE_DO_LOTE,
                            [pares = std::move(pares)] { return ajustes::conferir_mudancas_aplicadas(pares); });
  if (!v) return std::unexpected("Falha ao conferir as mudanças: " + v.error());
  return json::escrever(*v);
}

Resultado<Json> historico_de_mudancas(ContextoDoComando& c) {
  return c.estado.historico.com([](HistoricoCarregado& h) { return ajustes::historico_para_a_pagina(h); });
}

Resultado<Json> estado_do_historico(ContextoDoComando& c) {
  return c.estado.historico.com([](HistoricoCarregado& h) { return mudancas::estado_do_historico_para_json(h.estado); });
}

Resultado<Json> recuperacao_pendente(ContextoDoComando&) {
  auto r = ajustes::recuperacao_pendente();
  if (!r) return std::unexpected(std::move(r.error()));
  return *r ? std::move(**r) : Json(nullptr);
}

Resultado<Json> concluir_recuperacao(ContextoDoComando& c) {
  auto n = desembrulhar(com_historico(c.estado, "concluir_recuperacao", LIMITE_DO_LOTE,
                                      [](HistoricoCarregado& h) { return ajustes::concluir_recuperacao(h); }));
  if (!n) return std::unexpected(std::move(n.error()));
  return Json(*n);
}

Resultado<Json> descartar_pendencia(ContextoDoComando& c) {
  auto confirmado = c.argumentos.ler<std::optional<bool>>("confirmado");
  if (!confirmado) return std::unexpected(std::move(confirmado.error()));
  // Under the history lock: a batch starting now cannot have its fresh journal moved away.
  auto r = c.estado.historico.com(
      [sim = confirmado->value_or(false)](HistoricoCarregado&) { return ajustes::descartar_pendencia(sim); });
  if (!r) return std::unexpected(std::move(r.error()));
  return Json(nullptr);
}

Resultado<Json> exportar_alteracoes(ContextoDoComando& c) {
  auto r = desembrulhar(com_historico(c.estado, "exportar_alteracoes", LIMITE_DA_LEITURA,
                                      [](HistoricoCarregado& h) { return ajustes::exportar_alteracoes(h); }));
  if (!r) return std::unexpected(std::move(r.error()));
  return Json(*r);
}

}  // namespace

void registrar_comandos_de_mudancas(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, revert_optimization, refazer_mudanca, vistoriar_mudancas, historico_de_mudancas,
                    estado_do_historico, recuperacao_pendente, concluir_recuperacao, descartar_pendencia,
                    exportar_alteracoes);
}

}  // namespace quelmo::app
