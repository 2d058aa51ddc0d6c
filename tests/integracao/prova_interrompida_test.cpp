// The alternating proof of the product plan killed between rounds, as a crash or a power cut would
// end it: the next start makes the product plan active again and clears the proof's marker.
#include <gtest/gtest.h>

#include "quelmo_em_processo.hpp"

namespace quelmo::integracao {
namespace {

using namespace std::chrono_literals;

std::string mostrar(const MaquinaDoTeste& pc) {
  Filho f(BINARIOS + "/quelmo-pc", {"mostrar", pc.pasta()}, {});
  (void)f.esperar_fim();
  return f.saida();
}

TEST(ProvaInterrompida, AAberturaSeguinteReativaOPlanoDoQuelmo) {
  MaquinaDoTeste pc;
  ASSERT_EQ(pc.quelmo_pc({"elevacao", "sim"}), 0);
  ASSERT_EQ(pc.quelmo_pc({"relogio", "20"}), 0);
  ASSERT_EQ(pc.quelmo_pc({"abrir-jogo", "cs2.exe", "--caminho", R"(C:\Steam\cs2.exe)"}), 0);
  const std::string marcador = pc.na_pasta_de_dados("prova_alternada_em_andamento.txt");
  {
    auto q = pc.quelmo();
    q->escrever(R"(apply_optimization {"id":"plano_quelmo"})");
    const auto aplicado = q->esperar_linha("apply_optimization ");
    ASSERT_TRUE(aplicado && aplicado->starts_with("ok ")) << q->saida();
    const auto marca = q->marca();
    q->escrever(R"(provar_o_vazezevr {"process":"cs2.exe","seconds":20})");
    // Round 4 runs on the user's plan: the start must switch back, not find the product plan still on.
    ASSERT_TRUE(q->esperar_linha(R"("indice":4)", marca, 120s)) << q->saida();
    q->matar();
  }
  const auto quelmo = MaquinaDoTeste::ler(marcador);
  ASSERT_TRUE(quelmo) << "sem o marcador da prova";
  ASSERT_EQ(quelmo->size(), 36u) << *quelmo;
  ASSERT_EQ(mostrar(pc).find(*quelmo + " QUELMO  (ativo)"), std::string::npos) << mostrar(pc);

  auto q = pc.quelmo();
  const auto linha = q->esperar_linha("prova alternada interrompida: plano do QUELMO reativado na abertura: ");
  ASSERT_TRUE(linha) << q->saida();
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0) << q->saida();
  EXPECT_FALSE(MaquinaDoTeste::ler(marcador));
  EXPECT_NE(mostrar(pc).find(*quelmo + " QUELMO  (ativo)"), std::string::npos) << mostrar(pc);
}

}  // namespace
}  // namespace quelmo::integracao
