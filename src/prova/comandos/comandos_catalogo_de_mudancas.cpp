// The read-only rows that explain the catalogue: conflicts between applied tweaks, every kind of
// change, the refused myths, and the check of the program's own work against measured play.
#include <nlohmann/json.hpp>

#include "ajustes/catalogo_de_mudancas.hpp"
#include "ajustes/conflitos.hpp"
#include "ajustes/mitos.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "jogos/titulo_do_jogo.hpp"
#include "prova/comandos/registro.hpp"
#include "prova/comparacao_por_jogo.hpp"

namespace quelmo::app {
namespace {

using Json = nlohmann::ordered_json;
using mudancas::HistoricoCarregado;

// The history lock is held only for the copy: an apply or undo never waits for the table walk.
Resultado<Json> conflitos_entre_ajustes(ContextoDoComando& c) {
  const auto ids = c.estado.historico.com([](HistoricoCarregado& h) {
    std::vector<std::string> r;
    r.reserve(h.entradas.size());
    for (const auto& e : h.entradas) r.push_back(e.optimization_id);
    return r;
  });
  return json::escrever(ajustes::conflitos_presentes(ids));
}

Resultado<Json> conferir_o_proprio_trabalho(ContextoDoComando& c) {
  auto medicoes = partida::carregar_medicoes_comparaveis();
  if (!medicoes) return std::unexpected(std::move(medicoes.error()));
  const auto em_vigor =
      c.estado.historico.com([](HistoricoCarregado& h) { return prova::mudancas_em_vigor(h); });
  auto comparacoes = prova::comparar_medicoes_por_jogo(*medicoes, em_vigor);
  for (auto& x : comparacoes) x.titulo = jogos::titulo_do_jogo(x.jogo);
  return prova::comparacoes_para_json(comparacoes);
}

}  // namespace

void registrar_comandos_de_catalogo_de_mudancas(TabelaDeComandos& t) {
  t.registrar("o_que_o_quelmo_altera", [](ContextoDoComando&) -> Resultado<Json> {
    return ajustes::catalogo_para_json(ajustes::montar_catalogo_de_mudancas());
  });
  t.registrar("o_que_nao_fazemos", [](ContextoDoComando&) -> Resultado<Json> {
    return ajustes::mitos_para_json(ajustes::tabela_de_mitos());
  });
  QUELMO_TRATADORES(t, conflitos_entre_ajustes, conferir_o_proprio_trabalho);
}

}  // namespace quelmo::app
