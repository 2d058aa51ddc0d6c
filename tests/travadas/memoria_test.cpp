// The memory of finished tests: reading it strictly, setting an unreadable one aside once, keeping
// the last 200, and what it tells a later investigation about a suspect already tested.
#include <gtest/gtest.h>

#include <set>

#include <fmt/format.h>

#include "partida/pc_da_partida.hpp"
#include "travadas/memoria.hpp"

namespace quelmo::teste {
namespace {

using travadas::DecisaoDoTeste;
using travadas::Registro;

// ler_testes_de_travada takes no path and looks for this name, so a file written under it is the
// one that call reads.
constexpr std::string_view NOME = "travadas_testadas.json";

// `extra` lands right before the closing brace, so it must bring its own leading comma. razao, ic,
// driver and windows are left out: an entry without them is still readable. Doubled braces are
// literal ones to fmt.
std::string entrada(std::string_view extra = {}, std::string_view decisao = "Manter") {
  return fmt::format(R"({{"quando":1765000000,"jogo":"cs2","processo":"updater.exe","decisao":"{}",)"
                     R"("travadas_normal":20,"minutos_normal":2.0,"travadas_acalmado":5,"minutos_acalmado":2.0,)"
                     R"("versao_do_quelmo":"4.0.1"{}}})",
                     decisao, extra);
}

// 5 stutters against 20 in equal minutes agree with the ratio of 0.25.
travadas::JulgamentoDoTeste julgamento(DecisaoDoTeste d) {
  travadas::JulgamentoDoTeste j;
  j.decisao = d;
  j.razao = 0.25;
  j.ic = std::pair(0.1, 0.6);
  j.travadas_normal = 20;
  j.minutos_normal = 2;
  j.travadas_acalmado = 5;
  j.minutos_acalmado = 2;
  return j;
}

class Memoria : public PcDaPartida {};

TEST_F(Memoria, LeituraEstrita) {
  // One bad entry makes the whole file unreadable; there is no partial result. Unknown keys are
  // let through, so a file with extra ones can still be read, but a repeated key, an unknown
  // decision, a missing required key or text after the list is refused. An empty file is refused
  // too, unlike an empty list.
  struct Caso {
    std::string texto;
    bool legivel;
    std::size_t entradas = 0;
  } casos[] = {
      {"[]", true, 0},
      {"[" + entrada() + "]", true, 1},
      {"[" + entrada(R"(,"nova_chave":[1,2])") + "]", true, 1},
      {"[" + entrada(R"(,"razao":null,"ic":[0.1,0.9],"driver":"31.0.15.5222")") + "]", true, 1},
      {"", false},
      {"[" + entrada({}, "Talvez") + "]", false},
      {"[" + entrada(R"(,"jogo":"cs2")") + "]", false},  // a key given twice
      {R"([{"quando":1,"jogo":"cs2","processo":"a","decisao":"Manter","travadas_normal":1,"minutos_normal":1,)"
       R"("travadas_acalmado":1,"minutos_acalmado":1}])",
       false},  // no versao_do_quelmo
      {"[" + entrada() + "] x", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    gravar(NOME, c.texto);
    auto r = travadas::ler_memoria_dos_testes(caminho(NOME));
    ASSERT_EQ(r.has_value(), c.legivel) << (r ? "" : r.error());
    if (r) {
      EXPECT_EQ(r->size(), c.entradas);
    } else {
      EXPECT_TRUE(r.error().starts_with("a memória dos testes de travada está ilegível (")) << r.error();
    }
  }
  // A missing file is an empty memory and no error: nothing has been tested yet.
  EXPECT_TRUE(travadas::ler_memoria_dos_testes(caminho("nenhum.json")).value().empty());
}

TEST_F(Memoria, IlegivelVaiParaOLadoUmaVezEOTesteSegueComMemoriaVazia) {
  gravar(NOME, "");
  auto lida = travadas::ler_testes_de_travada();
  // Damage is not a failure to the caller: it gets an empty list to go on with, and the warning is
  // the only sign that something was lost.
  ASSERT_TRUE(lida) << lida.error();
  EXPECT_TRUE(lida->testes.empty());
  ASSERT_TRUE(lida->aviso);
  EXPECT_NE(lida->aviso->find("; a cópia foi guardada em "), std::string::npos) << *lida->aviso;
  EXPECT_EQ(na_pasta_comecando("travadas_testadas.ilegivel-").size(), 1u);
  // The damaged file was moved, not copied. Had it stayed, each later read would set it aside and
  // warn again.
  EXPECT_FALSE(ler_arquivo(NOME));
  // Read again: nothing left to set aside.
  auto de_novo = travadas::ler_testes_de_travada();
  ASSERT_TRUE(de_novo);
  EXPECT_FALSE(de_novo->aviso);
}

// A memory the system would not let us read for a moment is not known to be damaged: it stays where
// it is, whole, nothing is written over it, and the next read finds every test in it.
TEST_F(Memoria, LeituraQueFalhaNaoTiraAMemoriaDoLugar) {
  const std::string lista = "[" + entrada() + "]";
  gravar(NOME, lista);
  ASSERT_TRUE(pc_.maquina->anotar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // The limit of 2 is used up by the read and by the attempt to note a test, so the last read of
    // this test gets through.
    sim::RegraDeFalha f{"arquivos.ler", "*travadas_testadas.json", {}, 2};
    // A sharing violation means another program holds the file open. It says nothing about the
    // content, so it must not be handled like damage.
    f.efeito.codigo = so::ERRO_VIOLACAO_DE_COMPARTILHAMENTO;
    e.falhas.push_back(f);
    return {};
  }));
  auto lida = travadas::ler_testes_de_travada();
  ASSERT_FALSE(lida);
  EXPECT_TRUE(lida.error().starts_with("não consegui ler a memória dos testes de travada (")) << lida.error();
  // Noting a test reads the list, adds to it and writes it back. If it took the failed read for an
  // empty memory, it would write a list of one over all the earlier tests, so it has to fail
  // instead.
  auto anotado = travadas::anotar_teste_de_travada(julgamento(DecisaoDoTeste::Manter), "cs2", "updater.exe",
                                                   std::nullopt, std::nullopt, caminho(NOME));
  EXPECT_FALSE(anotado);
  EXPECT_TRUE(na_pasta_comecando("travadas_testadas.ilegivel-").empty());
  EXPECT_EQ(ler_arquivo(NOME), lista);
  EXPECT_EQ(travadas::ler_testes_de_travada().value().testes.size(), 1u);
}

// Two damaged memories set aside within one second: the second copy does not replace the first.
TEST_F(Memoria, DuasCopiasIlegiveisNoMesmoSegundoFicamAsDuas) {
  // The length of 2 is needed: built from the literal alone, the string would end at the first
  // zero byte and be empty.
  for (const std::string& estragado : {std::string("[{"), std::string("\0\0", 2)}) {
    gravar(NOME, estragado);
    ASSERT_TRUE(travadas::ler_testes_de_travada());
  }
  const auto copias = na_pasta_comecando("travadas_testadas.ilegivel-");
  ASSERT_EQ(copias.size(), 2u);
  // Comparing contents as a set leaves the order of the copies' names out of it, and would show
  // one copy written over the other.
  std::set<std::string> conteudos;
  for (const auto& c : copias) conteudos.insert(ler_arquivo(c).value_or(""));
  EXPECT_EQ(conteudos, (std::set<std::string>{"[{", std::string("\0\0", 2)}));
}

TEST_F(Memoria, AnotarGuardaOsUltimosDuzentosEDescartaChavesDesconhecidas) {
  std::string lista = "[";
  // The list starts full. Entry 0 carries the unknown key and entry 1 is the only PiorouOFps, so
  // the front of the list afterwards tells which entry was dropped.
  for (int i = 0; i < 200; ++i)
    lista += (i ? "," : "") + (i == 0 ? entrada(R"(,"nova_chave":1)") : entrada({}, i == 1 ? "PiorouOFps" : "Manter"));
  gravar(NOME, lista + "]");
  auto r = travadas::anotar_teste_de_travada(julgamento(DecisaoDoTeste::SemMelhoriaQueImporta), "cs2", "updater.exe",
                                             "31.0.15.5222", std::nullopt, caminho(NOME));
  ASSERT_TRUE(r) << r.error();
  // Success holds an optional warning, empty here because the file was readable.
  EXPECT_FALSE(*r);
  const auto depois = travadas::ler_memoria_dos_testes(caminho(NOME));
  ASSERT_TRUE(depois) << depois.error();
  ASSERT_EQ(depois->size(), 200u);
  // 200 entries plus the new one make 201, so the oldest goes and the former entry 1 moves to the
  // front. New tests are added at the back.
  EXPECT_EQ(depois->front().decisao, DecisaoDoTeste::PiorouOFps);
  EXPECT_EQ(depois->back().decisao, DecisaoDoTeste::SemMelhoriaQueImporta);
  // Neither the judgement nor the arguments carry a version; it is filled in while noting the
  // test.
  EXPECT_EQ(depois->back().versao_do_quelmo, "4.0.1");
  EXPECT_EQ(depois->back().ic, std::pair(0.1, 0.6));
  EXPECT_EQ(ler_arquivo(NOME)->find("nova_chave"), std::string::npos);
}

TEST_F(Memoria, AnotarSobreArquivoIlegivelGuardaACopiaEAvisa) {
  gravar(NOME, "xx");
  auto r = travadas::anotar_teste_de_travada(julgamento(DecisaoDoTeste::Manter), "cs2", "updater.exe", std::nullopt,
                                             std::nullopt, caminho(NOME));
  ASSERT_TRUE(r) << r.error();
  // The outer result says the test was noted, the inner one that a warning came with it. Both are
  // needed: the damaged file is kept aside and the new memory holds just this test.
  ASSERT_TRUE(*r);
  EXPECT_NE((*r)->find("; a cópia foi guardada em "), std::string::npos);
  EXPECT_EQ(travadas::ler_memoria_dos_testes(caminho(NOME))->size(), 1u);
}

// Starts out proposing to calm the program, the proposal that an earlier test may turn into a mere
// recommendation.
travadas::AvaliacaoDeHipotese suspeito(std::string nome) {
  travadas::AvaliacaoDeHipotese a;
  a.hipotese = {travadas::TipoDeHipotese::Processo, nome};
  a.confianca = travadas::ConfiancaDaHipotese::Forte;
  a.teste = {travadas::TesteProposto::Tipo::AcalmarProcesso, nome};
  return a;
}

// A razao of 0.5 is what shows up as -50% in the text. The Windows build matches the one given as
// current below, so only the driver can make the system look changed.
Registro teste_de(std::string jogo, std::string processo, DecisaoDoTeste d, std::optional<double> razao = 0.5,
                  std::optional<std::string> driver = std::nullopt, std::uint64_t quando = 1765000000) {
  Registro r;
  r.quando = quando;
  r.jogo = std::move(jogo);
  r.processo = std::move(processo);
  r.decisao = d;
  r.razao = razao;
  r.driver = std::move(driver);
  r.windows = "26100.1";
  return r;
}

// Each suspect gets the text of its latest test in the same game. The proposal is withdrawn when
// that test made stutters worse or gained too little, as long as the driver and Windows are the
// same. Manter, Invalido and Continuar leave it open. In the first row both tests have the same
// time, so the later position in the list decides.
TEST_F(Memoria, TestesAnterioresNotamOSuspeitoEBarramORepetido) {
  using T = travadas::TesteProposto::Tipo;
  // Built by the code's own date function, so the expected texts do not depend on how a date is
  // written.
  const std::string data = travadas::data_do_teste(1765000000);
  struct Caso {
    const char* nome;
    std::vector<Registro> testes;
    std::optional<std::string> driver_agora;
    std::optional<std::string> ja_testado;
    T teste;
  } casos[] = {
      {"o mais recente vale",
       {teste_de("cs2", "updater.exe", DecisaoDoTeste::Manter), teste_de("cs2", "updater.exe", DecisaoDoTeste::PiorouAsTravadas)},
       std::nullopt, "Testado em " + data + ": o jogo travou mais.", T::Recomendacao},
      {"outro jogo não conta", {teste_de("valorant", "updater.exe", DecisaoDoTeste::PiorouOFps)}, std::nullopt, std::nullopt,
       T::AcalmarProcesso},
      {"caixa das letras não importa", {teste_de("cs2", "UPDATER.EXE", DecisaoDoTeste::Manter)}, std::nullopt,
       "Testado em " + data + ": acalmar diminuiu as travadas (-50%).", T::AcalmarProcesso},
      {"Manter sem razão", {teste_de("cs2", "updater.exe", DecisaoDoTeste::Manter, std::nullopt)}, std::nullopt,
       "Testado em " + data + ": acalmar diminuiu as travadas (+0%).", T::AcalmarProcesso},
      {"driver novo deixa testar de novo",
       {teste_de("cs2", "updater.exe", DecisaoDoTeste::SemMelhoriaConfiavel, 0.9, "31.0.15.5222")}, "31.0.15.5244",
       "Testado em " + data + ": sem melhoria confiável.", T::AcalmarProcesso},
      {"sem driver antes e agora", {teste_de("cs2", "updater.exe", DecisaoDoTeste::SemMelhoriaQueImporta)}, std::nullopt,
       "Testado em " + data + ": melhoria pequena demais para manter.", T::Recomendacao},
      {"inválido nunca barra", {teste_de("cs2", "updater.exe", DecisaoDoTeste::Invalido)}, std::nullopt,
       "Testado em " + data + ": o teste não chegou a valer.", T::AcalmarProcesso},
      {"data fora do calendário",
       {teste_de("cs2", "updater.exe", DecisaoDoTeste::Continuar, 0.5, std::nullopt, 1ull << 63)}, std::nullopt,
       "Testado em data desconhecida: o teste não chegou a valer.", T::AcalmarProcesso},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::vector<travadas::AvaliacaoDeHipotese> av{suspeito("updater.exe")};
    av.push_back({});  // a fixed hypothesis (Disco) is left alone
    // Changes the list in place: it fills ja_testado and may replace the proposed test.
    travadas::resumir_testes_anteriores(av, "cs2", c.testes, c.driver_agora, std::string("26100.1"));
    EXPECT_EQ(av[0].ja_testado, c.ja_testado);
    EXPECT_EQ(av[0].teste.tipo, c.teste);
    EXPECT_FALSE(av[1].ja_testado);
  }
}

}  // namespace
}  // namespace quelmo::teste
