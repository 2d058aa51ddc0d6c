// The machine's health section survives maquina.json, and a malformed one names its field.
#include <gtest/gtest.h>

#include "simulado/maquina/estado.hpp"
#include "simulado/maquina/estado_json.hpp"

namespace quelmo::so::simulado {
namespace {

TEST(EstadoDaSaude, IdaEVoltaPeloArquivo) {
  // No page file at all is a state of its own and must not come back as the default one.
  SaudeSimulada sem_paginacao;
  sem_paginacao.paginacao.reset();
  sem_paginacao.paginacao_automatica = false;
  SaudeSimulada cheia;
  cheia.paginacao = PaginacaoSimulada{"D:\\pagefile.sys", 16384, 12000};
  cheia.comprometida_bytes = 40ull << 30;
  SaudeDoDisco gasto;
  // Unknown must come back as unknown, not as zero or the default; the untouched disk beside it
  // shows that values do not mix between entries.
  gasto.estado = std::nullopt;
  gasto.desgaste = 91;
  gasto.erros_de_gravacao = std::nullopt;
  cheia.discos = {SaudeDoDisco{}, gasto};
  cheia.bateria_projetada_mwh = 50000;
  cheia.bateria_carga_total_mwh = 24950;
  for (const auto& s : {SaudeSimulada{}, sem_paginacao, cheia}) {
    EstadoDaMaquina e;
    e.saude = s;
    auto lido = estado_de_texto(estado_para_texto(e));
    ASSERT_TRUE(lido) << lido.error();
    EXPECT_EQ(lido->saude, s);
  }
}

// Wrong types and a value out of range (-1) must be refused, not replaced by defaults. A path
// through the list carries no index: "$.saude.discos.desgaste".
TEST(EstadoDaSaude, SecaoMalFormadaNomeiaOCampo) {
  const struct {
    const char* texto;
    const char* campo;
  } casos[] = {
      {R"({"saude": []})", "$.saude"},
      {R"({"saude": {"paginacao": 5}})", "$.saude.paginacao"},
      {R"({"saude": {"paginacao": {"alocada_mb": -1}}})", "$.saude.paginacao.alocada_mb"},
      {R"({"saude": {"discos": [{"desgaste": "x"}]}})", "$.saude.discos.desgaste"},
      {R"({"saude": {"paginacao_automatica": 1}})", "$.saude.paginacao_automatica"},
  };
  for (const auto& c : casos) {
    auto r = estado_de_texto(c.texto);
    ASSERT_FALSE(r) << c.texto;
    // Only the path must be in the message; its wording is free.
    EXPECT_NE(r.error().find(c.campo), std::string::npos) << r.error();
  }
}

}  // namespace
}  // namespace quelmo::so::simulado
