// The background bandwidth limiter through the terminal host of the real console: the panel and the
// switch without administrator rights, a hold made at the game's start and given back at its close,
// and a hold left by a killed program given back at the next start.
#include <gtest/gtest.h>

#include "quelmo_em_processo.hpp"

namespace quelmo::integracao {
namespace {

constexpr const char* PASTA_DO_JOGO = R"(D:\SteamLibrary\steamapps\common\Counter-Strike Global Offensive\game\bin\win64)";

void preparar(MaquinaDoTeste& pc) {
  ASSERT_EQ(pc.quelmo_pc({"abrir-processo", "OneDrive.exe", "--caminho",
                          R"(C:\Users\jogador\AppData\Local\Microsoft\OneDrive\OneDrive.exe)"}),
            0);
  ASSERT_EQ(pc.quelmo_pc({"abrir-processo", "qbittorrent.exe", "--caminho", R"(C:\Program Files\qBittorrent\qbittorrent.exe)"}), 0);
  ASSERT_EQ(pc.quelmo_pc({"abrir-processo", "OneDrive.exe", "--caminho", std::string(PASTA_DO_JOGO) + R"(\OneDrive.exe)"}), 0);
}

TEST(BandaDeFundo, PainelEChaveSemAdministrador) {
  MaquinaDoTeste pc;
  auto q = pc.quelmo();
  q->escrever("banda_painel {}");
  const auto painel = q->esperar_linha("ok banda_painel ");
  ASSERT_TRUE(painel) << q->saida();
  EXPECT_TRUE(painel->starts_with(R"(ok banda_painel {"ligado":false,"agindo_em":null,"politicas":[],"update_limitado":false,)"
                                  R"("impedimento":null,"o_que_faz":"Com o jogo aberto, OneDrive, )"))
      << *painel;
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);

  ASSERT_EQ(pc.quelmo_pc({"elevacao", "nao"}), 0);
  q = pc.quelmo();
  q->escrever("banda_ligar {}");
  EXPECT_EQ(q->esperar_linha("banda_ligar").value_or(""), R"(ok banda_ligar {"tipo":"SemAdministrador"})");
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);
  EXPECT_FALSE(MaquinaDoTeste::ler(pc.na_pasta_de_dados("rede\\banda_de_fundo.json")));
}

TEST(BandaDeFundo, SeguraNoJogoDevolveNoFimEDepoisDeUmaQueda) {
  MaquinaDoTeste pc;
  preparar(pc);
  auto q = pc.quelmo();
  q->escrever("banda_ligar {}");
  EXPECT_EQ(q->esperar_linha("banda_ligar").value_or(""), R"(ok banda_ligar {"tipo":"NadaALimitar","avisos":[]})");
  ASSERT_EQ(pc.quelmo_pc({"abrir-jogo", "cs2.exe"}), 0);
  EXPECT_TRUE(q->esperar_linha("Banda de fundo segurada para Counter-Strike 2: 1 programa(s) e o Windows Update"))
      << q->saida();
  const auto estado = MaquinaDoTeste::ler(pc.na_pasta_de_dados("rede\\banda_de_fundo.json")).value_or("");
  EXPECT_NE(estado.find("\"QUELMO-qbittorrent\""), std::string::npos) << estado;
  ASSERT_EQ(pc.quelmo_pc({"fechar-processo", "cs2.exe"}), 0);
  EXPECT_TRUE(q->esperar_linha("Banda de fundo: os programas voltaram a enviar sem limite.")) << q->saida();
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);

  // Killed while holding: the next start with no game gives everything back.
  q = pc.quelmo();
  ASSERT_EQ(pc.quelmo_pc({"abrir-jogo", "cs2.exe"}), 0);
  ASSERT_TRUE(q->esperar_linha("Banda de fundo segurada para Counter-Strike 2")) << q->saida();
  q->matar();
  ASSERT_EQ(pc.quelmo_pc({"fechar-processo", "cs2.exe"}), 0);
  q = pc.quelmo();
  EXPECT_TRUE(q->esperar_linha("banda de fundo, na abertura: devolvida")) << q->saida();
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);
  const auto depois = MaquinaDoTeste::ler(pc.pasta() + "/maquina.json").value_or("");
  EXPECT_EQ(depois.find("QUELMO-qbittorrent"), std::string::npos);
  EXPECT_EQ(depois.find("DOMaxBackgroundDownloadBandwidth"), std::string::npos);
}

}  // namespace
}  // namespace quelmo::integracao
