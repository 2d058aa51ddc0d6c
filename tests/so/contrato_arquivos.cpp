/*
 * Pins down how file operations must behave, down to the Windows error code each failure gives,
 * for any back end that instantiates the suite. The tests go through arq(), first by full path and
 * then through a PastaAberta, which works on single names inside a folder held open. State is
 * built with criar_pastas and escrever, the operation is run, and the result is read back with
 * ler, metadados or listar, so a wrong effect shows even when the call reports success. Folders
 * have to come first, because escrever fails when a folder on the way is missing. Failed
 * operations are followed in several tests by a read proving that nothing was changed.
 */
#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include <thread>

#include "so/contrato.hpp"

namespace quelmo::testes {

using so::CodigoDoSo;

TEST_P(ContratoDeArquivos, EscreverELerDevolvemOsMesmosBytes) {
  ASSERT_TRUE(arq().criar_pastas(GetParam().pasta_base_windows));
  const std::string grande(1 << 20, 'g');
  // The explicit length 9 keeps the embedded zeros: 00 01 ff 0d 0a 00 and then "fim". Without it
  // the string would end at the first zero and be empty. The CR LF pair would expose a back end
  // that translates line endings.
  const std::string binario("\0\x01\xff\r\n\0fim", 9);
  // Sizes are counted in bytes, not characters: "ação ✓" has 6 characters but 10 bytes in UTF-8,
  // and tamanho must match the 10.
  const std::pair<const char*, std::string> casos[] = {
      {"vazio.bin", ""}, {"um.txt", "um"}, {"binario.bin", binario}, {"acao.txt", "ação ✓"}, {"grande.bin", grande}};
  bool descarregar = false;
  for (const auto& [nome, bytes] : casos) {
    SCOPED_TRACE(nome);
    // Alternates the flag between cases, so both values are exercised: true for vazio.bin,
    // binario.bin and grande.bin, false for um.txt and acao.txt.
    descarregar = !descarregar;
    ASSERT_TRUE(arq().escrever(na_base(nome), bytes, descarregar));
    auto lido = arq().ler(na_base(nome));
    // Stops the test here because dereferencing a failed result below is not allowed.
    ASSERT_TRUE(lido) << lido.error();
    EXPECT_EQ(*lido, bytes);
    auto m = arq().metadados(na_base(nome));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->tamanho, bytes.size());
    EXPECT_FALSE(m->pasta);
    EXPECT_FALSE(m->link);
    EXPECT_GT(m->modificado_utc_ns, 0);
  }
}

TEST_P(ContratoDeArquivos, EscreverSobreArquivoExistenteTruncaEAcrescentarVaiAoFim) {
  ASSERT_TRUE(arq().criar_pastas(GetParam().pasta_base_windows));
  const auto c = na_base("a.txt");
  ASSERT_TRUE(arq().escrever(c, "um conteúdo bem mais longo"));
  // The second text is shorter than the first, so a write that did not truncate would leave the
  // tail of the old one behind "curto".
  ASSERT_TRUE(arq().escrever(c, "curto"));
  // A failed read becomes "?", which matches no expected content, so one comparison covers both
  // failure and wrong bytes.
  EXPECT_EQ(arq().ler(c).value_or("?"), "curto");
  ASSERT_TRUE(arq().acrescentar(c, "+mais"));
  EXPECT_EQ(arq().ler(c).value_or("?"), "curto+mais");
  // Appending to a file that does not exist creates it, but its folder must already be there.
  ASSERT_TRUE(arq().acrescentar(na_base("novo.log"), "criado"));
  EXPECT_EQ(arq().ler(na_base("novo.log")).value_or("?"), "criado");
}

TEST_P(ContratoDeArquivos, RenomearComESemSubstituir) {
  struct Caso {
    const char* nome;
    bool alvo_existe;
    bool substituir;
    bool sucesso;
  };
  // The four combinations of the two flags; just one must fail, an existing target without
  // permission to replace it.
  const Caso casos[] = {
      {"alvo ausente, sem substituir", false, false, true},
      {"alvo ausente, substituindo", false, true, true},
      {"alvo existente, substituindo", true, true, true},
      {"alvo existente, sem substituir", true, false, false},
  };
  ASSERT_TRUE(arq().criar_pastas(GetParam().pasta_base_windows));
  int n = 0;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const auto origem = na_base("origem" + std::to_string(n) + ".tmp");
    // The increment sits in the second name, so both names of a case share a number (origem0.tmp
    // and alvo0.json, then origem1.tmp and alvo1.json) and no case sees another's files.
    const auto alvo = na_base("alvo" + std::to_string(n++) + ".json");
    ASSERT_TRUE(arq().escrever(origem, "novo"));
    if (caso.alvo_existe) {
      ASSERT_TRUE(arq().escrever(alvo, "antigo"));
    }
    auto r = arq().renomear(origem, alvo, caso.substituir);
    if (caso.sucesso) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(arq().ler(alvo).value_or("?"), "novo");
      // codigo gives ERRO_OK for a success, so this fails both if the source is still readable and
      // if the error is a different one.
      EXPECT_EQ(codigo(arq().ler(origem)), so::ERRO_ARQUIVO_NAO_ENCONTRADO);
    } else {
      ASSERT_FALSE(r);
      // Either of the two "already exists" codes is accepted, so callers must be ready for both.
      EXPECT_TRUE(r.error() == so::ERRO_JA_EXISTE || r.error() == so::ERRO_ARQUIVO_EXISTE) << r.error();
      // A refused rename must leave both files as they were, neither replacing the target nor
      // consuming the source.
      EXPECT_EQ(arq().ler(alvo).value_or("?"), "antigo");
      EXPECT_EQ(arq().ler(origem).value_or("?"), "novo");
    }
  }
}

TEST_P(ContratoDeArquivos, RenomearPastasEOQueNaoSePodeSubstituir) {
  ASSERT_TRUE(arq().criar_pastas(na_base("p")));
  ASSERT_TRUE(arq().escrever(na_base("p\\x.txt"), "x"));
  // The folder moves with its contents: x.txt must then be found under q.
  ASSERT_TRUE(arq().renomear(na_base("p"), na_base("q"), false));
  EXPECT_EQ(arq().ler(na_base("q\\x.txt")).value_or("?"), "x");

  // A file does not replace a folder, not even when asked to.
  ASSERT_TRUE(arq().escrever(na_base("f.txt"), "f"));
  EXPECT_EQ(codigo(arq().renomear(na_base("f.txt"), na_base("q"), true)), so::ERRO_ACESSO_NEGADO);
  EXPECT_EQ(arq().ler(na_base("q\\x.txt")).value_or("?"), "x");
  EXPECT_EQ(arq().ler(na_base("f.txt")).value_or("?"), "f");

  EXPECT_EQ(codigo(arq().renomear(na_base("nao.txt"), na_base("r.txt"), true)), so::ERRO_ARQUIVO_NAO_ENCONTRADO);
  // Here the source exists and the target's folder does not, so the code is the one for a missing
  // path, not a missing file.
  EXPECT_EQ(codigo(arq().renomear(na_base("f.txt"), na_base("nao\\r.txt"), false)), so::ERRO_CAMINHO_NAO_ENCONTRADO);
}

TEST_P(ContratoDeArquivos, MetadadosNaoSeguemLinks) {
  ASSERT_TRUE(arq().criar_pastas(na_base("pasta")));
  ASSERT_TRUE(arq().escrever(na_base("alvo.txt"), "conteudo"));
  auto pasta = arq().metadados(na_base("pasta"));
  ASSERT_TRUE(pasta);
  EXPECT_TRUE(pasta->pasta);
  EXPECT_FALSE(pasta->link);

  // The checks on a plain folder above run for every back end; from here on, a factory without
  // criar_link ends the test as skipped.
  if (!GetParam().criar_link) GTEST_SKIP() << "este back end não cria links";
  ASSERT_TRUE(GetParam().criar_link(p(), na_base("alvo.txt"), na_base("link.txt")));
  ASSERT_TRUE(GetParam().criar_link(p(), na_base("pasta"), na_base("link_pasta")));
  // The target is never created. A metadados that followed links would fail on this one, while the
  // link itself must still be reported.
  ASSERT_TRUE(GetParam().criar_link(p(), na_base("sumiu.txt"), na_base("link_quebrado")));
  for (const char* nome : {"link.txt", "link_pasta", "link_quebrado"}) {
    SCOPED_TRACE(nome);
    auto m = arq().metadados(na_base(nome));
    ASSERT_TRUE(m) << m.error();
    EXPECT_TRUE(m->link);
  }
  auto lista = arq().listar(GetParam().pasta_base_windows);
  ASSERT_TRUE(lista);
  // The folder holds alvo.txt, pasta and the three links, and only the links have names starting
  // with "link", so the name tells which value to expect.
  for (const auto& e : *lista) EXPECT_EQ(e.metadados.link, e.nome.starts_with("link")) << e.nome;
  // The link goes, its target stays.
  ASSERT_TRUE(arq().apagar(na_base("link.txt")));
  EXPECT_EQ(arq().ler(na_base("alvo.txt")).value_or("?"), "conteudo");
}

TEST_P(ContratoDeArquivos, ListarDaOsNomesEOsTiposDaPropriaPasta) {
  ASSERT_TRUE(arq().criar_pastas(na_base("l\\sub")));
  ASSERT_TRUE(arq().escrever(na_base("l\\a.txt"), "abc"));
  // Lies one level deeper and must not appear, which is why exactly two entries are expected
  // below.
  ASSERT_TRUE(arq().escrever(na_base("l\\sub\\dentro.txt"), "nao listado"));
  auto lista = arq().listar(na_base("l"));
  ASSERT_TRUE(lista) << lista.error();
  // The order given by Arquivos::listar is not part of this contract, so the entries are sorted
  // before being checked by index.
  std::sort(lista->begin(), lista->end(), [](const auto& a, const auto& b) { return a.nome < b.nome; });
  ASSERT_EQ(lista->size(), 2u);
  EXPECT_EQ((*lista)[0].nome, "a.txt");
  EXPECT_FALSE((*lista)[0].metadados.pasta);
  EXPECT_EQ((*lista)[0].metadados.tamanho, 3u);
  EXPECT_EQ((*lista)[1].nome, "sub");
  EXPECT_TRUE((*lista)[1].metadados.pasta);

  ASSERT_TRUE(arq().criar_pastas(na_base("vazia")));
  // An empty folder is a success with no entries, not an error.
  auto nada = arq().listar(na_base("vazia"));
  ASSERT_TRUE(nada);
  EXPECT_TRUE(nada->empty());
}

TEST_P(ContratoDeArquivos, ApagarArquivosEPastas) {
  ASSERT_TRUE(arq().criar_pastas(na_base("cheia")));
  ASSERT_TRUE(arq().criar_pastas(na_base("vazia")));
  ASSERT_TRUE(arq().escrever(na_base("cheia\\x.txt"), "x"));
  ASSERT_TRUE(arq().escrever(na_base("f.txt"), "f"));

  // apagar takes files and apagar_pasta takes empty folders. The wrong kind or a full folder is
  // refused, and the two reads below prove that the refusals removed nothing.
  EXPECT_EQ(codigo(arq().apagar(na_base("cheia"))), so::ERRO_ACESSO_NEGADO);
  EXPECT_EQ(codigo(arq().apagar_pasta(na_base("cheia"))), so::ERRO_PASTA_NAO_VAZIA);
  // Only the failure is required here; the code is left open to the back end.
  EXPECT_FALSE(arq().apagar_pasta(na_base("f.txt")));
  EXPECT_EQ(arq().ler(na_base("cheia\\x.txt")).value_or("?"), "x");
  EXPECT_EQ(arq().ler(na_base("f.txt")).value_or("?"), "f");

  ASSERT_TRUE(arq().apagar(na_base("f.txt")));
  EXPECT_EQ(codigo(arq().ler(na_base("f.txt"))), so::ERRO_ARQUIVO_NAO_ENCONTRADO);
  ASSERT_TRUE(arq().apagar_pasta(na_base("vazia")));
  EXPECT_EQ(codigo(arq().metadados(na_base("vazia"))), so::ERRO_ARQUIVO_NAO_ENCONTRADO);
}

// Lowers ASCII letters only and leaves other bytes, including those of UTF-8 sequences, untouched.
// It lets paths be compared where a back end may return a different letter case.
std::string minusculas(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A folder held open: its entries read, opened and deleted by name relative to it, never by a
// path looked up again, and links never followed.
TEST_P(ContratoDeArquivos, PastaAbertaLeAbreEApagaPeloNome) {
  ASSERT_TRUE(arq().criar_pastas(na_base("aberta\\sub")));
  ASSERT_TRUE(arq().criar_pastas(na_base("aberta\\vazia")));
  ASSERT_TRUE(arq().escrever(na_base("aberta\\a.txt"), "abc"));
  ASSERT_TRUE(arq().escrever(na_base("aberta\\b.txt"), "b"));
  ASSERT_TRUE(arq().escrever(na_base("aberta\\sub\\dentro.txt"), "d"));

  // Code 267 is what this test expects wherever an operation that needs a folder is given a plain
  // file: here, in abrir_pasta and in apagar_pasta.
  EXPECT_EQ(codigo(arq().abrir_pasta_sem_seguir(na_base("aberta\\a.txt"))), CodigoDoSo{267});
  // Missing folders may be reported with either code when opened this way, unlike listar by path,
  // where one exact code is required.
  const auto ausente = codigo(arq().abrir_pasta_sem_seguir(na_base("nao_ha")));
  EXPECT_TRUE(ausente == so::ERRO_ARQUIVO_NAO_ENCONTRADO || ausente == so::ERRO_CAMINHO_NAO_ENCONTRADO) << ausente;

  auto aberta = arq().abrir_pasta_sem_seguir(na_base("aberta"));
  ASSERT_TRUE(aberta) << aberta.error();
  // The first star reaches the pointer inside the result and the second the object. The reference
  // borrows from aberta, which must therefore stay alive and unmoved until the end of the test.
  so::PastaAberta& pasta = **aberta;
  auto real = pasta.caminho_real();
  ASSERT_TRUE(real) << real.error();
  EXPECT_EQ(minusculas(*real), minusculas(na_base("aberta")));

  auto lista = pasta.listar();
  ASSERT_TRUE(lista) << lista.error();
  std::vector<std::string> nomes;
  for (const auto& e : *lista) nomes.push_back(e.nome);
  // Nothing is sorted here, so PastaAberta::listar must itself return the names in this order, and
  // "." and ".." must not be among them.
  EXPECT_EQ(nomes, (std::vector<std::string>{"a.txt", "b.txt", "sub", "vazia"}));
  const auto m = arq().metadados(na_base("aberta\\a.txt"));
  ASSERT_TRUE(m);
  for (const auto& e : *lista) {
    SCOPED_TRACE(e.nome);
    const bool e_pasta = e.nome == "sub" || e.nome == "vazia";
    EXPECT_EQ(e.tipo, e_pasta ? so::TipoDeEntrada::Pasta : so::TipoDeEntrada::Arquivo);
    EXPECT_EQ((e.atributos & so::ATRIBUTO_PASTA) != 0, e_pasta);
    EXPECT_EQ(e.atributos & so::ATRIBUTO_PONTO_DE_REPARSE, 0u);
    // Asking for one entry by name must agree with the listing on type, size and modification
    // time.
    auto uma = pasta.entrada(e.nome);
    ASSERT_TRUE(uma) << uma.error();
    EXPECT_EQ(uma->tipo, e.tipo);
    EXPECT_EQ(uma->tamanho, e.tamanho);
    EXPECT_EQ(uma->modificado_utc_ns, e.modificado_utc_ns);
  }
  EXPECT_EQ((*lista)[0].tamanho, 3u);
  // The time seen through the open folder must equal the one metadados gives by path, to the last
  // digit, so both have to use the same clock base and precision.
  EXPECT_EQ((*lista)[0].modificado_utc_ns, m->modificado_utc_ns);
  EXPECT_EQ(codigo(pasta.entrada("nao_ha")), so::ERRO_ARQUIVO_NAO_ENCONTRADO);
  // Names must be a single component. A separator or a dot name would reach outside the held
  // folder or back to it, so all four operations must refuse them with the same code, before any
  // lookup decides otherwise.
  for (const char* nome : {"sub/dentro.txt", "..", "."}) {
    SCOPED_TRACE(nome);
    EXPECT_EQ(codigo(pasta.entrada(nome)), so::ERRO_NOME_INVALIDO);
    EXPECT_EQ(codigo(pasta.abrir_pasta(nome)), so::ERRO_NOME_INVALIDO);
    EXPECT_EQ(codigo(pasta.apagar_arquivo(nome)), so::ERRO_NOME_INVALIDO);
    EXPECT_EQ(codigo(pasta.apagar_pasta(nome)), so::ERRO_NOME_INVALIDO);
  }

  auto sub = pasta.abrir_pasta("sub");
  ASSERT_TRUE(sub) << sub.error();
  auto dentro = (*sub)->listar();
  ASSERT_TRUE(dentro);
  ASSERT_EQ(dentro->size(), 1u);
  EXPECT_EQ((*dentro)[0].nome, "dentro.txt");
  EXPECT_EQ(codigo(pasta.abrir_pasta("a.txt")), CodigoDoSo{267});

  // Files go by apagar_arquivo, folders by apagar_pasta, and neither takes the other's kind.
  EXPECT_EQ(codigo(pasta.apagar_arquivo("sub")), so::ERRO_ACESSO_NEGADO);
  // The refused deletions come first, while sub still holds dentro.txt; its contents are removed
  // later through its own handle.
  EXPECT_EQ(codigo(pasta.apagar_pasta("sub")), so::ERRO_PASTA_NAO_VAZIA);
  EXPECT_EQ(codigo(pasta.apagar_pasta("b.txt")), CodigoDoSo{267});
  ASSERT_TRUE(pasta.apagar_arquivo("a.txt"));
  ASSERT_TRUE(pasta.apagar_pasta("vazia"));
  ASSERT_TRUE((*sub)->apagar_arquivo("dentro.txt"));
  // Lets go of the open folder sub before it is deleted. On Windows a deleted folder can stay in
  // place until its last handle is closed, and the metadados check below would then not find it
  // gone.
  sub->reset();
  ASSERT_TRUE(pasta.apagar_pasta("sub"));
  // Deleting the same name twice is an error the second time, not a silent success.
  EXPECT_EQ(codigo(pasta.apagar_arquivo("a.txt")), so::ERRO_ARQUIVO_NAO_ENCONTRADO);
  EXPECT_EQ(codigo(arq().metadados(na_base("aberta\\a.txt"))), so::ERRO_ARQUIVO_NAO_ENCONTRADO);
  EXPECT_EQ(codigo(arq().metadados(na_base("aberta\\vazia"))), so::ERRO_ARQUIVO_NAO_ENCONTRADO);
  EXPECT_EQ(codigo(arq().metadados(na_base("aberta\\sub"))), so::ERRO_ARQUIVO_NAO_ENCONTRADO);
  // b.txt met only a refused apagar_pasta, so it must have survived with its content.
  EXPECT_EQ(arq().ler(na_base("aberta\\b.txt")).value_or("?"), "b");
}

TEST_P(ContratoDeArquivos, PastaAbertaNaoSegueLinks) {
  if (!GetParam().criar_link) GTEST_SKIP() << "este back end não cria links";
  ASSERT_TRUE(arq().criar_pastas(na_base("fora")));
  ASSERT_TRUE(arq().criar_pastas(na_base("dentro")));
  ASSERT_TRUE(arq().escrever(na_base("fora\\guardado.txt"), "g"));
  ASSERT_TRUE(GetParam().criar_link(p(), na_base("fora"), na_base("dentro\\link_pasta")));
  ASSERT_TRUE(GetParam().criar_link(p(), na_base("fora\\guardado.txt"), na_base("dentro\\link.txt")));
  // This link lies outside dentro, so it tests the opening by path without adding to the two
  // entries counted below.
  ASSERT_TRUE(GetParam().criar_link(p(), na_base("fora"), na_base("link_raiz")));

  // Opening stops at the link even though it leads to a valid folder, and has a code of its own
  // that callers can tell from a missing folder.
  EXPECT_EQ(codigo(arq().abrir_pasta_sem_seguir(na_base("link_raiz"))), so::ERRO_PARADO_NUM_LINK);
  auto aberta = arq().abrir_pasta_sem_seguir(na_base("dentro"));
  ASSERT_TRUE(aberta) << aberta.error();
  so::PastaAberta& pasta = **aberta;
  auto lista = pasta.listar();
  ASSERT_TRUE(lista);
  ASSERT_EQ(lista->size(), 2u);
  for (const auto& e : *lista) {
    SCOPED_TRACE(e.nome);
    // Links to a file and to a folder get the same type, so a caller cannot tell from tipo what a
    // link leads to.
    EXPECT_EQ(e.tipo, so::TipoDeEntrada::PontoDeReparse);
    EXPECT_NE(e.etiqueta & so::BIT_SUBSTITUTO_DE_NOME, 0u);
  }
  EXPECT_EQ(codigo(pasta.abrir_pasta("link_pasta")), so::ERRO_PARADO_NUM_LINK);
  // Each link goes as itself; what it led to stays.
  ASSERT_TRUE(pasta.apagar_pasta("link_pasta"));
  // A link to a file goes by apagar_arquivo and a link to a folder by apagar_pasta, the same split
  // as for real entries.
  ASSERT_TRUE(pasta.apagar_arquivo("link.txt"));
  auto vazia = pasta.listar();
  ASSERT_TRUE(vazia);
  EXPECT_TRUE(vazia->empty());
  EXPECT_EQ(arq().ler(na_base("fora\\guardado.txt")).value_or("?"), "g");
}

// Windows tells "the file is missing" (2) from "a folder on the way is missing" (3).
TEST_P(ContratoDeArquivos, CodigosDeCoisasAusentes) {
  ASSERT_TRUE(arq().criar_pastas(GetParam().pasta_base_windows));
  ASSERT_TRUE(arq().escrever(na_base("arquivo.txt"), "a"));
  struct Caso {
    const char* operacao;
    // One signature for every operation, so that the table can hold them together; the results
    // that carry a value are reduced to success or error code.
    std::function<so::ResultadoDoSo<void>(so::Arquivos&, const std::string&)> fazer;
    const char* caminho;
    CodigoDoSo esperado;
  };
  // Drops the content read and passes on the error alone; metadados and listar below do the same.
  const auto ler = [](so::Arquivos& a, const std::string& c) -> so::ResultadoDoSo<void> {
    if (auto r = a.ler(c); !r) return std::unexpected(r.error());
    return {};
  };
  const auto metadados = [](so::Arquivos& a, const std::string& c) -> so::ResultadoDoSo<void> {
    if (auto r = a.metadados(c); !r) return std::unexpected(r.error());
    return {};
  };
  const auto listar = [](so::Arquivos& a, const std::string& c) -> so::ResultadoDoSo<void> {
    if (auto r = a.listar(c); !r) return std::unexpected(r.error());
    return {};
  };
  const auto escrever = [](so::Arquivos& a, const std::string& c) { return a.escrever(c, "x"); };
  const auto acrescentar = [](so::Arquivos& a, const std::string& c) { return a.acrescentar(c, "x"); };
  const auto apagar = [](so::Arquivos& a, const std::string& c) { return a.apagar(c); };
  const auto apagar_pasta = [](so::Arquivos& a, const std::string& c) { return a.apagar_pasta(c); };
  // The target is a valid path in an existing folder, so the missing source is the only possible
  // reason for the failure. Capturing this is needed for na_base and holds because the table is
  // used within the test.
  const auto copiar = [this](so::Arquivos& a, const std::string& c) { return a.copiar(c, na_base("copia.txt")); };
  const auto renomear = [this](so::Arquivos& a, const std::string& c) {
    return a.renomear(c, na_base("renomeado.txt"), false);
  };
  // The last component decides between the codes: "nao.txt" is a missing file, while "nao\x.txt"
  // lacks the folder before it. A file standing where a folder is needed, as in
  // "arquivo.txt\x.txt", counts as a missing path too. Note the difference for the same absent
  // "nao": listar needs it as a folder to look into and reports the path, while apagar_pasta
  // reports the entry itself as not found.
  const Caso casos[] = {
      {"ler", ler, "nao.txt", so::ERRO_ARQUIVO_NAO_ENCONTRADO},
      {"ler", ler, "nao\\x.txt", so::ERRO_CAMINHO_NAO_ENCONTRADO},
      {"ler", ler, "arquivo.txt\\x.txt", so::ERRO_CAMINHO_NAO_ENCONTRADO},
      {"escrever", escrever, "nao\\x.txt", so::ERRO_CAMINHO_NAO_ENCONTRADO},
      {"acrescentar", acrescentar, "nao\\x.txt", so::ERRO_CAMINHO_NAO_ENCONTRADO},
      {"metadados", metadados, "nao.txt", so::ERRO_ARQUIVO_NAO_ENCONTRADO},
      {"metadados", metadados, "nao\\x.txt", so::ERRO_CAMINHO_NAO_ENCONTRADO},
      {"listar", listar, "nao", so::ERRO_CAMINHO_NAO_ENCONTRADO},
      {"apagar", apagar, "nao.txt", so::ERRO_ARQUIVO_NAO_ENCONTRADO},
      {"apagar", apagar, "nao\\x.txt", so::ERRO_CAMINHO_NAO_ENCONTRADO},
      {"apagar_pasta", apagar_pasta, "nao", so::ERRO_ARQUIVO_NAO_ENCONTRADO},
      {"copiar", copiar, "nao.txt", so::ERRO_ARQUIVO_NAO_ENCONTRADO},
      {"renomear", renomear, "nao.txt", so::ERRO_ARQUIVO_NAO_ENCONTRADO},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::string(caso.operacao) + " " + caso.caminho);
    auto r = caso.fazer(arq(), na_base(caso.caminho));
    // Must come before r.error(), which may be read only on a failed result.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), caso.esperado);
  }
}

TEST_P(ContratoDeArquivos, UmaPastaNaoSeLeNemSeEscreveComoArquivo) {
  ASSERT_TRUE(arq().criar_pastas(na_base("pasta")));
  EXPECT_EQ(codigo(arq().ler(na_base("pasta"))), so::ERRO_ACESSO_NEGADO);
  // The folder must also survive the refused write, which the metadados check at the end confirms.
  EXPECT_EQ(codigo(arq().escrever(na_base("pasta"), "x")), so::ERRO_ACESSO_NEGADO);
  EXPECT_EQ(codigo(arq().copiar(na_base("pasta"), na_base("c.txt"))), so::ERRO_ACESSO_NEGADO);
  auto m = arq().metadados(na_base("pasta"));
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->pasta);
}

TEST_P(ContratoDeArquivos, CriarPastasEIdempotenteMesmoEmParalelo) {
  // Not even the base folder is created beforehand, so the threads compete for every level of the
  // path, the base included.
  const auto funda = na_base("a\\b\\c\\d");
  std::vector<std::thread> ts;
  std::atomic<int> falhas{0};
  for (int i = 0; i < 6; ++i)
    ts.emplace_back([&] {
      // Another thread may create a level between this one's check and its creation; that must
      // count as success. Failures are counted in an atomic and checked after the joins, since a
      // fatal assertion in here would only leave the lambda.
      if (!arq().criar_pastas(funda)) ++falhas;
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(falhas.load(), 0);
  EXPECT_TRUE(arq().criar_pastas(funda));
  auto m = arq().metadados(funda);
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->pasta);

  ASSERT_TRUE(arq().escrever(na_base("a\\arquivo"), "conteudo"));
  // Existing is fine for a folder but not for a file of that name, which must be refused and kept
  // intact.
  EXPECT_EQ(codigo(arq().criar_pastas(na_base("a\\arquivo"))), so::ERRO_JA_EXISTE);
  EXPECT_EQ(arq().ler(na_base("a\\arquivo")).value_or("?"), "conteudo");
}

TEST_P(ContratoDeArquivos, AcrescentarDeVariasThreadsNuncaPartirUmaLinha) {
  ASSERT_TRUE(arq().criar_pastas(GetParam().pasta_base_windows));
  const auto log = na_base("registro.log");
  // 8 threads of 200 lines give 1600 appends to one file, with no lock on the test's side: keeping
  // each append whole is the back end's task.
  constexpr int threads = 8, linhas = 200;
  const auto linha = [](int t, int i) {
    // Long enough that a torn write would show; distinct so every line is accounted for.
    return "thread " + std::to_string(t) + " linha " + std::to_string(i) + " " + std::string(100, char('a' + t)) + "\n";
  };
  std::vector<std::thread> ts;
  std::atomic<int> falhas{0};
  for (int t = 0; t < threads; ++t)
    ts.emplace_back([&, t] {
      for (int i = 0; i < linhas; ++i)
        if (!arq().acrescentar(log, linha(t, i))) ++falhas;
    });
  for (auto& t : ts) t.join();
  ASSERT_EQ(falhas.load(), 0);

  // Threads may interleave their lines in any order, so order is ignored, but a multiset still
  // counts copies and so shows a line written twice.
  std::multiset<std::string> esperadas, vistas;
  for (int t = 0; t < threads; ++t)
    for (int i = 0; i < linhas; ++i) esperadas.insert(linha(t, i));
  // A failed read gives an empty text, which the final comparison then reports as lost lines.
  const auto texto = arq().ler(log).value_or("");
  for (std::size_t inicio = 0; inicio < texto.size();) {
    const auto fim = texto.find('\n', inicio);
    // Besides catching a cut last line, this keeps the loop finite: npos + 1 wraps to 0 and would
    // start the scan again.
    ASSERT_NE(fim, std::string::npos) << "última linha sem fim";
    // Keeps the newline in the piece, as linha does. For "ab\ncd\n", fim is 2 and the piece is
    // "ab\n"; the next scan starts at 3, finds 5, and ends at 6, the size.
    vistas.insert(texto.substr(inicio, fim + 1 - inicio));
    inicio = fim + 1;
  }
  EXPECT_TRUE(vistas == esperadas) << "linhas partidas, perdidas ou repetidas";
}

TEST_P(ContratoDeArquivos, CopiarSubstituiOAlvoENuncaEsvaziaAOrigem) {
  ASSERT_TRUE(arq().criar_pastas(GetParam().pasta_base_windows));
  ASSERT_TRUE(arq().escrever(na_base("origem.txt"), "original"));
  // Longer than the source, so leftovers of the old content would show after the copy.
  ASSERT_TRUE(arq().escrever(na_base("alvo.txt"), "antigo e mais longo"));
  ASSERT_TRUE(arq().copiar(na_base("origem.txt"), na_base("alvo.txt")));
  EXPECT_EQ(arq().ler(na_base("alvo.txt")).value_or("?"), "original");
  ASSERT_TRUE(arq().copiar(na_base("origem.txt"), na_base("nova.txt")));
  EXPECT_EQ(arq().ler(na_base("nova.txt")).value_or("?"), "original");
  EXPECT_EQ(arq().ler(na_base("origem.txt")).value_or("?"), "original");

  // Onto itself: refused or a no-op, never an emptied file.
  (void)arq().copiar(na_base("origem.txt"), na_base("origem.txt"));
  EXPECT_EQ(arq().ler(na_base("origem.txt")).value_or("?"), "original");
}

TEST_P(ContratoDeArquivos, SalvarPorTrocaSincronizandoAPasta) {
  ASSERT_TRUE(arq().criar_pastas(GetParam().pasta_base_windows));
  const auto alvo = na_base("estado.json");
  ASSERT_TRUE(arq().escrever(alvo, "{\"v\":1}", true));
  // The new state is written in full beside the old one, so until the rename the target still
  // holds version 1. The temporary file is in the same folder, which also makes one
  // sincronizar_pasta cover the whole swap.
  ASSERT_TRUE(arq().escrever(alvo + ".tmp", "{\"v\":2}", true));
  ASSERT_TRUE(arq().renomear(alvo + ".tmp", alvo, true));
  EXPECT_TRUE(arq().sincronizar_pasta(GetParam().pasta_base_windows));
  EXPECT_EQ(arq().ler(alvo).value_or("?"), "{\"v\":2}");
  auto lista = arq().listar(GetParam().pasta_base_windows);
  ASSERT_TRUE(lista);
  // The rename must leave no .tmp behind. Counting a single entry works because no other file was
  // written to the base folder in this test.
  ASSERT_EQ(lista->size(), 1u);
  EXPECT_EQ(lista->front().nome, "estado.json");
}

}  // namespace quelmo::testes
