// Every command whose page argument names an executable or a folder refuses a network or device path
// before it looks anything up, and records nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/ambiente_do_app.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "base/textos.hpp"
#include "mudancas/historico.hpp"

namespace quelmo::teste {
namespace {

class CaminhoDeRede : public ComMaquina {
 protected:
  CaminhoDeRede() : ComMaquina(so::simulado::MaquinaDeTeste().elevado()) {
    estado_.historico.valor = mudancas::ler_historico_de_mudancas();
  }
  app::AppState estado_;
};

TEST_F(CaminhoDeRede, RecusadoAntesDeQualquerConsulta) {
  struct Comando {
    std::string nome;
    std::string chave;  // the argument that names the file
    nlohmann::json outros;
  };
  const Comando comandos[] = {
      {"set_gpu_preference", "caminho", {{"desempenho", true}}},
      {"set_persistent_priority", "executable", {{"enable", false}}},
      {"limitar_fps_nvidia", "executavel", {{"fps", 141}}},
      {"energia_salvar_perfil_de_jogo", "executavel", {{"parametros", nlohmann::json::object()}}},
      {"energia_remover_perfil_de_jogo", "executavel", nlohmann::json::object()},
      {"energia_salvar_calibrado_para_o_jogo", "executavel", nlohmann::json::object()},
      {"cpuset_esquecer", "executavel", nlohmann::json::object()},
      {"cpuset_testar", "executavel", {{"pid", 4242}}},
      {"jogo_liso_depois_da_partida", "executavel", {{"fps", 140.0}, {"trancosPorMinuto", 3.0}}},
      {"jogo_liso_depois_da_partida", "caminho",
       {{"executavel", "cs2.exe"}, {"fps", 140.0}, {"trancosPorMinuto", 3.0}}},
  };
  const std::string caminhos[] = {
      R"(\\evil-host\share\x.exe)",
      "//evil-host/share/x.exe",
      R"(\\?\UNC\evil-host\share\x.exe)",
      R"(\\.\COM1)",
      R"(\??\UNC\evil-host\share\x.exe)",
  };
  for (const auto& c : comandos) {
    for (const auto& caminho : caminhos) {
      SCOPED_TRACE(c.nome + " " + c.chave + " " + caminho);
      nlohmann::json argumentos = c.outros;
      argumentos[c.chave] = caminho;
      const auto r = chamar_na_tabela(app::tabela_de_comandos(), c.nome, argumentos.dump(), &estado_);
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.texto, base::TEXTO_DE_CAMINHO_DE_REDE);
    }
  }
  EXPECT_TRUE(estado_.historico.valor.entradas.empty());
  // A name on this PC is not taken for one: whatever the command answers, it is not this refusal.
  for (const auto& c : comandos) {
    nlohmann::json argumentos = c.outros;
    argumentos[c.chave] = c.chave == "caminho" ? R"(C:\Jogos\cs2.exe)" : "cs2.exe";
    EXPECT_NE(chamar_na_tabela(app::tabela_de_comandos(), c.nome, argumentos.dump(), &estado_).texto,
              base::TEXTO_DE_CAMINHO_DE_REDE)
        << c.nome;
  }
}

}  // namespace
}  // namespace quelmo::teste
