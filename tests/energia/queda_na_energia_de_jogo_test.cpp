// Game power killed after each change it makes to the machine, in the apply and in the give-back: the
// file left behind is always readable, a changed value always has its record, and the next start's
// give-back brings the scheme to where it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../comum/filho_de_teste.hpp"
#include "energia/energia_de_jogo.hpp"
#include "energia/pasta_de_energia.hpp"
#include "energia/powercfg.hpp"
#include "energia/processador.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::energia {
namespace {

namespace fs = std::filesystem;
namespace sim = so::simulado;
using teste::esperar_filho;
using teste::iniciar_este_teste_como_filho;

// The child is a fresh run of this test program, so its input travels in the environment. Both
// names share the prefix that the parent passes when starting it.
constexpr const char* PASTA_DA_QUEDA = "QUELMO_TESTE_ENERGIA_DE_JOGO_PASTA";
constexpr const char* OPERACAO_DA_QUEDA = "QUELMO_TESTE_ENERGIA_DE_JOGO_OPERACAO";
constexpr std::string_view SUB_DA_QUEDA = "54533251-82be-4824-96c1-47b60b740d00";
constexpr std::string_view MINIMO_DA_QUEDA = "893dee8e-2bef-41e0-89c6-b55d0929964c";

// Disabled so that a normal run leaves it out; the parent starts it by name. Code 10 is one the
// parent does not accept, so a folder that fails to open is not mistaken for a finished run.
TEST(QuedaNaEnergiaDeJogo, DISABLED_Filho) {
  const char* pasta = std::getenv(PASTA_DA_QUEDA);
  const char* operacao = std::getenv(OPERACAO_DA_QUEDA);
  if (!pasta || !operacao) GTEST_SKIP();
  auto m = sim::abrir_maquina(pasta);
  if (!m) std::_Exit(10);
  so::GuardaDePlataforma guarda(sim::plataforma_simulada(*m));
  if (std::string_view(operacao) == "aplicar") (void)aplicar_energia_de_jogo("Counter-Strike 2");
  else (void)devolver_energia_de_jogo();
  // Leaves without running destructors. The operation's result is dropped because the parent
  // judges by what is left in the folder.
  std::_Exit(0);
}

// Removes the folder even when an ASSERT returns early from the test.
struct ApagarAPasta {
  std::string pasta;
  ~ApagarAPasta() { fs::remove_all(pasta); }
};

using Par = std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>>;

// First the AC value, then the DC value; the last argument selects DC.
Par minimo_do_equilibrado() {
  return {ler_indice_do_plano(GUID_EQUILIBRADO, SUB_DA_QUEDA, MINIMO_DA_QUEDA, false),
          ler_indice_do_plano(GUID_EQUILIBRADO, SUB_DA_QUEDA, MINIMO_DA_QUEDA, true)};
}

TEST(QuedaNaEnergiaDeJogo, MortaEmCadaMudancaAoAplicarEAoDevolver) {
  const Par de_fabrica{5, 5};
  for (const std::string operacao : {"aplicar", "devolver"}) {
    SCOPED_TRACE(operacao);
    bool terminou = false;
    // The crash point moves forward by one change until the child ends by itself, so the number of
    // changes need not be known. If there were three, rounds 1 to 3 would crash and round 4 would
    // finish.
    for (int n = 1; n < 200 && !terminou; ++n) {
      SCOPED_TRACE("queda depois da mudança " + std::to_string(n));
      const std::string pasta = sim::pasta_temporaria_de_teste() + "/quelmo-energia-de-jogo-" +
                                std::to_string(::getpid()) + "-" + operacao + "-" + std::to_string(n);
      fs::remove_all(pasta);
      const ApagarAPasta apagar{pasta};
      {
        // The inner block closes this machine before the child opens the same folder. For the
        // give-back, game power is applied here first, without a crash, so there is something to
        // undo.
        auto pc = sim::MaquinaDeTeste("desktop-i5-4690k").na_pasta(pasta).criar();
        if (operacao == "devolver") {
          so::GuardaDePlataforma g(pc.plataforma);
          ASSERT_TRUE(aplicar_energia_de_jogo("Counter-Strike 2").value());
          ASSERT_EQ(minimo_do_equilibrado(), Par(100, 100));
        }
      }
      const pid_t pid = iniciar_este_teste_como_filho(
          "QuedaNaEnergiaDeJogo.DISABLED_Filho", {"QUELMO_PC_QUEDA=", "QUELMO_TESTE_ENERGIA_DE_JOGO_"},
          {std::string(PASTA_DA_QUEDA) + "=" + pasta, std::string(OPERACAO_DA_QUEDA) + "=" + operacao,
           "QUELMO_PC_QUEDA=" + std::to_string(n)});
      const int saida = esperar_filho(pid);
      ASSERT_TRUE(saida == 0 || saida == sim::CODIGO_DA_QUEDA) << saida;
      terminou = saida == 0;

      // Opened again from the folder, so the checks see just what the child had stored.
      auto m = sim::abrir_maquina(pasta);
      ASSERT_TRUE(m) << m.error();
      so::GuardaDePlataforma guarda(sim::plataforma_simulada(*m));
      // Never half a file: absent, or one the reader takes as it is.
      if (auto texto = so::arquivos().ler(na_pasta_de_energia(ARQUIVO_DA_ENERGIA_DE_JOGO))) {
        auto lido = interpretar_energia_de_jogo(*texto);
        ASSERT_TRUE(lido) << lido.error() << "\n" << *texto;
        const Par agora = minimo_do_equilibrado();
        if (!lido->aplicado) {
          EXPECT_EQ(agora, de_fabrica) << "valor mudado sem registro";
        } else {
          ASSERT_EQ(lido->aplicado->valores.size(), 1u);
          const auto& v = lido->aplicado->valores[0];
          EXPECT_EQ(Par(v.antes_ac, v.antes_dc), de_fabrica);
          // A crash can fall between the two writes, so AC and DC are judged separately: 100 on AC
          // with 5 still on DC is a valid state.
          for (const auto& [valor, antes, novo] : {std::tuple(agora.first, v.antes_ac, v.novo_ac),
                                                    std::tuple(agora.second, v.antes_dc, v.novo_dc)})
            EXPECT_TRUE(valor == antes || valor == novo) << valor.value_or(999);
        }
      } else {
        // The file may be missing only while applying, before the first record is written. A
        // finished give-back has to leave a file with no applied record in it.
        EXPECT_EQ(operacao, "aplicar") << "o registro sumiu antes da devolução terminar";
        EXPECT_EQ(minimo_do_equilibrado(), de_fabrica) << "valor mudado sem registro";
      }
      // The next start, no game in session: everything back, nothing left in force.
      auto d = devolver_energia_de_jogo();
      // Has to succeed even when the crash came before anything was applied.
      ASSERT_TRUE(d) << d.error();
      EXPECT_EQ(minimo_do_equilibrado(), de_fabrica);
      EXPECT_FALSE(ler_energia_de_jogo().aplicado);
    }
    EXPECT_TRUE(terminou) << "nunca terminou sem queda";
  }
}

}  // namespace
}  // namespace quelmo::energia
