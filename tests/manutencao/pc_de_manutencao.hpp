#pragma once
// The maintenance commands called as the dispatcher calls them, over a fresh simulated PC and an
// application state holding the history read from it; undo-everything from its own table.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ajustes/aplicar.hpp"
#include "ajustes/pc_de_aplicacao.hpp"
#include "app/aplicacao_falsa.hpp"
#include "app/registro_de_comandos.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/pendencia.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::teste {

inline const app::TabelaDeComandos& tabela_de_manutencao() {
  static const app::TabelaDeComandos t = [] {
    app::TabelaDeComandos x;
    app::registrar_comandos_de_manutencao(x);
    app::registrar_comandos_de_otimizacao(x);
    return x;
  }();
  return t;
}

class PcDeManutencao : public PcDeAplicacao {
 protected:
  explicit PcDeManutencao(MaquinaDeTeste m = MaquinaDeTeste("windows11-de-fabrica"))
      : PcDeAplicacao(std::move(m)), aplicacao_(std::make_shared<AplicacaoFalsa>()) {
    estado_.historico.valor = mudancas::ler_historico_de_mudancas();
    ajustes::preencher_ganchos_da_tabela(estado_.historico.valor.ganchos);
  }

  Resultado<nlohmann::ordered_json> chamar(const std::string& comando,
                                           nlohmann::json argumentos = nlohmann::json::object()) {
    const app::LinhaDeComando* linha = tabela_de_manutencao().achar(comando);
    if (!linha) return falha("sem a linha " + comando);
    app::ArgumentosDoComando a(comando, argumentos);
    app::ContextoDoComando c{estado_, aplicacao_, a, *estado_.execucao};
    return linha->tratador(c);
  }

  std::vector<std::string> ids_no_historico() {
    std::vector<std::string> ids;
    for (const auto& e : estado_.historico.valor.entradas) ids.push_back(e.optimization_id);
    return ids;
  }

  // changes.json as stored.
  nlohmann::json historico_no_disco() {
    auto t = so::arquivos().ler(base::juntar_caminho(base::obter_pasta_de_dados(), "changes.json"));
    if (!t) return nlohmann::json::array();
    return nlohmann::json::parse(*t);
  }

  bool diario_no_disco() { return so::arquivos().metadados(mudancas::caminho_do_diario()).has_value(); }

  // The history save fails from now on: the rename over changes.json is refused.
  void historico_nao_grava() {
    falhar(sim::RegraDeFalha{"arquivos.renomear", "*changes.json", sim::EfeitoDeFalha{}, 0});
  }

  std::shared_ptr<AplicacaoFalsa> aplicacao_;
  app::AppState estado_;
};

}  // namespace quelmo::teste
