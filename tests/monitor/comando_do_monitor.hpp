/*
 * Lets a test run a command by its name: chamar looks the name up in the command table, hands the
 * handler the JSON arguments and estado_, and returns its result. An unknown name is an error, and
 * state carries over between calls in one test.
 */
#pragma once
// The monitor's commands called as the page calls them, over a simulated PC made for the case.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "ajustes/ambiente_de_leitura.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"

namespace quelmo::teste {

class ComandoDoMonitor : public ::testing::Test {
 protected:
  explicit ComandoDoMonitor(MaquinaDeTeste m = MaquinaDeTeste("desktop-gamer")) : pc_(std::move(m)) {
    estado_.processadores = contar_processadores_da_maquina();
  }

  Resultado<nlohmann::ordered_json> chamar(const std::string& nome, nlohmann::json args = nlohmann::json::object()) {
    const app::LinhaDeComando* linha = app::tabela_de_comandos().achar(nome);
    if (!linha) return std::unexpected("sem a linha " + nome);
    app::ArgumentosDoComando a(nome, args);
    app::ContextoDoComando c{estado_, nullptr, a, *estado_.execucao};
    return linha->tratador(c);
  }
  static double contar_processadores_da_maquina() { return app::contar_processadores(); }

  // Declared before estado_, so it is built first and destroyed last.
  PcDeLeitura pc_;
  app::AppState estado_;
};

}  // namespace quelmo::teste
