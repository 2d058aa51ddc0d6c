// The AMD panel over the simulated PC's driver, for each state of the case table that the Wine test
// runs over the stand-in ADLX runtime (tests/comum/casos_do_driver_amd.json): the same state must give
// the same answer on both.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "quelmo_em_processo.hpp"

namespace quelmo::integracao {
namespace {

using Json = nlohmann::json;

Json casos() {
  const auto t = MaquinaDoTeste::ler(std::string(QUELMO_FIXTURES) + "/../tests/comum/casos_do_driver_amd.json");
  if (!t) ADD_FAILURE() << "sem a tabela de casos";
  return Json::parse(t.value_or("{}"));
}

void com_estado(MaquinaDoTeste& pc, const Json& estado) {
  ASSERT_EQ(pc.quelmo_pc({"registro", "HKLM\\SIMULADO\\Drivers", "Amd", "REG_SZ", estado.dump()}), 0);
}

// The next driver_amd answer after `marca`, as JSON.
Json painel(Filho& q, std::size_t marca) {
  q.escrever("driver_amd {}");
  const auto l = q.esperar_linha("ok driver_amd ", marca);
  if (!l) {
    ADD_FAILURE() << "driver_amd não respondeu:\n" << q.saida();
    return nullptr;
  }
  return Json::parse(l->substr(std::string("ok driver_amd ").size()), nullptr, false);
}

TEST(DriverAmdNoPcSimulado, CadaEstadoDeAberturaDaOPainelDaTabela) {
  const Json tabela = casos();
  ASSERT_FALSE(tabela["aberturas"].empty());
  for (const Json& c : tabela["aberturas"]) {
    SCOPED_TRACE(c["caso"].get<std::string>());
    MaquinaDoTeste pc("desktop-amd");
    com_estado(pc, c["estado"]);
    auto q = pc.quelmo();
    EXPECT_EQ(painel(*q, 0), c["painel"]);
    q->fechar_entrada();
    EXPECT_EQ(q->esperar_fim(), 0);
  }
}

TEST(DriverAmdNoPcSimulado, LeiturasSeguidasComOAcessoAbertoDaoOPainelDaTabela) {
  const Json tabela = casos();
  const Json& c = tabela["leituras"];
  ASSERT_FALSE(c.empty());
  MaquinaDoTeste pc("desktop-amd");
  com_estado(pc, c[0]["estado"]);
  auto q = pc.quelmo();
  for (const Json& caso : c) {
    SCOPED_TRACE(caso["caso"].get<std::string>());
    com_estado(pc, caso["estado"]);
    EXPECT_EQ(painel(*q, q->marca()), caso["painel"]);
  }
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);
}

}  // namespace
}  // namespace quelmo::integracao
