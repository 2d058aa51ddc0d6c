// The simulated registry: exact types and bytes (also after the machine is read back from its folder),
// Windows' name rules, enumeration order, deletion, and the rights of an unelevated program.
#include <gtest/gtest.h>

#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "simulado_comum.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;
using so::Raiz;
using so::ValorDoRegistro;

// Takes ints so that character literals such as 'a' and numbers such as 0xD8 can share one list.
// The cast keeps the low eight bits, so 256 would become 0 without a warning.
std::vector<std::uint8_t> bytes(std::initializer_list<int> b) {
  std::vector<std::uint8_t> v;
  for (int x : b) v.push_back(static_cast<std::uint8_t>(x));
  return v;
}

// The same machine folder seen by a second, freshly opened machine object: what it reads came
// through maquina.json.
std::shared_ptr<so::Plataforma> reaberta(const std::string& pasta) {
  auto m = sim::abrir_maquina(pasta);
  EXPECT_TRUE(m) << (m ? "" : m.error());
  sim::OpcoesDaPlataforma o;
  o.processo_proprio = false;
  return sim::plataforma_simulada(*m, o);
}

// Each value is checked twice: through the object that wrote it, then through a second one opened
// on the same folder. A failure in the second loop alone points at how the folder is stored or
// loaded.
TEST(RegistroSimulado, CadaTipoVoltaComOsMesmosBytesTambemDepoisDeRelerAPasta) {
  std::vector<std::uint8_t> todos;
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
  // end. The result holds each byte value once, including 0 and those that are not valid text.
  for (int i = 0; i < 256; ++i) todos.push_back(static_cast<std::uint8_t>(i));
  // Many rows are malformed on purpose: the registry must return type and bytes as given, without
  // adding a missing NUL, cutting at an inner one or rounding a length. For example, 0x00 0xD8 is
  // the lone UTF-16 unit 0xD800, which a plain conversion to UTF-8 text and back would lose.
  const struct {
    const char* nome;
    ValorDoRegistro valor;
  } casos[] = {
      {"sz", sim::valor_sz("ação ✓ 🎮")},
      {"sz vazio", sim::valor_sz("")},
      {"sz sem NUL no fim", {so::REG_SZ, bytes({'a', 0, 'b', 0})}},
      {"sz com byte ímpar", {so::REG_SZ, bytes({'a', 0, 'b'})}},
      {"sz sem bytes", {so::REG_SZ, {}}},
      {"sz com surrogate solto", {so::REG_SZ, bytes({0x00, 0xD8, 'x', 0, 0, 0})}},
      {"sz com NUL no meio", {so::REG_SZ, bytes({'a', 0, 0, 0, 'b', 0, 0, 0})}},
      {"expand_sz", sim::valor_expand_sz(R"(%SystemRoot%\system32\svchost.exe -k netsvcs)")},
      {"multi_sz", sim::valor_multi_sz({"um", "dois três", "🎮"})},
      {"multi_sz vazio", sim::valor_multi_sz({})},
      {"multi_sz vazio em 4 bytes", {so::REG_MULTI_SZ, bytes({0, 0, 0, 0})}},
      {"multi_sz sem o NUL final", {so::REG_MULTI_SZ, bytes({'a', 0, 0, 0, 'b', 0})}},
      {"dword", sim::valor_dword(0xDEADBEEF)},
      {"dword de 3 bytes", {so::REG_DWORD, bytes({1, 2, 3})}},
      {"dword big endian", sim::valor_dword_big_endian(0x01020304)},
      {"qword", sim::valor_qword(0x8000000000000005ull)},
      {"qword de 4 bytes", {so::REG_QWORD, bytes({1, 0, 0, 0})}},
      {"binary", sim::valor_binario(todos)},
      {"binary vazio", sim::valor_binario({})},
      {"none", {so::REG_NONE, {}}},
      {"none com bytes", {so::REG_NONE, bytes({0xFF, 0})}},
      {"tipo sem nome", {0x12345, bytes({9, 8, 7})}},
  };
  auto pc = sim::MaquinaDeTeste().criar();
  auto& reg = *pc.plataforma->registro;
  const std::string chave = R"(Software\QUELMO\Tipos)";
  // The key has to exist first, since gravar answers "not found" for a missing key instead of
  // creating it.
  ASSERT_TRUE(reg.criar_chave(Raiz::HKCU, chave));
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The row's label doubles as the value name, so all rows live side by side in one key and the
    // labels must stay distinct.
    ASSERT_TRUE(reg.gravar(Raiz::HKCU, chave, c.nome, c.valor));
    // No row has type 99, so a failed read cannot pass for a match, not even on the rows that
    // carry no bytes.
    EXPECT_EQ(reg.ler(Raiz::HKCU, chave, c.nome).value_or(ValorDoRegistro{99, {}}), c.valor);
  }
  // The key's default value has the empty name.
  ASSERT_TRUE(reg.gravar(Raiz::HKCU, chave, "", sim::valor_sz("padrão")));

  // The first machine is still open here, so the writes must already be in the folder without
  // waiting for it to close.
  auto outra = reaberta(pc.pasta);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto lido = outra->registro->ler(Raiz::HKCU, chave, c.nome);
    ASSERT_TRUE(lido) << lido.error();
    // Type and bytes are compared apart, so a failure tells which of the two was changed.
    EXPECT_EQ(lido->tipo, c.valor.tipo);
    EXPECT_EQ(lido->dados, c.valor.dados);
  }
  EXPECT_EQ(outra->registro->ler(Raiz::HKCU, chave, "").value_or(ValorDoRegistro{}), sim::valor_sz("padrão"));
}

// One key and one value are reached through several spellings. Each lookup must find the same
// entry, and each listing must show the spelling used at creation.
TEST(RegistroSimulado, NomesSemCaixaGuardamAGrafiaDaPrimeiraVez) {
  auto pc = sim::MaquinaDeTeste().criar();
  auto& reg = *pc.plataforma->registro;
  // The result is true for a new key and false for one that was already there. The fallback is the
  // opposite of the expected answer here and below, so an error fails the check too.
  ASSERT_EQ(reg.criar_chave(Raiz::HKCU, R"(Software\QUELMO\Configurações)").value_or(false), true);
  // The same key, spelled otherwise: not new, and it keeps its first spelling.
  EXPECT_EQ(reg.criar_chave(Raiz::HKCU, R"(SOFTWARE\quelmo\CONFIGURAÇÕES)").value_or(true), false);
  ASSERT_TRUE(reg.gravar(Raiz::HKCU, R"(software\QUELMO\configurações)", "Modo", sim::valor_dword(1)));
  // This must overwrite the value written as "Modo", not add a second one: the list below then has
  // a single name, and reading "modo" gives 2 instead of 1.
  ASSERT_TRUE(reg.gravar(Raiz::HKCU, R"(Software\Quelmo\Configurações)", "MODO", sim::valor_dword(2)));
  EXPECT_EQ(reg.subchaves(Raiz::HKCU, R"(software\quelmo)").value_or(std::vector<std::string>{}),
            std::vector<std::string>{"Configurações"});
  EXPECT_EQ(reg.valores(Raiz::HKCU, R"(Software\QUELMO\Configurações)").value_or(std::vector<std::string>{}),
            std::vector<std::string>{"Modo"});
  EXPECT_EQ(reg.ler(Raiz::HKCU, R"(SOFTWARE\QUELMO\CONFIGURAÇÕES)", "modo").value_or(ValorDoRegistro{}),
            sim::valor_dword(2));
  // Empty path components are ignored as Windows ignores a trailing separator.
  EXPECT_TRUE(reg.existe_chave(Raiz::HKCU, R"(Software\QUELMO\Configurações\)").value_or(false));
}

// Windows compares names by upper-casing each character; the in-place ASCII path must agree with it
// wherever non-ASCII letters start, and lengths must not be taken for a match.
TEST(RegistroSimulado, NomesIguaisSemCaixaComoOWindowsCompara) {
  // Rows cover a name that is a prefix of the other, accents that count ("ação" is not "acao") and
  // non-ASCII letters that differ only in case. "[" and "{" are 0x20 apart just like "A" and "a",
  // so folding by flipping that bit on non-letters would wrongly match them.
  const struct {
    const char* a;
    const char* b;
    bool igual;
  } casos[] = {
      {"cs2.exe", "CS2.EXE", true},     {"cs2.exe", "cs2.ex", false},   {"", "", true},
      {"a", "", false},                 {"Ação.exe", "AÇÃO.EXE", true}, {"ação", "acao", false},
      {"Steam/ÉÇ", "steam/éç", true}, {"x/é", "X/Éa", false},       {"[x]", "{x}", false},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(sim::mesmo_nome(c.a, c.b), c.igual) << c.a << " / " << c.b;
    // The swapped call catches a comparison that only checks the end of one of its two arguments.
    EXPECT_EQ(sim::mesmo_nome(c.b, c.a), c.igual) << c.b << " / " << c.a;
  }
  // These bytes are not valid UTF-8. The ASCII letter must still fold and equal bytes must match,
  // while 0xFF and 0xFE must stay different; decoding both to the same replacement character would
  // make them equal.
  EXPECT_TRUE(sim::mesmo_nome(std::string("k\xff\xfe"), std::string("K\xff\xfe")));
  EXPECT_FALSE(sim::mesmo_nome(std::string("k\xff"), std::string("K\xfe")));
}

// Subkeys are listed sorted and values are listed by insertion, so the two listings need different
// handling in memory and in the folder.
TEST(RegistroSimulado, SubchavesEmOrdemDoWindowsEValoresNaOrdemEmQueForamGravados) {
  auto pc = sim::MaquinaDeTeste().criar();
  auto& reg = *pc.plataforma->registro;
  const std::string base = R"(Software\Ordem)";
  // The creation order differs from the sorted one, so a list that merely kept insertion order
  // would fail. The first call also creates the base key, which the value writes below depend on.
  for (const char* k : {"b", "A", "c", "Ä", "B2"}) ASSERT_TRUE(reg.criar_chave(Raiz::HKCU, base + "\\" + k));
  for (const char* v : {"zeta", "Alfa", "meio"}) ASSERT_TRUE(reg.gravar(Raiz::HKCU, base, v, sim::valor_dword(0)));
  // Sorting ignores case: "b" comes before "B2" because it is its prefix, whereas plain byte order
  // would put "B2" first. "Ä" follows "c" because it is ordered by its character code, not next to
  // "A".
  EXPECT_EQ(reg.subchaves(Raiz::HKCU, base).value_or(std::vector<std::string>{}),
            (std::vector<std::string>{"A", "b", "B2", "c", "Ä"}));
  EXPECT_EQ(reg.valores(Raiz::HKCU, base).value_or(std::vector<std::string>{}),
            (std::vector<std::string>{"zeta", "Alfa", "meio"}));
  // A value written again keeps its place.
  ASSERT_TRUE(reg.gravar(Raiz::HKCU, base, "ZETA", sim::valor_dword(1)));
  EXPECT_EQ(reg.valores(Raiz::HKCU, base).value_or(std::vector<std::string>{}).front(), "zeta");
  // The order survives the trip through the folder.
  auto outra = reaberta(pc.pasta);
  EXPECT_EQ(outra->registro->subchaves(Raiz::HKCU, base).value_or(std::vector<std::string>{}),
            (std::vector<std::string>{"A", "b", "B2", "c", "Ä"}));
  EXPECT_EQ(outra->registro->valores(Raiz::HKCU, base).value_or(std::vector<std::string>{}),
            (std::vector<std::string>{"zeta", "Alfa", "meio"}));
}

// The steps build on each other: the table further down relies on the keys that the first half has
// already deleted.
TEST(RegistroSimulado, ApagarValoresEChavesComOsCodigosDoWindows) {
  auto pc = sim::MaquinaDeTeste().criar();
  auto& reg = *pc.plataforma->registro;
  const std::string k = R"(Software\Apagar\Filha\Neta)";
  EXPECT_EQ(reg.criar_chave(Raiz::HKCU, k).value_or(false), true);  // parents come along
  ASSERT_TRUE(reg.gravar(Raiz::HKCU, k, "v", sim::valor_sz("x")));
  ASSERT_TRUE(reg.gravar(Raiz::HKCU, R"(Software\Apagar)", "fica", sim::valor_sz("y")));

  // The value was written as "v", so deletion must ignore case as well. The next two lines show
  // that it is gone and that deleting it again is an error, not a silent success.
  EXPECT_EQ(codigo_de(reg.apagar_valor(Raiz::HKCU, k, "V")), so::ERRO_OK);
  EXPECT_EQ(codigo_de(reg.ler(Raiz::HKCU, k, "v")), so::ERRO_ARQUIVO_NAO_ENCONTRADO);
  EXPECT_EQ(codigo_de(reg.apagar_valor(Raiz::HKCU, k, "v")), so::ERRO_ARQUIVO_NAO_ENCONTRADO);
  // A missing key gives the same code as a missing value, so callers cannot tell the two apart by
  // the code.
  EXPECT_EQ(codigo_de(reg.apagar_valor(Raiz::HKCU, R"(Software\Nada)", "v")), so::ERRO_ARQUIVO_NAO_ENCONTRADO);

  // The whole tree below goes; the parent and its values stay.
  EXPECT_EQ(codigo_de(reg.apagar_chave(Raiz::HKCU, R"(software\apagar\filha)")), so::ERRO_OK);
  EXPECT_FALSE(reg.existe_chave(Raiz::HKCU, k).value_or(true));
  EXPECT_FALSE(reg.existe_chave(Raiz::HKCU, R"(Software\Apagar\Filha)").value_or(true));
  // The fallback is a list with one entry, so a failed listing cannot be taken for an empty one.
  EXPECT_TRUE(reg.subchaves(Raiz::HKCU, R"(Software\Apagar)").value_or(std::vector<std::string>{"?"}).empty());
  EXPECT_EQ(reg.ler(Raiz::HKCU, R"(Software\Apagar)", "fica").value_or(ValorDoRegistro{}), sim::valor_sz("y"));

  // The calls are stored as functions and run only in the loop below, against the registry as the
  // deletions left it. An empty path means the root itself, which is refused with access denied
  // instead of not found.
  const struct {
    const char* nome;
    so::CodigoDoSo esperado;
    std::function<so::CodigoDoSo()> chamada;
  } ausentes[] = {
      {"apagar chave ausente", so::ERRO_ARQUIVO_NAO_ENCONTRADO,
       [&] { return codigo_de(reg.apagar_chave(Raiz::HKCU, R"(Software\Apagar\Filha)")); }},
      {"apagar a raiz", so::ERRO_ACESSO_NEGADO, [&] { return codigo_de(reg.apagar_chave(Raiz::HKCU, "")); }},
      {"gravar em chave ausente", so::ERRO_ARQUIVO_NAO_ENCONTRADO,
       [&] { return codigo_de(reg.gravar(Raiz::HKCU, R"(Software\Nada)", "v", sim::valor_dword(1))); }},
      {"ler valor ausente", so::ERRO_ARQUIVO_NAO_ENCONTRADO,
       [&] { return codigo_de(reg.ler(Raiz::HKCU, R"(Software\Apagar)", "nada")); }},
      {"ler de chave ausente", so::ERRO_ARQUIVO_NAO_ENCONTRADO,
       [&] { return codigo_de(reg.ler(Raiz::HKCU, R"(Software\Nada)", "fica")); }},
      {"listar chave ausente", so::ERRO_ARQUIVO_NAO_ENCONTRADO,
       [&] { return codigo_de(reg.subchaves(Raiz::HKCU, R"(Software\Nada)")); }},
      {"valores de chave ausente", so::ERRO_ARQUIVO_NAO_ENCONTRADO,
       [&] { return codigo_de(reg.valores(Raiz::HKCU, R"(Software\Nada)")); }},
  };
  for (const auto& c : ausentes) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(c.chamada(), c.esperado);
  }
}

TEST(RegistroSimulado, DireitosDeEscritaPorRaizComESemAdministrador) {
  const std::string servico = R"(SYSTEM\CurrentControlSet\Services\SysMain)";
  // The call receives the registry as a parameter because each row runs on its own machine, which
  // does not exist yet when the table is built.
  struct Caso {
    const char* nome;
    bool elevado;
    so::CodigoDoSo esperado;
    std::function<so::CodigoDoSo(so::Registro&)> chamada;
  };
  // For a write to a missing HKLM key, "not found" wins over "access denied" even without
  // elevation. HKCR refuses writes even when elevated, yet reading it is allowed: its read row
  // fails because nothing is found, not for lack of rights.
  const Caso casos[] = {
      {"HKLM gravar", false, so::ERRO_ACESSO_NEGADO,
       [&](so::Registro& r) { return codigo_de(r.gravar(Raiz::HKLM, servico, "Start", sim::valor_dword(4))); }},
      {"HKLM gravar em chave ausente", false, so::ERRO_ARQUIVO_NAO_ENCONTRADO,
       [&](so::Registro& r) { return codigo_de(r.gravar(Raiz::HKLM, R"(SOFTWARE\Nada)", "x", sim::valor_dword(4))); }},
      {"HKLM criar chave", false, so::ERRO_ACESSO_NEGADO,
       [&](so::Registro& r) { return codigo_de(r.criar_chave(Raiz::HKLM, R"(SOFTWARE\QUELMO)")); }},
      {"HKLM apagar valor", false, so::ERRO_ACESSO_NEGADO,
       [&](so::Registro& r) { return codigo_de(r.apagar_valor(Raiz::HKLM, servico, "Start")); }},
      {"HKLM apagar chave", false, so::ERRO_ACESSO_NEGADO,
       [&](so::Registro& r) { return codigo_de(r.apagar_chave(Raiz::HKLM, servico)); }},
      {"HKU criar chave", false, so::ERRO_ACESSO_NEGADO,
       [&](so::Registro& r) { return codigo_de(r.criar_chave(Raiz::HKU, R"(S-1-5-21\Software)")); }},
      {"HKLM ler", false, so::ERRO_OK,
       [&](so::Registro& r) { return codigo_de(r.ler(Raiz::HKLM, servico, "Start")); }},
      {"HKCU gravar", false, so::ERRO_OK,
       [&](so::Registro& r) { return codigo_de(r.gravar(Raiz::HKCU, "Software", "x", sim::valor_dword(1))); }},
      {"HKCR gravar", true, so::ERRO_ACESSO_NEGADO,
       [&](so::Registro& r) { return codigo_de(r.gravar(Raiz::HKCR, ".exe", "x", sim::valor_sz("y"))); }},
      {"HKCR criar chave", true, so::ERRO_ACESSO_NEGADO,
       [&](so::Registro& r) { return codigo_de(r.criar_chave(Raiz::HKCR, ".quelmo")); }},
      {"HKCR ler", false, so::ERRO_ARQUIVO_NAO_ENCONTRADO,
       [&](so::Registro& r) { return codigo_de(r.ler(Raiz::HKCR, ".exe", "nada")); }},
      {"HKLM gravar elevado", true, so::ERRO_OK,
       [&](so::Registro& r) { return codigo_de(r.gravar(Raiz::HKLM, servico, "Start", sim::valor_dword(4))); }},
      {"HKLM apagar chave elevado", true, so::ERRO_OK,
       [&](so::Registro& r) { return codigo_de(r.apagar_chave(Raiz::HKLM, servico)); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // A new machine per row keeps rows independent; the last one deletes the service key that
    // others read or write.
    auto pc = sim::MaquinaDeTeste().elevado(c.elevado).criar();
    const auto antes = pc.maquina->copia();
    EXPECT_EQ(c.chamada(*pc.plataforma->registro), c.esperado);
    if (c.esperado != so::ERRO_OK) {
      // A refused write leaves the registry exactly as it was.
      const auto depois = pc.maquina->copia();
      // An unchanged generation number shows that the refused call was not recorded as a change.
      // The service's Start value is compared as well, whichever key the row aimed at, so the test
      // machine must contain it.
      EXPECT_EQ(depois.geracao, antes.geracao);
      EXPECT_EQ(sim::ler_valor(depois.registro, Raiz::HKLM, servico, "Start")->dados,
                sim::ler_valor(antes.registro, Raiz::HKLM, servico, "Start")->dados);
    }
  }
}

// Three fates are compared across one restart: volatile keys vanish, ordinary keys stay, and the
// processor's description is there again afterwards.
TEST(RegistroSimulado, ChavesVolateisSomemNaReinicializacaoEAsOutrasFicam) {
  auto pc = sim::MaquinaDeTeste().criar();
  // The state is edited directly because the free criar_chave accepts a volatile flag, which the
  // registry interface calls in these tests do not pass.
  ASSERT_TRUE(pc.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    sim::criar_chave(e.registro, Raiz::HKCU, R"(Software\Sessao)", /*volatil=*/true);
    // "Dentro" is not marked volatile itself; it lies below a volatile key and must disappear with
    // it. definir_valor creates the missing key on the way, as it also does for "Fica".
    sim::definir_valor(e.registro, Raiz::HKCU, R"(Software\Sessao\Dentro)", "x", sim::valor_dword(1));
    sim::definir_valor(e.registro, Raiz::HKCU, R"(Software\Fica)", "x", sim::valor_dword(2));
    return {};
  }));
  auto& reg = *pc.plataforma->registro;
  // Without this check, the absence after the restart could simply mean that the key was never
  // created.
  ASSERT_TRUE(reg.existe_chave(Raiz::HKCU, R"(Software\Sessao\Dentro)").value_or(false));
  const std::string cpu = R"(HARDWARE\DESCRIPTION\System\CentralProcessor\0)";
  ASSERT_TRUE(reg.ler(Raiz::HKLM, cpu, "ProcessorNameString"));

  // The reference taken before the restart is used again after it, so restarting must leave the
  // platform's registry object in place and show the new state through it.
  ASSERT_TRUE(pc.maquina->reiniciar());
  EXPECT_FALSE(reg.existe_chave(Raiz::HKCU, R"(Software\Sessao)").value_or(true));
  EXPECT_EQ(reg.ler(Raiz::HKCU, R"(Software\Fica)", "x").value_or(ValorDoRegistro{}), sim::valor_dword(2));
  // Windows builds the hardware description again at boot.
  EXPECT_EQ(reg.ler(Raiz::HKLM, cpu, "ProcessorNameString").value_or(ValorDoRegistro{}),
            sim::valor_sz(pc.plataforma->sistema->processador().marca));
}

}  // namespace
}  // namespace quelmo::testes
