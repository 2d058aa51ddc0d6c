// The per-game network priority through the real program: a start that finds the game still open
// after a killed run keeps the game marked, whichever of the start-up clean-up and the game's mark
// comes first.
#include <gtest/gtest.h>

#include "quelmo_em_processo.hpp"

namespace quelmo::integracao {
namespace {

TEST(PrioridadeNaRede, AberturaComOJogoAindaAbertoDeixaOJogoMarcado) {
  MaquinaDoTeste pc;
  auto q = pc.quelmo();
  q->escrever("rede_prioridade_ligar {}");
  ASSERT_EQ(q->esperar_linha("rede_prioridade_ligar").value_or(""), "ok rede_prioridade_ligar true") << q->saida();
  ASSERT_EQ(pc.quelmo_pc({"abrir-jogo", "cs2.exe"}), 0);
  ASSERT_TRUE(q->esperar_linha("prioridade na rede: cs2.exe marcado com DSCP 46")) << q->saida();
  q->matar();

  q = pc.quelmo();
  ASSERT_TRUE(q->esperar_linha("prioridade na rede, na abertura: ")) << q->saida();
  // The game's own try at this start: a new mark, or the killed run's one already there.
  ASSERT_TRUE(q->esperar_linha("prioridade na rede: ")) << q->saida();
  const auto maquina = MaquinaDoTeste::ler(pc.pasta() + "/maquina.json").value_or("");
  EXPECT_NE(maquina.find("\"QuelmoJogo-cs2\""), std::string::npos) << q->saida();
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);
}

}  // namespace
}  // namespace quelmo::integracao
