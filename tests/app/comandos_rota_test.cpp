// rede_rota: the typed text is trimmed and read only as a whole address; anything else is quoted back
// whole; a measured route is answered and kept in the route history.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/ambiente_do_app.hpp"
#include "comandos/comandos.hpp"
#include "rede/historico_da_rota.hpp"

namespace quelmo::teste {
namespace {

// The name can be changed so that the game's own route command is called through the same helper.
RespostaDoApp chamar_rota(std::string argumentos, std::string_view nome = "rede_rota") {
  return chamar_na_tabela(app::tabela_de_comandos(), nome, std::move(argumentos));
}

class ComandoDaRota : public ComMaquina {};

TEST_F(ComandoDaRota, OQueNaoEEnderecoVoltaEntreAspasInteiro) {
  // An address with a port is not a whole address, so it is looked up as a name and not found. The
  // no-break space is trimmed like an ordinary one, and a text of spaces alone is quoted back as
  // empty.
  struct Caso {
    const char* argumentos;
    const char* erro;
  } casos[] = {
      {R"({"destino":"192.0.2.10:80"})", "Não achei o endereço de \"192.0.2.10:80\"."},
      {R"({"destino":"  nao.existe.exemplo\u00a0"})", "Não achei o endereço de \"nao.existe.exemplo\"."},
      {R"({"destino":"1.1.1.1; calc.exe"})", "Não achei o endereço de \"1.1.1.1; calc.exe\"."},
      {R"({"destino":"   "})", "Não achei o endereço de \"\"."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.argumentos);
    const auto r = chamar_rota(c.argumentos);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.texto, c.erro);
  }
  EXPECT_FALSE(chamar_rota("{}").ok);
  EXPECT_FALSE(chamar_rota(R"({"destino":5})").ok);
  // None of the refusals may create the history file.
  EXPECT_FALSE(so::arquivos().ler(rede::caminho_do_historico_da_rota()));
}

TEST_F(ComandoDaRota, EnderecoComEspacosEMedidoEGuardado) {
  const auto r = chamar_rota(R"({"destino":"  192.0.2.10 "})");
  ASSERT_TRUE(r.ok) << r.texto;
  // The ordered variant keeps the keys as they were written; plain json would sort them and the
  // order checked below would be lost.
  const auto j = nlohmann::ordered_json::parse(r.texto);
  std::vector<std::string> chaves;
  for (const auto& [k, v] : j.items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{"destino", "chegou", "saltos", "veredito", "frase", "observacao",
                                              "atribuicao"}));
  EXPECT_EQ(j["destino"], "192.0.2.10");
  const auto h = rede::ler_historico_da_rota(rede::caminho_do_historico_da_rota());
  ASSERT_TRUE(h) << h.error();
  // Fatal, because back() on an empty history is undefined.
  ASSERT_FALSE(h->empty());
  EXPECT_EQ(h->back().destino, "192.0.2.10");
  // A typed address is not marked as the game's, even though both commands share one history.
  EXPECT_FALSE(h->back().do_jogo);
  EXPECT_EQ(h->back().chegou, j["chegou"].get<bool>());
}

// A name goes to the system's resolver; its first address is measured.
class RotaPorNome : public ComMaquina {
 protected:
  RotaPorNome()
      : ComMaquina(so::simulado::MaquinaDeTeste().com([](so::simulado::EstadoDaMaquina& e) {
          // The second entry registers an address with a port as a name. It shows that such text
          // reaches the resolver whole instead of being cut down to 192.0.2.10.
          e.rede.nomes = {{"jogo.exemplo", {"2001:db8::5", "192.0.2.20"}}, {"192.0.2.10:80", {"192.0.2.30"}}};
        })) {}
};

// The typed name is trimmed and found whatever its case. The answer carries the address that was
// measured, here the IPv6 one because it is listed first, and not the name.
TEST_F(RotaPorNome, PrimeiroEnderecoDoNomeEMedido) {
  struct Caso {
    const char* destino;
    const char* medido;
  } casos[] = {{" Jogo.Exemplo ", "2001:db8::5"}, {"192.0.2.10:80", "192.0.2.30"}};
  for (const auto& c : casos) {
    const auto r = chamar_rota(nlohmann::json{{"destino", c.destino}}.dump());
    ASSERT_TRUE(r.ok) << r.texto;
    EXPECT_EQ(nlohmann::ordered_json::parse(r.texto)["destino"], c.medido);
  }
  const auto r = chamar_rota(R"({"destino":"nao.existe.exemplo"})");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.texto, "Não achei o endereço de \"nao.existe.exemplo\".");
}

// This machine has no game running, so there is no server to measure: the answer says what to do
// and no history is written.
TEST_F(ComandoDaRota, SemJogoNaoMedeNemGuarda) {
  const auto r = chamar_rota("{}", "rede_rota_do_jogo");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.texto, "Não descobri o servidor do jogo: abra o jogo e entre numa partida antes de medir a rota.");
  EXPECT_FALSE(so::arquivos().ler(rede::caminho_do_historico_da_rota()));
}

}  // namespace
}  // namespace quelmo::teste
