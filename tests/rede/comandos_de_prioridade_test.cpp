// The network priority switch's three commands: the switch in flags.json, the open game marked when it
// goes on, every game's mark removed when it goes off, and nothing touched when the save fails.
#include <gtest/gtest.h>

#include "comum/cs2_aberto.hpp"
#include "app/ambiente_do_app.hpp"
#include "comandos/comandos.hpp"
#include "estado/flags.hpp"
#include "hardware/jogo_aberto.hpp"
#include "simulado/maquina/maquina.hpp"

namespace quelmo::teste {
namespace {

using so::simulado::EstadoDaMaquina;

// Each test sends a command by name through the app's own command table, then checks two effects
// apart: the policies on the simulated machine and the switches read back from disk.
class ComandosDePrioridade : public ComMaquina {
 protected:
  RespostaDoApp chamar_cmd(std::string_view nome) { return chamar_na_tabela(app::tabela_de_comandos(), nome); }
  // Returns the list by value, so a copy taken before a command stays as it was and can be
  // compared with the list after it.
  std::vector<so::simulado::PoliticaDeQosSimulada> politicas() { return pc_.maquina->copia().rede.politicas_qos; }
  void abrir_cs2() { teste::guardar_cs2_aberto(4242); }
};

TEST_F(ComandosDePrioridade, LigarMarcaOJogoAbertoEDesligarTiraTodas) {
  EXPECT_EQ(chamar_cmd("rede_prioridade_estado").texto, "false");
  (void)pc_.maquina->mudar([](EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // A mark for a game that is not open. Switching off must remove it too, so removal cannot
    // depend on which game is running.
    e.rede.politicas_qos.push_back({"QuelmoJogo-valorant", "valorant.exe", 0, 46});
    return {};
  });
  // Another switch is saved beforehand, so the test can tell whether the command keeps the rest of
  // the flags when it changes its own.
  ASSERT_TRUE(app::gravar_flags([] {
    app::Flags f;
    f.overlay = false;
    return f;
  }()));
  abrir_cs2();

  auto r = chamar_cmd("rede_prioridade_ligar");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, "true");
  EXPECT_EQ(chamar_cmd("rede_prioridade_estado").texto, "true");
  EXPECT_FALSE(app::ler_flags().overlay);  // the other switches as they were
  const auto p = politicas();
  ASSERT_EQ(p.size(), 2u);
  // The valorant mark was there first, so the new one sits at index 1.
  EXPECT_EQ(p[1].nome, "QuelmoJogo-cs2");
  EXPECT_EQ(p[1].app, "cs2.exe");
  EXPECT_EQ(p[1].dscp, std::optional<std::uint32_t>(46));
  const auto linhas = textos_do_log();
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "prioridade na rede: cs2.exe marcado com DSCP 46"), linhas.end());

  r = chamar_cmd("rede_prioridade_desligar");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, "false");
  EXPECT_TRUE(politicas().empty());  // every game's mark, not only the open one
  EXPECT_EQ(chamar_cmd("rede_prioridade_estado").texto, "false");
  EXPECT_EQ(chamar_cmd("rede_prioridade_desligar").texto, "false");  // none left: still an answer
}

// With no game open the command still succeeds: the switch is saved as on and no policy is
// created.
TEST_F(ComandosDePrioridade, SemJogoSoGuardaOInterruptor) {
  auto r = chamar_cmd("rede_prioridade_ligar");
  EXPECT_EQ(r.texto, "true");
  EXPECT_TRUE(politicas().empty());
  EXPECT_TRUE(app::ler_flags().prioridade_na_rede);
}

TEST_F(ComandosDePrioridade, GravacaoQueFalhaNaoMexeNasPoliticas) {
  abrir_cs2();
  ASSERT_EQ(chamar_cmd("rede_prioridade_ligar").texto, "true");
  // Switching off goes first, while the mark from the successful switch-on is still there to be
  // lost.
  for (const char* nome : {"rede_prioridade_desligar", "rede_prioridade_ligar"}) {
    SCOPED_TRACE(nome);
    (void)pc_.maquina->mudar([](EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.falhas.push_back({"arquivos.escrever", "*", {}, 1});
      return {};
    });
    // The failed switch-off left the cs2 mark in place. Without clearing it, a switch-on that
    // marked the game despite the failed save could leave the same list and pass unnoticed.
    if (std::string_view(nome) == "rede_prioridade_ligar") {
      (void)pc_.maquina->mudar([](EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
        e.rede.politicas_qos.clear();
        return {};
      });
    }
    const auto antes = politicas();
    const auto r = chamar_cmd(nome);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.texto.starts_with("Falha ao gravar os interruptores: ")) << r.texto;
    EXPECT_EQ(politicas(), antes);
    // The value is still the one saved before the loop, so the failed switch-off did not reach the
    // stored flags.
    EXPECT_TRUE(app::ler_flags().prioridade_na_rede);
  }
}

}  // namespace
}  // namespace quelmo::teste
