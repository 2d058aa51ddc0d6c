// The proofs' one result file: a damaged one is set aside whole, with a warning, before the new one
// is written; never through a link.
#include "prova/arquivo_de_prova.hpp"

#include <gtest/gtest.h>

#include "comum/danos_de_estado.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::prova {
namespace {

// Prefixes handed over with each write in these cases; none of the checks below reads them, since
// the writes are expected to succeed.
constexpr TextosDaGravacao TEXTOS{"não consegui criar a pasta: ", "não consegui gravar a medição: "};

class ArquivoDeProva : public ::testing::Test {
 protected:
  // pc_ is declared before guarda_, so it is built first and torn down last: guarda_ takes
  // pc_.plataforma.
  ArquivoDeProva() : pc_(so::simulado::MaquinaDeTeste().criar()), guarda_(pc_.plataforma) {}
  std::string caminho() const { return base::juntar_caminho(base::obter_pasta_de_dados(), "prova.json"); }
  so::simulado::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
};

TEST_F(ArquivoDeProva, CadaDanoFicaDeLadoComAvisoAntesDoNovo) {
  // Ownership is judged by the opening bytes alone. The result written below passes; the planted
  // "[1]" is valid JSON and still counts as foreign.
  const auto nosso = [](std::string_view t) { return t.starts_with("{\"resultado\""); };
  auto danos = teste::danos_de_estado();
  danos.push_back({"de outro programa", [](so::simulado::Maquina&, const std::string& c) { teste::plantar_bytes(c, "[1]"); }});
  for (const auto& d : danos) {
    SCOPED_TRACE(d.nome);
    // Emptied on each turn, so the warning found further down belongs to this damage and not to an
    // earlier one.
    quelmo::teste::esvaziar_o_log();
    d.plantar(*pc_.maquina, caminho());
    // Read before the write, because the write moves whatever stands at the path. The set-aside
    // copy must then show the same tamanho, pasta and link.
    const auto antes = so::arquivos().metadados(caminho());
    ASSERT_TRUE(antes);
    ASSERT_TRUE(gravar_arquivo_de_prova("prova.json", "{\"resultado\":1}", nosso, TEXTOS));
    EXPECT_EQ(so::arquivos().ler(caminho()).value_or(""), "{\"resultado\":1}");
    const auto copias = teste::copias_ilegiveis(caminho());
    ASSERT_EQ(copias.size(), 1u);
    const auto depois = so::arquivos().metadados(base::juntar_caminho(base::obter_pasta_de_dados(), copias[0]));
    ASSERT_TRUE(depois);
    EXPECT_EQ(depois->tamanho, antes->tamanho);
    EXPECT_EQ(depois->pasta, antes->pasta);
    EXPECT_EQ(depois->link, antes->link);
    const auto log = so::arquivos().ler(*base::caminho_do_log()).value_or("");
    EXPECT_NE(log.find("[WARN] prova.json ilegível (não é um resultado): guardei como " + copias[0] + " e comecei um novo"),
              std::string::npos)
        << log;
    // The link's target must keep its bytes; a damage that leaves no target to read passes through
    // value_or.
    EXPECT_EQ(so::arquivos().ler(teste::ALVO_DO_LINK).value_or(std::string(teste::BYTES_DO_ALVO)), teste::BYTES_DO_ALVO);
    // Clears this damage's leftovers, so the next turn again finds exactly one copy.
    teste::limpar_dano(*pc_.maquina, caminho());
  }

  // One of ours is simply replaced.
  ASSERT_TRUE(gravar_arquivo_de_prova("prova.json", "{\"resultado\":1}", nosso, TEXTOS));
  ASSERT_TRUE(gravar_arquivo_de_prova("prova.json", "{\"resultado\":2}", nosso, TEXTOS));
  EXPECT_EQ(so::arquivos().ler(caminho()).value_or(""), "{\"resultado\":2}");
  EXPECT_TRUE(teste::copias_ilegiveis(caminho()).empty());
}

}  // namespace
}  // namespace quelmo::prova
