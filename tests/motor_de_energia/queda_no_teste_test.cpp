// A candidate test killed at every change it makes to the machine; the next start puts the user's plan
// back whatever the point it stopped at.
#include <gtest/gtest.h>

#include <filesystem>

#include "../comum/filho_de_teste.hpp"
#include "app/ganchos.hpp"
#include "energia/backup.hpp"
#include "energia/pasta_de_energia.hpp"
#include "energia/powercfg.hpp"
#include "energia/processador.hpp"
#include "motor_de_energia/gravar_candidato.hpp"
#include "mudancas/historico.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::motor_de_energia {
namespace {

namespace fs = std::filesystem;
namespace sim = so::simulado;
using teste::esperar_filho;
using teste::iniciar_este_teste_como_filho;

// Environment variable that carries the simulated machine's folder from the parent test to its
// child process.
constexpr const char* PASTA = "QUELMO_TESTE_MOTOR_PASTA";

// The DISABLED_ prefix keeps this out of a normal run; the test below starts it by name in a
// process of its own, which can die halfway without taking the parent along.
TEST(QuedaNoTeste, DISABLED_Filho) {
  const char* pasta = std::getenv(PASTA);
  // Run by hand with disabled tests enabled, there is no folder to work on, so it skips.
  if (!pasta) GTEST_SKIP();
  auto m = sim::abrir_maquina(pasta);
  if (!m) std::_Exit(10);
  so::GuardaDePlataforma guarda(sim::plataforma_simulada(*m));
  (void)energia::marcar_teste_em_andamento(true);
  Parametros a;
  a.epp_bruto = 0;
  a.resposta = Resposta::Rapida;
  a.estacionamento = Estacionamento::TodosAcordados;
  (void)aplicar_parametros_de_energia("a", a);
  // _Exit leaves at once, without destructors or GoogleTest's own exit code, so 0 tells the parent
  // that the child got past its last change. The marker is still set then, which makes the final
  // round undo a complete application.
  std::_Exit(0);
}

// Removes the folder on every way out of a round, including continue and the return inside a
// failed ASSERT.
struct ApagarPasta {
  std::string pasta;
  ~ApagarPasta() { fs::remove_all(pasta); }
};

TEST(QuedaNoTeste, AAberturaSeguintePoeOPlanoDoUsuarioDeVolta) {
  for (bool com_plano_quelmo : {false, true}) {
    SCOPED_TRACE(com_plano_quelmo ? "plano_quelmo no histórico" : "sem plano_quelmo");
    bool terminou = false;
    // n is the change at which the child is killed. It grows until a child survives to the end;
    // the limit of 400 stops a sequence that never finishes, and the check after the loop reports
    // it.
    for (int n = 1; n < 400 && !terminou; ++n) {
      const std::string pasta = sim::pasta_temporaria_de_teste() + "/quelmo-motor-" + std::to_string(::getpid()) +
                                "-" + std::to_string(n);
      fs::remove_all(pasta);
      const ApagarPasta apagar{pasta};
      {
        // The enclosing block ends before the child starts, so this process no longer holds the
        // machine or its guard when the child opens the same folder.
        auto pc = sim::MaquinaDeTeste("windows11-de-fabrica").na_pasta(pasta).criar();
        if (com_plano_quelmo) {
          so::GuardaDePlataforma g(pc.plataforma);
          auto h = mudancas::ler_historico_de_mudancas();
          ASSERT_TRUE(mudancas::registrar_no_historico(
              h, {"plano_quelmo", "Plano de energia QUELMO", 1, {mudancas::PowerPlan{std::string(energia::GUID_EQUILIBRADO)}}}));
        }
      }
      const pid_t pid = iniciar_este_teste_como_filho("QuedaNoTeste.DISABLED_Filho", {"QUELMO_PC_QUEDA=", PASTA},
                                                      {std::string(PASTA) + "=" + pasta, "QUELMO_PC_QUEDA=" + std::to_string(n)});
      const int saida = esperar_filho(pid);
      terminou = saida == 0;
      ASSERT_TRUE(terminou || saida == sim::CODIGO_DA_QUEDA) << "queda " << n << ": saída " << saida;
      auto m = sim::abrir_maquina(pasta);
      ASSERT_TRUE(m) << m.error();
      so::GuardaDePlataforma guarda(sim::plataforma_simulada(*m));
      // Read before the undo, which removes the marker. A child killed before the marker reached
      // the disk leaves nothing to undo, and the start must say so.
      const bool marcado = energia::teste_em_andamento_existe();
      const auto d = app::desfazer_teste_interrompido(false);
      if (!marcado) {
        EXPECT_EQ(d.tipo, app::DesfechoDaEtapa::Tipo::NadaAFazer) << "queda " << n;
        continue;
      }
      ASSERT_EQ(d.tipo, app::DesfechoDaEtapa::Tipo::Feito) << "queda " << n << ": " << d.texto.value_or("");
      EXPECT_FALSE(energia::teste_em_andamento_existe()) << "queda " << n;
      EXPECT_FALSE(so::arquivos().metadados(energia::na_pasta_de_energia("backup.json"))) << "queda " << n;
      const auto quelmo = energia::achar_plano_quelmo().value();
      const auto ativo = energia::ler_plano_ativo().value();
      // With plano_quelmo in the history, the QUELMO plan is the user's own, so it must exist and
      // be active. Without it, the plan is only a leftover of the test: it must be gone and
      // Balanced active.
      if (com_plano_quelmo) {
        ASSERT_TRUE(quelmo) << "queda " << n;
        EXPECT_EQ(ativo, *quelmo) << "queda " << n;
      } else {
        EXPECT_FALSE(quelmo) << "queda " << n;
        EXPECT_EQ(ativo, std::string(energia::GUID_EQUILIBRADO)) << "queda " << n;
      }
    }
    EXPECT_TRUE(terminou) << "o teste nunca chegou ao fim";
  }
}

// Without administrator rights the start changes nothing and the marker waits.
TEST(QuedaNoTeste, SemDireitosNadaMuda) {
  auto pc = sim::MaquinaDeTeste("windows11-de-fabrica").criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  ASSERT_TRUE(energia::marcar_teste_em_andamento(true));
  Parametros a;
  a.epp_bruto = 0;
  a.estacionamento = Estacionamento::TodosAcordados;
  ASSERT_TRUE(aplicar_parametros_de_energia("a", a));
  const auto ativo = energia::ler_plano_ativo().value();
  (void)pc.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // Rights are dropped only after the marker and the candidate are in place, since the setup
    // changes the machine too.
    e.elevado = false;
    return {};
  });
  EXPECT_EQ(app::desfazer_teste_interrompido(false).tipo, app::DesfechoDaEtapa::Tipo::NadaAFazer);
  EXPECT_TRUE(energia::teste_em_andamento_existe());
  EXPECT_EQ(energia::ler_plano_ativo().value(), ativo);
}

}  // namespace
}  // namespace quelmo::motor_de_energia
