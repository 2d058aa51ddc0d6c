// The README's run command as a person on a new machine types it: scripts/rodar.sh with a home of
// its own and no display, reusing the build these tests came from.
#include <gtest/gtest.h>

#include <filesystem>

#include "quelmo_em_processo.hpp"

namespace quelmo::integracao {
namespace {

struct CasaNova {
  std::string pasta;
  CasaNova() {
    char modelo[] = "/tmp/quelmo-rodar-XXXXXX";
    if (const char* p = ::mkdtemp(modelo)) pasta = p;
  }
  ~CasaNova() {
    std::error_code ec;
    if (!pasta.empty()) std::filesystem::remove_all(pasta, ec);
  }
};

TEST(ComandoDeRodar, PrimeiraVezSemTelaFazOPcDeDemonstracaoEResponde) {
  const std::string raiz = std::filesystem::path(QUELMO_FIXTURES).parent_path();
  const CasaNova casa;
  ASSERT_FALSE(casa.pasta.empty());
  // The build step runs in the folder ctest runs from: it must find nothing to do there.
  Filho q("/bin/bash", {raiz + "/scripts/rodar.sh"}, {{"HOME", casa.pasta}, {"QUELMO_BUILD", BINARIOS}},
          {"DISPLAY", "WAYLAND_DISPLAY", "QUELMO_PC", "QUELMO_PC_MODELO", "QUELMO_CASCA"});
  // Written once the console is up, so nothing of the build step can read it first.
  ASSERT_TRUE(q.esperar_linha("QUELMO — Console de Desempenho iniciado", 0, std::chrono::minutes(5))) << q.saida();
  q.escrever("modo_seguro {}");
  q.fechar_entrada();
  EXPECT_EQ(q.esperar_fim(std::chrono::minutes(2)), 0) << q.saida();
  std::vector<std::string> respostas;
  for (const auto& l : q.linhas())
    if (l.rfind("ok ", 0) == 0 || l.rfind("erro ", 0) == 0) respostas.push_back(l);
  EXPECT_EQ(respostas, std::vector<std::string>{R"(ok modo_seguro {"ativo":false,"quedas_seguidas":0})"}) << q.saida();
  EXPECT_TRUE(std::filesystem::exists(casa.pasta + "/.quelmo/pc-demo/maquina.json"));
}

}  // namespace
}  // namespace quelmo::integracao
