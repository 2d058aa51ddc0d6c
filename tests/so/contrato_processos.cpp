/*
 * Holds a process back end to one contract by starting small children and checking what comes out
 * of them. A test gets its request from the parameter under a case name such as eco or dorme. The
 * usual path is to start the child, drain its pipes to their end and only then wait for the exit
 * code, since a child blocked on a full pipe does not exit. Limits are measured on the fixture's
 * clock, which may run faster than real time.
 */
#include <future>
#include <thread>

#include "so/contrato.hpp"

namespace quelmo::testes {
namespace {

using namespace std::chrono_literals;

// Long enough for any loaded machine; a hang still ends the test instead of the run.
constexpr so::Duracao kSemPressa = 120s;

// An empty piece is taken as end of file, so `ler` must block until it has data and not return
// empty for "nothing yet".
std::string ler_tudo(std::function<std::string()> ler) {
  std::string tudo;
  for (auto pedaco = ler(); !pedaco.empty(); pedaco = ler()) tudo += pedaco;
  return tudo;
}

struct Saidas {
  std::string saida, erro;
};

// Both pipes at once, as every caller must read them: one after the other can fill the other's pipe.
Saidas ler_os_dois(so::Filho& f) {
  // The async policy forces a real thread: a deferred task would run only at get(), after stdout
  // had ended, while the child could be stuck on a full stderr.
  auto erro = std::async(std::launch::async, [&] { return ler_tudo([&] { return f.ler_erro(); }); });
  Saidas s;
  s.saida = ler_tudo([&] { return f.ler_saida(); });
  s.erro = erro.get();
  return s;
}

}  // namespace

TEST_P(ContratoDeProcessos, SaidaEErroChegamCadaUmPeloSeuCanoComOCodigoDeSaida) {
  const std::pair<const char*, std::uint32_t> casos[] = {{"eco", 0}, {"codigo_3", 3}};
  for (const auto& [caso, codigo_esperado] : casos) {
    SCOPED_TRACE(caso);
    auto f = processos().iniciar(GetParam().pedido(caso));
    ASSERT_TRUE(f) << f.error();
    const auto s = ler_os_dois(**f);
    EXPECT_EQ((*f)->esperar(kSemPressa), std::optional<std::uint32_t>(codigo_esperado));
    if (std::string_view(caso) == "eco") {
      EXPECT_EQ(s.saida, "saida\n");
      EXPECT_EQ(s.erro, "erro\n");
    } else {
      EXPECT_EQ(s.saida, "");
      EXPECT_EQ(s.erro, "");
    }
    // Asking again gives the same answer.
    EXPECT_EQ((*f)->esperar(0s), std::optional<std::uint32_t>(codigo_esperado));
  }
}

TEST_P(ContratoDeProcessos, EntradaPorCanoVoltaPelaSaida) {
  auto pedido = GetParam().pedido("entrada_eco");
  pedido.com_entrada = true;
  auto f = processos().iniciar(pedido);
  ASSERT_TRUE(f) << f.error();
  // More than a pipe holds, so the child must be read while it is fed.
  std::string enviado = "linha 1\nlinha 2\n";
  // With the 16 bytes of text this makes 300,016. The values run from 0 to 250, NUL and newline
  // included, and as 251 does not divide a buffer size such as 4096, a lost or repeated block
  // shifts the pattern.
  for (int i = 0; i < 300'000; ++i) enviado.push_back(static_cast<char>(i % 251));
  auto lido = std::async(std::launch::async, [&] { return ler_tudo([&] { return (*f)->ler_saida(); }); });
  ASSERT_TRUE((*f)->escrever_entrada(enviado.substr(0, 16)));
  ASSERT_TRUE((*f)->escrever_entrada(enviado.substr(16)));
  (*f)->fechar_entrada();
  // The reader ends only once the closed input makes the child finish. Comparing inside
  // EXPECT_TRUE keeps the binary text out of a failure message.
  EXPECT_TRUE(lido.get() == enviado);
  EXPECT_EQ((*f)->esperar(kSemPressa), std::optional<std::uint32_t>(0));
}

TEST_P(ContratoDeProcessos, SemEntradaPedidaOFilhoLeFimDeArquivo) {
  auto f = processos().iniciar(GetParam().pedido("entrada_eco"));
  ASSERT_TRUE(f) << f.error();
  EXPECT_FALSE((*f)->escrever_entrada("ninguém lê"));
  EXPECT_EQ(ler_os_dois(**f).saida, "");
  EXPECT_EQ((*f)->esperar(kSemPressa), std::optional<std::uint32_t>(0));
}

TEST_P(ContratoDeProcessos, EsperarEsgotaOLimiteEMatarEncerraOFilho) {
  auto f = processos().iniciar(GetParam().pedido("dorme"));
  ASSERT_TRUE(f) << f.error();
  const auto antes = relogio().monotonico();
  EXPECT_EQ((*f)->esperar(50ms), std::nullopt);
  EXPECT_GE(relogio().monotonico() - antes, 50ms);
  (*f)->matar_arvore();
  EXPECT_NE((*f)->esperar(kSemPressa), std::nullopt);
  EXPECT_EQ(ler_os_dois(**f).saida, "");
}

TEST_P(ContratoDeProcessos, MatarArvoreLevaONetoJunto) {
  auto f = processos().iniciar(GetParam().pedido("neto_dorme"));
  ASSERT_TRUE(f) << f.error();
  std::string linha;
  // A read may bring only part of the line: "12" and then "34\n" must give 1234.
  while (linha.find('\n') == std::string::npos) {
    const auto pedaco = (*f)->ler_saida();
    ASSERT_FALSE(pedaco.empty()) << "o filho terminou sem dizer o pid do neto";
    linha += pedaco;
  }
  const auto neto = static_cast<std::uint32_t>(std::stoul(linha));
  ASSERT_NE(neto, 0u);
  // Seen alive first, or its absence after the kill would prove nothing.
  ASSERT_TRUE(vivo(neto));
  EXPECT_EQ((*f)->esperar(20ms), std::nullopt);

  (*f)->matar_arvore();
  EXPECT_NE((*f)->esperar(kSemPressa), std::nullopt);
  bool ainda_vivo = true;
  // esperar answers for the child alone, so the grandchild is polled, for up to 2000 × 10 ms = 20
  // s of the fixture's clock.
  for (int i = 0; i < 2000 && ainda_vivo; ++i) {
    ainda_vivo = vivo(neto);
    if (ainda_vivo) relogio().dormir(10ms);
  }
  ASSERT_FALSE(ainda_vivo) << "o neto " << neto << " ficou para trás";
  // The grandchild held the pipes too: with it gone they reach their end.
  EXPECT_EQ(ler_tudo([&] { return (*f)->ler_saida(); }), "");
}

TEST_P(ContratoDeProcessos, InundacaoNosDoisCanosLidaPorInteiro) {
  auto f = processos().iniciar(GetParam().pedido("inunda"));
  ASSERT_TRUE(f) << f.error();
  const auto s = ler_os_dois(**f);
  EXPECT_EQ((*f)->esperar(kSemPressa), std::optional<std::uint32_t>(0));
  EXPECT_EQ(s.saida.size(), 4u << 20);
  EXPECT_EQ(s.erro.size(), 1u << 20);
  EXPECT_EQ(s.saida.find_first_not_of('o'), std::string::npos);
  EXPECT_EQ(s.erro.find_first_not_of('e'), std::string::npos);
}

TEST_P(ContratoDeProcessos, ProgramaAusente) {
  // The base folder must exist: then a missing name in it is file-not-found, and a missing folder
  // on the way is path-not-found.
  ASSERT_TRUE(arq().criar_pastas(GetParam().pasta_base_windows));
  auto pedido = GetParam().pedido("eco");
  pedido.programa = na_base("nao_existe.exe");
  EXPECT_EQ(codigo(processos().iniciar(pedido)), so::ERRO_ARQUIVO_NAO_ENCONTRADO);
  pedido.programa = na_base("nao\\existe.exe");
  EXPECT_EQ(codigo(processos().iniciar(pedido)), so::ERRO_CAMINHO_NAO_ENCONTRADO);
}

}  // namespace quelmo::testes
