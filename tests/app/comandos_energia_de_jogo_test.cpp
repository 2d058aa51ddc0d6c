/*
 * Drives the power boost for games on a simulated PC and reads the processor's minimum state back
 * from the Balanced plan to see what really changed. A watcher object is told which game is open
 * at each check: it raises the minimum when a game appears and gives the old value back when the
 * game is gone. What was changed is also kept outside the watcher, so a new one can finish the job
 * of one that ended early. The other tests call the console commands that switch the boost, set
 * the dynamic mode and report on power.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/ambiente_do_app.hpp"
#include "comandos/comandos.hpp"
#include "energia/comandos/energia_de_jogo_no_app.hpp"
#include "energia/energia_de_jogo.hpp"
#include "energia/pasta_de_energia.hpp"
#include "energia/powercfg.hpp"
#include "so/plataforma.hpp"

namespace quelmo::teste {
namespace {

constexpr std::string_view SUB = "54533251-82be-4824-96c1-47b60b740d00";
constexpr std::string_view MINIMO = "893dee8e-2bef-41e0-89c6-b55d0929964c";

RespostaDoApp chamar_com(std::string_view nome, std::string argumentos = "{}") {
  return chamar_na_tabela(app::tabela_de_comandos(), nome, std::move(argumentos));
}

// Reads the Balanced plan itself, so a boost made in some other plan would not show here. An empty
// result fails the comparisons instead of passing as 0.
std::optional<std::uint32_t> minimo_ac() {
  return energia::ler_indice_do_plano(energia::GUID_EQUILIBRADO, SUB, MINIMO, false);
}

class EnergiaDeJogoNoApp : public ComMaquina {
 protected:
  EnergiaDeJogoNoApp() : ComMaquina(so::simulado::MaquinaDeTeste("desktop-i5-4690k")) {}
};

// Follows one watcher through a whole session. The minimum goes from 5 to 100 at the first sight
// of the game and returns to 5 at the second empty check in a row. The game seen in between starts
// that count again, so the third empty check of the table is still the first of a new pair.
TEST_F(EnergiaDeJogoNoApp, OJogoQueAbreEFechaSobeEDevolveNaSegundaChecagemVazia) {
  app::AcompanhamentoDaEnergiaDeJogo a;
  using Linhas = std::vector<std::string>;
  const std::optional<std::string> cs2 = "Counter-Strike 2", nada;
  struct Passo {
    std::optional<std::string> jogo;
    Linhas linhas;
    std::uint32_t minimo;
  };
  const Passo passos[] = {
      {nada, {}, 5},
      {cs2,
       {"Energia de jogo ligada para Counter-Strike 2. Estado mínimo do processador: 5% → 100% só com o jogo aberto. A "
        "frequência não cai entre um quadro e outro."},
       100},
      {nada, {}, 100},  // one empty check is no end
      {cs2, {}, 100},   // and the same game again is no new start
      {nada, {}, 100},
      {nada, {"Energia de jogo: o processador voltou ao ajuste de antes."}, 5},
      {nada, {}, 5},
  };
  for (const auto& p : passos) {
    EXPECT_EQ(a.verificar(p.jogo), p.linhas) << &p - passos;
    EXPECT_EQ(minimo_ac(), p.minimo) << &p - passos;
  }
}

TEST_F(EnergiaDeJogoNoApp, NaAberturaDevolveOQueFicouSemJogoEGuardaComJogo) {
  ASSERT_TRUE(energia::aplicar_energia_de_jogo("Counter-Strike 2").value());
  {
    // A game already in session at start keeps the record until it ends.
    app::AcompanhamentoDaEnergiaDeJogo a;
    EXPECT_TRUE(a.verificar("Counter-Strike 2").empty());
    EXPECT_EQ(minimo_ac(), 100u);
  }
  // With a record left behind, a new watcher gives the setting back at its first empty check and
  // without a message. One that has seen the game needs two.
  app::AcompanhamentoDaEnergiaDeJogo a;
  EXPECT_TRUE(a.verificar(std::nullopt).empty());
  EXPECT_EQ(minimo_ac(), 5u);
  EXPECT_FALSE(energia::ler_energia_de_jogo().aplicado);
}

TEST_F(EnergiaDeJogoNoApp, ComandosDaEnergiaDeJogoEDoModoDinamico) {
  auto r = chamar_com("energia_de_jogo");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(nlohmann::json::parse(r.texto)["ligado"], true);

  r = chamar_com("energia_de_jogo_definir", R"({"ligado":false})");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(nlohmann::json::parse(r.texto)["ligado"], false);
  EXPECT_FALSE(energia::ler_energia_de_jogo().ligado);
  // A text where a boolean is expected is refused, not converted. The dynamic mode below likewise
  // refuses a call without its argument.
  EXPECT_FALSE(chamar_com("energia_de_jogo_definir", R"({"ligado":"sim"})").ok);

  r = chamar_com("energia_modo_dinamico", R"({"ligado":false})");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, "false");
  // The file is compared byte for byte, with its two-space indent and no newline at the end.
  EXPECT_EQ(so::arquivos().ler(energia::na_pasta_de_energia(energia::ARQUIVO_DO_DINAMICO)).value(),
            "{\n  \"ligado\": false\n}");
  EXPECT_FALSE(chamar_com("energia_modo_dinamico").ok);
}

TEST_F(EnergiaDeJogoNoApp, DiagnosticoETetosRespondemSemMudarNada) {
  auto r = chamar_com("diagnostico_de_energia");
  ASSERT_TRUE(r.ok) << r.texto;
  const auto d = nlohmann::ordered_json::parse(r.texto);
  EXPECT_EQ(d["governo_do_processador"], "NaoDeuParaLer");
  EXPECT_EQ(d["ajustes_ausentes"], nlohmann::json::array({"Preferência entre energia e desempenho (EPP)"}));

  r = chamar_com("tetos_escondidos");
  ASSERT_TRUE(r.ok) << r.texto;
  const auto t = nlohmann::ordered_json::parse(r.texto);
  std::vector<std::string> chaves;
  for (const auto& [k, v] : t.items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{"monitor_hz", "tetos", "lacunas"}));
}

}  // namespace
}  // namespace quelmo::teste
