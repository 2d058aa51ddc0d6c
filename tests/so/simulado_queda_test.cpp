// A program killed on a machine leaves it as Windows would: the state on disk is the one before or
// after a change, never a torn one. A child (this test binary again) changes the machine and ends at a
// crash point right after its N-th change, for every N; the machine is then opened again and read.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "comum/filho_de_teste.hpp"
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "so/plataforma.hpp"
#include "so/posix/arquivos_posix.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/maquina/plataforma_simulada.hpp"
#include "simulado/registro/registro_guardado.hpp"

extern char** environ;

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;
namespace fs = std::filesystem;
using so::Raiz;

constexpr const char* kVarPasta = "QUELMO_TESTE_QUEDA_PASTA";
constexpr const char* kVarModo = "QUELMO_TESTE_QUEDA_MODO";
constexpr int kMudancas = 8;
const std::string kChave = R"(Software\Queda)";
const std::string kPasta = R"(C:\Users\jogador\queda)";

std::uint32_t pid_de(so::Plataforma& p, std::string_view nome) {
  for (const auto& i : p.informacao->processos().value_or(std::vector<so::InformacaoDeProcesso>{}))
    if (i.nome == nome) return i.pid;
  return 0;
}

// The child's changes, one of each kind the crash points count: registry, files, process control.
void mudar_a_maquina(so::Plataforma& p) {
  auto& reg = *p.registro;
  auto& arq = *p.arquivos;
  const auto chrome = pid_de(p, "chrome.exe");
  if (!reg.criar_chave(Raiz::HKCU, kChave)) std::_Exit(11);                                          // 1
  if (!reg.gravar(Raiz::HKCU, kChave, "passo", sim::valor_dword(2))) std::_Exit(12);                 // 2
  if (!arq.criar_pastas(kPasta)) std::_Exit(13);                                                     // 3
  if (!arq.escrever(kPasta + R"(\a.txt)", "quatro", true)) std::_Exit(14);                           // 4
  if (!p.controle->definir_prioridade(chrome, so::PRIORIDADE_ALTA)) std::_Exit(15);                  // 5
  if (!arq.renomear(kPasta + R"(\a.txt)", kPasta + R"(\b.txt)", true)) std::_Exit(16);               // 6
  if (!reg.gravar(Raiz::HKCU, kChave, "passo", sim::valor_dword(7))) std::_Exit(17);                 // 7
  if (!reg.gravar(Raiz::HKCU, kChave, "fim", sim::valor_sz("oito"))) std::_Exit(18);                 // 8
}

// Not a test of its own: the child side, run by the tests below through --gtest_also_run_disabled_tests.
TEST(QuedaSimulada, DISABLED_FilhoQueMudaAMaquina) {
  const char* pasta = std::getenv(kVarPasta);
  if (!pasta) GTEST_SKIP();
  auto m = sim::abrir_maquina(pasta);
  if (!m) std::_Exit(10);
  auto p = sim::plataforma_simulada(*m);
  const char* modo = std::getenv(kVarModo);
  if (modo && std::string_view(modo) == "sem_fim") {
    for (std::uint32_t i = 1;; ++i) (void)p->registro->gravar(Raiz::HKCU, "Software", "contador", sim::valor_dword(i));
  }
  mudar_a_maquina(*p);
  std::_Exit(0);
}

pid_t iniciar_filho(const std::string& pasta, const std::string& queda, const std::string& modo = "") {
  std::vector<std::string> acrescentar = {std::string(kVarPasta) + "=" + pasta, "QUELMO_PC_QUEDA=" + queda};
  if (!modo.empty()) acrescentar.push_back(std::string(kVarModo) + "=" + modo);
  return teste::iniciar_este_teste_como_filho("QuedaSimulada.DISABLED_FilhoQueMudaAMaquina",
                                              {"QUELMO_PC_QUEDA=", "QUELMO_TESTE_QUEDA_"}, acrescentar);
}

int esperar_saida(pid_t pid) { return teste::esperar_filho(pid); }

// What the machine must hold after exactly `n` of the child's changes.
void conferir_depois_de(const std::string& pasta, int n, pid_t morto) {
  SCOPED_TRACE("depois de " + std::to_string(n) + " mudanças");
  auto m = sim::abrir_maquina(pasta);
  ASSERT_TRUE(m) << m.error();
  const auto e = (*m)->copia();
  const auto* chave = sim::achar_chave(e.registro, Raiz::HKCU, kChave);
  EXPECT_EQ(chave != nullptr, n >= 1);
  const auto* passo = sim::ler_valor(e.registro, Raiz::HKCU, kChave, "passo");
  const std::optional<std::uint32_t> esperado_passo =
      n < 2 ? std::nullopt : std::optional<std::uint32_t>(n < 7 ? 2 : 7);
  EXPECT_EQ(passo ? sim::dword_do_valor(*passo) : std::nullopt, esperado_passo);
  EXPECT_EQ(sim::ler_valor(e.registro, Raiz::HKCU, kChave, "fim") != nullptr, n >= 8);
  for (const auto& p : e.processos) {
    if (p.nome == "chrome.exe") {
      EXPECT_EQ(p.prioridade, n >= 5 ? so::PRIORIDADE_ALTA : so::PRIORIDADE_NORMAL);
    }
    EXPECT_NE(p.pid_hospedeiro, static_cast<std::uint32_t>(morto)) << "o programa morto ficou na tabela";
  }
  so::posix::ArquivosPosix disco((*m)->pasta_do_disco(), so::posix::OpcoesDeArquivos{.sem_caixa = true});
  EXPECT_EQ(static_cast<bool>(disco.metadados(kPasta)), n >= 3);
  EXPECT_EQ(disco.ler(kPasta + R"(\a.txt)").value_or("-"), n >= 4 && n < 6 ? "quatro" : "-");
  EXPECT_EQ(disco.ler(kPasta + R"(\b.txt)").value_or("-"), n >= 6 ? "quatro" : "-");
}

// Removes a machine folder at the end of the scope, also when an assertion leaves early.
struct Apagar {
  std::string pasta;
  ~Apagar() { fs::remove_all(pasta); }
};

std::string nova_pasta(const std::string& nome) {
  const std::string pasta = sim::pasta_temporaria_de_teste() + "/quelmo-queda-" + std::to_string(::getpid()) + "-" + nome;
  fs::remove_all(pasta);
  // Made (and opened once) here, so whatever a first opening writes is not the child's.
  (void)sim::MaquinaDeTeste().na_pasta(pasta).criar();
  return pasta;
}

TEST(QuedaSimulada, MorrerEmCadaPontoDeQuedaDeixaAMaquinaExatamenteAtePontoDela) {
  for (int n = 1; n <= kMudancas + 1; ++n) {
    const std::string pasta = nova_pasta(std::to_string(n));
    const Apagar apagar{pasta};
    const bool cai = n <= kMudancas;
    const pid_t filho = iniciar_filho(pasta, cai ? std::to_string(n) : "0");
    ASSERT_GT(filho, 0);
    EXPECT_EQ(esperar_saida(filho), cai ? sim::CODIGO_DA_QUEDA : 0) << "n = " << n;
    conferir_depois_de(pasta, cai ? n : kMudancas, filho);
  }
}

TEST(QuedaSimulada, MortoAoAcasoNoMeioDeGravacoesOEstadoNuncaFicaPartido) {
  for (int rodada = 0; rodada < 6; ++rodada) {
    SCOPED_TRACE(rodada);
    const std::string pasta = nova_pasta("acaso-" + std::to_string(rodada));
    const Apagar apagar{pasta};
    const pid_t filho = iniciar_filho(pasta, "0", "sem_fim");
    ASSERT_GT(filho, 0);
    // The child writes forever: it must not outlive an assertion that leaves early.
    struct Matar {
      pid_t pid;
      ~Matar() {
        if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
      }
    } matar{filho};
    // Once it is writing, let it go on for a while (a different moment each round), then kill it
    // without warning.
    auto observadora = sim::abrir_maquina(pasta);
    ASSERT_TRUE(observadora);
    auto escrevendo = [&] {
      return (*observadora)->consultar([](const sim::EstadoDaMaquina& e) {
        return sim::ler_valor(e.registro, Raiz::HKCU, "Software", "contador") != nullptr;
      });
    };
    // A real child process: its writes and the moment it dies are on the host's clock.
    for (int i = 0; i < 2000 && !escrevendo(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(escrevendo()) << "o filho não chegou a gravar";
    std::this_thread::sleep_for(std::chrono::milliseconds(3 + 7 * rodada));
    ::kill(filho, SIGKILL);
    EXPECT_EQ(esperar_saida(filho), 1000 + SIGKILL);
    matar.pid = 0;
    auto m = sim::abrir_maquina(pasta);
    ASSERT_TRUE(m) << m.error();
    const auto e = (*m)->copia();
    const auto* v = sim::ler_valor(e.registro, Raiz::HKCU, "Software", "contador");
    ASSERT_NE(v, nullptr);
    EXPECT_GE(sim::dword_do_valor(*v).value_or(0), 1u);
    // And the machine goes on working from there.
    ASSERT_TRUE((*m)->mudar([](sim::EstadoDaMaquina&) -> so::ResultadoDoSo<void> { return {}; }));
  }
}

}  // namespace
}  // namespace quelmo::testes
