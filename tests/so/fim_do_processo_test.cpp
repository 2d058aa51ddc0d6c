// The door of the process's end on a door of the case's own, over a test machine's clock (it jumps to
// the next deadline once every thread waits, so a bound of seconds costs none); the end itself in a
// child (this test binary again), as the process's door cannot be shut and opened again in here.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "comum/filho_de_teste.hpp"
#include "so/fim_do_processo.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/maquina/plataforma_simulada.hpp"

namespace quelmo::so {
namespace {

using namespace std::chrono_literals;

TEST(PortaDoFim, OFimEsperaOQueEstaDentroEOQueIssoComecaENadaDepois) {
  auto pc = simulado::MaquinaDeTeste().criar();
  GuardaDePlataforma guarda(pc.plataforma);
  auto& relogio = *pc.plataforma->relogio;
  struct Caso {
    const char* nome;
    Duracao trabalho;        // how long the work inside takes
    bool comeca_outra;       // it starts another piece while the end waits
    std::size_t restam;      // still inside at the bound
  };
  const Caso casos[] = {
      {"nada dentro", Duracao(0), false, 0},
      {"termina antes do limite", 2s, false, 0},
      {"o que ela começa também termina", 1500ms, true, 0},
      {"passa do limite", 10s, false, 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    PortaDoFim porta;
    std::optional<std::thread> trabalho;
    std::atomic<bool> terminou{false}, segunda_terminou{false};
    if (c.trabalho.count() > 0) {
      ASSERT_TRUE(porta.tentar_entrar());
      trabalho.emplace(na_plataforma_atual([&] {
        std::optional<std::thread> segunda;
        if (c.comeca_outra) {
          relogio.dormir(c.trabalho / 2);
          segunda.emplace(na_plataforma_atual([&] {
            const ObraEmCurso obra(porta);
            relogio.dormir(c.trabalho);
            segunda_terminou = true;
          }));
        }
        relogio.dormir(c.trabalho);
        terminou = true;
        porta.sair();
        if (segunda) segunda->join();
      }));
    }
    const auto inicio = relogio.monotonico();
    EXPECT_EQ(porta.fechar(relogio, 3s), c.restam);
    EXPECT_LE(relogio.monotonico() - inicio, Duracao(3s));
    EXPECT_EQ(terminou.load(), c.trabalho.count() > 0 && c.restam == 0);
    if (c.comeca_outra) {
      EXPECT_TRUE(segunda_terminou.load());
    }
    // Shut for good: what comes now does not get in, but from the thread that ends the process.
    bool outra_entrou = true;
    std::thread([&] { outra_entrou = porta.tentar_entrar(); }).join();
    EXPECT_FALSE(outra_entrou);
    EXPECT_TRUE(porta.tentar_entrar());
    porta.sair();
    if (trabalho) trabalho->join();
    EXPECT_EQ(porta.dentro(), 0u);
  }
}

namespace sim = simulado;
constexpr const char* kVarPasta = "QUELMO_TESTE_FIM_PASTA";
const std::string kArquivo = R"(C:\Users\jogador\fim\da-thread-entregue.txt)";

// The child: a thread handed on to be joined (as a run's thread that ended its run is) still has half a
// second of work when the process ends.
TEST(FimDoProcesso, DISABLED_FilhoComUmaThreadEntregue) {
  const char* pasta = std::getenv(kVarPasta);
  if (!pasta) GTEST_SKIP();
  auto m = sim::abrir_maquina(pasta);
  if (!m) std::_Exit(10);
  so::instalar_plataforma(sim::plataforma_simulada(*m));
  so::entregar_para_juntar(std::thread([] {
    so::relogio().dormir(std::chrono::milliseconds(500));
    (void)so::arquivos().criar_pastas(R"(C:\Users\jogador\fim)");
    (void)so::arquivos().escrever(kArquivo, "terminou", true);
  }));
  so::terminar_o_processo(0);
}

// The program's end joins the threads handed on to be joined (within its bound): their work is done
// when the process goes. Only the tests used to join them.
TEST(FimDoProcesso, AsThreadsEntreguesSaoJuntadasAntesDoFim) {
  auto pc = sim::MaquinaDeTeste().criar();
  const pid_t filho = teste::iniciar_este_teste_como_filho("FimDoProcesso.DISABLED_FilhoComUmaThreadEntregue",
                                                           {"QUELMO_TESTE_FIM_"}, {std::string(kVarPasta) + "=" + pc.pasta});
  ASSERT_EQ(teste::esperar_filho(filho), 0);
  so::GuardaDePlataforma guarda(pc.plataforma);
  EXPECT_EQ(so::arquivos().ler(kArquivo).value_or("<sem o arquivo>"), "terminou");
}

}  // namespace
}  // namespace quelmo::so
