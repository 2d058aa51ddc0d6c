#include "so/log.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "plataforma_de_teste.hpp"

namespace quelmo {
namespace {

using base::anotar_no_log;
using base::NivelDoLog;

std::string conteudo_de(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool existe(const std::string& caminho) {
  struct stat st {};
  return ::stat(caminho.c_str(), &st) == 0;
}

void escrever_com_tamanho(const std::string& caminho, std::size_t n) {
  std::ofstream f(caminho, std::ios::binary);
  f << std::string(n, 'a');
}

TEST(Log, LinhaNoArquivoByteABytePorNivel) {
  teste::PlataformaDeTeste p;
  anotar_no_log(NivelDoLog::Info, "primeira");
  anotar_no_log(NivelDoLog::Warn, "x");
  anotar_no_log(NivelDoLog::Error, "última");
  EXPECT_EQ(conteudo_de(p.no_host(teste::PASTA_DE_DADOS + "\\quelmo.log")),
            "[2026-03-01 09:05:07.042] [INFO] primeira\n"
            "[2026-03-01 09:05:07.042] [WARN] x\n"
            "[2026-03-01 09:05:07.042] [ERROR] última\n");
}

TEST(Log, TextoComQuebraOcupaDuasLinhasFisicasSoAPrimeiraComCarimbo) {
  teste::PlataformaDeTeste p;
  anotar_no_log(NivelDoLog::Info, "a\nb");
  EXPECT_EQ(conteudo_de(p.no_host(teste::PASTA_DE_DADOS + "\\quelmo.log")), "[2026-03-01 09:05:07.042] [INFO] a\nb\n");
}

TEST(Log, RodaAoAtingirExatamenteOLimite) {
  struct Caso {
    std::size_t tamanho;
    bool roda;
  };
  for (const Caso c : {Caso{2'097'151, false}, Caso{2'097'152, true}, Caso{3'000'000, true}}) {
    SCOPED_TRACE(c.tamanho);
    teste::PlataformaDeTeste p;
    const std::string pasta = p.no_host(teste::PASTA_DE_DADOS);
    ASSERT_EQ(std::system(("mkdir -p '" + pasta + "'").c_str()), 0);
    escrever_com_tamanho(pasta + "/quelmo.log", c.tamanho);
    escrever_com_tamanho(pasta + "/quelmo.log.1", 7);  // an older generation, replaced by a rotation
    anotar_no_log(NivelDoLog::Warn, "depois");
    const std::string linha = "[2026-03-01 09:05:07.042] [WARN] depois\n";
    if (c.roda) {
      EXPECT_EQ(conteudo_de(pasta + "/quelmo.log"), linha);
      EXPECT_EQ(conteudo_de(pasta + "/quelmo.log.1").size(), c.tamanho);
    } else {
      EXPECT_EQ(conteudo_de(pasta + "/quelmo.log").size(), c.tamanho + linha.size());
      EXPECT_EQ(conteudo_de(pasta + "/quelmo.log.1").size(), 7u);
    }
  }
}

TEST(Log, RotacaoQueFalhaNaoPerdeAsLinhasSeguintes) {
  teste::PlataformaDeTeste p;
  const std::string pasta = p.no_host(teste::PASTA_DE_DADOS);
  // A non-empty folder named quelmo.log.1 cannot be replaced by the rename.
  ASSERT_EQ(std::system(("mkdir -p '" + pasta + "/quelmo.log.1/x'").c_str()), 0);
  escrever_com_tamanho(pasta + "/quelmo.log", 2'097'152);
  anotar_no_log(NivelDoLog::Info, "ainda aqui");
  const std::string conteudo = conteudo_de(pasta + "/quelmo.log");
  EXPECT_EQ(conteudo.size(), 2'097'152u + std::string("[2026-03-01 09:05:07.042] [INFO] ainda aqui\n").size());
  EXPECT_TRUE(conteudo.ends_with("[INFO] ainda aqui\n"));
}

TEST(Log, CriaAPastaDeDadosNaPrimeiraChamada) {
  teste::PlataformaDeTeste p;
  ASSERT_FALSE(existe(p.no_host(teste::PASTA_DE_DADOS)));
  anotar_no_log(NivelDoLog::Info, "oi");
  EXPECT_TRUE(existe(p.no_host(teste::PASTA_DE_DADOS + "\\quelmo.log")));
}

// The log lives where every other file of the program does.
TEST(Log, SemAppdataVaiParaAPastaDeDadosDoHome) {
  teste::PlataformaDeTeste p(/*com_appdata=*/false);
  p.plataforma->sistema->definir_ambiente("HOME", "C:\\Users\\ana");
  EXPECT_EQ(base::caminho_do_log(), "C:\\Users\\ana\\brevane\\quelmo.log");
  anotar_no_log(NivelDoLog::Info, "no home");
  EXPECT_TRUE(conteudo_de(p.no_host("C:\\Users\\ana\\brevane\\quelmo.log")).ends_with("[INFO] no home\n"));
}

TEST(Log, SemAppdataNemHomeNaoHaArquivoNemCaminho) {
  teste::PlataformaDeTeste p(/*com_appdata=*/false);
  EXPECT_EQ(base::caminho_do_log(), std::nullopt);
  anotar_no_log(NivelDoLog::Error, "só na saída");
  const std::string vazio = "find '" + p.raiz + "' -type f | grep -q .";
  EXPECT_NE(std::system(vazio.c_str()), 0) << "nenhum arquivo deveria existir";
}

TEST(Log, EscritoresConcorrentesNuncaRasgamUmaLinha) {
  teste::PlataformaDeTeste p;
  constexpr int kThreads = 8, kLinhas = 300;
  std::vector<std::thread> ts;
  for (int t = 0; t < kThreads; ++t)
    ts.emplace_back([t] {
      for (int i = 0; i < kLinhas; ++i)
        anotar_no_log(NivelDoLog::Info, "t" + std::to_string(t) + " l" + std::to_string(i) + " " + std::string(100, 'x'));
    });
  for (auto& t : ts) t.join();
  std::istringstream in(conteudo_de(p.no_host(teste::PASTA_DE_DADOS + "\\quelmo.log")));
  const std::regex forma(R"(\[2026-03-01 09:05:07\.042\] \[INFO\] t(\d) l(\d+) x{100})");
  std::set<std::string> vistas;
  std::string linha;
  while (std::getline(in, linha)) {
    ASSERT_TRUE(std::regex_match(linha, forma)) << linha;
    vistas.insert(linha);
  }
  EXPECT_EQ(vistas.size(), static_cast<std::size_t>(kThreads * kLinhas));
}

}  // namespace
}  // namespace quelmo
