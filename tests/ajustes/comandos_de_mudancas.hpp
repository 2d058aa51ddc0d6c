#pragma once
// The undo, history, recovery and export commands called as the dispatcher calls them, over a fresh
// simulated PC and an application state holding the history read from it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "ajustes/aplicar.hpp"
#include "ajustes/pc_de_aplicacao.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "app/registro_de_comandos.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/pendencia.hpp"

namespace quelmo::teste {

inline const app::TabelaDeComandos& tabela_de_mudancas() {
  static const app::TabelaDeComandos t = [] {
    app::TabelaDeComandos x;
    app::registrar_comandos_de_mudancas(x);
    return x;
  }();
  return t;
}

class ComandosDeMudancas : public PcDeAplicacao {
 protected:
  explicit ComandosDeMudancas(MaquinaDeTeste m = MaquinaDeTeste("windows11-de-fabrica")) : PcDeAplicacao(std::move(m)) {
    estado_.historico.valor = mudancas::ler_historico_de_mudancas();
    ajustes::preencher_ganchos_da_tabela(estado_.historico.valor.ganchos);
  }

  Resultado<nlohmann::ordered_json> chamar(const std::string& comando, nlohmann::json argumentos = nlohmann::json::object()) {
    const app::LinhaDeComando* linha = tabela_de_mudancas().achar(comando);
    if (!linha) return falha("sem a linha " + comando);
    app::ArgumentosDoComando a(comando, argumentos);
    app::ContextoDoComando c{estado_, nullptr, a, *estado_.execucao};
    return linha->tratador(c);
  }

  void aplicar(const std::string& id) {
    auto r = estado_.historico.com([&](mudancas::HistoricoCarregado& h) { return ajustes::aplicar_ajuste_por_id(h, id); });
    ASSERT_TRUE(r) << r.error();
    ASSERT_TRUE(r->success) << r->message;
  }

  std::vector<std::string> ids_no_historico() {
    std::vector<std::string> ids;
    for (const auto& e : estado_.historico.valor.entradas) ids.push_back(e.optimization_id);
    return ids;
  }

  app::AppState estado_;
};

}  // namespace quelmo::teste
