/*
 * Checks how change records are turned into JSON and read back, with expected texts compared to
 * the last character. A shared fixture file is read once, parsed into history entries, and used to
 * prove order, round trips and an unchanged rewrite. Smaller tests then pin what is written for
 * absent optional fields, which loose inputs are accepted, and the error text for refused ones.
 * Both forms of a record are covered: an object tagged by "type", and an array that starts with
 * the kind's name.
 */
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "mudancas/historico.hpp"
#include "mudancas/registros.hpp"

using namespace quelmo;
using namespace quelmo::mudancas;

namespace {

// Binary mode keeps line endings as stored, which matters because the rewritten history is
// compared with this text byte for byte. A file that can't be opened gives an empty string, so the
// failure shows up later, when that text is parsed.
std::string ler_arquivo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The function-local static reads the file on the first call and keeps the text until the process
// ends, so the returned reference stays valid for every test.
const std::string& texto_do_fixture() {
  static const std::string t = ler_arquivo(std::string(QUELMO_FIXTURES) + "/mudancas/historico-todos-os-tipos.json");
  return t;
}

// Uses EXPECT because ASSERT needs a function that returns void. On a parse error the failure is
// recorded here and callers get an empty list, over which their loops do nothing.
std::vector<AppliedOptimization> entradas_do_fixture() {
  auto r = ler_texto_do_historico(texto_do_fixture());
  EXPECT_TRUE(r) << r.error();
  return r ? *r : std::vector<AppliedOptimization>{};
}

// Reduces a read to one comparable string. An input that is accepted by mistake yields "OK", which
// then differs from the expected error and names the problem in the test output.
std::string ler(std::string_view texto) {
  auto r = json::ler_texto<ChangeRecord>(texto);
  return r ? std::string("OK") : r.error();
}

}  // namespace

TEST(Registros, FixtureTemUmRegistroDeCadaTipoNaOrdemDeDeclaracao) {
  const auto entradas = entradas_do_fixture();
  // Stops before the loop when a kind lacks an entry. Adding a kind to the variant therefore needs
  // a new fixture entry at the same position, since index() is compared with the entry's place in
  // the file.
  ASSERT_EQ(entradas.size(), QUANTIDADE_DE_TIPOS_DE_MUDANCA);
  for (std::size_t i = 0; i < entradas.size(); ++i) {
    ASSERT_EQ(entradas[i].changes.size(), 1u);
    EXPECT_EQ(entradas[i].changes[0].index(), i) << entradas[i].optimization_id;
  }
}

TEST(Registros, TodosOsTiposVoltamIguaisNasDuasFormas) {
  for (const auto& e : entradas_do_fixture()) {
    const ChangeRecord& original = e.changes[0];
    const auto objeto = json::escrever(original);
    // JsonOrdenado keeps insertion order, so the first key is the first one written. The array
    // built below also relies on this: the value of "type" has to land in position 0.
    EXPECT_EQ(objeto.begin().key(), "type");
    auto de_volta = json::ler_texto<ChangeRecord>(json::escrever_json_compacto(objeto));
    ASSERT_TRUE(de_volta) << de_volta.error();
    EXPECT_EQ(*de_volta, original) << e.optimization_id;

    // Array form: the name, then every field in field order (an absent optional as null).
    json::JsonOrdenado array = json::JsonOrdenado::array();
    for (const auto& [k, v] : objeto.items()) array.push_back(v);
    // LimiteNvidia drops an absent caminho from the object instead of writing null, so the copied
    // array holds the name and four fields, one short. caminho is the last field, so a null at the
    // end restores the length of five fields that the reader requires.
    if (std::holds_alternative<LimiteNvidia>(original) && !std::get<LimiteNvidia>(original).caminho) array.push_back(nullptr);
    auto do_array = json::ler_texto<ChangeRecord>(json::escrever_json_compacto(array));
    ASSERT_TRUE(do_array) << e.optimization_id << ": " << do_array.error();
    EXPECT_EQ(*do_array, original) << e.optimization_id;
  }
}

TEST(Registros, HistoricoEscritoIgualAoArquivoGuardado) {
  // Reading and writing the whole fixture has to be lossless down to spacing and key order, not
  // just equal as data.
  EXPECT_EQ(texto_do_historico(entradas_do_fixture()), texto_do_fixture());
}

TEST(Registros, FormaEscritaDosOpcionais) {
  // Absent optionals have two written forms. LimiteNvidia leaves the caminho key out, while
  // GameConfig and PowerSetting below write an explicit null for anterior and previous_dc.
  LimiteNvidia sem_caminho{"cs2.exe", 120, false, "0", std::nullopt};
  EXPECT_EQ(json::escrever_json_compacto(json::escrever(ChangeRecord(sem_caminho))),
            R"({"type":"LimiteNvidia","executavel":"cs2.exe","fps":120,"perfil_criado":false,"valor_anterior":"0"})");
  GameConfig sem_arquivo{"C:\\a\\settings.xml", std::nullopt, "GTA V"};
  EXPECT_EQ(json::escrever_json_compacto(json::escrever(ChangeRecord(sem_arquivo))),
            R"({"type":"GameConfig","caminho":"C:\\a\\settings.xml","anterior":null,"jogo":"GTA V"})");
  PowerSetting sem_dc{"a", "b", "c", PreviousValue::de_dword(1), std::nullopt};
  EXPECT_EQ(json::escrever_json_compacto(json::escrever(ChangeRecord(sem_dc))),
            R"({"type":"PowerSetting","scheme":"a","subgroup":"b","setting":"c","previous":{"kind":"Dword","value":1},"previous_dc":null})");
  RegistryValue dvr{"HKCU", "System\\GameConfigStore", "GameDVR_Enabled", PreviousValue::de_dword(1)};
  EXPECT_EQ(json::escrever_json_compacto(json::escrever(ChangeRecord(dvr))),
            R"({"type":"RegistryValue","hive":"HKCU","path":"System\\GameConfigStore","name":"GameDVR_Enabled","previous":{"kind":"Dword","value":1}})");
}

TEST(Registros, LeiturasAceitas) {
  // "type" last, unknown keys and keys of other kinds skipped, optional fields missing or null.
  auto r = json::ler_texto<ChangeRecord>(R"({"previous_guid":"g","nota":1,"fps":"x","type":"PowerPlan"})");
  // Here "fps" holds a string although another kind uses that name for a number. PowerPlan has no
  // such field, so its value is skipped without a type check, even though it is read before the
  // kind is known.
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(std::get<PowerPlan>(*r).previous_guid, "g");

  auto limite = json::ler_texto<ChangeRecord>(
      R"({"type":"LimiteNvidia","executavel":"a.exe","fps":1,"perfil_criado":true,"valor_anterior":"0","caminho":null})");
  ASSERT_TRUE(limite) << limite.error();
  EXPECT_FALSE(std::get<LimiteNvidia>(*limite).caminho);

  auto jogo = json::ler_texto<ChangeRecord>(R"({"type":"GameConfig","caminho":"C:\\x","jogo":"j"})");
  ASSERT_TRUE(jogo) << jogo.error();
  EXPECT_FALSE(std::get<GameConfig>(*jogo).anterior);

  // 4294967295 is the largest u32 and must be accepted; the table of refusals below holds the next
  // integer up.
  auto hz = json::ler_texto<ChangeRecord>(R"({"type":"RefreshRate","device":"d","previous_hz":4294967295})");
  ASSERT_TRUE(hz);
  EXPECT_EQ(std::get<RefreshRate>(*hz).previous_hz, 4294967295u);

  // The outer array is the record and the inner one is its single field, so an empty list counts
  // as one element present, not as a missing field.
  auto vazio = json::ler_texto<ChangeRecord>(R"(["BootLimits",[]])");
  ASSERT_TRUE(vazio);
  EXPECT_TRUE(std::get<BootLimits>(*vazio).removed.empty());

  auto hib = json::ler_texto<ChangeRecord>(R"(["Hibernation",true])");
  ASSERT_TRUE(hib);
  EXPECT_TRUE(std::get<Hibernation>(*hib).previously_enabled);
}

struct CasoRuim {
  const char* texto;
  const char* erro;
};

class RegistrosRecusados : public ::testing::TestWithParam<CasoRuim> {};

TEST_P(RegistrosRecusados, ComOTextoExato) { EXPECT_EQ(ler(GetParam().texto), GetParam().erro); }

// clang-format off
const CasoRuim kRuins[] = {
    {R"({})", "missing field `type` at line 1 column 2"},
    {R"({"type":"PowerPlan"})", "missing field `previous_guid`"},
    {R"({"type":0})", "invalid type: integer `0`, expected variant identifier at line 1 column 9"},
    {R"({"type":"registryvalue"})", "unknown variant `registryvalue`, expected one of `RegistryValue`, `ServiceStartType`, `PowerPlan`, `Hibernation`, `PowerSetting`, `MemoryCompression`, `BootLimits`, `ReservedStorage`, `RefreshRate`, `ScheduledTask`, `GameConfig`, `DriverNvidia`, `DriverAmd`, `DriverIntel`, `PerfilNvidia`, `LimiteNvidia`, `SmoothMotionNvidia`, `BootValor`, `RedeTcp`, `RedeOffload`, `PropriedadeDaPlaca`, `RedeAdaptador`, `ModoDeTela` at line 1 column 23"},
    {R"({"type":"PowerPlan","type":"PowerPlan","previous_guid":"g"})", "duplicate field `type` at line 1 column 26"},
    {R"({"type":"PowerPlan","previous_guid":"g","previous_guid":"h"})", "duplicate field `previous_guid`"},
    {R"({"type":"PowerSetting","scheme":"a","subgroup":"b","setting":"c"})", "missing field `previous`"},
    {R"({"type":"RefreshRate","device":"d","previous_hz":-1})", "invalid value: integer `-1`, expected u32"},
    {R"({"type":"RefreshRate","device":"d","previous_hz":4294967296})", "invalid value: integer `4294967296`, expected u32"},
    {R"({"type":"RefreshRate","device":"d","previous_hz":59.94})", "invalid type: floating point `59.94`, expected u32"},
    {R"({"type":"BootLimits","removed":[["a","b","c"]]})", "invalid length 3, expected a tuple of size 2"},
    {R"({"type":"BootLimits","removed":"x"})", "invalid type: string \"x\", expected a sequence"},
    {R"({"type":"Hibernation","previously_enabled":null})", "invalid type: null, expected a boolean"},
    {R"({"type":"ServiceStartType","service":null,"previous":"auto"})", "invalid type: null, expected a string"},
    {R"({"type":"RegistryValue","hive":"HKCU","path":"p","name":"n","previous":{"kind":"Dword"}})", "missing field `value`"},
    {R"({"type":"ModoDeTela","dispositivo":"d","anterior":{"largura":1,"altura":1,"bits":1,"hz":1,"flags":0,"orientacao":0,"x":0}})", "missing field `y`"},
    {R"(["Hibernation"])", "invalid length 0, expected struct variant ChangeRecord::Hibernation with 1 element"},
    {R"(["Hibernation",true,1])", "invalid length 2, expected 1 element in sequence"},
    {R"(["RegistryValue","HKCU","p"])", "invalid length 2, expected struct variant ChangeRecord::RegistryValue with 4 elements"},
    {R"(["LimiteNvidia","a.exe",1,true,"0"])", "invalid length 4, expected struct variant ChangeRecord::LimiteNvidia with 5 elements"},
    {R"([])", "missing field `type` at line 1 column 2"},
    {R"(5)", "invalid type: integer `5`, expected internally tagged enum ChangeRecord at line 1 column 1"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Tabela, RegistrosRecusados, ::testing::ValuesIn(kRuins));

TEST(ModoDeVideoJson, EscritoNaOrdemELidoComSinal) {
  // x is negative so that the round trip covers a signed coordinate; a reader that treated it as
  // unsigned would refuse or change -1920.
  ModoDeVideo m{2560, 1440, 32, 165, 0, 0, -1920, 0};
  const auto texto = json::escrever_json_compacto(json::escrever(m));
  EXPECT_EQ(texto, R"({"largura":2560,"altura":1440,"bits":32,"hz":165,"flags":0,"orientacao":0,"x":-1920,"y":0})");
  auto de_volta = json::ler_texto<ModoDeVideo>(texto);
  ASSERT_TRUE(de_volta);
  EXPECT_EQ(*de_volta, m);
  // Object keys may come in any order, and an unknown key is skipped together with its nested
  // value.
  auto com_extra = json::ler_texto<ModoDeVideo>(
      R"({"y":0,"x":0,"orientacao":0,"flags":0,"hz":60,"bits":32,"altura":1,"largura":1,"extra":[1]})");
  ASSERT_TRUE(com_extra);
  EXPECT_EQ(com_extra->hz, 60u);
  // In array form the position alone picks the field: the seventh element, -7, is x.
  auto do_array = json::ler_texto<ModoDeVideo>("[1,2,3,4,5,6,-7,8]");
  ASSERT_TRUE(do_array);
  EXPECT_EQ(do_array->x, -7);
}

TEST(ModoDeVideoJson, RecusasDentroDeUmRegistro) {
  // Places the mode inside a ModoDeTela record, so the texts below are what a caller sees for a
  // nested failure, again without line and column.
  auto erro = [](std::string_view modo) {
    return ler(std::string(R"({"type":"ModoDeTela","dispositivo":"d","anterior":)") + std::string(modo) + "}");
  };
  EXPECT_EQ(erro("[1,2,3,4,5,6,7]"), "invalid length 7, expected struct ModoDeVideo with 8 elements");
  EXPECT_EQ(erro("[1,2,3,4,5,6,7,8,9]"), "invalid length 9, expected 8 elements in sequence");
  EXPECT_EQ(erro("5"), "invalid type: integer `5`, expected struct ModoDeVideo");
  // 2147483648 is one above the largest i32, and the seventh place is x. The next case puts
  // 4294967296, one above the largest u32, in the fourth place, hz.
  EXPECT_EQ(erro("[1,2,3,4,5,6,2147483648,0]"), "invalid value: integer `2147483648`, expected i32");
  EXPECT_EQ(erro("[1,2,3,4294967296,5,6,0,0]"), "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(erro(R"({"largura":1,"largura":1})"), "duplicate field `largura`");
  // Seven fields are absent, but just the first in field order is named, whatever key was present.
  // In the case above, the duplicate is reported ahead of the fields still missing.
  EXPECT_EQ(erro(R"({"y":0})"), "missing field `largura`");
}
