// The generator's three commands as the command channel calls them.
#include <gtest/gtest.h>

#include "gerador/ciclo_de_vida.hpp"
#include "hardware/comando_de_teste.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::gerador {
namespace {

using hardware::teste::chamar_comando;
using hardware::teste::Resposta;

// Runs the commands against a simulated machine. The member order matters: guarda_ is declared
// after pc_ and so is destroyed first, before the platform it was built from.
class ComandosDoGerador : public ::testing::Test {
 protected:
  void criar(so::simulado::MaquinaDeTeste m = so::simulado::MaquinaDeTeste()) {
    pc_ = m.criar();
    // When criar is called again, as in the loop over refusals, emplace destroys the earlier guard
    // before building the new one.
    guarda_.emplace(pc_.plataforma);
  }
  // TearDown runs before the fixture's members are destroyed, so the generator is stopped while
  // the simulated platform is still in place.
  void TearDown() override { parar_o_gerador(); }
  so::simulado::MaquinaPronta pc_;
  std::optional<so::GuardaDePlataforma> guarda_;
};

// No process by that name is open, so the generator stays searching for a window, which keeps the
// state predictable. The multiplier 9 is accepted and lowered to 6.
TEST_F(ComandosDoGerador, LigarEDesligarPorUmNome) {
  criar();
  const Resposta ligado = chamar_comando("gerador_ligar", R"({"processo":"nenhum-jogo","multiplicador":9})");
  ASSERT_TRUE(ligado.ok) << ligado.texto;
  EXPECT_EQ(ligado.json()["situacao"], "ProcurandoJanela");
  EXPECT_EQ(ligado.json()["multiplicador"], 6);
  EXPECT_EQ(chamar_comando("gerador_estado").json()["processo"], "nenhum-jogo");
  const Resposta desligado = chamar_comando("gerador_desligar");
  ASSERT_TRUE(desligado.ok);
  EXPECT_EQ(desligado.json()["situacao"], "Parado");
  // Stopping clears the activity but not the name: the state still tells which process was last
  // asked for.
  EXPECT_EQ(desligado.json()["processo"], "nenhum-jogo");
  EXPECT_EQ(desligado.json()["fps_apresentados"], 0.0);
}

TEST_F(ComandosDoGerador, Recusas) {
  struct Caso {
    const char* processo_aberto;
    const char* argumentos;
    std::string contem;
  };
  // A multiplier of 256 or -1 is refused by field name, unlike the 9 above, which is accepted and
  // capped. A name made only of spaces counts as no name. The last two cases open an anti-cheat
  // process first and expect the refusal to name it.
  const Caso casos[] = {
      {nullptr, R"({"processo":"  ","multiplicador":2})", "Diga qual é o jogo."},
      {nullptr, R"({"processo":"x","multiplicador":256})", "multiplicador"},
      {nullptr, R"({"processo":"x","multiplicador":-1})", "multiplicador"},
      {nullptr, R"({"multiplicador":2})", "processo"},
      {"vgc.exe", R"({"processo":"jogo","multiplicador":2})",
       "Não abri a janela por cima do jogo: o Riot Vanguard está aberto e trata sobreposições como                  "
       "suspeitas. Feche-o ou use a mira e a geração de quadros do próprio jogo."},
      {"FACEITClient.exe", R"({"processo":"jogo","multiplicador":2})", "o FACEIT Anti-Cheat está aberto"},
  };
  for (const Caso& c : casos) {
    so::simulado::MaquinaDeTeste m;
    if (c.processo_aberto) m.processo(c.processo_aberto);
    criar(std::move(m));
    const Resposta r = chamar_comando("gerador_ligar", c.argumentos);
    EXPECT_FALSE(r.ok) << c.argumentos;
    EXPECT_NE(r.texto.find(c.contem), std::string::npos) << r.texto;
    // An error reply is not enough: the refused request must not have left the generator looking
    // for a window.
    EXPECT_NE(estado_do_gerador().situacao, SituacaoDoGerador::ProcurandoJanela) << c.argumentos;
  }
}

// The counterpart to the refusals above: having an anti-cheat open is not in itself a reason to
// refuse.
TEST_F(ComandosDoGerador, OutrosAntiCheatsNaoRecusam) {
  so::simulado::MaquinaDeTeste m;
  m.processo("EasyAntiCheat.exe");
  criar(std::move(m));
  EXPECT_TRUE(chamar_comando("gerador_ligar", R"({"processo":"jogo","multiplicador":2})").ok);
}

}  // namespace
}  // namespace quelmo::gerador
