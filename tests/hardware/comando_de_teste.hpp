#pragma once
// A row of the program's command table called as the page calls it, from the main window, run to
// its answer.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "comandos/comandos.hpp"
#include "app/despacho.hpp"
#include "casca/casca.hpp"

namespace quelmo::hardware::teste {

struct Resposta {
  bool ok = false;
  std::string texto;
  nlohmann::ordered_json json() const { return nlohmann::ordered_json::parse(texto); }
};

inline Resposta chamar_comando(std::string_view nome, std::string argumentos = "{}") {
  Resposta r;
  const app::LinhaDeComando* linha = app::tabela_de_comandos().achar(nome);
  EXPECT_NE(linha, nullptr) << nome;
  if (!linha) return r;
  casca::ChamadaDeComando c;
  c.nome = std::string(nome);
  c.argumentos_json = std::move(argumentos);
  c.janela = std::string(casca::JANELA_PRINCIPAL);
  c.responder = [&](bool ok, std::string t) { r = {ok, std::move(t)}; };
  app::executar_comando(*linha, std::move(c), nullptr);
  return r;
}

// The answer's JSON, failing the test when the command failed.
inline nlohmann::ordered_json json_do_comando(std::string_view nome, std::string argumentos = "{}") {
  const Resposta r = chamar_comando(nome, std::move(argumentos));
  EXPECT_TRUE(r.ok) << r.texto;
  return r.ok ? r.json() : nlohmann::ordered_json();
}

}  // namespace quelmo::hardware::teste
