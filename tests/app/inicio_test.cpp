/*
 * Checks the program's start: how the command line becomes a start mode, what a refused run and a
 * restore-everything run leave behind, and what the application state takes from the machine. The
 * tests call app::run on a simulated machine and then look at its exit code, log, files, message
 * boxes and published application. The application is published once and read back through
 * app_global, which gives an error until then. Cached condition readings outlive a single call, so
 * the test that uses them clears them before and after.
 */
#include <gtest/gtest.h>

#include "ajustes/aplicar.hpp"
#include "ajustes/condicoes.hpp"
#include "ambiente_do_app.hpp"
#include "aplicacao_falsa.hpp"
#include "app/construcao_do_estado.hpp"
#include "app/inicio.hpp"
#include "app/instancia.hpp"
#include "app/sessao.hpp"
#include "estado/estado.hpp"
#include "mudancas/executor.hpp"
#include "mudancas/historico.hpp"
#include "simulado/maquina/maquina.hpp"

namespace quelmo::teste {
namespace {

using app::ModoDeInicio;
using Tipo = ModoDeInicio::Tipo;

// Two reasons for refusal: USO when the arguments have the wrong shape, PASTA when the shape is
// right but the folder is not absolute.
const std::string USO = "uso: --restaurar-tudo [--dados <pasta>]";
const std::string PASTA = "--dados precisa de uma pasta absoluta";

// The first argument decides. If it is exactly --restaurar-tudo, whatever follows must be
// understood or the run is refused; with anything else first the program starts normally, even
// when the flag comes second or in capitals.
TEST(LinhaDeComando, SoORestaurarTudoExatoMudaOModo) {
  struct Caso {
    std::vector<std::string> depois_do_programa;
    ModoDeInicio modo;
  };
  // "C:pasta" and "\pasta" are refused because Windows resolves them against the current folder or
  // drive, while a drive path and a network share stand on their own.
  const Caso casos[] = {
      {{}, {}},
      {{"--RESTAURAR-TUDO"}, {}},
      {{"--qualquer", "--restaurar-tudo"}, {}},
      {{"C:\\jogos\\atalho.lnk", "x", "y", "z"}, {}},
      {{"--restaurar-tudo"}, {Tipo::RestaurarTudo, std::nullopt, ""}},
      {{"--restaurar-tudo", "--dados", "C:\\x"}, {Tipo::RestaurarTudo, "C:\\x", ""}},
      {{"--restaurar-tudo", "--dados", "\\\\servidor\\pasta\\sub"}, {Tipo::RestaurarTudo, "\\\\servidor\\pasta\\sub", ""}},
      {{"--restaurar-tudo", "--dados", "x"}, {Tipo::Recusado, std::nullopt, PASTA}},
      {{"--restaurar-tudo", "--dados", "C:pasta"}, {Tipo::Recusado, std::nullopt, PASTA}},
      {{"--restaurar-tudo", "--dados", "\\pasta"}, {Tipo::Recusado, std::nullopt, PASTA}},
      {{"--restaurar-tudo", "x"}, {Tipo::Recusado, std::nullopt, USO}},
      {{"--restaurar-tudo", "--dados"}, {Tipo::Recusado, std::nullopt, USO}},
      {{"--restaurar-tudo", "x", "y"}, {Tipo::Recusado, std::nullopt, USO}},
      {{"--restaurar-tudo", "--DADOS", "C:\\x"}, {Tipo::Recusado, std::nullopt, USO}},
      {{"--restaurar-tudo", "--dados", "C:\\x", "extra"}, {Tipo::Recusado, std::nullopt, USO}},
  };
  for (const Caso& c : casos) {
    // The first element is the program's own path, which the reader must skip: without it,
    // --restaurar-tudo would sit in the wrong place.
    std::vector<std::string> argv{"C:\\Program Files\\QUELMO\\QUELMO.exe"};
    argv.insert(argv.end(), c.depois_do_programa.begin(), c.depois_do_programa.end());
    std::string rotulo;
    for (const auto& a : c.depois_do_programa) rotulo += a + " ";
    EXPECT_EQ(app::ler_linha_de_comando(argv), c.modo) << rotulo;
  }
  // A list without even the program's path reads as a normal start.
  EXPECT_EQ(app::ler_linha_de_comando({}), ModoDeInicio{});
}

class Inicio : public ComMaquina {
 protected:
  // The path is used without a check, so the machine of the fixture must be able to provide one.
  bool sessao_existe() { return existe(*app::caminho_da_sessao()); }
};

TEST_F(Inicio, AppGlobalAntesDaConfiguracaoEDepois) {
  auto antes = app::app_global();
  ASSERT_FALSE(antes);
  EXPECT_EQ(antes.error(), "O QUELMO ainda está abrindo: tente de novo em um segundo.");

  auto primeiro = std::make_shared<AplicacaoFalsa>();
  EXPECT_TRUE(app::publicar_app_global(primeiro));
  // The first application published wins: a second is refused and does not replace it, as the
  // pointer comparison below confirms.
  EXPECT_FALSE(app::publicar_app_global(std::make_shared<AplicacaoFalsa>()));
  auto depois = app::app_global();
  ASSERT_TRUE(depois);
  EXPECT_EQ(depois->get(), primeiro.get());
}

TEST_F(Inicio, LinhaRecusadaSaiCom64SemTocarEmNada) {
  EXPECT_EQ(app::run({"QUELMO.exe", "--restaurar-tudo", "--dados", "x"}), 64);
  // The whole log is compared, so the refused run may write this one line and nothing else.
  EXPECT_EQ(log(), (std::vector<LinhaDoLog>{{"WARN", "argumento recusado: " + PASTA}}));
  EXPECT_FALSE(sessao_existe());
  EXPECT_TRUE(app::tomar_instancia_unica());  // the name was never taken by the refused run
}

TEST_F(Inicio, RestaurarTudoRodaSemJanelaENaoAbreSessao) {
  const std::string dados = "C:\\Users\\jogador\\AppData\\Roaming";
  // --dados names the folder above brevane, and the result file is written inside brevane.
  ASSERT_TRUE(so::arquivos().criar_pastas(dados + "\\brevane"));
  EXPECT_EQ(app::run({"QUELMO.exe", "--restaurar-tudo", "--dados", dados}), 0);
  // The file holds the exit code as text, the same 0 that run returned.
  EXPECT_EQ(so::arquivos().ler(dados + "\\brevane\\restauracao-resultado.txt").value_or(""), "0");
  EXPECT_FALSE(sessao_existe());
  EXPECT_FALSE(app::app_global());
  const auto caixas = pc_.maquina->copia().caixas;
  // With no window to show the outcome, the run raises exactly one message box.
  ASSERT_EQ(caixas.size(), 1u);
  EXPECT_EQ(caixas[0].titulo, "QUELMO");
  EXPECT_EQ(app::argumentos_do_processo(), (std::vector<std::string>{"--restaurar-tudo", "--dados", dados}));
}

// At real speed the readings stay fresh (30 s) through the whole case.
class InicioATempoReal : public ComMaquina {
 protected:
  InicioATempoReal() : ComMaquina(std::move(so::simulado::MaquinaDeTeste().fator_do_relogio(1))) {}
};

TEST_F(InicioATempoReal, RestaurarTudoLeDeNovoACondicaoQueDesfez) {
  // The cached readings are shared by the whole process: cleared here so none comes in from
  // another test, and at the end so none goes out.
  ajustes::para_testes::esquecer_condicoes();
  auto historico = mudancas::ler_historico_de_mudancas();
  auto aplicado = ajustes::aplicar_ajuste_por_id(historico, "disable_gamedvr");
  ASSERT_TRUE(aplicado && aplicado->applied) << (aplicado ? aplicado->message : aplicado.error());
  // The reading a list took while recording was off.
  ajustes::guardar_estado_lido_do_ajuste(ajustes::ClasseDoAjuste::CondicaoGameDvr, ajustes::LeituraDaCondicao::Nao);

  EXPECT_EQ(app::run({"QUELMO.exe", "--restaurar-tudo"}), 0);
  // The planted Nao is still fresh at this clock speed, so Sim shows that the run read the
  // condition again after undoing disable_gamedvr.
  EXPECT_EQ(ajustes::condicao_em_cache(ajustes::ClasseDoAjuste::CondicaoGameDvr), ajustes::LeituraDaCondicao::Sim);
  ajustes::para_testes::esquecer_condicoes();
}

class ProcessadoresZero : public ComMaquina {
 protected:
  // A machine that reports no logical processors at all.
  ProcessadoresZero()
      : ComMaquina(so::simulado::MaquinaDeTeste().com([](so::simulado::EstadoDaMaquina& e) { e.processador.logicos = 0; })) {}
};

TEST_F(ProcessadoresZero, ContamComoUm) {
  auto estado = app::construir_app_state();
  EXPECT_EQ(estado->processadores, 1.0);
}

TEST_F(Inicio, EstadoGuardaOsProcessadoresDaMaquinaEOsDiscos) {
  auto estado = app::construir_app_state();
  // The 20 processors and two volumes belong to the fixture's default simulated machine; changing
  // that machine changes these numbers.
  EXPECT_EQ(estado->processadores, 20.0);
  EXPECT_EQ(estado->coletor.com([](auto& c) { return c.volumes.size(); }), 2u);
}

}  // namespace
}  // namespace quelmo::teste
