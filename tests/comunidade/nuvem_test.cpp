// The cloud copy: what is packed and how it is measured, what a stored package brings back, the
// writer of restored files (copies aside, renames, links), the data folder's rule, this PC's
// identity, and both commands against the stand-in back end.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "../comum/back_end_substituto.hpp"
#include "base/resumos.hpp"
#include "base/textos.hpp"
#include "comum/danos_de_estado.hpp"
#include "comunidade/identidade.hpp"
#include "comunidade/nuvem.hpp"
#include "comunidade/servidor.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/posix/arquivos_posix.hpp"

namespace quelmo::comunidade {
namespace {

namespace sim = so::simulado;

// Two brackets and two quotes take 4 bytes, so json_de(240'000) holds 239,996 letters x. The
// argument must be at least 4: the subtraction is unsigned and would wrap to a huge length below
// that.
std::string json_de(std::size_t bytes) {
  // ["xxxx…"]: valid JSON of exactly `bytes` bytes.
  return "[\"" + std::string(bytes - 4, 'x') + "\"]";
}

TEST(MontarPacote, OrcamentoEFicouDeFora) {
  struct Caso {
    const char* nome;
    // The order of lidos decides who gets the room. Both result lists keep that order too: the
    // first case expects preferences.json before lab.json, which sorting by name would reverse.
    std::vector<ArquivoDaNuvem> lidos;
    std::vector<std::string> empacotados, de_fora;
  } casos[] = {
      {"medicoes de 240.000 bytes fica de fora, os outros vão",
       {{"medicoes.json", json_de(240'000)}, {"preferences.json", "{}"}, {"lab.json", "[]"}},
       {"preferences.json", "lab.json"},
       {"medicoes.json"}},
      {"medicoes de 200.000 bytes vai",
       {{"medicoes.json", json_de(200'000)}, {"preferences.json", "{}"}},
       {"medicoes.json", "preferences.json"},
       {}},
      {"um grande depois de outro que encheu fica de fora, um pequeno depois ainda entra",
       {{"medicoes.json", json_de(200'000)}, {"rota-historico.json", json_de(40'000)}, {"lab.json", "{\"a\": 1}"}},
       {"medicoes.json", "lab.json"},
       {"rota-historico.json"}},
      {"overlay que não é JSON fica de fora; texto depois do documento também",
       {{"overlay.json", "{x"}, {"cores-perfis.json", "{} {}"}, {"lab.json", " \n{\"ok\": true}\n "}},
       {"lab.json"},
       {"overlay.json", "cores-perfis.json"}},
  };
  // A file must be one whole JSON document to be packed. Blanks and line breaks around it are
  // accepted, as in the lab.json of the last case, but a second document after the first, as in
  // "{} {}", leaves the file out.
  for (const auto& c : casos) {
    const auto p = montar_pacote(c.lidos, 1'772'366'707);
    EXPECT_EQ(p.empacotados, c.empacotados) << c.nome;
    EXPECT_EQ(p.de_fora, c.de_fora) << c.nome;
  }
}

// Pins the exact bytes of the package, since a stored copy has to be readable later. The members
// come out sorted by name although preferences.json was passed first, and the second argument, 42,
// becomes feito_em.
TEST(MontarPacote, FormaCompactaEmOrdemDeNomesETexto) {
  const auto p = montar_pacote({{"preferences.json", "{\n  \"comunidade\": false\n}"}, {"lab.json", "[\"ç\"]"}}, 42);
  // Each file travels as a JSON string, not as a nested object. That is why its own line breaks
  // and indentation survive as escapes and can come back byte for byte, while the ç stays as plain
  // UTF-8.
  EXPECT_EQ(p.dados, R"({"versao":1,"feito_em":42,"arquivos":{"lab.json":"[\"ç\"]","preferences.json":"{\n  \"comunidade\": false\n}"}})");
  EXPECT_EQ(texto_do_guardado(p), "Guardado na nuvem: 2 arquivos (1 KB).");

  // The size shown is the whole KB plus one: 1023 bytes give 0 + 1 = 1 KB, 1024 give 1 + 1 = 2 KB,
  // and 2048 give 2 + 1 = 3 KB. A small package therefore doesn't read as 0 KB.
  struct Caso {
    std::size_t bytes;
    std::vector<std::string> de_fora;
    std::string texto;
  } casos[] = {
      {100, {}, "Guardado na nuvem: 1 arquivo (1 KB)."},
      {1023, {}, "Guardado na nuvem: 1 arquivo (1 KB)."},
      {1024, {}, "Guardado na nuvem: 1 arquivo (2 KB)."},
      {2048, {"overlay.json", "lab.json"}, "Guardado na nuvem: 1 arquivo (3 KB). Ficou de fora: overlay.json, lab.json."},
  };
  for (const auto& c : casos) {
    PacoteMontado m;
    // The text depends on the length of dados and on the two name lists, so filler that isn't a
    // package serves here.
    m.dados = std::string(c.bytes, 'x');
    m.empacotados = {"preferences.json"};
    m.de_fora = c.de_fora;
    EXPECT_EQ(texto_do_guardado(m), c.texto) << c.bytes;
  }
  // When no file qualifies, dados is an empty string, not an envelope with an empty arquivos
  // object.
  EXPECT_TRUE(montar_pacote({{"overlay.json", "nada"}}, 1).dados.empty());
}

// Two kinds of defect are told apart. A member with an unknown name, or whose text isn't JSON, is
// dropped and the others are kept; a defect in the envelope itself refuses the whole package.
TEST(LerPacote, SoOsSeisNomesEValoresJson) {
  // The package is text inside the JSON answer, so it is encoded twice: dump() escapes its quotes
  // here, and the reader has to parse the answer first and then the string found in dados.
  auto resposta = [](const std::string& pacote) { return nlohmann::json{{"dados", pacote}}.dump(); };
  using V = std::vector<ArquivoDaNuvem>;
  // Names are compared exactly, with upper and lower case distinct, so Lab.json is dropped, and so
  // is a name that climbs out of the folder. versao must be an integer: 2 is read like 1, but 1.0
  // is refused. A member holding [] instead of text refuses everything, whereas the text "{x"
  // costs just that member.
  struct Caso {
    const char* nome;
    std::string corpo;
    std::optional<V> arquivos;  // none: the format text
  } casos[] = {
      {"versão 2 como a 1", resposta(R"({"versao":2,"feito_em":0,"arquivos":{"lab.json":"[]"}})"), V{{"lab.json", "[]"}}},
      {"changes.json e um caminho não entram",
       resposta(R"({"versao":1,"feito_em":5,"arquivos":{"changes.json":"{}","..\\x.json":"{}","Lab.json":"{}","overlay.json":"{}"}})"),
       V{{"overlay.json", "{}"}}},
      {"membro que não é JSON não entra",
       resposta(R"({"versao":1,"feito_em":5,"arquivos":{"lab.json":"{x","preferences.json":"{}"}})"),
       V{{"preferences.json", "{}"}}},
      {"membro repetido: o último",
       resposta(R"({"versao":1,"feito_em":5,"arquivos":{"lab.json":"[1]","lab.json":"[2]"}})"), V{{"lab.json", "[2]"}}},
      {"em ordem de nome", resposta(R"({"versao":1,"feito_em":5,"arquivos":{"preferences.json":"{}","medicoes.json":"[]"}})"),
       V{{"medicoes.json", "[]"}, {"preferences.json", "{}"}}},
      {"resposta sem dados", R"({"x":1})", std::nullopt},
      {"dados que não é texto", R"({"dados":{"versao":1}})", std::nullopt},
      {"resposta que não é JSON", "<html>", std::nullopt},
      {"dados que não é pacote", resposta("oi"), std::nullopt},
      {"sem versão", resposta(R"({"feito_em":5,"arquivos":{}})"), std::nullopt},
      {"versão real", resposta(R"({"versao":1.0,"feito_em":5,"arquivos":{}})"), std::nullopt},
      {"feito_em negativo", resposta(R"({"versao":1,"feito_em":-1,"arquivos":{}})"), std::nullopt},
      {"membro que não é texto", resposta(R"({"versao":1,"feito_em":5,"arquivos":{"lab.json":[]}})"), std::nullopt},
      {"algo depois do pacote", resposta(R"({"versao":1,"feito_em":5,"arquivos":{}} x)"), std::nullopt},
  };
  for (const auto& c : casos) {
    const auto r = ler_pacote_da_resposta(c.corpo);
    if (c.arquivos) {
      ASSERT_TRUE(r) << c.nome << ": " << r.error();
      // The comparison covers order as well: the members come back sorted by name, and for a
      // repeated name the last value stands.
      EXPECT_EQ(*r, *c.arquivos) << c.nome;
    } else {
      ASSERT_FALSE(r) << c.nome;
      // Each refusal gives the same text, whether the answer, the dados field or the package
      // inside it was malformed.
      EXPECT_EQ(r.error(), TEXTO_FORMATO_DESCONHECIDO) << c.nome;
    }
  }
}

// Base of the fixtures below. It gives a test its own simulated machine, and helpers that work on
// that machine's data folder through the same so:: calls the tested code uses.
class NoPc : public ::testing::Test {
 protected:
  explicit NoPc(sim::MaquinaDeTeste modelo = sim::MaquinaDeTeste()) : pc_(modelo.criar()), guarda_(pc_.plataforma) {}

  // Worked out again at each call, so pasta() and em() follow a test that changes APPDATA or HOME
  // halfway.
  std::string pasta() { return base::obter_pasta_de_dados(); }
  std::string em(std::string_view nome) { return base::juntar_caminho(pasta(), nome); }
  // Creates the data folder first, because a fresh machine may not have it. A failed ASSERT in a
  // helper returns from the helper alone: the test is marked as failed but carries on.
  void escrever(std::string_view nome, std::string_view conteudo) {
    ASSERT_TRUE(so::arquivos().criar_pastas(pasta()));
    ASSERT_TRUE(so::arquivos().escrever(em(nome), conteudo));
  }
  // Any read error becomes an empty optional, so comparing the result with the expected text fails
  // cleanly when the file is absent.
  std::optional<std::string> lido(std::string_view caminho) {
    auto r = so::arquivos().ler(caminho);
    return r ? std::optional<std::string>(*r) : std::nullopt;
  }
  // Turns a path of the simulated machine into the real path on the host disk that holds it. The
  // tests need it to plant symbolic links with std::filesystem, which knows nothing of the
  // simulated paths. The result is dereferenced unchecked, so the path must be one that maps.
  std::string no_host(std::string_view caminho) {
    so::posix::ArquivosPosix disco(pc_.maquina->pasta_do_disco(), so::posix::OpcoesDeArquivos{.sem_caixa = true});
    return *disco.caminho_no_host(caminho);
  }

  // Makes an operation of the machine fail with access denied for targets matching alvo, where *
  // is a wildcard. The rule is added to the list, so a test can set up a second failure later
  // without replacing the first.
  void falha(std::string operacao, std::string alvo) {
    pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      sim::RegraDeFalha f{operacao, alvo, {}, 0};
      f.efeito.codigo = so::ERRO_ACESSO_NEGADO;
      e.falhas.push_back(f);
      return {};
    });
  }

  // Must stay declared before guarda_, which is built from pc_.plataforma. Members are built in
  // declaration order and destroyed in reverse, so the guard also goes away while the machine
  // still exists.
  sim::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
};

class PastaDeDados : public NoPc {};

// The folder comes from APPDATA, then from HOME, then from the current folder. A value with an
// unpaired surrogate counts as absent: with it in APPDATA the answer moves on to HOME, and with it
// in both the answer is the relative path.
TEST_F(PastaDeDados, AppDataDepoisHomeDepoisAPastaAtual) {
  auto& s = so::sistema();
  // An unpaired surrogate, kept by the machine as its generalised UTF-8 bytes.
  const std::string surrogate = "C:\\Users\\\xED\xA0\x80na";
  struct Caso {
    std::optional<std::string> appdata, home;
    std::string esperado;
  } casos[] = {
      {R"(C:\Users\jogador\AppData\Roaming)", R"(D:\casa)", R"(C:\Users\jogador\AppData\Roaming\brevane)"},
      {std::nullopt, R"(D:\casa)", R"(D:\casa\brevane)"},
      {surrogate, R"(D:\casa)", R"(D:\casa\brevane)"},
      {surrogate, surrogate, R"(.\brevane)"},
      {std::nullopt, std::nullopt, R"(.\brevane)"},
  };
  for (const auto& c : casos) {
    s.definir_ambiente("APPDATA", c.appdata);
    s.definir_ambiente("HOME", c.home);
    EXPECT_EQ(base::obter_pasta_de_dados(), c.esperado) << c.appdata.value_or("-") << " " << c.home.value_or("-");
    // Asking for the path must not create anything on disk; creating the folder is left to the
    // code that writes.
    EXPECT_FALSE(so::arquivos().metadados(c.esperado)) << c.esperado;
  }
}

// The machine itself holds the value (a template can say {"utf16": [...]}): the seam reports it unusable.
class AmbienteSemUnicode : public NoPc {
 protected:
  // The bytes ED B0 80 encode U+DC00, a low surrogate with no partner. The value is part of the
  // machine from its creation here, instead of passing through definir_ambiente as in the previous
  // test.
  AmbienteSemUnicode() : NoPc(sim::MaquinaDeTeste().ambiente("APPDATA", "C:\\\xED\xB0\x80").ambiente("HOME", R"(E:\h)")) {}
};

TEST_F(AmbienteSemUnicode, ValorSemUnicodeVaiParaOHome) {
  EXPECT_EQ(so::sistema().ambiente("APPDATA"), std::nullopt);
  EXPECT_EQ(base::obter_pasta_de_dados(), R"(E:\h\brevane)");
}

class Identidade : public NoPc {};

// The first call makes the key and stores it, and later calls must return the same pair. The key
// is 64 lower-case hex digits, that is 32 bytes.
TEST_F(Identidade, ChaveFeitaUmaVezGuardadaProtegidaEMaquinaDaGuid) {
  ASSERT_FALSE(so::arquivos().metadados(caminho_da_conta()));
  const auto a = identidade_do_pc();
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->chave.size(), 64u);
  EXPECT_EQ(a->chave.find_first_not_of("0123456789abcdef"), std::string::npos);
  const auto guardado = lido(caminho_da_conta());
  ASSERT_TRUE(guardado);
  // The file must not contain the key in readable form, since what is stored is its protected
  // version.
  EXPECT_EQ(guardado->find(a->chave), std::string::npos);
  // The machine identifier is derived from the machine's GUID and a fixed label through
  // HMAC-SHA256. The first 16 of the 32 digest bytes are kept, which gives 32 hex digits. Changing
  // the label or the cut would give existing PCs another identity.
  const auto d = base::hmac_sha256("QUELMO/maquina/v1", "5b7e9c41-2f3a-4d8e-9a61-c0d4e2b8f317");
  EXPECT_EQ(a->maquina, base::hex(std::span<const std::uint8_t>(d.data(), 16)));

  const auto b = identidade_do_pc();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->chave, a->chave);
  EXPECT_EQ(b->maquina, a->maquina);
  // Identical bytes on disk show that reading the identity again doesn't leave a different file
  // behind.
  EXPECT_EQ(lido(caminho_da_conta()), guardado);
}

TEST_F(Identidade, ContaIlegivelPostaDeLadoUmaVezENovaChave) {
  const auto a = identidade_do_pc();
  ASSERT_TRUE(a);
  auto estragado = *lido(caminho_da_conta());
  // Flips the lowest bit of the last byte. The length stays the same, so the damage has to be
  // noticed from the content.
  estragado.back() = static_cast<char>(estragado.back() ^ 1);
  ASSERT_TRUE(so::arquivos().escrever(caminho_da_conta(), estragado));
  const auto b = identidade_do_pc();
  ASSERT_TRUE(b);
  EXPECT_NE(b->chave, a->chave);
  // The third call must find the replacement key already stored. If the new key weren't saved,
  // each call would produce another one and set one more file aside.
  EXPECT_EQ(identidade_do_pc()->chave, b->chave);
  int de_lado = 0;
  const auto entradas = so::arquivos().listar(pasta());
  ASSERT_TRUE(entradas);
  // starts_with gives a bool, which adds 0 or 1, so de_lado counts the files set aside. One is
  // expected after three calls.
  for (const auto& e : *entradas) de_lado += e.nome.starts_with("conta.dat.ilegivel-");
  EXPECT_EQ(de_lado, 1);
}

// Runs the shared list of damages against the account file. Each one must end with a single copy
// set aside, a warning in the log and a new key that lasts.
TEST_F(Identidade, CadaDanoDaContaFicaDeLadoComAvisoEUmaChaveNova) {
  const std::string caminho = caminho_da_conta();
  for (const auto& d : teste::danos_de_estado()) {
    SCOPED_TRACE(d.nome);
    // The log is emptied at each turn, because a warning left by the previous damage would satisfy
    // the searches below.
    quelmo::teste::esvaziar_o_log();
    d.plantar(*pc_.maquina, caminho);
    // Taken before identidade_do_pc(), which moves the damaged entry away. Size, folder flag and
    // link flag must be unchanged under the new name, which shows that the entry itself was kept
    // and not an interpretation of its content.
    const auto antes = so::arquivos().metadados(caminho);
    ASSERT_TRUE(antes);
    const auto a = identidade_do_pc();
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(identidade_do_pc()->chave, a->chave);
    const auto copias = teste::copias_ilegiveis(caminho);
    ASSERT_EQ(copias.size(), 1u);
    const auto depois = so::arquivos().metadados(em(copias[0]));
    ASSERT_TRUE(depois);
    EXPECT_EQ(depois->tamanho, antes->tamanho);
    EXPECT_EQ(depois->pasta, antes->pasta);
    EXPECT_EQ(depois->link, antes->link);
    const auto log = so::arquivos().ler(*base::caminho_do_log()).value_or("");
    EXPECT_NE(log.find("[WARN] conta.dat ilegível ("), std::string::npos) << log;
    EXPECT_NE(log.find("guardei como " + copias[0] + "\n"), std::string::npos) << log;
    // Setting a link aside must not alter the file it points to. For damages that plant no such
    // target the read fails and value_or supplies the expected bytes, so the check passes.
    EXPECT_EQ(so::arquivos().ler(teste::ALVO_DO_LINK).value_or(std::string(teste::BYTES_DO_ALVO)), teste::BYTES_DO_ALVO);
    // Clears the path and its leftovers before the next turn, which again expects exactly one
    // copy.
    teste::limpar_dano(*pc_.maquina, caminho);
  }
}

// Two separate failures. Without the registry GUID there is still a machine identifier, which
// holds for the rest of the run; without protection there is no identity at all.
TEST_F(Identidade, SemGuidAleatoriaDaExecucaoESemProtecaoNadaEmClaro) {
  falha("registro.ler", "*Cryptography*");
  const auto a = identidade_do_pc();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->maquina.size(), 32u);
  EXPECT_EQ(identidade_do_pc()->maquina, a->maquina);

  // The stored account has to go first. Otherwise the next call could read the existing key and
  // would have no reason to protect a new one.
  ASSERT_TRUE(so::arquivos().apagar(caminho_da_conta()));
  falha("sistema.proteger", "*");
  const auto b = identidade_do_pc();
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error(), TEXTO_SEM_PREPARO);
  // The key isn't written unprotected as a fallback: the call fails and leaves no account file.
  EXPECT_FALSE(so::arquivos().metadados(caminho_da_conta()));
}

TEST_F(Identidade, ComLinkNoCaminhoQuandoElevadoNadaCriadoDoOutroLado) {
  ASSERT_TRUE(so::arquivos().criar_pastas(R"(C:\Outra)"));
  ASSERT_TRUE(so::arquivos().criar_pastas(R"(C:\Users\jogador\Links)"));
  // The link is made directly on the host disk and points to C:\Outra. Following it would create
  // brevane there, which is what the last check rules out.
  std::filesystem::create_directory_symlink(no_host(R"(C:\Outra)"), no_host(R"(C:\Users\jogador\Links\dados)"));
  so::sistema().definir_ambiente("APPDATA", R"(C:\Users\jogador\Links\dados)");
  const auto r = identidade_do_pc();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), TEXTO_SEM_PREPARO);
  EXPECT_FALSE(so::arquivos().metadados(R"(C:\Outra\brevane)"));
}

class Gravacao : public NoPc {};

// The files are written one after another, and the first failure stops the rest without undoing
// what was done. So lab.json ends up new with its old content beside it, overlay.json keeps its
// old content, and preferences.json isn't even copied.
TEST_F(Gravacao, CopiaAoLadoEFalhaNoSegundoParaNele) {
  escrever("lab.json", "[\"velho\"]");
  escrever("overlay.json", "{\"velho\":1}");
  escrever("preferences.json", "{\"velho\":2}");
  falha("arquivos.renomear", "*overlay.json");
  const auto r = gravar_arquivos_restaurados(pasta(), {{"lab.json", "[1]"}, {"overlay.json", "[2]"}, {"preferences.json", "[3]"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "não consegui gravar overlay.json: Acesso negado.");
  EXPECT_EQ(lido(em("lab.json")), "[1]");
  EXPECT_EQ(lido(em("lab.json.antes-da-nuvem")), "[\"velho\"]");
  EXPECT_EQ(lido(em("overlay.json")), "{\"velho\":1}");
  EXPECT_EQ(lido(em("preferences.json")), "{\"velho\":2}");
  EXPECT_FALSE(so::arquivos().metadados(em("preferences.json.antes-da-nuvem")));
}

// The failure rule matches the name of the copy, not of lab.json itself. With no copy of the old
// content in place, the file must not be replaced.
TEST_F(Gravacao, CopiaQueFalhaNaoDeixaTrocar) {
  escrever("lab.json", "[\"velho\"]");
  falha("arquivos.renomear", "*lab.json.antes-da-nuvem");
  const auto r = gravar_arquivos_restaurados(pasta(), {{"lab.json", "[1]"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "não consegui gravar lab.json: Acesso negado.");
  EXPECT_EQ(lido(em("lab.json")), "[\"velho\"]");
}

// When the destination is a link, the link is what gets replaced. Writing through it would change
// a file outside the data folder, and copying through it would keep the target's content under the
// name of the user's file.
TEST_F(Gravacao, LinkSubstituidoSemCopiaNemEscritaNoAlvo) {
  ASSERT_TRUE(so::arquivos().criar_pastas(pasta()));
  ASSERT_TRUE(so::arquivos().escrever(R"(C:\Windows\alvo.json)", "{\"nao\":\"mexer\"}"));
  std::filesystem::create_symlink(no_host(R"(C:\Windows\alvo.json)"), no_host(em("overlay.json")));
  const auto r = gravar_arquivos_restaurados(pasta(), {{"overlay.json", "{\"novo\":1}"}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, 1u);
  EXPECT_FALSE(so::arquivos().metadados(em("overlay.json"))->link);
  EXPECT_EQ(lido(em("overlay.json")), "{\"novo\":1}");
  EXPECT_EQ(lido(R"(C:\Windows\alvo.json)"), "{\"nao\":\"mexer\"}");
  EXPECT_FALSE(so::arquivos().metadados(em("overlay.json.antes-da-nuvem")));
  // The link itself is set aside, not deleted.
  const auto copias = quelmo::teste::copias_ilegiveis(em("overlay.json"));
  ASSERT_EQ(copias.size(), 1u);
  EXPECT_TRUE(so::arquivos().metadados(em(copias[0]))->link);
}

// Traced through the four restores: the first saves "original" under the plain suffix, the second
// saves [1] with -2, the third writes identical content and saves nothing, and the fourth saves
// [2] with -3. The user's first file therefore survives repeated restores.
TEST_F(Gravacao, CopiaDeUmaRestauracaoAnteriorNuncaESubstituida) {
  escrever("lab.json", "[\"original\"]");
  ASSERT_TRUE(gravar_arquivos_restaurados(pasta(), {{"lab.json", "[1]"}}));
  ASSERT_TRUE(gravar_arquivos_restaurados(pasta(), {{"lab.json", "[2]"}}));
  ASSERT_TRUE(gravar_arquivos_restaurados(pasta(), {{"lab.json", "[2]"}}));  // again: nothing new to keep
  ASSERT_TRUE(gravar_arquivos_restaurados(pasta(), {{"lab.json", "[3]"}}));
  EXPECT_EQ(lido(em("lab.json")), "[3]");
  EXPECT_EQ(lido(em("lab.json.antes-da-nuvem")), "[\"original\"]");
  EXPECT_EQ(lido(em("lab.json.antes-da-nuvem-2")), "[1]");
  EXPECT_EQ(lido(em("lab.json.antes-da-nuvem-3")), "[2]");
  EXPECT_FALSE(so::arquivos().metadados(em("lab.json.antes-da-nuvem-4")));
}

TEST_F(Gravacao, ArquivoGrandeDemaisOuPastaNoLugarVaiDeLadoSemSerLido) {
  for (const auto& d : quelmo::teste::danos_de_estado()) {
    // The two damages are chosen by name, so these texts must stay equal to the ones in
    // danos_de_estado(). Wrapping the name in a string_view makes the comparison go by content.
    const std::string_view nome(d.nome);
    if (nome != "acima do limite" && nome != "pasta no lugar") continue;
    SCOPED_TRACE(d.nome);
    d.plantar(*pc_.maquina, em("lab.json"));
    const auto antes = so::arquivos().metadados(em("lab.json"));
    ASSERT_TRUE(antes);
    ASSERT_TRUE(gravar_arquivos_restaurados(pasta(), {{"lab.json", "[1]"}}));
    EXPECT_EQ(lido(em("lab.json")), "[1]");
    const auto copias = quelmo::teste::copias_ilegiveis(em("lab.json"));
    ASSERT_EQ(copias.size(), 1u);
    // The oversized file or folder is moved aside with its shape intact, and takes the unreadable
    // name instead of the usual copy suffix checked on the next line.
    quelmo::teste::esperar_a_mesma_forma(*antes, em(copias[0]));
    EXPECT_FALSE(so::arquivos().metadados(em("lab.json.antes-da-nuvem")));
    quelmo::teste::limpar_dano(*pc_.maquina, em("lab.json"));
  }
}

// A relative folder is what obter_pasta_de_dados() returns when neither variable is usable.
// Restoring into it is refused, because the files would land wherever the process happens to be
// running.
TEST_F(Gravacao, PastaRelativaOuComLinkQuandoElevadoRecusada) {
  const auto relativa = gravar_arquivos_restaurados(R"(.\brevane)", {{"lab.json", "[]"}});
  ASSERT_FALSE(relativa);
  // Just the beginning is compared, as the rest of the message carries the particular reason.
  EXPECT_TRUE(relativa.error().starts_with("não consegui criar a pasta de dados: ")) << relativa.error();
  EXPECT_FALSE(so::arquivos().metadados(R"(.\brevane)"));

  ASSERT_TRUE(so::arquivos().criar_pastas(R"(C:\Outra)"));
  ASSERT_TRUE(so::arquivos().criar_pastas(R"(C:\Users\jogador\Links)"));
  std::filesystem::create_directory_symlink(no_host(R"(C:\Outra)"), no_host(R"(C:\Users\jogador\Links\dados)"));
  const auto com_link = gravar_arquivos_restaurados(R"(C:\Users\jogador\Links\dados\brevane)", {{"lab.json", "[]"}});
  ASSERT_FALSE(com_link);
  EXPECT_FALSE(so::arquivos().metadados(R"(C:\Outra\brevane)"));
}

// Both commands in this process against the stand-in back end, at real time: the requests' 12 s
// would be 120 ms of a loaded host on a ×100 clock.
class ComandosDaNuvem : public NoPc {
 protected:
  // The base class is built first, so the machine's clock exists when b_ asks to share it. mapear
  // then makes the server name used by the commands lead to the test back end.
  ComandosDaNuvem() : NoPc(sim::MaquinaDeTeste().fator_do_relogio(1)), b_(pc_.maquina->relogio_compartilhado()) { teste::mapear(*pc_.maquina, "servidor.quelmo.test", b_.servidor()); }
  teste::BackEndSubstituto b_;
};

TEST_F(ComandosDaNuvem, GuardaERestauraSoOQueMudou) {
  EXPECT_EQ(nuvem_guardar().error(), TEXTO_NADA_PARA_GUARDAR);
  // With nothing to pack the command ends before contacting the server.
  EXPECT_TRUE(b_.pedidos().empty());

  const std::string prefs = "{\n  \"comunidade\": false\n}";
  escrever("preferences.json", prefs);
  // changes.json isn't one of the names that are packed, hence the single file in the message
  // below.
  escrever("changes.json", "[]");
  const auto g = nuvem_guardar();
  ASSERT_TRUE(g) << g.error();
  EXPECT_EQ(*g, "Guardado na nuvem: 1 arquivo (1 KB).");
  const auto id = identidade_do_pc();
  ASSERT_EQ(b_.guardados().size(), 1u);
  const std::string dados = b_.guardados().at(id->chave);
  // feito_em changes with the time of the run, so the text is checked on both sides of its value.
  EXPECT_TRUE(dados.starts_with(R"({"versao":1,"feito_em":)")) << dados;
  EXPECT_TRUE(dados.ends_with(R"("arquivos":{"preferences.json":"{\n  \"comunidade\": false\n}"}})")) << dados;

  // The local file must differ from the stored one, otherwise the restore would have nothing to
  // replace or copy.
  escrever("preferences.json", "{\"mudou\": 1}");
  const auto r = nuvem_restaurar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Restaurado: 1 arquivo. Abra o QUELMO de novo para tudo aparecer.");
  EXPECT_EQ(lido(em("preferences.json")), prefs);
  EXPECT_EQ(lido(em("preferences.json.antes-da-nuvem")), "{\"mudou\": 1}");
  EXPECT_EQ(b_.problemas(), std::vector<std::string>{});
  // The raw key must not appear in any request body, even though the back end's storage is
  // consulted by it above.
  for (const auto& p : b_.pedidos()) EXPECT_EQ(p.corpo.find(id->chave), std::string::npos) << p.corpo;
}

// The cases share one back end and their order matters: the first needs an empty store, the second
// plants a backup that stays there, and the last stops the server.
TEST_F(ComandosDaNuvem, RecusasEFormato) {
  escrever("lab.json", "[]");
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    std::string texto;
  } casos[] = {
      {"sem backup", [] {}, "Ainda não há backup seu na nuvem."},
      {"dados que não é pacote", [&] { b_.guardar_para(identidade_do_pc()->chave, "não é pacote"); }, std::string(TEXTO_FORMATO_DESCONHECIDO)},
      {"resposta acima de 4 MiB",
       [&] { b_.falhar("POST", teste::LER, {.corpo = nlohmann::json{{"dados", std::string(4u << 20, 'x')}}.dump()}); },
       std::string(TEXTO_SEM_CONTATO)},
      {"servidor fora", [&] { b_.servidor().parar(); }, std::string(TEXTO_SEM_CONTATO)},
  };
  for (const auto& c : casos) {
    c.preparar();
    const auto r = nuvem_restaurar();
    ASSERT_FALSE(r) << c.nome;
    EXPECT_EQ(r.error(), c.texto) << c.nome;
    // A refused answer must leave the local file as it was, with no copy beside it, so the package
    // has to be validated before any writing begins.
    EXPECT_EQ(lido(em("lab.json")), "[]") << c.nome;
    EXPECT_FALSE(so::arquivos().metadados(em("lab.json.antes-da-nuvem"))) << c.nome;
  }
}

TEST_F(ComandosDaNuvem, PacoteGrandeDemaisParaANuvem) {
  escrever("lab.json", "[]");
  // A limit of 10 bytes is smaller than the envelope alone. The package passes the local budget
  // and it is the server that refuses it.
  b_.limite_da_nuvem(10);
  EXPECT_EQ(nuvem_guardar().error(), TEXTO_BACKUP_GRANDE);
}

}  // namespace
}  // namespace quelmo::comunidade
