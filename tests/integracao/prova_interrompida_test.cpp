// The alternating proof of the product plan killed between rounds, as a crash or a power cut would
// end it: the next start makes the product plan active again and clears the proof's marker.
#include <gtest/gtest.h>

#include "quelmo_em_processo.hpp"
#include "simulado/maquina/maquina.hpp"

namespace quelmo::integracao {
namespace {

using namespace std::chrono_literals;

// The frame-capture sessions the machine keeps open, by name.
std::vector<std::string> sessoes_de_captura(const MaquinaDoTeste& pc) {
  auto m = so::simulado::abrir_maquina(pc.pasta());
  if (!m) return {"(máquina ilegível)"};
  std::vector<std::string> r;
  for (const auto& s : (*m)->copia().quadros.sessoes_do_presentmon) r.push_back(s.nome);
  return r;
}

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
    // Killed in the middle of that round's capture (each look reads the machine's files: no pause needed).
    for (int i = 0; i < 5000 && sessoes_de_captura(pc).empty(); ++i) {
    }
    q->matar();
  }
  const auto quelmo = MaquinaDoTeste::ler(marcador);
  ASSERT_TRUE(quelmo) << "sem o marcador da prova";
  ASSERT_EQ(quelmo->size(), 36u) << *quelmo;
  ASSERT_EQ(mostrar(pc).find(*quelmo + " QUELMO  (ativo)"), std::string::npos) << mostrar(pc);
  // Windows keeps the session of a capture whose program died.
  ASSERT_EQ(sessoes_de_captura(pc), std::vector<std::string>{"QUELMO"});

  auto q = pc.quelmo();
  const auto linha = q->esperar_linha("prova alternada interrompida: plano do QUELMO reativado na abertura: ");
  ASSERT_TRUE(linha) << q->saida();
  EXPECT_EQ(sessoes_de_captura(pc), std::vector<std::string>{}) << "the start ends it before the steps after it";
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0) << q->saida();
  EXPECT_FALSE(MaquinaDoTeste::ler(marcador));
  EXPECT_NE(mostrar(pc).find(*quelmo + " QUELMO  (ativo)"), std::string::npos) << mostrar(pc);
}

}  // namespace
}  // namespace quelmo::integracao
