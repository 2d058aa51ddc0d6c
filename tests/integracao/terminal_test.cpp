// The console driven through the terminal host: what the person's closing and the dispatcher's
// refusals look like from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "quelmo_em_processo.hpp"

namespace quelmo::integracao {
namespace {

const std::vector<std::string> FIM_DO_LACO = {
    "fechando: o laço da janela terminou, gravando a sessão",
    "fechando: gerador de quadros desligado",
    "fechando: programas suspensos conferidos",
};

std::vector<std::string> saida_pedida(const std::string& codigo) {
  std::vector<std::string> r = {"fechando: saída pedida (código " + codigo + ")",
                                "fechando: gerador de quadros desligado", "fechando: programas suspensos conferidos"};
  r.insert(r.end(), FIM_DO_LACO.begin(), FIM_DO_LACO.end());
  return r;
}

bool sessao_fechada(const MaquinaDoTeste& pc) {
  return MaquinaDoTeste::ler(pc.na_pasta_de_dados("sessao.json")).value_or("").find(R"("fechou_normalmente":true)") !=
         std::string::npos;
}

TEST(Terminal, ComandoDesconhecido) {
  MaquinaDoTeste pc;
  auto q = pc.quelmo();
  q->escrever("nao_existe {}");
  q->escrever("modo_segur");  // the whole name must match
  EXPECT_EQ(q->esperar_linha("erro nao_existe "), R"(erro nao_existe "Command nao_existe not found")");
  EXPECT_EQ(q->esperar_linha("erro modo_segur "), R"(erro modo_segur "Command modo_segur not found")");
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);
}

TEST(Terminal, FecharAJanelaSemJogoFechaOProgramaComAsLinhasEmOrdem) {
  MaquinaDoTeste pc;
  auto q = pc.quelmo();
  q->escrever(":fechar main");  // the input stays open: the close alone ends the program
  EXPECT_EQ(q->esperar_fim(), 0) << q->saida();
  std::vector<std::string> esperadas = {"fechando: a janela main pediu para fechar",
                                        "fechando: a janela main foi destruída"};
  const auto resto = saida_pedida("None");
  esperadas.insert(esperadas.end(), resto.begin(), resto.end());
  EXPECT_EQ(q->linhas_do_log_com("fechando: "), esperadas) << q->saida();
  EXPECT_TRUE(sessao_fechada(pc));
}

TEST(Terminal, SairPelaBandejaPedeCodigoZero) {
  MaquinaDoTeste pc;
  auto q = pc.quelmo();
  q->escrever(":bandeja menu sair");
  EXPECT_EQ(q->esperar_fim(), 0) << q->saida();
  EXPECT_EQ(q->linhas_do_log_com("fechando: "), saida_pedida("Some(0)")) << q->saida();
  EXPECT_TRUE(sessao_fechada(pc));
}

// The operator's sign-out reaches the running program: the record of paused programs is handled and
// the session counts as closed at once, before the program is gone; a cancelled one marks nothing.
TEST(Terminal, SaidaDoWindowsDevolveOsSuspensosEComSoSaidaDeVerdadeFechaASessao) {
  for (const bool cancelada : {false, true}) {
    SCOPED_TRACE(cancelada ? "cancelada" : "saída");
    MaquinaDoTeste pc;
    auto q = pc.quelmo();
    q->escrever("versao_do_app {}");
    ASSERT_TRUE(q->esperar_linha("ok versao_do_app")) << q->saida();
    // A program that has ended since: nothing to resume, but the record goes all the same.
    {
      std::ofstream f(pc.na_pasta_de_dados("suspensos.json"));
      f << R"({"suspensos":[{"pid":999996,"nome":"Foi.exe","visivel":"Foi","inicio":1}]})";
    }
    std::vector<std::string> argumentos = {"fim-da-sessao", pc.pasta()};
    if (cancelada) argumentos.push_back("--cancelada");
    Filho sair(BINARIOS + "/quelmo-pc", argumentos, {});
    ASSERT_EQ(sair.esperar_fim(), 0) << sair.saida();
    EXPECT_EQ(sair.saida(), "1\n");
    // The messages leave the machine's queue once the program has handled them; the file is the
    // real child's.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto esperando = [&] {
      const auto j = nlohmann::json::parse(MaquinaDoTeste::ler(pc.pasta() + "/maquina.json").value_or(""), nullptr, false);
      return j.is_discarded() || j["janelas"].contains("mensagens");
    };
    while (esperando() && std::chrono::steady_clock::now() < limite)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(MaquinaDoTeste::ler(pc.na_pasta_de_dados("suspensos.json"))) << q->saida();
    EXPECT_EQ(sessao_fechada(pc), !cancelada) << q->saida();
    q->fechar_entrada();
    EXPECT_EQ(q->esperar_fim(), 0) << q->saida();
  }
}

TEST(Terminal, FalhasDaPaginaRecarregamTresVezesPorExecucao) {
  MaquinaDoTeste pc;
  auto q = pc.quelmo();
  for (const char* tipo : {"1", "2", "3", "1", "6"}) q->escrever(std::string(":webview ") + tipo);
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0) << q->saida();
  const auto linhas = q->linhas();
  EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "janela main recarregar"), 3) << q->saida();
  EXPECT_EQ(q->linhas_do_log_com("WebView2: "),
            (std::vector<std::string>{"WebView2: processo falhou (tipo 1); reação: Recarregar",
                                      "WebView2: processo falhou (tipo 2); reação: Recarregar",
                                      "WebView2: processo falhou (tipo 3); reação: Recarregar",
                                      "WebView2: processo falhou (tipo 1); reação: Recarregar",
                                      "WebView2: processo falhou (tipo 6); reação: SoAnotar"}));
}

// The copy started in place of a run whose browser process failed meets no single-instance name:
// it opens as the console, not as a second start that only brings a window forward.
TEST(Terminal, NavegadorCaidoReabreOProgramaSemPerdeLo) {
  MaquinaDoTeste pc;
  auto q = pc.quelmo();
  ASSERT_TRUE(q->esperar_linha("QUELMO — Console de Desempenho iniciado"));
  const auto antes = q->marca();
  q->escrever(":webview 0");
  EXPECT_EQ(q->esperar_fim(), 2147483647 & 0xFF);
  // The copy shares this output and input.
  ASSERT_TRUE(q->esperar_linha("QUELMO — Console de Desempenho iniciado", antes));
  const auto depois = q->marca();
  q->escrever("modo_seguro");
  EXPECT_TRUE(q->esperar_linha("ok modo_seguro ", depois));
  q->fechar_entrada();
  const auto linhas = q->linhas();
  EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "reiniciar"), 1);
  // Both runs end through the exit sequence: this one for the restart, the copy at the end of input.
  EXPECT_EQ(q->linhas_do_log_com("fechando: o laço da janela terminou").size(), 2u) << q->saida();
}

}  // namespace
}  // namespace quelmo::integracao
