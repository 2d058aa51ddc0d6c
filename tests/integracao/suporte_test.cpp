// The support report asked through the terminal host of the real console, on a healthy desktop and
// with the memory query hanging.
#include <gtest/gtest.h>

#include "quelmo_em_processo.hpp"

namespace quelmo::integracao {
namespace {

TEST(RelatorioDeSuporte, DesktopSaudavelEConsultaDeMemoriaTravada) {
  MaquinaDoTeste pc;
  auto q = pc.quelmo();
  q->escrever("relatorio_de_suporte {}");
  EXPECT_EQ(q->esperar_linha("ok relatorio_de_suporte "),
            R"(ok relatorio_de_suporte "QUELMO 4.0.1\nWindows 11 Pro 22631 · 32 GB · 1 monitor\nMudanças aplicadas: 0\n)"
            R"(Disco: saudável · Térmico: sem limite ativo\nAbertura: não medida")")
      << q->saida();
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);

  ASSERT_EQ(pc.quelmo_pc({"falha", "powershell.script", "relatorios.memoria", "travar"}), 0);
  q = pc.quelmo();
  q->escrever("relatorio_de_suporte {}");
  const std::string linha = q->esperar_linha("ok relatorio_de_suporte ").value_or("");
  EXPECT_NE(linha.find(R"(Windows 11 Pro 22631 · 0 GB · 1 monitor\n)"), std::string::npos) << q->saida();
  q->fechar_entrada();
  EXPECT_EQ(q->esperar_fim(), 0);
}

}  // namespace
}  // namespace quelmo::integracao
