// Display colours through the real program: an apply from the terminal, a program killed with the
// game's colours on, and the next start giving the displays their own colours back, before the
// game's own go on again when the game is still open.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "quelmo_em_processo.hpp"

namespace quelmo::integracao {
namespace {

bool ramps_proprias(MaquinaDoTeste& pc) {
  Filho f(BINARIOS + "/quelmo-pc", {"mostrar", pc.pasta()}, {});
  (void)f.esperar_fim();
  const std::string t = f.saida();
  return t.find("Rampa de gama") != std::string::npos && t.find("(palavras 0, 128, 255)") == std::string::npos;
}

TEST(CoresNoPrograma, ProgramaMortoComAsCoresDoJogoDevolveNaAberturaSeguinte) {
  MaquinaDoTeste pc;
  const std::string originais = pc.na_pasta_de_dados("cores-originais.json");
  {
    auto q = pc.quelmo();
    q->escrever(R"(cores_salvar_perfil {"jogo":"cs2","ajuste":{"saturacao":50,"brilho":10,"contraste":0,"gama":100,"matiz":0},"soComJogo":true})");
    ASSERT_TRUE(q->esperar_linha("ok cores_salvar_perfil")) << q->saida();
    q->escrever(R"(cores_aplicar {"ajuste":[50,10,0,100,0]})");
    ASSERT_TRUE(q->esperar_linha("ok cores_aplicar")) << q->saida();
    EXPECT_FALSE(ramps_proprias(pc));
    ASSERT_TRUE(std::filesystem::exists(originais));
    q->matar();
  }
  auto q = pc.quelmo();
  // The file the real child writes.
  for (int i = 0; i < 300 && std::filesystem::exists(originais); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(originais)) << q->saida();
  EXPECT_TRUE(ramps_proprias(pc));
  q->escrever("cores_estado {}");
  const auto estado = q->esperar_linha("ok cores_estado");
  ASSERT_TRUE(estado) << q->saida();
  EXPECT_NE(estado->find(R"("aplicado":false)"), std::string::npos) << *estado;
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);
}

TEST(CoresNoPrograma, AberturaComOJogoAindaAbertoPoeAsCoresDeleDepoisDeDevolverAsDaMorta) {
  MaquinaDoTeste pc;
  const std::string originais = pc.na_pasta_de_dados("cores-originais.json");
  const std::string perfil =
      R"(cores_salvar_perfil {"jogo":"cs2","ajuste":{"saturacao":50,"brilho":10,"contraste":0,"gama":100,"matiz":0},"soComJogo":true})";
  {
    auto q = pc.quelmo();
    q->escrever(perfil);
    ASSERT_TRUE(q->esperar_linha("ok cores_salvar_perfil")) << q->saida();
    ASSERT_EQ(pc.quelmo_pc({"abrir-jogo", "cs2.exe"}), 0);
    // The file the real child writes.
    for (int i = 0; i < 300 && !std::filesystem::exists(originais); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(std::filesystem::exists(originais)) << q->saida();
    q->matar();
  }
  // The game outlives the killed program: the next start sees it at once.
  auto q = pc.quelmo();
  const auto sessao = q->esperar_linha("evento jogo:sessao");
  ASSERT_TRUE(sessao) << q->saida();
  EXPECT_NE(sessao->find("cs2.exe"), std::string::npos) << *sessao;
  // A colour command waits for the start-up give-back: past it, nothing of the start is left to undo.
  q->escrever(perfil);
  ASSERT_TRUE(q->esperar_linha("ok cores_salvar_perfil")) << q->saida();
  EXPECT_FALSE(ramps_proprias(pc)) << q->saida();
  EXPECT_TRUE(std::filesystem::exists(originais));
  ASSERT_EQ(pc.quelmo_pc({"fechar-processo", "cs2.exe"}), 0);
  // The file the real child writes.
  for (int i = 0; i < 300 && std::filesystem::exists(originais); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(originais)) << q->saida();
  EXPECT_TRUE(ramps_proprias(pc));
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);
}

// Undo-everything gives the displays their own colours back, from the console and from the
// uninstaller's start, also after the program that changed them was killed.
TEST(CoresNoPrograma, DesfazerTudoDevolveAsCoresPeloConsoleEPelaDesinstalacao) {
  struct Caso {
    std::string nome;
    bool matar;
    bool pela_desinstalacao;
  };
  const Caso casos[] = {
      {"pelo console", false, false},
      {"pelo console depois de uma queda", true, false},
      {"pela desinstalação depois de uma queda", true, true},
  };
  auto saturacao = [](Filho& q) {
    const std::size_t desde = q.marca();
    q.escrever("cores_estado {}");
    return q.esperar_linha("ok cores_estado", desde).value_or(q.saida());
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    MaquinaDoTeste pc;
    auto q = pc.quelmo();
    q->escrever(R"(cores_aplicar {"ajuste":[70,0,0,100,0]})");
    ASSERT_TRUE(q->esperar_linha("ok cores_aplicar")) << q->saida();
    ASSERT_NE(saturacao(*q).find(R"("saturacao_atual":70)"), std::string::npos) << q->saida();
    if (c.matar) {
      q->matar();
      if (c.pela_desinstalacao) {
        auto d = pc.quelmo({"--restaurar-tudo", "--dados", "C:\\Users\\jogador\\AppData\\Roaming"});
        d->fechar_entrada();
        EXPECT_EQ(d->esperar_fim(), 0) << d->saida();
        EXPECT_EQ(MaquinaDoTeste::ler(pc.na_pasta_de_dados("restauracao-resultado.txt")), std::optional<std::string>("0"));
      }
      q = pc.quelmo();
    }
    if (!c.pela_desinstalacao) {
      q->escrever("restaurar_tudo {}");
      const auto r = q->esperar_linha("ok restaurar_tudo");
      ASSERT_TRUE(r) << q->saida();
      EXPECT_NE(r->find(R"("tudo_voltou":true)"), std::string::npos) << *r;
      EXPECT_NE(r->find("As cores das telas voltaram às de antes do QUELMO."), std::string::npos) << *r;
    }
    const std::string estado = saturacao(*q);
    EXPECT_NE(estado.find(R"("saturacao_atual":50)"), std::string::npos) << estado;
    EXPECT_NE(estado.find(R"("aplicado":false)"), std::string::npos) << estado;
    q->fechar_entrada();
    EXPECT_EQ(q->esperar_fim(), 0);
  }
}

}  // namespace
}  // namespace quelmo::integracao
