// Registry reads and writes with previous values over the simulated PC's registry: every stored type
// read into its record, write → undo round trips back to the exact type and bytes, the keys a write
// created, and the texts of refused and failed operations.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "acesso/registro.hpp"
#include "base/json.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "comum/erro_de.hpp"
#include "comum/valor_anterior_impresso.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;
using acesso::ler_valor_do_registro;
using acesso::restaurar_valor_do_registro;
using mudancas::PreviousValue;
using mudancas::ValorBruto;
using so::Raiz;
using so::ValorDoRegistro;

// The simulated PC starts without this key. Tests that store values straight through
// so::registro() must create it first, whereas the gravar_*_no_registro functions create missing
// keys themselves.
constexpr const char* kChave = R"(Software\QuelmoTeste)";

using quelmo::teste::erro_de;

// Attaches the stored type number and exact bytes to a record whose readable form can't rebuild
// them. REG_EXPAND_SZ and REG_SZ, for example, both read as de_texto, so without bruto an undo
// would lose the type.
PreviousValue com_bruto(PreviousValue p, const ValorDoRegistro& v) {
  p.bruto = ValorBruto{v.tipo, v.dados};
  return p;
}

// Sets type and bytes independently, which allows values whose size or terminator doesn't match
// their type.
ValorDoRegistro bruto(std::uint32_t tipo, std::vector<std::uint8_t> dados) { return {tipo, std::move(dados)}; }

// The record through its stored JSON form and back, as undo finds it after a restart.
PreviousValue guardado_e_lido(const PreviousValue& p) {
  const std::string texto = json::escrever_json_compacto(json::escrever(p));
  auto lido = json::ler_texto<PreviousValue>(texto);
  EXPECT_TRUE(lido) << texto << ": " << erro_de(lido);
  // A failed parse is already recorded by the EXPECT above. The default record just lets the
  // caller go on to its own assertion.
  return lido.value_or(PreviousValue{});
}

struct CasoDeTipo {
  const char* nome;
  ValorDoRegistro guardado;
  PreviousValue lido;
};

// The table fixes which values need bruto. A four-byte REG_DWORD, a REG_SZ ending in exactly one
// NUL and a REG_BINARY are fully described by their readable form and go without it; the other
// rows carry type and bytes as well.
std::vector<CasoDeTipo> casos_de_tipo() {
  const auto dword = sim::valor_dword(0x01020304);
  // Eight bytes don't fit a 32-bit number, so the expected record falls back to binary and keeps
  // REG_DWORD in bruto.
  const auto dword_8 = bruto(so::REG_DWORD, {1, 2, 3, 4, 5, 6, 7, 8});
  const auto qword = sim::valor_qword(0x1122334455667788ull);
  // 256 is stored as 00 00 01 00. Read in the usual little-endian order it would come out as
  // 65536, so this row shows that the reader swaps the bytes.
  const auto big = sim::valor_dword_big_endian(256);
  const auto multi = sim::valor_multi_sz({"a", "b"});
  // In UTF-16 this is "x" followed by two NULs, and the next value is "x" with none. Both read as
  // "x", but their 6 and 2 bytes differ from the 4 that a plain text write would store.
  const auto sz_dois_nul = bruto(so::REG_SZ, {'x', 0, 0, 0, 0, 0});
  const auto sz_sem_nul = bruto(so::REG_SZ, {'x', 0});
  const auto expand = sim::valor_expand_sz(R"(%SystemRoot%\x)");
  const auto none = bruto(so::REG_NONE, {});
  const auto tipo_12 = bruto(12, {9});
  return {
      {"REG_DWORD", dword, PreviousValue::de_dword(0x01020304)},
      {"REG_DWORD de 8 bytes", dword_8, com_bruto(PreviousValue::de_binario(dword_8.dados), dword_8)},
      {"REG_QWORD", qword, com_bruto(PreviousValue::de_binario(qword.dados), qword)},
      {"REG_DWORD_BIG_ENDIAN", big, com_bruto(PreviousValue::de_dword(256), big)},
      {"REG_SZ", sim::valor_sz("olá"), PreviousValue::de_texto("olá")},
      {"REG_SZ vazio", sim::valor_sz(""), PreviousValue::de_texto("")},
      {"REG_SZ com dois NUL", sz_dois_nul, com_bruto(PreviousValue::de_texto("x"), sz_dois_nul)},
      {"REG_SZ sem NUL", sz_sem_nul, com_bruto(PreviousValue::de_texto("x"), sz_sem_nul)},
      {"REG_EXPAND_SZ", expand, com_bruto(PreviousValue::de_texto(R"(%SystemRoot%\x)"), expand)},
      {"REG_MULTI_SZ", multi, com_bruto(PreviousValue::de_texto("a\nb"), multi)},
      {"REG_BINARY", sim::valor_binario({0, 255}), PreviousValue::de_binario({0, 255})},
      {"REG_BINARY vazio", sim::valor_binario({}), PreviousValue::de_binario({})},
      {"REG_NONE", none, com_bruto(PreviousValue::de_binario({}), none)},
      {"tipo 12", tipo_12, com_bruto(PreviousValue::de_binario({9}), tipo_12)},
  };
}

class Registro : public ::testing::Test {
 protected:
  sim::MaquinaPronta pc_ = sim::MaquinaDeTeste().elevado(true).criar();
  // Must be declared after pc_, because it is built from pc_.plataforma and has to be destroyed
  // before it. While it lives, so::registro() reaches this simulated PC.
  so::GuardaDePlataforma guarda_{pc_.plataforma};

  // A failed read also comes back as nullopt, so a failure rule on "registro.ler" has to be
  // cleared before this is used to check a value.
  std::optional<ValorDoRegistro> guardado(Raiz raiz, std::string_view chave, std::string_view nome) {
    auto v = so::registro().ler(raiz, chave, nome);
    return v ? std::optional(*v) : std::nullopt;
  }
  // A check that fails counts as "exists", so an error can't satisfy an EXPECT_FALSE that wants
  // the key gone.
  bool existe(Raiz raiz, std::string_view chave) { return so::registro().existe_chave(raiz, chave).value_or(true); }
  // Adds a failure rule to the machine already in use. Rules pile up and stay active until
  // e.falhas is cleared.
  void falha(std::string operacao, std::string alvo, so::CodigoDoSo codigo) {
    pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      sim::RegraDeFalha r;
      r.operacao = operacao;
      r.alvo = alvo;
      r.efeito.codigo = codigo;
      e.falhas.push_back(r);
      return {};
    });
  }
};

TEST_F(Registro, CadaTipoGuardadoViraSeuRegistro) {
  ASSERT_TRUE(so::registro().criar_chave(Raiz::HKCU, kChave));
  for (const auto& c : casos_de_tipo()) {
    SCOPED_TRACE(c.nome);
    ASSERT_TRUE(so::registro().gravar(Raiz::HKCU, kChave, "v", c.guardado));
    EXPECT_EQ(ler_valor_do_registro("HKCU", kChave, "v").value_or(PreviousValue{}), c.lido);
  }
  // The fallback is a number, which can't equal absent(), so a failed read doesn't pass for a
  // missing value. The lower-case hive name must work too.
  EXPECT_EQ(ler_valor_do_registro("hkcu", kChave, "outro").value_or(PreviousValue::de_dword(0)), PreviousValue::absent());
  // A missing key gives a different record from a missing value in an existing key, because
  // undoing a write there may also have to remove keys.
  EXPECT_EQ(ler_valor_do_registro("HKCU", std::string(kChave) + R"(\Nada)", "v").value_or(PreviousValue{}),
            PreviousValue::absent_key());
}

TEST_F(Registro, GravarEDesfazerVoltaOTipoEOsBytesExatos) {
  ASSERT_TRUE(so::registro().criar_chave(Raiz::HKCU, kChave));
  for (const auto& c : casos_de_tipo()) {
    // Each of the 14 stored values is overwritten by all three writers, 42 round trips in all, so
    // the value being undone often has a different type from the one to bring back.
    for (int escritor = 0; escritor < 3; ++escritor) {
      SCOPED_TRACE(std::string(c.nome) + " sob o escritor " + std::to_string(escritor));
      ASSERT_TRUE(so::registro().gravar(Raiz::HKCU, kChave, "v", c.guardado));
      Resultado<PreviousValue> anterior =
          escritor == 0   ? acesso::gravar_dword_no_registro("HKCU", kChave, "v", 7)
          : escritor == 1 ? acesso::gravar_texto_no_registro("HKCU", kChave, "v", "novo")
                          : acesso::gravar_binario_no_registro("HKCU", kChave, "v", {1, 2, 3});
      ASSERT_TRUE(anterior) << anterior.error();
      // A writer returns what it replaced, in the same form the reader gives for that value.
      EXPECT_EQ(*anterior, c.lido);
      ASSERT_TRUE(restaurar_valor_do_registro("HKCU", kChave, "v", guardado_e_lido(*anterior)));
      // Compares type and bytes rather than meaning: the REG_SZ without a NUL must return with 2
      // bytes, not as a normalised 4-byte text.
      EXPECT_EQ(guardado(Raiz::HKCU, kChave, "v"), c.guardado);
    }
  }
}

TEST_F(Registro, OsEscritoresGravamSeusTipos) {
  ASSERT_TRUE(acesso::gravar_dword_no_registro("HKCU", kChave, "d", 0xC0FFEE));
  ASSERT_TRUE(acesso::gravar_texto_no_registro("HKCU", kChave, "t", "ação"));
  // An empty list stores a REG_BINARY of zero length; it does not delete the value.
  ASSERT_TRUE(acesso::gravar_binario_no_registro("HKCU", kChave, "b", {}));
  EXPECT_EQ(guardado(Raiz::HKCU, kChave, "d"), sim::valor_dword(0xC0FFEE));
  EXPECT_EQ(guardado(Raiz::HKCU, kChave, "t"), sim::valor_sz("ação"));
  EXPECT_EQ(guardado(Raiz::HKCU, kChave, "b"), sim::valor_binario({}));
}

TEST_F(Registro, DesfazerUmaChaveAusenteApagaAsChavesQueAEscritaCriou) {
  const std::string funda = std::string(kChave) + R"(\A\B)";
  ASSERT_TRUE(existe(Raiz::HKCU, "Software"));
  ASSERT_FALSE(existe(Raiz::HKCU, kChave));

  auto anterior = acesso::gravar_dword_no_registro("HKCU", funda, "v", 1);
  ASSERT_TRUE(anterior) << anterior.error();
  // The write had to create QuelmoTeste, A and B, hence 3. Undo uses the count to know how far up
  // it may delete, which is why Software survives below.
  EXPECT_EQ(*anterior, PreviousValue::absent_key(3));
  ASSERT_TRUE(restaurar_valor_do_registro("HKCU", funda, "v", guardado_e_lido(*anterior)));
  EXPECT_FALSE(existe(Raiz::HKCU, kChave));
  EXPECT_TRUE(existe(Raiz::HKCU, "Software"));

  // Someone else has put a value in A meanwhile: A stays, with everything above it.
  anterior = acesso::gravar_dword_no_registro("HKCU", funda, "v", 1);
  ASSERT_TRUE(anterior);
  ASSERT_TRUE(acesso::gravar_dword_no_registro("HKCU", std::string(kChave) + R"(\A)", "de_outro", 2));
  // The count is an upper limit, not an order to delete three keys: B is empty and goes, then the
  // removal stops at A because it holds de_outro.
  ASSERT_TRUE(restaurar_valor_do_registro("HKCU", funda, "v", *anterior));
  EXPECT_FALSE(existe(Raiz::HKCU, funda));
  EXPECT_TRUE(existe(Raiz::HKCU, std::string(kChave) + R"(\A)"));

  // A record from before the count was kept: only the last key goes.
  ASSERT_TRUE(acesso::gravar_dword_no_registro("HKCU", funda + R"(\C)", "v", 1));
  // The write above created both B and C. Without a count undo takes away C and leaves B, even
  // though B is now empty.
  ASSERT_TRUE(restaurar_valor_do_registro("HKCU", funda + R"(\C)", "v", PreviousValue::absent_key()));
  EXPECT_FALSE(existe(Raiz::HKCU, funda + R"(\C)"));
  EXPECT_TRUE(existe(Raiz::HKCU, funda));

  // Nothing left to undo is no failure.
  EXPECT_TRUE(restaurar_valor_do_registro("HKCU", std::string(kChave) + R"(\Sumiu)", "v", PreviousValue::absent()));
  EXPECT_TRUE(restaurar_valor_do_registro("HKCU", std::string(kChave) + R"(\Sumiu)", "v", PreviousValue::absent_key(2)));
}

TEST_F(Registro, ChaveQueNaoSaiAoDesfazerEAvisada) {
  const std::string funda = std::string(kChave) + R"(\A)";
  auto anterior = acesso::gravar_dword_no_registro("HKCU", funda, "v", 1);
  ASSERT_TRUE(anterior);
  // The value and its key are deleted by separate operations, value first. This rule blocks the
  // second one, so the error has to say that the value is already gone.
  falha("registro.apagar_chave", "HKCU\\" + funda, so::ERRO_ACESSO_NEGADO);
  EXPECT_EQ(erro_de(restaurar_valor_do_registro("HKCU", funda, "v", *anterior)),
            "Não consegui apagar a chave HKCU\\Software\\QuelmoTeste\\A ao desfazer: Acesso negado. (os error 5). O valor "
            "já foi apagado.");
  EXPECT_FALSE(guardado(Raiz::HKCU, funda, "v"));
}

TEST_F(Registro, LeituraQueFalhaNaoViraAusenteENadaEGravado) {
  ASSERT_TRUE(acesso::gravar_dword_no_registro("HKCU", kChave, "v", 5));
  falha("registro.ler", R"(HKCU\Software\QuelmoTeste\v)", so::ERRO_ACESSO_NEGADO);
  const std::string texto = "Não consegui ler HKCU\\Software\\QuelmoTeste\\v: Acesso negado. (os error 5). Nada foi alterado.";
  EXPECT_EQ(erro_de(ler_valor_do_registro("HKCU", kChave, "v")), texto);
  // A writer reads the previous value before it writes. If that read fails it stops with the
  // reader's own error, since a write without a record could not be undone.
  EXPECT_EQ(erro_de(acesso::gravar_dword_no_registro("HKCU", kChave, "v", 6)), texto);
  // The rule must go before the check below, because guardado() reads through the same operation
  // and would get nothing.
  pc_.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.falhas.clear();
    return {};
  });
  EXPECT_EQ(guardado(Raiz::HKCU, kChave, "v"), sim::valor_dword(5));

  // The value itself is readable again, yet the reader still fails: it also asks whether the key
  // exists, and the message then names the key instead of the value.
  falha("registro.existe_chave", R"(HKCU\Software\QuelmoTeste)", so::ERRO_ACESSO_NEGADO);
  EXPECT_EQ(erro_de(ler_valor_do_registro("HKCU", kChave, "v")),
            "Não consegui ler HKCU\\Software\\QuelmoTeste: Acesso negado. (os error 5). Nada foi alterado.");
}

TEST_F(Registro, Colmeias) {
  const std::string longa(300, 'H');
  // An empty erro means the call must succeed. HKLM and HKCU are accepted in any letter case; long
  // forms and other hives are refused, and an overlong name is quoted up to 100 characters plus an
  // ellipsis.
  const struct {
    std::string hive;
    std::string erro;
  } casos[] = {
      {"HKLM", ""},
      {"hklm", ""},
      {"hKcU", ""},
      {"HKEY_LOCAL_MACHINE", "Unsupported registry hive: HKEY_LOCAL_MACHINE"},
      {"hku", "Unsupported registry hive: hku"},
      {"HKCR", "Unsupported registry hive: HKCR"},
      {longa, "Unsupported registry hive: " + longa.substr(0, 100) + "\u2026"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.hive.substr(0, 20));
    EXPECT_EQ(erro_de(ler_valor_do_registro(c.hive, "SOFTWARE", "x")), c.erro);
    EXPECT_EQ(erro_de(acesso::apagar_valor_do_registro(c.hive, "SOFTWARE\\QuelmoNada", "x")), c.erro);
  }
}

// The parameter says whether the simulated PC runs elevated. It needs its own machine per run, so
// it doesn't use the Registro fixture.
class EscritaRecusada : public ::testing::TestWithParam<bool> {};

TEST_P(EscritaRecusada, TextoConformeOAdministrador) {
  const bool elevado = GetParam();
  auto pc = sim::MaquinaDeTeste().elevado(elevado).falha("registro.gravar", "HKCU\\*", so::ERRO_ACESSO_NEGADO).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  auto r = acesso::gravar_dword_no_registro("HKCU", kChave, "v", 1);
  const std::string alvo = R"(HKCU\Software\QuelmoTeste\v)";
  // The same denial gets two texts: reopening as administrator is advice that helps only when the
  // program isn't elevated yet.
  EXPECT_EQ(erro_de(r), elevado ? "O Windows negou a escrita em " + alvo +
                                      " mesmo com o QUELMO aberto como administrador. Isso normalmente é antivírus ou "
                                      "uma proteção de política bloqueando a alteração — não é falta de permissão sua. "
                                      "Nada foi alterado."
                                : "O Windows negou a escrita em " + alvo + ". Reabra o QUELMO como administrador.");
}

INSTANTIATE_TEST_SUITE_P(Registro, EscritaRecusada, ::testing::Bool());

TEST_F(Registro, OutrasRecusasDeEscrita) {
  auto sem_admin = sim::MaquinaDeTeste().elevado(false).criar();
  {
    // Takes the place of the fixture's machine inside this block. After it, so::registro() is back
    // on pc_, where the next failure rule is added.
    so::GuardaDePlataforma guarda(sem_admin.plataforma);
    EXPECT_EQ(erro_de(acesso::gravar_dword_no_registro("HKLM", R"(SOFTWARE\QuelmoTeste)", "v", 1)),
              "Cannot open HKLM\\SOFTWARE\\QuelmoTeste for writing: Acesso negado. (os error 5)");
  }
  falha("registro.gravar", "*", so::ERRO_PARAMETRO_INVALIDO);
  EXPECT_EQ(erro_de(acesso::gravar_texto_no_registro("HKCU", kChave, "v", "x")),
            "Não foi possível escrever em HKCU\\Software\\QuelmoTeste\\v: O parâmetro está incorreto. (os error 87)");

  // A denial is recognised by its Portuguese or English words, in any case for "ACESSO NEGADO", or
  // by "(os error 5)". The closing parenthesis matters: codes 50 and 53 begin with the same digit
  // and must not match.
  const struct {
    const char* erro;
    bool negado;
  } textos[] = {
      {"Acesso negado. (os error 5)", true},
      {"ACESSO NEGADO", true},
      {"Access is denied. (os error 5)", true},
      {"x (os error 5)", true},
      {"O caminho da rede não foi encontrado. (os error 53)", false},
      {"(os error 50)", false},
  };
  for (const auto& t : textos) {
    SCOPED_TRACE(t.erro);
    EXPECT_EQ(acesso::erro_de_escrita_no_registro("A", t.erro, false),
              t.negado ? "O Windows negou a escrita em A. Reabra o QUELMO como administrador."
                       : std::string("Não foi possível escrever em A: ") + t.erro);
  }
}

TEST_F(Registro, ApagarParaDesfazer) {
  ASSERT_TRUE(acesso::gravar_dword_no_registro("HKCU", kChave, "v", 1));
  EXPECT_TRUE(acesso::apagar_valor_do_registro("HKCU", kChave, "v"));
  EXPECT_FALSE(guardado(Raiz::HKCU, kChave, "v"));
  // Deleting what is already gone succeeds, whether the value or its whole key is missing, so an
  // undo can be repeated.
  EXPECT_TRUE(acesso::apagar_valor_do_registro("HKCU", kChave, "v"));
  EXPECT_TRUE(acesso::apagar_valor_do_registro("HKCU", std::string(kChave) + R"(\Nada)", "v"));

  ASSERT_TRUE(acesso::gravar_dword_no_registro("HKCU", kChave, "v", 1));
  falha("registro.apagar_valor", "*", so::ERRO_ACESSO_NEGADO);
  EXPECT_EQ(erro_de(restaurar_valor_do_registro("HKCU", kChave, "v", PreviousValue::absent())),
            "Não consegui apagar HKCU\\Software\\QuelmoTeste\\v ao desfazer: Acesso negado. (os error 5). A mudança "
            "continua aplicada.");
  // Both rules are now active and the message is about opening the key, so the key check comes
  // before the attempt to delete the value.
  falha("registro.existe_chave", "*", so::ERRO_ACESSO_NEGADO);
  EXPECT_EQ(erro_de(acesso::apagar_valor_do_registro("HKCU", kChave, "v")),
            "Não consegui abrir HKCU\\Software\\QuelmoTeste para desfazer: Acesso negado. (os error 5). A mudança "
            "continua aplicada.");
}

}  // namespace
}  // namespace quelmo::testes
