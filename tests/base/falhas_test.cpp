/*
 * Exercises crash reports: the text built for a failure, the single log line derived from it, and
 * the hook that writes both when a panic, an uncaught exception, a signal or a back-end report
 * occurs. Tests that install the hook first build a PlataformaDeTeste and afterwards read back the
 * log and the falhas folder from the host's disk. The fatal cases run in a forked child through
 * EXPECT_EXIT, and the parent inspects the files the dead child left behind.
 */
#include "so/falhas.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "plataforma_de_teste.hpp"

#if defined(__SANITIZE_THREAD__)
// The crash hook's signal handler writes the crash file with calls that are not async-signal-safe, on
// purpose (the process is ending anyway); ThreadSanitizer would end the dying child with its own
// report before the file is written.
extern "C" const char* __tsan_default_options() { return "report_signal_unsafe=0"; }
#endif

namespace quelmo {
namespace {

// A file that cannot be opened gives an empty string, so a missing report shows up as a failed
// search in the checks.
std::string ler(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A folder that cannot be opened gives an empty list. Names starting with a dot are dropped, which
// also removes the entries for the folder itself and its parent.
std::vector<std::string> arquivos_em(const std::string& pasta) {
  std::vector<std::string> nomes;
  if (DIR* d = opendir(pasta.c_str())) {
    while (auto* e = readdir(d))
      if (e->d_name[0] != '.') nomes.push_back(e->d_name);
    closedir(d);
  }
  // readdir promises no order, and the tests compare with fixed lists.
  std::sort(nomes.begin(), nomes.end());
  return nomes;
}

std::vector<std::string> linhas_de_panico(const teste::PlataformaDeTeste& p) {
  std::istringstream in(ler(p.no_host(teste::PASTA_DE_DADOS + "\\quelmo.log")));
  std::vector<std::string> r;
  for (std::string l; std::getline(in, l);)
    if (l.find("PÂNICO") != std::string::npos) r.push_back(l);
  return r;
}

TEST(TextoDaFalha, LinhasNaOrdemEMensagemAusente) {
  struct Caso {
    base::InformacaoDoPanico info;
    std::string linha_da_mensagem;
  };
  const std::vector<Caso> casos = {
      {{.mensagem = "valor 7 fora do limite", .tem_mensagem = true, .arquivo = "src/x.cpp", .linha = 105},
       "mensagem: valor 7 fora do limite"},
      {{.mensagem = "", .tem_mensagem = true, .arquivo = "a.cpp", .linha = 1}, "mensagem: "},
      {{.mensagem = "", .tem_mensagem = false, .arquivo = "a.cpp", .linha = 1}, "mensagem: pânico sem mensagem"},
  };
  for (const auto& c : casos) {
    const std::string t = base::texto_da_falha(c.info, "trabalhador", "2026-03-01 09:05:07", "#0 f\n#1 g");
    std::istringstream in(t);
    std::vector<std::string> l;
    for (std::string x; std::getline(in, x);) l.push_back(x);
    // Guards the indexing below: four heading lines, the message, a blank line, the stack title
    // and two frames make nine.
    ASSERT_GE(l.size(), 9u);
    EXPECT_EQ(l[0], "QUELMO 4.0.1 \u2014 falha");
    EXPECT_EQ(l[1], "quando: 2026-03-01 09:05:07");
    EXPECT_EQ(l[2], "thread: trabalhador");
    EXPECT_EQ(l[3], "local: " + c.info.arquivo + ":" + std::to_string(c.info.linha));
    EXPECT_EQ(l[4], c.linha_da_mensagem);
    EXPECT_EQ(l[5], "");
    EXPECT_EQ(l[6], "pilha:");
    EXPECT_EQ(l[7], "#0 f");
    // The stack was passed without a final line break, and the text supplies one.
    EXPECT_TRUE(t.ends_with("#1 g\n"));
  }
}

TEST(TextoDaFalha, LinhaDoLogTemQuatroPartesESemMensagem) {
  const std::string t = base::texto_da_falha(
      {.mensagem = "segredo\nda falha", .tem_mensagem = true, .arquivo = "b.cpp", .linha = 9}, "main",
      "2026-03-01 09:05:07", "#0 f\n");
  // The log line joins the first four lines of the report with bars, so neither the message, which
  // here spans two lines, nor the stack reaches the log.
  EXPECT_EQ(base::linha_de_panico(t),
            "PÂNICO: QUELMO 4.0.1 \u2014 falha | quando: 2026-03-01 09:05:07 | thread: main | local: b.cpp:9");
}

TEST(GanchoDePanico, PanicoCapturadoDeixaArquivoELinhaComNomeDaThread) {
  teste::PlataformaDeTeste p;
  base::instalar_gancho_de_panico();
  // The panic is caught inside the thread, because an exception leaving a thread function ends the
  // process. A report is expected all the same, so the hook cannot depend on the exception going
  // uncaught.
  std::thread t([] {
    base::nomear_thread("trabalhador-3");
    try {
      base::entrar_em_panico("deu ruim");
    } catch (const base::Panico&) {
    }
  });
  // Joining before the second thread starts fixes the order of the two reports, which the checks
  // on nomes[0] and nomes[1] depend on.
  t.join();
  std::thread sem_nome([] {
    try {
      base::entrar_em_panico("outra");
    } catch (const base::Panico&) {
    }
  });
  sem_nome.join();

  const std::string pasta = p.no_host(teste::PASTA_DE_DADOS + "\\falhas");
  const auto nomes = arquivos_em(pasta);
  // Both in the same stopped second: the second gets its own name, sorted after the first.
  ASSERT_EQ(nomes, (std::vector<std::string>{"falha-20260301-090507.txt", "falha-20260301-090507_02.txt"}));
  const std::string primeiro = ler(pasta + "/" + nomes[0]);
  EXPECT_NE(primeiro.find("\nthread: trabalhador-3\n"), std::string::npos);
  EXPECT_NE(primeiro.find("\nmensagem: deu ruim\n"), std::string::npos);
  EXPECT_NE(primeiro.find("falhas_test.cpp:"), std::string::npos);
  EXPECT_NE(ler(pasta + "/" + nomes[1]).find("\nthread: sem nome\n"), std::string::npos);

  const auto linhas = linhas_de_panico(p);
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_NE(linhas[0].find("[ERROR] PÂNICO: QUELMO 4.0.1 \u2014 falha | quando: 2026-03-01 09:05:07 | thread: trabalhador-3 | local: "),
            std::string::npos);
  EXPECT_EQ(linhas[0].find("deu ruim"), std::string::npos);
}

TEST(GanchoDePanico, SemAppdataSoALinhaDoLog) {
  teste::PlataformaDeTeste p(/*com_appdata=*/false);
  base::instalar_gancho_de_panico();
  testing::internal::CaptureStdout();
  try {
    base::entrar_em_panico("sem pasta");
  } catch (const base::Panico&) {
  }
  const std::string saida = testing::internal::GetCapturedStdout();
  EXPECT_NE(saida.find("[ERROR] PÂNICO: QUELMO 4.0.1"), std::string::npos);
  // grep succeeds when find prints at least one file, so a nonzero status means that no regular
  // file exists under the root.
  const std::string algum = "find '" + p.raiz + "' -type f | grep -q .";
  EXPECT_NE(std::system(algum.c_str()), 0);
}

// A fatal end (uncaught exception in a thread, a signal) leaves one crash file with the stack and
// one "PÂNICO: " line; the process still dies.
class FalhaFatal : public testing::Test {
 protected:
  // In the fast style the child is a plain fork and shares the folder of the platform already
  // built; the threadsafe style would run the test again from its start in the child.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }

  void conferir(const teste::PlataformaDeTeste& p, const std::string& trecho_da_mensagem) {
    const std::string pasta = p.no_host(teste::PASTA_DE_DADOS + "\\falhas");
    const auto nomes = arquivos_em(pasta);
    ASSERT_EQ(nomes.size(), 1u);
    const std::string texto = ler(pasta + "/" + nomes[0]);
    EXPECT_NE(texto.find(trecho_da_mensagem), std::string::npos) << texto;
    const auto pilha = texto.find("\npilha:\n");
    ASSERT_NE(pilha, std::string::npos);
    // The title with its two line breaks takes 8 bytes, so at least 33 bytes of frames must follow
    // it.
    EXPECT_GT(texto.size() - pilha, 40u) << "a pilha deveria ter quadros";
    // One end must give one log line, even if it passes through more than one handler on the way.
    EXPECT_EQ(linhas_de_panico(p).size(), 1u);
  }
};

// An exception that leaves the thread function leads to std::terminate. The expected end is exit
// code 101, not a kill by SIGABRT.
TEST_F(FalhaFatal, ExcecaoNaoCapturadaNumaThread) {
  teste::PlataformaDeTeste p;
  EXPECT_EXIT(
      {
        base::instalar_gancho_de_panico();
        std::thread([] {
          base::nomear_thread("tarefa");
          throw std::runtime_error("estourou na thread");
        }).join();
      },
      testing::ExitedWithCode(101), "");
  conferir(p, "mensagem: estourou na thread");
}

// The report must not swallow the signal: the parent still has to see the child killed by SIGSEGV.
TEST_F(FalhaFatal, AcessoInvalidoAMemoria) {
  teste::PlataformaDeTeste p;
  EXPECT_EXIT(
      {
        base::instalar_gancho_de_panico();
        std::raise(SIGSEGV);
      },
      testing::KilledBySignal(SIGSEGV), "");
  conferir(p, "mensagem: sinal 11: SIGSEGV");
}

// What the back end reports reaches the crash file in base's words, with the back end's own stack:
// Windows' exceptions read here as they read there.
class FalhasDeMentira : public so::FalhasFatais {
 public:
  // Just stores the callback, so a test can call it directly and play the part of a failing system
  // without a real fault.
  void instalar(so::AoFalharFatalmente ao_falhar) override { ao_falhar_ = ao_falhar; }
  std::string pilha() override { return "#0 0x0000000000401000 em quelmo.exe (falhar+0x10)\n"; }
  so::AoFalharFatalmente ao_falhar_ = nullptr;
};

// Codes and signals with a wording of their own get it after the number; the rest fall back to a
// general one, as signal 64 does with "sinal fatal".
TEST_F(FalhaFatal, FalhaDoSistemaDitaPelaBaseComAPilhaDoSistema) {
  using T = so::FalhaFatal::Tipo;
  struct Caso {
    so::FalhaFatal falha;
    std::string mensagem;
  };
  const std::vector<Caso> casos = {
      {{T::Excecao, 0xC0000005}, "mensagem: exceção 0xC0000005: acesso inválido à memória\n"},
      {{T::Excecao, 0xC00000FD}, "mensagem: exceção 0xC00000FD: estouro da pilha\n"},
      {{T::Excecao, 0xC0000094}, "mensagem: exceção 0xC0000094: divisão por zero\n"},
      {{T::Excecao, 0xE06D7363}, "mensagem: exceção 0xE06D7363: exceção fatal\n"},
      {{T::Sinal, 7}, "mensagem: sinal 7: SIGBUS (erro de barramento)\n"},
      {{T::Sinal, 64}, "mensagem: sinal 64: sinal fatal\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensagem);
    teste::PlataformaDeTeste p;
    auto falhas = std::make_shared<FalhasDeMentira>();
    // Put in place before the child installs the hook, so that the hook registers with the fake.
    p.plataforma->falhas_fatais = falhas;
    // Exit code 2 means that the hook registered no callback; 3 is reached when both calls have
    // returned. The callback is stored in the child's copy of the fake, so the parent learns of it
    // through the exit code and the files.
    EXPECT_EXIT(
        {
          base::instalar_gancho_de_panico();
          if (!falhas->ao_falhar_) std::_Exit(2);
          falhas->ao_falhar_(c.falha);
          falhas->ao_falhar_(c.falha);  // a second report of the same end writes nothing more
          std::_Exit(3);
        },
        testing::ExitedWithCode(3), "");
    conferir(p, c.mensagem);
    const auto nomes = arquivos_em(p.no_host(teste::PASTA_DE_DADOS + "\\falhas"));
    ASSERT_FALSE(nomes.empty());
    EXPECT_NE(ler(p.no_host(teste::PASTA_DE_DADOS + "\\falhas") + "/" + nomes[0])
                  .find("\npilha:\n#0 0x0000000000401000 em quelmo.exe (falhar+0x10)\n"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace quelmo
