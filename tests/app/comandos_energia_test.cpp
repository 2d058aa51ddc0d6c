#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/ambiente_do_app.hpp"
#include "app/comandos.hpp"

namespace quelmo::teste {
namespace {

RespostaDoApp chamar_plano(std::string_view nome) {
  RespostaDoApp r;
  const app::LinhaDeComando* linha = app::tabela_de_comandos().achar(nome);
  EXPECT_NE(linha, nullptr) << nome;
  if (!linha) return r;
  casca::ChamadaDeComando c;
  c.nome = std::string(nome);
  c.argumentos_json = "{}";
  c.janela = std::string(casca::JANELA_PRINCIPAL);
  c.responder = [&](bool ok, std::string t) { r = {ok, std::move(t)}; };
  app::executar_comando(*linha, std::move(c), nullptr);
  return r;
}

class ComandosDoPlano : public ComMaquina {};

TEST_F(ComandosDoPlano, PreviaVistoriaEReparoNumaMaquinaSemOPlano) {
  const auto previa = chamar_plano("simular_plano_quelmo");
  ASSERT_TRUE(previa.ok) << previa.texto;
  const auto j = nlohmann::ordered_json::parse(previa.texto);
  EXPECT_EQ(j["plano_existia"], false);
  EXPECT_EQ(j["guid_do_plano"], "381b4222-f694-41f0-9685-ff5bb260df2e");
  EXPECT_EQ(j["desfecho"], "EmParte");
  EXPECT_EQ(j["ajustes"].size(), 12u);
  EXPECT_EQ(j["maquina"].begin().key(), "notebook");

  const auto vistoria = chamar_plano("vistoriar_plano_quelmo");
  EXPECT_TRUE(vistoria.ok);
  EXPECT_EQ(vistoria.texto, R"({"estado":"NaoExiste"})");

  const auto reparo = chamar_plano("reparar_plano_quelmo");
  EXPECT_FALSE(reparo.ok);
  EXPECT_EQ(reparo.texto, "Não há plano QUELMO nesta máquina para reparar. Use \"Criar e ativar\".");

  bool comecou = false;
  for (const auto& l : textos_do_log()) comecou |= l.starts_with("plano QUELMO: começou (simulação=true, notebook=false");
  EXPECT_TRUE(comecou);
}

}  // namespace
}  // namespace quelmo::teste
