// A command that quotes the page's value back in its refusal quotes only the start of it: a 10 MiB
// argument gives a short answer that still says which value was refused.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "app/ambiente_do_app.hpp"
#include "base/textos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/emissor.hpp"
#include "estado/estado.hpp"
#include "mudancas/historico.hpp"

namespace quelmo::teste {
namespace {

class ValorEnorme : public ComMaquina {
 protected:
  ValorEnorme() : ComMaquina(so::simulado::MaquinaDeTeste().elevado()) {
    estado_.historico.valor = mudancas::ler_historico_de_mudancas();
    // The calibration looks for the console before it looks for the game.
    app::instalar_saida_de_eventos([](std::string_view, const std::string&) {});
  }
  app::AppState estado_;
};

TEST_F(ValorEnorme, ARecusaCitaSoOComecoDoValor) {
  struct Caso {
    std::string comando;
    std::string chave;  // the argument that carries the huge value
    nlohmann::json outros;
    std::string modelo;  // the answer, with {} where the value is quoted
  };
  const Caso casos[] = {
      {"apply_optimization", "id", {}, "Unknown optimization: {}"},
      {"refazer_mudanca", "id", {}, "{} não é do catálogo"},
      {"fix_readiness", "id", {}, "{} não é corrigível pelo QUELMO."},
      {"jogar", "nome", {}, "Não achei o {} entre os jogos instalados."},
      {"clean_fivem", "id", {}, "{} não é uma pasta conhecida do FiveM."},
      {"clean_shader_cache", "id", {}, "`{}` não é um cache conhecido."},
      {"preview_game_profile", "perfil", {}, "perfil desconhecido: {}"},
      {"apply_game_profile", "perfil", {}, "perfil desconhecido: {}"},
      {"turbo_perfil_do_jogo_pedir", "perfil", {}, "perfil desconhecido: {}"},
      {"config_motor_aplicar", "jogo", {}, "não conheço a configuração de \"{}\"."},
      {"energia_calibrar", "processo", {}, "Não encontrei {} aberto. Abra o jogo para medir com ele."},
      {"energia_medir_atual", "processo", {{"segundos", 60}, {"repeticoes", 1}},
       "Não encontrei {} aberto. Abra o jogo para medir com ele."},
      {"aplicar_ajuste_nvidia", "opcao", {}, "não conheço o ajuste de driver \"{}\"."},
      {"aplicar_ajuste_amd", "opcao", {}, "não conheço o ajuste AMD \"{}\"."},
      {"aplicar_ajuste_intel", "opcao", {}, "não conheço o ajuste Intel \"{}\"."},
      {"limitar_fps_nvidia", "executavel", {{"fps", 141}},
       "\"{}\" não é o nome do arquivo de um jogo. O limite fica amarrado ao nome do executável, como "
       "FiveM_GTAProcess.exe."},
      {"rede_rota", "destino", {}, "Não achei o endereço de \"{}\"."},
      {"set_max_refresh_rate", "id", {}, "Não encontrei o monitor {}. Ele pode ter sido desconectado."},
      {"tela_trocar_hz", "dispositivo", {{"hz", 60}},
       "Não encontrei o monitor {}. Ele pode ter sido desconectado depois do diagnóstico."},
      {"measure_frames", "process", {{"seconds", 5}},
       "Não encontrei nenhum processo com {} no nome. Abra o jogo antes de medir."},
      {"medir_antes", "process", {{"seconds", 5}},
       "Não encontrei nenhum processo com {} no nome. Abra o jogo antes de medir."},
      {"set_service_start", "name", {{"automatic", true}}, "Serviço {} não existe nesta máquina."},
  };
  // Accents near the start, so the cut is seen to fall between characters.
  const std::string valor = "ValorÉnormeDaPáginaQueNãoExiste-" + std::string(10u << 20, 'x');
  const std::string citado = base::citavel(valor);
  ASSERT_LT(citado.size(), 200u);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.comando);
    nlohmann::json argumentos = c.outros.is_null() ? nlohmann::json::object() : c.outros;
    argumentos[c.chave] = valor;
    const auto r = chamar_na_tabela(app::tabela_de_comandos(), c.comando, argumentos.dump(), &estado_);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.texto, fmt::format(fmt::runtime(c.modelo), citado));
  }
  EXPECT_TRUE(estado_.historico.valor.entradas.empty());
}

}  // namespace
}  // namespace quelmo::teste
