// The strict JSON reader and the writer (base/json): serde_json's texts and positions.
// The expected texts of the tables were taken from serde_json + serde derive reading the same
// inputs into the same types (with serde_json's current wording: "null", floats via ryu).
#include "base/json.hpp"
#include "base/json_opcional.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace quelmo;
using namespace quelmo::json;

// --- tipos de exemplo (the Rust mirror of each is named in its comment) ---
namespace exemplo {

// enum Tipo { Absent, AbsentKey, Dword, Text, Binary }
enum class Tipo { Absent, AbsentKey, Dword, Text, Binary };

// struct Registro { versao: u32, nome: String, ativo: bool, nota: Option<f64>, bytes: Vec<u8>,
//                   #[serde(default)] contagem: u64, sinal: i32 }
struct Registro {
  // Required. Integers from 0 to 4294967295 fit; the text -0 is refused because it reads as the
  // float -0.0, and a float is not turned into an integer even when its value is whole.
  std::uint32_t versao = 0;
  std::string nome;
  bool ativo = false;
  // Empty when the key is absent or its value is null. In the array form the field still takes up
  // a place: [1,"a",true] stops at this fourth element and is reported as length 3. An integer is
  // accepted and converted, so 2 gives 2.0.
  std::optional<double> nota;
  // Elements are read one at a time as u8, so for "bytes":[300] the fault is placed on the 300, at
  // column 48 of its row, and not on the list.
  std::vector<std::uint8_t> bytes;
  // An absent key gives 0, but an explicit null is refused with "expected u64": the default stands
  // in for a missing key and not for a null value.
  std::uint64_t contagem = 0;
  std::int32_t sinal = 0;
};

// struct Caixa { registro: Registro, itens: Vec<Registro>, tipo: Tipo, par: Option<(String, String)> }
struct Caixa {
  Registro registro;
  std::vector<Registro> itens;
  Tipo tipo = Tipo::Absent;
  // Absent and null both leave it empty. Once present it needs exactly two strings: ["a"] fails as
  // length 1, and an object in its place is refused as a map where a tuple of size 2 was expected.
  std::optional<std::pair<std::string, std::string>> par;
};

// struct Modo { largura: u32, x: i32 }
struct Modo {
  std::uint32_t largura = 0;
  std::int32_t x = 0;
};

// #[serde(tag = "type")] enum Mudanca { PowerPlan { previous_guid: String },
//   Hibernation { previously_enabled: bool }, Tela { modo: Modo, nota: Option<u32> } }
struct Mudanca {
  // Index of the variant, counted in the order PowerPlan, Hibernation, Tela, so 0, 1 or 2. It
  // decides which of the fields below the reader filled in; the others keep their initial values,
  // so check it before using them.
  std::size_t tipo = 0;
  std::string previous_guid;
  bool previously_enabled = false;
  // Together with nota it belongs to index 2. modo is required there, while nota may be absent or
  // null in the object form.
  Modo modo;
  std::optional<std::uint32_t> nota;
};

// struct Entrada { chave: String, registro: Mudanca }
struct Entrada {
  std::string chave;
  Mudanca registro;
};

// struct Historico { versao: u32, mudancas: Vec<Entrada> }
struct Historico {
  std::uint32_t versao = 0;
  std::vector<Entrada> mudancas;
};

// #[serde(deny_unknown_fields)] struct Fechado { a: u32, b: Option<String> }
struct Fechado {
  std::uint32_t a = 0;
  std::optional<std::string> b;
};

}  // namespace exemplo

namespace quelmo::json {

template <>
struct Leitura<exemplo::Tipo> {
  static Resultado<exemplo::Tipo> ler(const Valor& v) {
    // The value may be the name as a string, or an object with that name as its single key and
    // null as its value: "Dword" and {"Dword":null} both read as Dword, while {"Dword":1} fails
    // with "expected unit". The call passes names alone, so a name is tied to its enumerator by
    // its place in the list; keep both lists in the same order. The error for an unknown name
    // repeats this list. Letter case counts: "dword" is refused.
    return ler_enum<exemplo::Tipo>(v, {"Absent", "AbsentKey", "Dword", "Text", "Binary"});
  }
};

template <>
struct Leitura<exemplo::Registro> {
  // The calls to campo return plain values, not results, so a failure is kept inside l and comes
  // out at concluir; until then the fields may hold fillers. The order of the calls fixes the
  // places in the array form and decides which absent field is named first: {} reports versao. It
  // has no say over bad values, where the first one in the text wins: {"sinal":"s","versao":"v"}
  // reports sinal at column 12.
  static Resultado<exemplo::Registro> ler(const Valor& v) {
    // The second argument is the phrase put after "expected" when the value is neither an object
    // nor an array; 5 gives "expected struct Registro". For an array that is too short the reader
    // adds the number of fields: "struct Registro with 7 elements".
    LeitorDeObjeto l(v, "struct Registro");
    exemplo::Registro r;
    r.versao = l.campo<std::uint32_t>("versao");
    r.nome = l.campo<std::string>("nome");
    r.ativo = l.campo<bool>("ativo");
    r.nota = l.opcional<double>("nota");
    r.bytes = l.campo<std::vector<std::uint8_t>>("bytes");
    // In the array form a missing element here takes the default and still counts.
    // [1,"a",true,null,[1]] has five elements, yet the report says length 6: the sixth place falls
    // back to 0, and the seventh, sinal, is the one that fails.
    r.contagem = l.campo_ou<std::uint64_t>("contagem", 0);
    r.sinal = l.campo<std::int32_t>("sinal");
    // Gives the record or the first fault found. This comes before the check of what follows the
    // value, so {"versao":1} x reports the missing nome at column 12 and not the trailing
    // character.
    return l.concluir(std::move(r));
  }
};

template <>
struct Leitura<exemplo::Caixa> {
  static Resultado<exemplo::Caixa> ler(const Valor& v) {
    LeitorDeObjeto l(v, "struct Caixa");
    exemplo::Caixa c;
    // A fault inside the nested record keeps its own position: when the text starts with
    // {"registro":{"versao":1} the missing nome is placed at column 24, the inner closing brace,
    // and not at the end of the outer object.
    c.registro = l.campo<exemplo::Registro>("registro");
    c.itens = l.campo<std::vector<exemplo::Registro>>("itens");
    // Read third, but a bad value is ranked by its place in the text: when "tipo":"Txt" stands
    // before a registro whose versao is "x", the unknown variant is reported; with the two the
    // other way round, the type fault in versao is.
    c.tipo = l.campo<exemplo::Tipo>("tipo");
    c.par = l.opcional<std::pair<std::string, std::string>>("par");
    return l.concluir(std::move(c));
  }
};

template <>
struct Leitura<exemplo::Modo> {
  // An array that is too long is worded in three ways, depending on where the value comes from.
  // Read straight from text, [1,2,3] gives "trailing characters" at column 6, on the third
  // element; inside a buffered value it gives "invalid length 3, expected 2 elements in sequence";
  // from a json already in memory it gives "invalid length 3, expected fewer elements in array". A
  // short array is worded alike in the three: [1] gives "invalid length 1, expected struct Modo
  // with 2 elements".
  static Resultado<exemplo::Modo> ler(const Valor& v) {
    LeitorDeObjeto l(v, "struct Modo");
    exemplo::Modo m;
    m.largura = l.campo<std::uint32_t>("largura");
    m.x = l.campo<std::int32_t>("x");
    return l.concluir(m);
  }
};

template <>
struct Leitura<exemplo::Mudanca> {
  // serde's internally tagged enum: the tag is read from the text itself; the rest is buffered.
  static Resultado<exemplo::Mudanca> ler(const Valor& v) {
    // The position of a name here is the number stored in tipo, so this order must match esperados
    // and the cases of the switch below.
    static constexpr std::string_view nomes[] = {"PowerPlan", "Hibernation", "Tela"};
    static constexpr std::string_view esperados[] = {"struct variant Mudanca::PowerPlan",
                                                     "struct variant Mudanca::Hibernation",
                                                     "struct variant Mudanca::Tela"};
    // Scalars and null are turned away here with the phrase of the enum as a whole; further down
    // the expected phrase names one variant, which is known only once the tag has been read.
    if (!v.e_objeto() && !v.e_array()) return v.erro_tipo("internally tagged enum Mudanca");
    exemplo::Mudanca m;
    if (v.e_objeto()) {
      // A first pass that reads the tag and nothing else. Keys it does not ask for, such as
      // previous_guid, count as unknown and are skipped, so the tag may stand anywhere in the
      // object. The reader works on v itself, so a bad, absent or repeated tag is reported with a
      // position: a second type key right after the first is a duplicate field at column 26.
      LeitorDeObjeto tag(v, "internally tagged enum Mudanca");
      m.tipo = tag.campo_com<std::size_t>("type", [](const Valor& t) { return ler_identificador_de_variante(t, nomes); });
      // Must return here on failure: tipo would not hold a real index, and the code below would go
      // on to read the fields of a variant the text did not name.
      if (auto r = tag.concluir(); !r) return std::unexpected(r.error());
    } else {
      // Without this check elemento(0) would be asked of an empty array. The empty array is worded
      // like the empty object, as a missing type, at column 2 in both.
      if (v.tamanho() == 0) return v.erro("missing field `type`");
      auto t = ler_identificador_de_variante(v.elemento(0), nomes);
      if (!t) return std::unexpected(t.error());
      m.tipo = *t;
    }
    // como_conteudo gives the value in a form whose faults carry no position, as for a buffered
    // value. A fault in a variant's field therefore comes out bare at the top level and takes its
    // place from the enclosing record when there is one. Passing v instead would add positions
    // that the expected texts do not have.
    LeitorDeObjeto l(v.como_conteudo(), std::string(esperados[m.tipo]));
    // Element 0 is the tag, so the fields start at 1 and lengths are counted from there:
    // ["Hibernation"] is reported as length 0 and ["Hibernation", true, 1] as length 2, one less
    // than the size of the array.
    if (v.e_array()) l.comecar_no_elemento(1);
    switch (m.tipo) {
      case 0: m.previous_guid = l.campo<std::string>("previous_guid"); break;
      case 1: m.previously_enabled = l.campo<bool>("previously_enabled"); break;
      // Index 2, Tela, since nomes has no fourth entry. In the array form nota needs its place
      // even though it is optional: ["Tela",[1,2]] fails as length 1 with 2 elements expected, and
      // ["Tela",[1,2],null] is accepted.
      default:
        m.modo = l.campo<exemplo::Modo>("modo");
        m.nota = l.opcional<std::uint32_t>("nota");
    }
    return l.concluir(std::move(m));
  }
};

template <>
struct Leitura<exemplo::Entrada> {
  static Resultado<exemplo::Entrada> ler(const Valor& v) {
    LeitorDeObjeto l(v, "struct Entrada");
    exemplo::Entrada e;
    e.chave = l.campo<std::string>("chave");
    // A fault in the variant's fields arrives without a position, and l adds one: the closing
    // brace of this record when registro is its last key, or the column just before the comma when
    // another key follows. In
    // {"versao":1,"mudancas":[{"chave":"k","registro":{"type":"PowerPlan"}}]} the variant ends at
    // column 68 and the fault is placed at 69, the brace after it. With two spaces and then a
    // comma after the variant it is placed at 70, after the spaces.
    e.registro = l.campo<exemplo::Mudanca>("registro");
    return l.concluir(std::move(e));
  }
};

template <>
struct Leitura<exemplo::Historico> {
  static Resultado<exemplo::Historico> ler(const Valor& v) {
    LeitorDeObjeto l(v, "struct Historico");
    exemplo::Historico h;
    h.versao = l.campo<std::uint32_t>("versao");
    // Elements are read through the specialization for Entrada, and the first bad one ends the
    // reading with its own fault. That fault also wins over a text that is cut off later on: with
    // the list left open, a previous_guid of 1 is still what is reported.
    h.mudancas = l.campo<std::vector<exemplo::Entrada>>("mudancas");
    return l.concluir(std::move(h));
  }
};

template <>
struct Leitura<exemplo::Fechado> {
  static Resultado<exemplo::Fechado> ler(const Valor& v) {
    LeitorDeObjeto l(v, "struct Fechado");
    // Set before the fields are read. Without it an unknown key is skipped, as Registro does with
    // extra. With it the key fails before its value is looked at: {"a":1,"c":[1,tru]} reports the
    // unknown c at column 10, just before the colon, and not the broken list. The names listed in
    // the message are those of the fields requested below, so a new campo call changes its text.
    l.recusar_campos_desconhecidos();
    exemplo::Fechado f;
    f.a = l.campo<std::uint32_t>("a");
    f.b = l.opcional<std::string>("b");
    return l.concluir(std::move(f));
  }
};

}  // namespace quelmo::json

namespace exemplo {

template <class T>
std::string resultado_de(const Resultado<T>& r) {
  // The value itself is thrown away, so the table checks acceptance and the exact error text; what
  // ends up in the fields is checked by the JsonLeitura tests.
  return r ? std::string("OK") : "ERR " + r.error();
}

// Reads `texto` as the type named `tipo` (the names of the Rust mirror) and gives "OK" or "ERR <text>".
inline std::string ler_por_nome(std::string_view tipo, std::string_view texto) {
  // Two families of names. Those without the v_ prefix go through ler_texto, which reads the typed
  // value straight from the text and places its faults by line and column. Those with it parse the
  // text to a Json first and then use ler_valor, which has no text to point at. The integer types
  // share their rules: out of range is "invalid value", as 300 for u8, while a wrong kind of value
  // is "invalid type", as 1.0 for u32.
  if (tipo == "u8") return resultado_de(ler_texto<std::uint8_t>(texto));
  if (tipo == "u16") return resultado_de(ler_texto<std::uint16_t>(texto));
  if (tipo == "u32") return resultado_de(ler_texto<std::uint32_t>(texto));
  if (tipo == "u64") return resultado_de(ler_texto<std::uint64_t>(texto));
  if (tipo == "i32") return resultado_de(ler_texto<std::int32_t>(texto));
  if (tipo == "i64") return resultado_de(ler_texto<std::int64_t>(texto));
  // Integers are accepted for a double. Too large a number, as 1e400, is refused as out of range,
  // while one too close to zero, as 1e-400, is accepted.
  if (tipo == "f64") return resultado_de(ler_texto<double>(texto));
  if (tipo == "bool") return resultado_de(ler_texto<bool>(texto));
  if (tipo == "string") return resultado_de(ler_texto<std::string>(texto));
  if (tipo == "vec_u32") return resultado_de(ler_texto<std::vector<std::uint32_t>>(texto));
  // null is accepted, and other values are read as the inner type; a wrong one is therefore
  // reported as "expected u32", with no mention of null.
  if (tipo == "opt_u32") return resultado_de(ler_texto<std::optional<std::uint32_t>>(texto));
  if (tipo == "par") return resultado_de(ler_texto<std::pair<std::string, std::string>>(texto));
  if (tipo == "tipo") return resultado_de(ler_texto<Tipo>(texto));
  if (tipo == "registro") return resultado_de(ler_texto<Registro>(texto));
  if (tipo == "caixa") return resultado_de(ler_texto<Caixa>(texto));
  if (tipo == "historico") return resultado_de(ler_texto<Historico>(texto));
  if (tipo == "mudanca") return resultado_de(ler_texto<Mudanca>(texto));
  if (tipo == "vec_registro") return resultado_de(ler_texto<std::vector<Registro>>(texto));
  if (tipo == "fechado") return resultado_de(ler_texto<Fechado>(texto));
  if (tipo == "modo") return resultado_de(ler_texto<Modo>(texto));
  // Read as a generic Json, a text may repeat a key: {"a":1,"a":2} is accepted here. analisar
  // refuses the same text, so the two are not interchangeable.
  if (tipo == "valor") return resultado_de(ler_texto<Json>(texto));
  // Parses first, so a syntax fault would come out as ERRPARSE and could not pass for a fault of
  // the typed reading. j lives until ler has returned, and ler hands back a string of its own, so
  // nothing points into the parsed value afterwards.
  auto em_memoria = [&](auto ler) -> std::string {
    auto j = analisar(texto);
    if (!j) return "ERRPARSE " + j.error();
    return ler(*j);
  };
  if (tipo == "v_registro") return em_memoria([](const Json& j) { return resultado_de(ler_valor<Registro>(j)); });
  if (tipo == "v_modo") return em_memoria([](const Json& j) { return resultado_de(ler_valor<Modo>(j)); });
  if (tipo == "v_tipo") return em_memoria([](const Json& j) { return resultado_de(ler_valor<Tipo>(j)); });
  // No row expects this text, so a misspelt type name in the table makes its row fail.
  return "??";
}

}  // namespace exemplo
// --- fim dos tipos ---

namespace {

struct Caso {
  const char* tipo;
  // Passed on as a C string, so it ends at its first zero byte; the row that needs one writes it
  // as a JSON escape inside the string.
  const char* texto;
  const char* esperado;
};

// GoogleTest finds this by argument type and uses it to show the parameter; without it a row would
// be shown as the raw bytes of its pointers.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.tipo << " " << c.texto; }

class TabelaDeLeitura : public ::testing::TestWithParam<Caso> {};

// Runs once for each row of kCasos, through the instantiation below the table. A row stands on its
// own, so one failure does not keep the others from running.
TEST_P(TabelaDeLeitura, TextoExatoDoSerde) {
  const Caso& c = GetParam();
  // One side is a std::string, so the comparison is by content and not by pointer. The whole
  // message is compared, so a change in wording, in quoting or in a single column breaks the row.
  EXPECT_EQ(exemplo::ler_por_nome(c.tipo, c.texto), c.esperado) << c.tipo << " " << c.texto;
}

// clang-format off
const Caso kCasos[] = {
    {"u32", "5", "OK"},
    {"u32", "-1", "ERR invalid value: integer `-1`, expected u32 at line 1 column 2"},
    {"u32", "4294967296", "ERR invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
    {"u32", "4294967295", "OK"},
    {"u32", "1.5", "ERR invalid type: floating point `1.5`, expected u32 at line 1 column 3"},
    {"u32", "1.0", "ERR invalid type: floating point `1.0`, expected u32 at line 1 column 3"},
    {"u32", "1e2", "ERR invalid type: floating point `100.0`, expected u32 at line 1 column 3"},
    {"u32", "-0", "ERR invalid type: floating point `-0.0`, expected u32 at line 1 column 2"},
    {"u32", "\"x\"", "ERR invalid type: string \"x\", expected u32 at line 1 column 3"},
    {"u32", "null", "ERR invalid type: null, expected u32 at line 1 column 4"},
    {"u32", "true", "ERR invalid type: boolean `true`, expected u32 at line 1 column 4"},
    {"u32", "false", "ERR invalid type: boolean `false`, expected u32 at line 1 column 5"},
    {"u32", "[1]", "ERR invalid type: sequence, expected u32 at line 1 column 0"},
    {"u32", "{}", "ERR invalid type: map, expected u32 at line 1 column 0"},
    {"u32", "", "ERR EOF while parsing a value at line 1 column 0"},
    {"u32", "  ", "ERR EOF while parsing a value at line 1 column 2"},
    {"u32", "\n\n", "ERR EOF while parsing a value at line 3 column 0"},
    {"u32", "01", "ERR invalid number at line 1 column 2"},
    {"u32", "1.", "ERR EOF while parsing a value at line 1 column 2"},
    {"u32", "1.x", "ERR invalid number at line 1 column 3"},
    {"u32", "1e", "ERR EOF while parsing a value at line 1 column 2"},
    {"u32", "1e+", "ERR EOF while parsing a value at line 1 column 3"},
    {"u32", "1ex", "ERR invalid number at line 1 column 3"},
    {"u32", "-", "ERR EOF while parsing a value at line 1 column 1"},
    {"u32", "-x", "ERR invalid number at line 1 column 2"},
    {"u32", "1x", "ERR trailing characters at line 1 column 2"},
    {"u32", "5 ", "OK"},
    {"u32", " 5", "OK"},
    {"u32", "5 6", "ERR trailing characters at line 1 column 3"},
    {"u32", "18446744073709551616", "ERR invalid type: floating point `1.8446744073709552e19`, expected u32 at line 1 column 20"},
    {"u32", "\n  [\n  1]", "ERR invalid type: sequence, expected u32 at line 2 column 2"},
    {"u32", "\n  {\n\"a\":1}", "ERR invalid type: map, expected u32 at line 2 column 2"},
    {"u32", "x", "ERR expected value at line 1 column 1"},
    {"u32", "\xEF\xBB\xBF""5", "ERR expected value at line 1 column 1"},
    {"u32", "nul", "ERR EOF while parsing a value at line 1 column 3"},
    {"u32", "nulx", "ERR expected ident at line 1 column 4"},
    {"u32", "tru", "ERR EOF while parsing a value at line 1 column 3"},
    {"u8", "300", "ERR invalid value: integer `300`, expected u8 at line 1 column 3"},
    {"u8", "255", "OK"},
    {"u8", "-1", "ERR invalid value: integer `-1`, expected u8 at line 1 column 2"},
    {"u8", "256", "ERR invalid value: integer `256`, expected u8 at line 1 column 3"},
    {"u16", "65536", "ERR invalid value: integer `65536`, expected u16 at line 1 column 5"},
    {"u16", "65535", "OK"},
    {"u64", "18446744073709551615", "OK"},
    {"u64", "18446744073709551616", "ERR invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 20"},
    {"u64", "-9223372036854775808", "ERR invalid value: integer `-9223372036854775808`, expected u64 at line 1 column 20"},
    {"u64", "1e400", "ERR number out of range at line 1 column 5"},
    {"u64", "-1e400", "ERR number out of range at line 1 column 6"},
    {"u64", "123456789012345678901234567890", "ERR invalid type: floating point `1.2345678901234568e29`, expected u64 at line 1 column 30"},
    {"i32", "-2147483649", "ERR invalid value: integer `-2147483649`, expected i32 at line 1 column 11"},
    {"i32", "2147483648", "ERR invalid value: integer `2147483648`, expected i32 at line 1 column 10"},
    {"i32", "-2147483648", "OK"},
    {"i32", "2147483647", "OK"},
    {"i64", "9223372036854775807", "OK"},
    {"i64", "9223372036854775808", "ERR invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19"},
    {"i64", "-9223372036854775808", "OK"},
    {"i64", "-9223372036854775809", "ERR invalid type: floating point `-9.223372036854776e18`, expected i64 at line 1 column 20"},
    {"f64", "1", "OK"},
    {"f64", "-1", "OK"},
    {"f64", "1.5", "OK"},
    {"f64", "1e400", "ERR number out of range at line 1 column 5"},
    {"f64", "1e-400", "OK"},
    {"f64", "\"1\"", "ERR invalid type: string \"1\", expected f64 at line 1 column 3"},
    {"f64", "2.5e-310", "OK"},
    {"f64", "-0", "OK"},
    {"f64", "0.1", "OK"},
    {"f64", "1E5", "OK"},
    {"f64", "1e+5", "OK"},
    {"f64", "null", "ERR invalid type: null, expected f64 at line 1 column 4"},
    {"f64", "[]", "ERR invalid type: sequence, expected f64 at line 1 column 0"},
    {"bool", "true", "OK"},
    {"bool", "tru", "ERR EOF while parsing a value at line 1 column 3"},
    {"bool", "trUe", "ERR expected ident at line 1 column 3"},
    {"bool", "1", "ERR invalid type: integer `1`, expected a boolean at line 1 column 1"},
    {"bool", "nul", "ERR EOF while parsing a value at line 1 column 3"},
    {"bool", "null", "ERR invalid type: null, expected a boolean at line 1 column 4"},
    {"bool", "fals", "ERR EOF while parsing a value at line 1 column 4"},
    {"bool", "\"true\"", "ERR invalid type: string \"true\", expected a boolean at line 1 column 6"},
    {"bool", "{}", "ERR invalid type: map, expected a boolean at line 1 column 0"},
    {"string", "\"a\\u00e9\"", "OK"},
    {"string", "\"abc", "ERR EOF while parsing a string at line 1 column 4"},
    {"string", "\"\\q\"", "ERR invalid escape at line 1 column 3"},
    {"string", "\"\\ud800\"", "ERR unexpected end of hex escape at line 1 column 8"},
    {"string", "\"\\ud800x\"", "ERR unexpected end of hex escape at line 1 column 8"},
    {"string", "\"\\ud800\\x\"", "ERR unexpected end of hex escape at line 1 column 9"},
    {"string", "\"\\ud800\\u0041\"", "ERR lone leading surrogate in hex escape at line 1 column 13"},
    {"string", "\"\\udc00\"", "ERR lone leading surrogate in hex escape at line 1 column 7"},
    {"string", "\"\\u12\"", "ERR EOF while parsing a string at line 1 column 6"},
    {"string", "\"\\u12g4\"", "ERR invalid escape at line 1 column 6"},
    {"string", "\"a\tb\"", "ERR control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
    {"string", "\"a\\\"b\" x", "ERR trailing characters at line 1 column 8"},
    {"string", "5", "ERR invalid type: integer `5`, expected a string at line 1 column 1"},
    {"string", "[\"a\"]", "ERR invalid type: sequence, expected a string at line 1 column 0"},
    {"string", "{\"a\":1}", "ERR invalid type: map, expected a string at line 1 column 0"},
    {"string", "\"\\ud83d\\ude00\"", "OK"},
    {"string", "\"\\", "ERR EOF while parsing a string at line 1 column 2"},
    {"string", "\"\\u", "ERR EOF while parsing a string at line 1 column 3"},
    {"string", "\"a", "ERR EOF while parsing a string at line 1 column 2"},
    {"string", "\"\\/\\b\\f\\n\\r\\t\"", "OK"},
    {"string", "-5", "ERR invalid type: integer `-5`, expected a string at line 1 column 2"},
    {"string", "1.25", "ERR invalid type: floating point `1.25`, expected a string at line 1 column 4"},
    {"string", "true", "ERR invalid type: boolean `true`, expected a string at line 1 column 4"},
    {"string", "null", "ERR invalid type: null, expected a string at line 1 column 4"},
    {"u32", "\"é\\n\\t\\\"\\\\\"", "ERR invalid type: string \"é\\n\\t\\\"\\\\\", expected u32 at line 1 column 12"},
    {"u32", "\"\\u0001\\u007f\\u00ad\"", "ERR invalid type: string \"\\u{1}\\u{7f}\\u{ad}\", expected u32 at line 1 column 20"},
    {"u32", "\"e\\u0301\"", "ERR invalid type: string \"e\\u{301}\", expected u32 at line 1 column 9"},
    {"u32", "\"\\u00a0b\"", "ERR invalid type: string \"\\u{a0}b\", expected u32 at line 1 column 9"},
    {"u32", "\"😀\"", "ERR invalid type: string \"😀\", expected u32 at line 1 column 6"},
    {"u32", "\"\\u0000\"", "ERR invalid type: string \"\\0\", expected u32 at line 1 column 8"},
    {"u32", "\"a'b\"", "ERR invalid type: string \"a'b\", expected u32 at line 1 column 5"},
    {"u32", "\"\\u2028\"", "ERR invalid type: string \"\\u{2028}\", expected u32 at line 1 column 8"},
    {"u32", "\"\\u200d\"", "ERR invalid type: string \"\\u{200d}\", expected u32 at line 1 column 8"},
    {"vec_u32", "[1,2,3]", "OK"},
    {"vec_u32", "[1,\"x\"]", "ERR invalid type: string \"x\", expected u32 at line 1 column 6"},
    {"vec_u32", "[1,", "ERR EOF while parsing a value at line 1 column 3"},
    {"vec_u32", "[1 2]", "ERR expected `,` or `]` at line 1 column 4"},
    {"vec_u32", "[1,]", "ERR trailing comma at line 1 column 4"},
    {"vec_u32", "[", "ERR EOF while parsing a list at line 1 column 1"},
    {"vec_u32", "]", "ERR expected value at line 1 column 1"},
    {"vec_u32", "{}", "ERR invalid type: map, expected a sequence at line 1 column 0"},
    {"vec_u32", "\"x\"", "ERR invalid type: string \"x\", expected a sequence at line 1 column 3"},
    {"vec_u32", "[1, 4294967296]", "ERR invalid value: integer `4294967296`, expected u32 at line 1 column 14"},
    {"vec_u32", "[[1]]", "ERR invalid type: sequence, expected u32 at line 1 column 1"},
    {"vec_u32", "[{}]", "ERR invalid type: map, expected u32 at line 1 column 1"},
    {"vec_u32", "[null]", "ERR invalid type: null, expected u32 at line 1 column 5"},
    {"vec_u32", "[]", "OK"},
    {"vec_u32", "[,1]", "ERR expected value at line 1 column 2"},
    {"vec_u32", "[1,,2]", "ERR expected value at line 1 column 4"},
    {"vec_u32", "[ 1 , 2 ] ", "OK"},
    {"vec_u32", "[1]]", "ERR trailing characters at line 1 column 4"},
    {"vec_u32", "[\n1,\n\"x\"\n]", "ERR invalid type: string \"x\", expected u32 at line 3 column 3"},
    {"vec_u32", "[\n 1,\n 2", "ERR EOF while parsing a list at line 3 column 2"},
    {"vec_u32", "[1.5]", "ERR invalid type: floating point `1.5`, expected u32 at line 1 column 4"},
    {"vec_u32", "[-1]", "ERR invalid value: integer `-1`, expected u32 at line 1 column 3"},
    {"opt_u32", "null", "OK"},
    {"opt_u32", "5", "OK"},
    {"opt_u32", "\"x\"", "ERR invalid type: string \"x\", expected u32 at line 1 column 3"},
    {"opt_u32", "nul", "ERR EOF while parsing a value at line 1 column 3"},
    {"opt_u32", "[]", "ERR invalid type: sequence, expected u32 at line 1 column 0"},
    {"par", "[\"a\",\"b\"]", "OK"},
    {"par", "[\"a\"]", "ERR invalid length 1, expected a tuple of size 2 at line 1 column 5"},
    {"par", "[1,\"b\"]", "ERR invalid type: integer `1`, expected a string at line 1 column 2"},
    {"par", "{}", "ERR invalid type: map, expected a tuple of size 2 at line 1 column 0"},
    {"par", "[]", "ERR invalid length 0, expected a tuple of size 2 at line 1 column 2"},
    {"par", "[\"a\", 2]", "ERR invalid type: integer `2`, expected a string at line 1 column 7"},
    {"par", "null", "ERR invalid type: null, expected a tuple of size 2 at line 1 column 4"},
    {"tipo", "\"Dword\"", "OK"},
    {"tipo", "\"X\"", "ERR unknown variant `X`, expected one of `Absent`, `AbsentKey`, `Dword`, `Text`, `Binary` at line 1 column 3"},
    {"tipo", "0", "ERR expected value at line 1 column 1"},
    {"tipo", "{\"Dword\":null}", "OK"},
    {"tipo", "{\"X\":null}", "ERR unknown variant `X`, expected one of `Absent`, `AbsentKey`, `Dword`, `Text`, `Binary` at line 1 column 4"},
    {"tipo", "{\"Dword\":1}", "ERR invalid type: integer `1`, expected unit at line 1 column 10"},
    {"tipo", "{}", "ERR expected value at line 1 column 2"},
    {"tipo", "{\"Dword\":null,\"Text\":null}", "ERR expected value at line 1 column 13"},
    {"tipo", "null", "ERR expected value at line 1 column 1"},
    {"tipo", "[]", "ERR expected value at line 1 column 1"},
    {"tipo", "\"dword\"", "ERR unknown variant `dword`, expected one of `Absent`, `AbsentKey`, `Dword`, `Text`, `Binary` at line 1 column 7"},
    {"tipo", "{\"Dword\" : null , \"a\":1}", "ERR expected value at line 1 column 16"},
    {"tipo", "{\"Dword\":null} ", "OK"},
    {"tipo", "{ \"Dword\":null }", "OK"},
    {"tipo", "{\"Dword\"}", "ERR expected `:` at line 1 column 9"},
    {"tipo", "{\"Dword\":[]}", "ERR invalid type: sequence, expected unit at line 1 column 9"},
    {"tipo", "true", "ERR expected value at line 1 column 1"},
    {"registro", "{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"nota\":1.5,\"bytes\":[1,2],\"contagem\":3,\"sinal\":-4}", "OK"},
    {"registro", "{\"nome\":\"a\",\"ativo\":true,\"nota\":null,\"bytes\":[],\"sinal\":0}", "ERR missing field `versao` at line 1 column 58"},
    {"registro", "{\"versao\":1,\"versao\":2,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0}", "ERR duplicate field `versao` at line 1 column 20"},
    {"registro", "{\"versao\":\"x\",\"versao\":2,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0}", "ERR invalid type: string \"x\", expected u32 at line 1 column 13"},
    {"registro", "{\"versao\":1,\"nome\":5,\"ativo\":true,\"bytes\":[],\"sinal\":0}", "ERR invalid type: integer `5`, expected a string at line 1 column 20"},
    {"registro", "{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[300],\"sinal\":0}", "ERR invalid value: integer `300`, expected u8 at line 1 column 48"},
    {"registro", "{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[1,-1],\"sinal\":0}", "ERR invalid value: integer `-1`, expected u8 at line 1 column 49"},
    {"registro", "{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":2147483648}", "ERR invalid value: integer `2147483648`, expected i32 at line 1 column 65"},
    {"registro", "{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0,\"extra\":{\"x\":[1,2]}}", "OK"},
    {"registro", "{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0,\"extra\":1,\"extra\":2}", "OK"},
    {"registro", "{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0,\"nota\":\"x\"}", "ERR invalid type: string \"x\", expected f64 at line 1 column 67"},
    {"registro", "{\"sinal\":\"s\",\"versao\":\"v\"}", "ERR invalid type: string \"s\", expected i32 at line 1 column 12"},
    {"registro", "{\"versao\":1}", "ERR missing field `nome` at line 1 column 12"},
    {"registro", "{}", "ERR missing field `versao` at line 1 column 2"},
    {"registro", "5", "ERR invalid type: integer `5`, expected struct Registro at line 1 column 1"},
    {"registro", "\"x\"", "ERR invalid type: string \"x\", expected struct Registro at line 1 column 3"},
    {"registro", "null", "ERR invalid type: null, expected struct Registro at line 1 column 4"},
    {"registro", "[]", "ERR invalid length 0, expected struct Registro with 7 elements at line 1 column 2"},
    {"registro", "true", "ERR invalid type: boolean `true`, expected struct Registro at line 1 column 4"},
    {"registro", "1.5", "ERR invalid type: floating point `1.5`, expected struct Registro at line 1 column 3"},
    {"registro", "[1,\"a\",true,null,[1],7,-1]", "OK"},
    {"registro", "[1,\"a\",true,null,[1]]", "ERR invalid length 6, expected struct Registro with 7 elements at line 1 column 21"},
    {"registro", "[1,\"a\",true,null,[1],7]", "ERR invalid length 6, expected struct Registro with 7 elements at line 1 column 23"},
    {"registro", "[1,\"a\",true,null,[1],7,-1,9]", "ERR trailing characters at line 1 column 27"},
    {"registro", "[1,\"a\",true]", "ERR invalid length 3, expected struct Registro with 7 elements at line 1 column 12"},
    {"registro", "[1,\"a\",true,null,[1],7,-1,  ]", "ERR trailing comma at line 1 column 29"},
    {"registro", "[1,\"a\",\"t\"]", "ERR invalid type: string \"t\", expected a boolean at line 1 column 10"},
    {"registro", "{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":{},\"sinal\":0}", "ERR invalid type: map, expected a sequence at line 1 column 44"},
    {"registro", "{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":\"ab\",\"sinal\":0}", "ERR invalid type: string \"ab\", expected a sequence at line 1 column 48"},
    {"registro", "{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[1,2],\"sinal\":0,\"versao\":3}", "ERR duplicate field `versao` at line 1 column 68"},
    {"registro", "{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[1,2],\"sinal\":0,\"versao\" :3}", "ERR duplicate field `versao` at line 1 column 69"},
    {"registro", "{\"versao\":\"x\", \"nome\": }", "ERR invalid type: string \"x\", expected u32 at line 1 column 13"},
    {"registro", "{\"nome\": tru, \"versao\": \"x\"}", "ERR expected ident at line 1 column 13"},
    {"registro", "{\"versao\":1} x", "ERR missing field `nome` at line 1 column 12"},
    {"registro", "{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"nota\":1.5,\"bytes\":[1,2],\"contagem\":3,\"sinal\":-4} x", "ERR trailing characters at line 1 column 87"},
    {"registro", "{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"nota\":1.5,\"bytes\":[1,2],\"contagem\":3,\"sinal\":-4}\n\n", "OK"},
    {"registro", "{1:2}", "ERR key must be a string at line 1 column 2"},
    {"registro", "{\"a\" 1}", "ERR expected `:` at line 1 column 6"},
    {"registro", "{\"a\":1,}", "ERR trailing comma at line 1 column 8"},
    {"registro", "{\"a\":1 \"b\":2}", "ERR expected `,` or `}` at line 1 column 8"},
    {"registro", "{", "ERR EOF while parsing an object at line 1 column 1"},
    {"registro", "{\"a\":", "ERR EOF while parsing a value at line 1 column 5"},
    {"registro", "{\"a\"", "ERR EOF while parsing an object at line 1 column 4"},
    {"registro", "{\"a\":1", "ERR EOF while parsing an object at line 1 column 6"},
    {"registro", "{\"a\":1,", "ERR EOF while parsing a value at line 1 column 7"},
    {"registro", "{\"versao\":1,\"nome\":\"a\"", "ERR EOF while parsing an object at line 1 column 22"},
    {"registro", "{\"versao\":\"x\",\"nome\":\"a\"", "ERR invalid type: string \"x\", expected u32 at line 1 column 13"},
    {"registro", "{\n  \"versao\": 1,\n  \"nome\": \"a\",\n  \"ativo\": true,\n  \"bytes\": []\n}", "ERR missing field `sinal` at line 6 column 1"},
    {"registro", "{\n  \"versao\": 1,\n  \"nome\": \"a\",\n  \"ativo\": \"sim\",\n  \"bytes\": []\n}", "ERR invalid type: string \"sim\", expected a boolean at line 4 column 16"},
    {"registro", "{\n  \"versao\": 1,\n  \"nome\": \"a\",\n  \"ativo\": true,\n  \"bytes\": [\n    1,\n    {}\n  ],\n  \"sinal\": 0\n}", "ERR invalid type: map, expected u8 at line 7 column 4"},
    {"registro", "{\n  \"versao\": 1,\n  \"versao\": 2\n}", "ERR duplicate field `versao` at line 3 column 10"},
    {"registro", "{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0,\"nota\":1}", "OK"},
    {"registro", "{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0,\"contagem\":null}", "ERR invalid type: null, expected u64 at line 1 column 72"},
    {"registro", "{\"versao\":1,\"nome\":null,\"ativo\":true,\"bytes\":[],\"sinal\":0}", "ERR invalid type: null, expected a string at line 1 column 23"},
    {"registro", "{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0,\"versao\":\"x\"}", "ERR duplicate field `versao` at line 1 column 65"},
    {"registro", "{\"versao\":-0,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0}", "ERR invalid type: floating point `-0.0`, expected u32 at line 1 column 12"},
    {"registro", "{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0,\"nome\":[}", "ERR duplicate field `nome` at line 1 column 63"},
    {"registro", "{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0,\"x\":[}", "ERR expected value at line 1 column 63"},
    {"registro", "{\"versao\":[1,tru],\"nome\":\"a\"}", "ERR invalid type: sequence, expected u32 at line 1 column 10"},
    {"registro", "{\"versao\":\"a\\qb\",\"nome\":\"a\"}", "ERR invalid escape at line 1 column 14"},
    {"registro", "{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[1,2,tr", "ERR EOF while parsing a value at line 1 column 51"},
    {"caixa", "{\"registro\":{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0},\"itens\":[{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0},{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0}],\"tipo\":\"Text\",\"par\":[\"a\",\"b\"]}", "OK"},
    {"caixa", "{\"registro\":{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0},\"itens\":[],\"tipo\":\"Text\"}", "OK"},
    {"caixa", "{\"registro\":{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0},\"itens\":[{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0},{\"versao\":1}],\"tipo\":\"Text\"}", "ERR missing field `nome` at line 1 column 149"},
    {"caixa", "{\"registro\":{\"versao\":1},\"itens\":[],\"tipo\":\"Text\"}", "ERR missing field `nome` at line 1 column 24"},
    {"caixa", "{\"registro\":{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0},\"itens\":[],\"tipo\":\"Txt\"}", "ERR unknown variant `Txt`, expected one of `Absent`, `AbsentKey`, `Dword`, `Text`, `Binary` at line 1 column 93"},
    {"caixa", "{\"registro\":{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0},\"itens\":[],\"tipo\":7}", "ERR expected value at line 1 column 89"},
    {"caixa", "{\"registro\":{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0},\"itens\":[],\"tipo\":\"Text\",\"par\":[\"a\"]}", "ERR invalid length 1, expected a tuple of size 2 at line 1 column 106"},
    {"caixa", "{\"registro\":{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0},\"itens\":[],\"tipo\":\"Text\",\"par\":[1,\"a\"]}", "ERR invalid type: integer `1`, expected a string at line 1 column 103"},
    {"caixa", "{\"registro\":{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0},\"itens\":[],\"tipo\":\"Text\",\"par\":null}", "OK"},
    {"caixa", "{\"registro\":{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0},\"itens\":[],\"tipo\":\"Text\",\"par\":{}}", "ERR invalid type: map, expected a tuple of size 2 at line 1 column 101"},
    {"caixa", "{\"registro\":{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0},\"itens\":{},\"tipo\":\"Text\"}", "ERR invalid type: map, expected a sequence at line 1 column 78"},
    {"caixa", "{\"registro\":[],\"itens\":[],\"tipo\":\"Text\"}", "ERR invalid length 0, expected struct Registro with 7 elements at line 1 column 14"},
    {"caixa", "{\"registro\":\"r\",\"itens\":[],\"tipo\":\"Text\"}", "ERR invalid type: string \"r\", expected struct Registro at line 1 column 15"},
    {"caixa", "{\n  \"registro\": {\n    \"versao\": 1\n  },\n  \"itens\": []\n}", "ERR missing field `nome` at line 4 column 3"},
    {"caixa", "{\"registro\":{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0},\"itens\":[1],\"tipo\":\"Text\"}", "ERR invalid type: integer `1`, expected struct Registro at line 1 column 80"},
    {"caixa", "{\"tipo\":\"Txt\",\"registro\":{\"versao\":\"x\"}}", "ERR unknown variant `Txt`, expected one of `Absent`, `AbsentKey`, `Dword`, `Text`, `Binary` at line 1 column 13"},
    {"caixa", "{\"registro\":{\"versao\":\"x\"},\"tipo\":\"Txt\"}", "ERR invalid type: string \"x\", expected u32 at line 1 column 25"},
    {"mudanca", "{\"type\":\"PowerPlan\",\"previous_guid\":\"g\"}", "OK"},
    {"mudanca", "{\"previous_guid\":\"g\",\"type\":\"PowerPlan\"}", "OK"},
    {"mudanca", "{\"type\":0}", "ERR invalid type: integer `0`, expected variant identifier at line 1 column 9"},
    {"mudanca", "{\"type\":\"powerplan\"}", "ERR unknown variant `powerplan`, expected one of `PowerPlan`, `Hibernation`, `Tela` at line 1 column 19"},
    {"mudanca", "{}", "ERR missing field `type` at line 1 column 2"},
    {"mudanca", "{\"previous_guid\":\"g\"}", "ERR missing field `type` at line 1 column 21"},
    {"mudanca", "{\"type\":\"PowerPlan\",\"type\":\"PowerPlan\",\"previous_guid\":\"g\"}", "ERR duplicate field `type` at line 1 column 26"},
    {"mudanca", "{\"type\":\"PowerPlan\"}", "ERR missing field `previous_guid`"},
    {"mudanca", "{\"type\":\"PowerPlan\",\"previous_guid\":5}", "ERR invalid type: integer `5`, expected a string"},
    {"mudanca", "{\"type\":\"PowerPlan\",\"previous_guid\":\"g\",\"previous_guid\":\"h\"}", "ERR duplicate field `previous_guid`"},
    {"mudanca", "{\"type\":\"PowerPlan\",\"previous_guid\":\"g\",\"fps\":1}", "OK"},
    {"mudanca", "[\"Hibernation\", true]", "OK"},
    {"mudanca", "[\"Hibernation\"]", "ERR invalid length 0, expected struct variant Mudanca::Hibernation with 1 element"},
    {"mudanca", "[\"Hibernation\", true, 1]", "ERR invalid length 2, expected 1 element in sequence"},
    {"mudanca", "[]", "ERR missing field `type` at line 1 column 2"},
    {"mudanca", "[0]", "ERR invalid type: integer `0`, expected variant identifier at line 1 column 2"},
    {"mudanca", "[\"X\"]", "ERR unknown variant `X`, expected one of `PowerPlan`, `Hibernation`, `Tela` at line 1 column 4"},
    {"mudanca", "[\"Hibernation\", 1]", "ERR invalid type: integer `1`, expected a boolean"},
    {"mudanca", "5", "ERR invalid type: integer `5`, expected internally tagged enum Mudanca at line 1 column 1"},
    {"mudanca", "\"PowerPlan\"", "ERR invalid type: string \"PowerPlan\", expected internally tagged enum Mudanca at line 1 column 11"},
    {"mudanca", "null", "ERR invalid type: null, expected internally tagged enum Mudanca at line 1 column 4"},
    {"mudanca", "{\"type\":\"Tela\",\"modo\":{\"largura\":1,\"x\":-1}}", "OK"},
    {"mudanca", "{\"type\":\"Tela\",\"modo\":{\"largura\":1}}", "ERR missing field `x`"},
    {"mudanca", "{\"type\":\"Tela\",\"modo\":[1,2,3]}", "ERR invalid length 3, expected 2 elements in sequence"},
    {"mudanca", "{\"type\":\"Tela\",\"modo\":[1]}", "ERR invalid length 1, expected struct Modo with 2 elements"},
    {"mudanca", "{\"type\":\"Tela\",\"modo\":{\"largura\":1,\"x\":2147483648}}", "ERR invalid value: integer `2147483648`, expected i32"},
    {"mudanca", "{\"type\":\"Tela\",\"modo\":{\"largura\":1,\"x\":1},\"nota\":-1}", "ERR invalid value: integer `-1`, expected u32"},
    {"mudanca", "{\"type\":\"Tela\",\"modo\":{\"largura\":1,\"x\":1},\"nota\":null}", "OK"},
    {"mudanca", "{\"type\":\"Tela\",\"modo\":5}", "ERR invalid type: integer `5`, expected struct Modo"},
    {"mudanca", "{\"type\":\"PowerPlan\",\"previous_guid\":\"g\"", "ERR EOF while parsing an object at line 1 column 39"},
    {"mudanca", "{\"type\":\"PowerPlan\",\"previous_guid\":5,", "ERR EOF while parsing a value at line 1 column 38"},
    {"mudanca", "{\"type\":5,", "ERR invalid type: integer `5`, expected variant identifier at line 1 column 9"},
    {"historico", "{\"versao\":1,\"mudancas\":[{\"chave\":\"k\",\"registro\":{\"type\":\"PowerPlan\",\"previous_guid\":\"g\"}}]}", "OK"},
    {"historico", "{\"versao\":1,\"mudancas\":[{\"chave\":\"k\",\"registro\":{\"type\":\"PowerPlan\"}}]}", "ERR missing field `previous_guid` at line 1 column 69"},
    {"historico", "{\"versao\":1,\"mudancas\":[{\"chave\":\"k\",\"registro\":{\"type\":\"PowerPlan\"} }, {\"chave\":\"k\",\"registro\":{\"type\":\"PowerPlan\",\"previous_guid\":\"g\"}}]}", "ERR missing field `previous_guid` at line 1 column 70"},
    {"historico", "{\"versao\":1,\"mudancas\":[{\"registro\":{\"type\":\"PowerPlan\"},\"chave\":\"k\"}]}", "ERR missing field `previous_guid` at line 1 column 56"},
    {"historico", "{\"versao\":1,\"mudancas\":[{\"chave\":\"k\",\"registro\":{\"type\":\"PowerPlan\",\"previous_guid\":1}},{\"chave\":\"k\",\"registro\":{\"type\":\"PowerPlan\",\"previous_guid\":\"g\"}}]}", "ERR invalid type: integer `1`, expected a string at line 1 column 87"},
    {"historico", "{\"versao\":1,\"mudancas\":[{\"chave\":\"k\",\"registro\":{\"type\":\"X\"}}]}", "ERR unknown variant `X`, expected one of `PowerPlan`, `Hibernation`, `Tela` at line 1 column 59"},
    {"historico", "{\n  \"versao\": 1,\n  \"mudancas\": [\n    {\n      \"chave\": \"k\",\n      \"registro\": {\n        \"type\": \"PowerPlan\"\n      }\n    }\n  ]\n}", "ERR missing field `previous_guid` at line 9 column 5"},
    {"historico", "{\n  \"versao\": 1,\n  \"mudancas\": [\n    {\n      \"chave\": \"k\",\n      \"registro\": {\n        \"type\": \"Tela\",\n        \"modo\": {\"largura\": 1}\n      },\n      \"z\": 1\n    }\n  ]\n}", "ERR missing field `x` at line 9 column 7"},
    {"historico", "{\"versao\":1,\"mudancas\":[{\"chave\":\"k\",\"registro\":[\"Hibernation\"]}]}", "ERR invalid length 0, expected struct variant Mudanca::Hibernation with 1 element at line 1 column 64"},
    {"historico", "{\"versao\":1,\"mudancas\":[{\"chave\":\"k\",\"registro\":[\"Hibernation\",true,2]}]}", "ERR invalid length 2, expected 1 element in sequence at line 1 column 71"},
    {"historico", "{\"versao\":1,\"mudancas\":[{\"chave\":\"k\",\"registro\":{\"type\":\"PowerPlan\",\"previous_guid\":1}}", "ERR invalid type: integer `1`, expected a string at line 1 column 87"},
    {"historico", "{\"versao\":1,\"mudancas\":[{\"chave\":\"k\",\"registro\":{\"type\":\"PowerPlan\",\"previous_guid\":1}},", "ERR invalid type: integer `1`, expected a string at line 1 column 87"},
    {"vec_registro", "[{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0},{\"versao\":1}]", "ERR missing field `nome` at line 1 column 71"},
    {"vec_registro", "[{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0},\n  {\"versao\":1}\n]", "ERR missing field `nome` at line 2 column 14"},
    {"vec_registro", "[{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0},5]", "ERR invalid type: integer `5`, expected struct Registro at line 1 column 60"},
    {"vec_registro", "[{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0} ,  {\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0}  ]", "OK"},
    {"fechado", "{\"a\":1}", "OK"},
    {"fechado", "{\"a\":1,\"b\":\"x\"}", "OK"},
    {"fechado", "{\"a\":1,\"c\":2}", "ERR unknown field `c`, expected `a` or `b` at line 1 column 10"},
    {"fechado", "{\"c\":2,\"a\":\"x\"}", "ERR unknown field `c`, expected `a` or `b` at line 1 column 4"},
    {"fechado", "{\"a\":1,\"a\":2}", "ERR duplicate field `a` at line 1 column 10"},
    {"fechado", "{\"b\":null}", "ERR missing field `a` at line 1 column 10"},
    {"fechado", "[1,\"x\"]", "OK"},
    {"modo", "[1, 2]", "OK"},
    {"modo", "[1,2,3]", "ERR trailing characters at line 1 column 6"},
    {"modo", "[1]", "ERR invalid length 1, expected struct Modo with 2 elements at line 1 column 3"},
    {"modo", "{\"largura\":1,\"x\":-2147483649}", "ERR invalid value: integer `-2147483649`, expected i32 at line 1 column 28"},
    {"valor", "{\"a\":1,\"a\":2}", "OK"},
    {"valor", "[1,2", "ERR EOF while parsing a list at line 1 column 4"},
    {"valor", "{\"a\":[1,{\"b\":null}]}", "OK"},
    {"valor", "1e400", "ERR number out of range at line 1 column 5"},
    {"valor", "\"\\ud800\"", "ERR unexpected end of hex escape at line 1 column 8"},
    {"v_registro", "{\"versao\":1}", "ERR missing field `nome`"},
    {"v_registro", "{\"versao\":\"x\",\"nome\":\"a\"}", "ERR invalid type: string \"x\", expected u32"},
    {"v_registro", "[1,\"a\",true,null,[],0,1,2]", "ERR invalid length 8, expected fewer elements in array"},
    {"v_registro", "[1,\"a\",true,null,[]]", "ERR invalid length 6, expected struct Registro with 7 elements"},
    {"v_registro", "{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[300],\"sinal\":0}", "ERR invalid value: integer `300`, expected u8"},
    {"v_registro", "5", "ERR invalid type: integer `5`, expected struct Registro"},
    {"v_modo", "[1,2,3]", "ERR invalid length 3, expected fewer elements in array"},
    {"v_modo", "[1]", "ERR invalid length 1, expected struct Modo with 2 elements"},
    {"v_modo", "{\"x\":1,\"largura\":\"a\"}", "ERR invalid type: string \"a\", expected u32"},
    {"v_modo", "{\"largura\":\"a\",\"x\":\"b\"}", "ERR invalid type: string \"a\", expected u32"},
    {"v_tipo", "0", "ERR invalid type: integer `0`, expected string or map"},
    {"v_tipo", "{\"Dword\":null,\"Text\":null}", "ERR invalid value: map, expected map with a single key"},
    {"v_tipo", "\"X\"", "ERR unknown variant `X`, expected one of `Absent`, `AbsentKey`, `Dword`, `Text`, `Binary`"},
    {"v_tipo", "{\"X\":null}", "ERR unknown variant `X`, expected one of `Absent`, `AbsentKey`, `Dword`, `Text`, `Binary`"},
    {"v_tipo", "{\"Dword\":1}", "ERR invalid type: integer `1`, expected unit"},
    {"v_tipo", "[]", "ERR invalid type: sequence, expected string or map"},
    {"valor", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]", "OK"},
    {"valor", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]", "ERR recursion limit exceeded at line 1 column 128"},
    {"u32", "-01", "ERR invalid number at line 1 column 3"},
    {"u32", "1.e5", "ERR invalid number at line 1 column 3"},
    {"u32", ".5", "ERR expected value at line 1 column 1"},
    {"u32", "+1", "ERR expected value at line 1 column 1"},
    {"u32", "NaN", "ERR expected value at line 1 column 1"},
    {"u32", "Infinity", "ERR expected value at line 1 column 1"},
    {"u32", "1.5e", "ERR EOF while parsing a value at line 1 column 4"},
    {"u32", "1e999999999999", "ERR number out of range at line 1 column 12"},
    {"u32", "0e999999999999", "ERR invalid type: floating point `0.0`, expected u32 at line 1 column 14"},
    {"u32", "-1e-999999999999", "ERR invalid type: floating point `-0.0`, expected u32 at line 1 column 16"},
    {"u32", "1e-999999999999", "ERR invalid type: floating point `0.0`, expected u32 at line 1 column 15"},
    {"u32", "00", "ERR invalid number at line 1 column 2"},
    {"u32", "0.0e0", "ERR invalid type: floating point `0.0`, expected u32 at line 1 column 5"},
    {"u32", "1E+2", "ERR invalid type: floating point `100.0`, expected u32 at line 1 column 4"},
    {"u32", "2e308", "ERR number out of range at line 1 column 5"},
    {"u32", "1.7976931348623157e308", "ERR invalid type: floating point `1.7976931348623157e308`, expected u32 at line 1 column 22"},
    {"u32", "-", "ERR EOF while parsing a value at line 1 column 1"},
    {"u32", "--1", "ERR invalid number at line 1 column 2"},
    {"u32", "1.2.3", "ERR invalid type: floating point `1.2`, expected u32 at line 1 column 3"},
    {"u32", "0x10", "ERR trailing characters at line 1 column 2"},
    {"u32", "1 /*c*/", "ERR trailing characters at line 1 column 3"},
    {"string", "\"\\u00e9\\u00E9\"", "OK"},
    {"string", "\"a\001b\"", "ERR control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
    {"string", "\"a\177b\"", "OK"},
    {"string", "\"\\uDBFF\\uDFFF\"", "OK"},
    {"string", "\"\\uD800\\uD800\"", "ERR lone leading surrogate in hex escape at line 1 column 13"},
    {"string", "\"\\uD800\\\"", "ERR unexpected end of hex escape at line 1 column 9"},
    {"string", "\"\\uD8", "ERR EOF while parsing a string at line 1 column 5"},
    {"string", "\"\\u00\"", "ERR EOF while parsing a string at line 1 column 6"},
    {"registro", "{\"versao\":1,\"nome\":\"éé\",\"ativo\":\"x\"}", "ERR invalid type: string \"x\", expected a boolean at line 1 column 37"},
    {"registro", "{\r\n  \"versao\": \"x\"\r\n}", "ERR invalid type: string \"x\", expected u32 at line 2 column 15"},
    {"registro", "{\"versao\":1,\n\"nome\":\"a\",\n\"ativo\":true,\n\"bytes\":[],\n\"sinal\":0,\n\"z\":{\"a\":[1,2,{\"b\":tru}]}}", "ERR expected ident at line 6 column 23"},
    {"registro", "{\"z\":{\"a\":1,\"a\":2},\"versao\":\"x\"}", "ERR invalid type: string \"x\", expected u32 at line 1 column 31"},
    {"registro", "{\"z\":[1,2,\"\\q\"],\"versao\":1}", "ERR invalid escape at line 1 column 13"},
    {"registro", "\n\n{\"versao\":\"x\"}", "ERR invalid type: string \"x\", expected u32 at line 3 column 13"},
    {"registro", "{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0}\n\n x", "ERR trailing characters at line 3 column 2"},
    {"registro", "{\"versao\"  :  \"x\"  }", "ERR invalid type: string \"x\", expected u32 at line 1 column 17"},
    {"registro", "{ \"versao\" : 1 , }", "ERR trailing comma at line 1 column 18"},
    {"registro", "{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0,\"nota\":1e400}", "ERR number out of range at line 1 column 69"},
    {"registro", "{\"versao\":1 , \"versao\":2}", "ERR duplicate field `versao` at line 1 column 22"},
    {"registro", "{\"versao\":1 , \"versao\" :2}", "ERR duplicate field `versao` at line 1 column 23"},
    {"registro", "{\"versao\":1 , \"versao\"", "ERR duplicate field `versao` at line 1 column 22"},
    {"mudanca", "{\"type\":\"PowerPlan\",\"previous_guid\":\"g\",\"previous_guid\":5}", "ERR duplicate field `previous_guid`"},
    {"mudanca", "{\"type\":\"PowerPlan\",\"previous_guid\":5,\"previous_guid\":\"g\"}", "ERR invalid type: integer `5`, expected a string"},
    {"mudanca", "{\"previous_guid\":5,\"type\":\"PowerPlan\"}", "ERR invalid type: integer `5`, expected a string"},
    {"mudanca", "{\"type\":\"Tela\",\"modo\":{\"largura\":1,\"largura\":2,\"x\":1}}", "ERR duplicate field `largura`"},
    {"mudanca", "{\"type\":\"Tela\",\"modo\":{\"largura\":\"a\",\"x\":\"b\"}}", "ERR invalid type: string \"a\", expected u32"},
    {"mudanca", "{\"type\":\"Tela\",\"nota\":\"n\",\"modo\":5}", "ERR invalid type: string \"n\", expected u32"},
    {"mudanca", "{\"type\":\"Tela\",\"modo\":[1,\"x\"]}", "ERR invalid type: string \"x\", expected i32"},
    {"mudanca", "[\"Tela\",[1,2],null]", "OK"},
    {"mudanca", "[\"Tela\",[1,2]]", "ERR invalid length 1, expected struct variant Mudanca::Tela with 2 elements"},
    {"mudanca", "[\"Tela\",[1,2],5,6]", "ERR invalid length 3, expected 2 elements in sequence"},
    {"mudanca", "{\"type\":\"Hibernation\",\"previously_enabled\":null}", "ERR invalid type: null, expected a boolean"},
    {"mudanca", "{\"type\":\"PowerPlan\",\"previous_guid\":\"g\"} x", "ERR trailing characters at line 1 column 42"},
    {"mudanca", "{\"type\":\"PowerPlan\"} x", "ERR missing field `previous_guid`"},
    {"mudanca", "{\"type\" : \"Tipo\" }", "ERR unknown variant `Tipo`, expected one of `PowerPlan`, `Hibernation`, `Tela` at line 1 column 16"},
    {"mudanca", "{\"type\":\"PowerPlan\",\"previous_guid\":\"g\"}]", "ERR trailing characters at line 1 column 41"},
    {"historico", "{\"versao\":1,\"mudancas\":[{\"chave\":\"k\",\"registro\":{\"type\":\"PowerPlan\"}}  ,  {\"chave\":\"k\",\"registro\":{\"type\":\"PowerPlan\",\"previous_guid\":\"g\"}}]}", "ERR missing field `previous_guid` at line 1 column 69"},
    {"historico", "{\"versao\":1,\"mudancas\":[{\"chave\":\"k\",\"registro\":{\"type\":\"PowerPlan\"}  ,\"chave\":\"j\"}]}", "ERR missing field `previous_guid` at line 1 column 70"},
    {"historico", "{\"versao\":1,\"mudancas\":[{\"chave\":\"k\",\"registro\":{\"type\":\"PowerPlan\"}}   ]}", "ERR missing field `previous_guid` at line 1 column 69"},
    {"historico", "{\"versao\":1,\"mudancas\":[{\"chave\":\"k\",\"registro\":5}]}", "ERR invalid type: integer `5`, expected internally tagged enum Mudanca at line 1 column 49"},
    {"historico", "{\"versao\":1,\"mudancas\":[{\"chave\":\"k\",\"registro\":{\"type\":\"PowerPlan\", \"previous_guid\": \"g\", \"x\": [1, tru]}}]}", "ERR expected ident at line 1 column 104"},
    {"historico", "{\"versao\":1,\"mudancas\":[{\"registro\":{\"type\":\"PowerPlan\"}}]}", "ERR missing field `previous_guid` at line 1 column 57"},
    {"historico", "{\"versao\":1,\"mudancas\":[{\"chave\":\"k\",\"registro\":{\"type\":\"Tela\",\"modo\":[1,2,3]}}]}", "ERR invalid length 3, expected 2 elements in sequence at line 1 column 79"},
    {"historico", "{\"mudancas\":[],\"versao\":1,\"versao\":2}", "ERR duplicate field `versao` at line 1 column 34"},
    {"vec_registro", "[{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0},\n  {\"versao\":\"x\"}\n]", "ERR invalid type: string \"x\", expected u32 at line 2 column 15"},
    {"vec_registro", "[[1,\"a\",true,null,[],0,\"s\"]]", "ERR invalid type: string \"s\", expected i32 at line 1 column 26"},
    {"vec_registro", "[[1,\"a\",true,null,[],0,1,2]]", "ERR trailing characters at line 1 column 26"},
    {"vec_registro", "[]", "OK"},
    {"vec_registro", "[{\"versao\":1,\"nome\":\"a\",\"ativo\":true,\"bytes\":[],\"sinal\":0}]  ", "OK"},
    {"fechado", "{\"a\":1,\"b\":\"x\",\"b\":\"y\"}", "ERR duplicate field `b` at line 1 column 18"},
    {"fechado", "{\"c\":1,\"c\":2}", "ERR unknown field `c`, expected `a` or `b` at line 1 column 4"},
    {"fechado", "{\"a\":1,\"c\":[1,tru]}", "ERR unknown field `c`, expected `a` or `b` at line 1 column 10"},
    {"fechado", "{\"a\":1 , \"c\" : 2}", "ERR unknown field `c`, expected `a` or `b` at line 1 column 13"},
    {"vec_u32", "[1, 2, \"x\" ]", "ERR invalid type: string \"x\", expected u32 at line 1 column 10"},
    {"vec_u32", "[\n\t1,\n\t\"x\"]", "ERR invalid type: string \"x\", expected u32 at line 3 column 4"},
    {"vec_u32", "[1,\n\n  ]", "ERR trailing comma at line 3 column 3"},
    {"tipo", "\"Absent\"  ", "OK"},
    {"tipo", "{\"Dword\":null}  x", "ERR trailing characters at line 1 column 17"},
    {"tipo", "{\"Dword\":null,}", "ERR expected value at line 1 column 13"},
    {"tipo", "{\"Dword\" null}", "ERR expected `:` at line 1 column 10"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Casos, TabelaDeLeitura, ::testing::ValuesIn(kCasos));

// ---------------------------------------------------------------------------------------------
// The texts stored files and pages rely on.

TEST(JsonTextosConhecidos, ComoCitados) {
  // ler_valor reads a json held in memory, so the messages from here to the enum's are worded as
  // in the table but end without a line and column.
  EXPECT_EQ(ler_valor<std::uint32_t>(Json("x")).error(), "invalid type: string \"x\", expected u32");
  EXPECT_EQ(ler_valor<std::uint8_t>(Json(300)).error(), "invalid value: integer `300`, expected u8");
  EXPECT_EQ(ler_valor<std::uint32_t>(Json(-1)).error(), "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(ler_valor<std::uint32_t>(Json(1.5)).error(), "invalid type: floating point `1.5`, expected u32");
  EXPECT_EQ(ler_valor<std::string>(Json::object()).error(), "invalid type: map, expected a string");
  EXPECT_EQ(ler_valor<exemplo::Tipo>(Json("X")).error(),
            "unknown variant `X`, expected one of `Absent`, `AbsentKey`, `Dword`, `Text`, `Binary`");
  // The tag is read before the rest of the value is buffered, so this message keeps its position:
  // the 0 is the tenth byte.
  EXPECT_EQ(ler_texto<exemplo::Mudanca>(R"({"type": 0})").error(),
            "invalid type: integer `0`, expected variant identifier at line 1 column 10");
  EXPECT_EQ(ler_texto<exemplo::Registro>("{\n  \"nome\": \"a\"\n}").error(), "missing field `versao` at line 3 column 1");
  // A field named twice: "duplicate field `pid`".
  struct Processo {
    std::uint32_t pid = 0;
  };
  // A type local to a function cannot have a Leitura specialization, since templates cannot be
  // specialized inside a function, so the reader is passed to ler_texto as an argument.
  auto ler_processo = [](const Valor& v) -> Resultado<Processo> {
    LeitorDeObjeto l(v, "struct Processo");
    Processo p;
    p.pid = l.campo<std::uint32_t>("pid");
    return l.concluir(p);
  };
  // Column 16 is the closing quote of the second pid; its value 2 is not reached.
  EXPECT_EQ(ler_texto<Processo>(R"({"pid": 1, "pid": 2})", ler_processo).error(),
            "duplicate field `pid` at line 1 column 16");
  // The array form too long and too short, inside a buffered (tagged) value and straight from text.
  EXPECT_EQ(ler_texto<exemplo::Mudanca>(R"(["Hibernation"])").error(),
            "invalid length 0, expected struct variant Mudanca::Hibernation with 1 element");
  EXPECT_EQ(ler_texto<exemplo::Mudanca>(R"(["Hibernation", true, 1])").error(),
            "invalid length 2, expected 1 element in sequence");
  // A pair of three: "a tuple of size 2" both ways, at the closing bracket.
  using Par = std::pair<std::string, std::string>;
  // A pair counts the elements up to the end, so three are reported as length 3 at the bracket in
  // column 13. A record of two fields stops earlier: for [1,2,3] it says "trailing characters" on
  // the third element.
  EXPECT_EQ(ler_texto<Par>(R"(["a","b","c"])").error(), "invalid length 3, expected a tuple of size 2 at line 1 column 13");
  EXPECT_EQ(ler_valor<Par>(Json::array({"a", "b", "c"})).error(), "invalid length 3, expected a tuple of size 2");
}

// A huge value is quoted by its start only, in every text that quotes what was given.
TEST(JsonTextosConhecidos, UmValorEnormeECitadoPeloComeco) {
  const std::string enorme(10'000'000, 'a');
  // The quoted part is cut after 100 characters and an ellipsis is put inside the closing quote,
  // so a person sees that something was left out while the message stays short.
  const std::string comeco = std::string(100, 'a') + "\u2026";
  EXPECT_EQ(ler_valor<std::uint32_t>(Json(enorme)).error(), "invalid type: string \"" + comeco + "\", expected u32");
  // The unknown variant is cut in the same way, while the list of accepted names stays whole.
  EXPECT_EQ(ler_valor<exemplo::Tipo>(Json(enorme)).error(),
            "unknown variant `" + comeco + "`, expected one of `Absent`, `AbsentKey`, `Dword`, `Text`, `Binary`");
  // Exactly at the cut it stays whole.
  const std::string cem(100, 'b');
  EXPECT_EQ(ler_valor<std::uint32_t>(Json(cem)).error(), "invalid type: string \"" + cem + "\", expected u32");
}

// ---------------------------------------------------------------------------------------------
// Plain strict parsing.

TEST(JsonAnalisar, RecusaChavesRepetidasComPosicao) {
  // analisar refuses repeated keys, unlike a generic read with ler_texto<Json>. The position is
  // just before the colon of the second key, column 10 here.
  EXPECT_EQ(analisar(R"({"a":1,"a":2})").error(), "duplicate field `a` at line 1 column 10");
  // The same rule in a nested object and with a space before the colon: the second key ends at
  // column 20, the space is 21 and the colon 22, so 21 is reported.
  EXPECT_EQ(analisar("{\n  \"x\": [{\"b\": 1, \"b\" : 2}]\n}").error(), "duplicate field `b` at line 2 column 21");
  EXPECT_EQ(analisar(R"({"a":1,"A":2})")->size(), 2u);  // keys compare exactly
  // A repeated key is refused before the rest of the text is looked at.
  EXPECT_EQ(analisar(R"({"a":1,"a":)").error(), "duplicate field `a` at line 1 column 10");
}

TEST(JsonAnalisar, InteirosReaisEFaixaDeU64) {
  // Nine numbers picked for the three kinds a Json keeps. Plain digits up to 18446744073709551615
  // are stored as unsigned, negative integers down to -9223372036854775808 as signed, and a
  // fraction, an exponent, a negative zero or a value beyond those limits as a float. Indices 0 to
  // 8 below follow this order.
  auto j = analisar(R"([1, -1, 1.0, -0, 1e2, 18446744073709551615, -9223372036854775808, 18446744073709551616, 0])");
  // The test must stop here on a failure, since *j on a result without a value is undefined.
  ASSERT_TRUE(j) << j.error();
  const Json& a = *j;
  EXPECT_TRUE(a[0].is_number_unsigned());
  EXPECT_EQ(a[0].get<std::uint64_t>(), 1u);
  EXPECT_TRUE(a[1].is_number_integer());
  // In nlohmann's json is_number_integer is also true for unsigned numbers, so this second check
  // is what shows that -1 is kept as signed.
  EXPECT_FALSE(a[1].is_number_unsigned());
  EXPECT_EQ(a[1].get<std::int64_t>(), -1);
  EXPECT_TRUE(a[2].is_number_float());
  EXPECT_TRUE(a[3].is_number_float());  // -0 is a float, as in serde_json
  // Comparing with 0.0 could not tell the two zeros apart, so the sign bit is read.
  EXPECT_TRUE(std::signbit(a[3].get<double>()));
  EXPECT_TRUE(a[4].is_number_float());
  EXPECT_TRUE(a[5].is_number_unsigned());
  EXPECT_EQ(a[5].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_TRUE(a[6].is_number_integer());
  EXPECT_EQ(a[6].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
  // One above the largest u64. It turns into a float instead of wrapping to 0 or being refused,
  // and the typed integer readers then turn it down as a floating point.
  EXPECT_TRUE(a[7].is_number_float());
  EXPECT_DOUBLE_EQ(a[7].get<double>(), 18446744073709551616.0);
  EXPECT_TRUE(a[8].is_number_unsigned());
}

TEST(JsonAnalisar, ErrosDeSintaxe) {
  // An early end of text is worded by what was open: a list, an object, a string or, where a value
  // was due, a value. A literal cut short, as tru, counts as an unfinished value, while a wrong
  // letter inside it, as in trUe, is "expected ident" at that letter.
  const std::pair<const char*, const char*> casos[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\n  \n", "EOF while parsing a value at line 3 column 0"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trUe", "expected ident at line 1 column 3"},
      {"01", "invalid number at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 5"},
      {"\"\\q\"", "invalid escape at line 1 column 3"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"x", "expected value at line 1 column 1"},
      {"\n\n  {\"a\": }", "expected value at line 3 column 9"},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(analisar(texto).error(), esperado) << texto;
  // 127 nested arrays pass, the 128th is refused.
  std::string fundo(127, '[');
  fundo += std::string(127, ']');
  EXPECT_TRUE(analisar(fundo));
  // One more pair of brackets makes 128 levels; the fault is placed on the 128th opening bracket,
  // where the limit is passed, and not at the end of the text.
  EXPECT_EQ(analisar("[" + fundo + "]").error(), "recursion limit exceeded at line 1 column 128");
}

// What a person reads of a stored file that does not parse: the same fault and place, in Portuguese.
TEST(JsonEmPortugues, OsMotivosDoLeitorComAPosicao) {
  struct Caso {
    // The value type is dropped and the error kept, so faults from readers with different result
    // types can share one table.
    Resultado<void> motivo;
    const char* esperado;
  };
  // Syntax and repeated keys go through analisar; the two lambdas after this one use the typed
  // reader, for faults about a type, a range or a missing field. The three return an empty success
  // when the text is accepted, which the loop below treats as a failed case.
  auto sintaxe = [](std::string_view t) -> Resultado<void> {
    auto r = analisar(t);
    if (!r) return std::unexpected(r.error());
    return {};
  };
  auto registro = [](std::string_view t) -> Resultado<void> {
    auto r = ler_texto<exemplo::Registro>(t);
    if (!r) return std::unexpected(r.error());
    return {};
  };
  auto lista = [](std::string_view t) -> Resultado<void> {
    auto r = ler_texto<std::vector<std::uint32_t>>(t);
    if (!r) return std::unexpected(r.error());
    return {};
  };
  const Caso casos[] = {
      {sintaxe(""), "o texto acaba antes de um valor, na linha 1, coluna 0"},
      {sintaxe("[1,2"), "o texto acaba no meio de uma lista, na linha 1, coluna 4"},
      {sintaxe("{\"a\":1"), "o texto acaba no meio de um objeto, na linha 1, coluna 6"},
      {sintaxe("[1 2]"), "falta \",\" ou \"]\" numa lista, na linha 1, coluna 4"},
      {sintaxe("{} x"), "há texto depois do fim do valor, na linha 1, coluna 4"},
      {sintaxe("{\"a\":1,\"a\":2}"), "o campo `a` aparece duas vezes, na linha 1, coluna 10"},
      {lista("{}"), "tipo errado: um objeto, esperava uma lista, na linha 1, coluna 0"},
      {lista("[\"x\"]"), "tipo errado: o texto \"x\", esperava um inteiro de 0 a 4294967295, na linha 1, coluna 4"},
      {lista("[-1]"), "valor inválido: o inteiro `-1`, esperava um inteiro de 0 a 4294967295, na linha 1, coluna 3"},
      {registro("{}"), "falta o campo `versao`, na linha 1, coluna 2"},
  };
  for (const auto& c : casos) {
    // Asking a success for its error would be undefined, so a text that was accepted by mistake
    // ends the test here.
    ASSERT_FALSE(c.motivo) << c.esperado;
    EXPECT_EQ(em_portugues(c.motivo.error()), c.esperado) << c.motivo.error();
  }
  // A reason this reader does not word is handed on as it came.
  EXPECT_EQ(em_portugues("o arquivo não é texto UTF-8 válido"), "o arquivo não é texto UTF-8 válido");
}

TEST(JsonAnalisar, PosicaoNoTexto) {
  // The column is the number of bytes between the last line break before the offset and the offset
  // itself, so it is 0 at the start of a line, whereas lines are counted from 1.
  EXPECT_EQ(posicao_no_texto("abc", 0).coluna, 0u);
  EXPECT_EQ(posicao_no_texto("abc", 2).coluna, 2u);
  const auto p = posicao_no_texto("a\nbc\nd", 4);
  EXPECT_EQ(p.linha, 2u);
  EXPECT_EQ(p.coluna, 2u);
  // An offset equal to the length is allowed. It is the case of a text that ends with a line
  // break: the place is the start of the new, empty line.
  EXPECT_EQ(posicao_no_texto("a\n", 2).linha, 2u);
  EXPECT_EQ(posicao_no_texto("a\n", 2).coluna, 0u);
  // Columns count bytes, as serde_json's do.
  EXPECT_EQ(ler_texto<std::uint32_t>("\"é\"").error(), "invalid type: string \"é\", expected u32 at line 1 column 4");
}

// ---------------------------------------------------------------------------------------------
// Typed reading.

TEST(JsonLeitura, LeValoresDoRegistro) {
  // The keys stand in another order than the reader's calls and one is unknown, which shows that
  // the object form goes by name. versao and the second byte sit at the top of their ranges.
  auto r = ler_texto<exemplo::Registro>(
      R"({"sinal": -4, "bytes": [0, 255], "ativo": true, "nome": "ação", "versao": 4294967295, "extra": {"x": [1]}})");
  // The message after << is built only when the assertion fails, so r.error() is not asked of a
  // success.
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->versao, 4294967295u);
  EXPECT_EQ(r->nome, "ação");
  EXPECT_TRUE(r->ativo);
  EXPECT_FALSE(r->nota.has_value());
  EXPECT_EQ(r->bytes, (std::vector<std::uint8_t>{0, 255}));
  EXPECT_EQ(r->contagem, 0u);  // #[serde(default)]
  EXPECT_EQ(r->sinal, -4);

  // The array form goes by position, in the order of the calls in Leitura<Registro>: 7 is versao,
  // "n" nome, false ativo, 2 nota, the empty list bytes, and the last two are contagem and sinal.
  // Reordering those calls would change the meaning of such arrays.
  auto a = ler_texto<exemplo::Registro>(R"([7, "n", false, 2, [], 18446744073709551615, -2147483648])");
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->versao, 7u);
  ASSERT_TRUE(a->nota.has_value());
  EXPECT_EQ(*a->nota, 2.0);  // an integer reads as f64
  EXPECT_EQ(a->contagem, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(a->sinal, std::numeric_limits<std::int32_t>::min());
}

TEST(JsonLeitura, ExtremosDosInteiros) {
  EXPECT_EQ(*ler_texto<std::uint64_t>("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(*ler_texto<std::int64_t>("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(*ler_texto<std::int64_t>("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(*ler_texto<std::uint8_t>("255"), 255);
  // Above the u64 limit the number is already a float when the type is checked, hence "invalid
  // type". In the next case 9223372036854775808 still fits in u64, so it is an integer that lies
  // outside i64 and gives "invalid value".
  EXPECT_EQ(ler_texto<std::uint64_t>("18446744073709551616").error(),
            "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 20");
  EXPECT_EQ(ler_texto<std::int64_t>("9223372036854775808").error(),
            "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19");
  EXPECT_EQ(ler_texto<std::uint32_t>("1.0").error(), "invalid type: floating point `1.0`, expected u32 at line 1 column 3");
  // -0.0 compares equal to 0.0, so this line checks the magnitude and the next one the sign.
  EXPECT_EQ(*ler_texto<double>("-0"), 0.0);
  EXPECT_TRUE(std::signbit(*ler_texto<double>("-0")));
  // The largest u64 has no exact double; both sides round to the same neighbour,
  // 18446744073709551616.
  EXPECT_EQ(*ler_texto<double>("18446744073709551615"), 18446744073709551615.0);
}

TEST(JsonLeitura, ChaveRepetidaDesconhecidaPassaConhecidaNao) {
  // serde skips unknown keys, repeated or not; a known one repeated fails where it repeats.
  EXPECT_TRUE(ler_texto<exemplo::Modo>(R"({"largura":1,"x":2,"nota":1,"nota":2})"));
  // Both fields had been given by then, but a later repetition still counts. Column 28 is the end
  // of the second largura; its value 3 is not looked at.
  EXPECT_EQ(ler_texto<exemplo::Modo>(R"({"largura":1,"x":2,"largura":3})").error(),
            "duplicate field `largura` at line 1 column 28");
  // The first fault in the text wins: here the bad first value, before the repetition.
  EXPECT_EQ(ler_texto<exemplo::Modo>(R"({"largura":"a","largura":3,"x":1})").error(),
            "invalid type: string \"a\", expected u32 at line 1 column 14");
  // ... and a syntax fault after a typed one loses to it, one before it wins.
  EXPECT_EQ(ler_texto<exemplo::Modo>(R"({"largura":"a","x":})").error(),
            "invalid type: string \"a\", expected u32 at line 1 column 14");
  // y is unknown to Modo, yet its value is still parsed before it is skipped, so tru fails at
  // column 9, where its last letter was due. The bad largura that follows is not reached.
  EXPECT_EQ(ler_texto<exemplo::Modo>(R"({"y":tru,"largura":"a"})").error(), "expected ident at line 1 column 9");
}

TEST(JsonLeitura, ValorEmMemoriaSemPosicao) {
  // Command arguments: an in-memory json, as serde_json::from_value (BTreeMap order, no position).
  EXPECT_EQ(ler_valor<exemplo::Modo>(Json{{"largura", 1}}).error(), "missing field `x`");
  // Json keeps object keys sorted, so largura comes before x although x is written first here, and
  // its fault is the first one met.
  EXPECT_EQ(ler_valor<exemplo::Modo>(Json{{"x", "b"}, {"largura", "a"}}).error(),
            "invalid type: string \"a\", expected u32");
  EXPECT_EQ(ler_valor<exemplo::Modo>(Json::array({1, 2, 3})).error(),
            "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(ler_valor<exemplo::Tipo>(Json(0)).error(), "invalid type: integer `0`, expected string or map");
  auto m = ler_valor<exemplo::Modo>(Json{{"x", -5}, {"largura", 3}});
  ASSERT_TRUE(m);
  EXPECT_EQ(m->x, -5);
  EXPECT_EQ(m->largura, 3u);
}

TEST(JsonLeitura, ErrosDoProprioRegistro) {
  // A record's own rule: Valor::erro places the fault at the end of the value; erro_sem_posicao
  // leaves it to the enclosing record, which places it as serde_json's end of a map.
  struct Faixa {
    std::uint32_t de = 0, ate = 0;
  };
  // Returns a reader, so one rule can be tried with either kind of error. sem_posicao is copied
  // into the inner lambda because the parameter is gone by the time ler_texto calls it.
  auto ler = [](bool sem_posicao) {
    return [sem_posicao](const Valor& v) -> Resultado<Faixa> {
      LeitorDeObjeto l(v, "struct Faixa");
      Faixa f;
      f.de = l.campo<std::uint32_t>("de");
      f.ate = l.campo<std::uint32_t>("ate");
      // Must come before the rule: after a failed read de and ate may hold fillers, and comparing
      // them could report a reversed range in place of the real fault.
      if (auto r = l.concluir(); !r) return std::unexpected(r.error());
      if (f.de > f.ate) return sem_posicao ? v.erro_sem_posicao("faixa invertida") : v.erro("faixa invertida");
      return f;
    };
  };
  struct Caixa {
    Faixa f;
  };
  // The inner lambda holds ler by reference, which works because ler lives until the end of the
  // test, and copies sem_posicao, which does not outlive this call.
  auto caixa = [&](bool sem_posicao) {
    return [&, sem_posicao](const Valor& v) -> Resultado<Caixa> {
      LeitorDeObjeto l(v, "struct Caixa");
      Caixa c;
      // campo_com takes the reader of the field as an argument, where campo relies on a Leitura
      // specialization.
      c.f = l.campo_com<Faixa>("f", ler(sem_posicao));
      return l.concluir(c);
    };
  };
  // The two spaces before the last brace keep the two places well apart: the inner object ends at
  // column 25, and the outer brace is at 28.
  const char* texto = "{\"f\": {\"de\": 2, \"ate\": 1}  }";
  EXPECT_EQ(ler_texto<Caixa>(texto, caixa(false)).error(), "faixa invertida at line 1 column 25");
  EXPECT_EQ(ler_texto<Caixa>(texto, caixa(true)).error(), "faixa invertida at line 1 column 28");
  // A text of the caller's own (not made here) is placed like erro_sem_posicao.
  auto propria = [](const Valor& v) -> Resultado<Caixa> {
    LeitorDeObjeto l(v, "struct Caixa");
    Caixa c;
    // falha is given a text alone and no Valor, so it has no position to add; the record around it
    // supplies its own closing brace, column 28.
    c.f = l.campo_com<Faixa>("f", [](const Valor&) -> Resultado<Faixa> { return falha("minha regra"); });
    return l.concluir(c);
  };
  EXPECT_EQ(ler_texto<Caixa>(texto, propria).error(), "minha regra at line 1 column 28");
  // At the top there is no enclosing record: no position, as serde_json.
  EXPECT_EQ(ler_texto<Faixa>("{\"de\": 2, \"ate\": 1}", ler(true)).error(), "faixa invertida");
}

TEST(JsonLeitura, MembrosEmOrdemDoTexto) {
  std::vector<std::string> chaves;
  auto r = ler_texto<int>(R"({"z": 1, "a": 2, "m": 3, "a": 4})", [&](const Valor& v) -> Resultado<int> {
    for (const auto& [k, valor] : v.membros()) chaves.emplace_back(k);
    return 0;
  });
  ASSERT_TRUE(r);
  // The order of first appearance is kept, not the sorted one, and the repeated a is listed once,
  // at its first place. The repetition is not a fault here, because no LeitorDeObjeto has asked
  // for that key.
  EXPECT_EQ(chaves, (std::vector<std::string>{"z", "a", "m"}));
  auto antes = ler_texto<bool>(R"({"value": 5, "kind": "Dword"})", [](const Valor& v) -> Resultado<bool> {
    // Both keys are in the text, so the results of membro can be dereferenced unchecked. value
    // precedes kind in the text but follows it in sorted order, so a true answer shows that the
    // order of the text is used.
    return v.membro("value")->vem_antes(*v.membro("kind"));
  });
  EXPECT_TRUE(antes && *antes);
  // Values built in memory have no place in a text, so even element 0 does not count as coming
  // before element 1.
  EXPECT_FALSE(Valor(Json::array({1, 2})).elemento(0).vem_antes(Valor(Json::array({1, 2})).elemento(1)));
}

TEST(JsonLeitura, FormaDeArrayRecusavel) {
  auto ler = [](const Valor& v) -> Resultado<exemplo::Modo> {
    LeitorDeObjeto l(v, "struct Modo");
    // Set before the fields are read. Without it [1, 2] would be taken as largura 1 and x 2, as
    // the Modo specialization does.
    l.recusar_forma_de_array();
    exemplo::Modo m;
    m.largura = l.campo<std::uint32_t>("largura");
    m.x = l.campo<std::int32_t>("x");
    return l.concluir(m);
  };
  // The refusal is worded like a wrong type and placed just before the bracket, after the one
  // leading space, hence column 1.
  EXPECT_EQ(ler_texto<exemplo::Modo>(" [1, 2]", ler).error(), "invalid type: sequence, expected struct Modo at line 1 column 1");
  EXPECT_TRUE(ler_texto<exemplo::Modo>(R"({"x": 1, "largura": 2})", ler));
}

TEST(JsonLeitura, HistoricoGrande) {
  std::string t = "{\"versao\": 2, \"mudancas\": [";
  for (int i = 0; i < 5000; ++i) {
    if (i) t += ",\n";
    t += R"({"chave": "k)" + std::to_string(i) + R"(", "registro": {"type": "Tela", "modo": {"largura": )" +
         std::to_string(i) + R"(, "x": -1}}})";
  }
  t += "]}";
  auto h = ler_texto<exemplo::Historico>(t);
  ASSERT_TRUE(h) << h.error();
  ASSERT_EQ(h->mudancas.size(), 5000u);
  EXPECT_EQ(h->mudancas[4999].chave, "k4999");
  EXPECT_EQ(h->mudancas[4999].registro.modo.largura, 4999u);
  // The last record broken: a buffered (tagged) value is placed after its enclosing record, as serde_json.
  t.replace(t.rfind("\"x\": -1"), 7, "\"y\": -1");
  EXPECT_EQ(ler_texto<exemplo::Historico>(t).error(), "missing field `x` at line 5000 column 84");
}

// ---------------------------------------------------------------------------------------------
// Writing.

TEST(JsonEscrita, CompactoEIndentadoComoSerde) {
  // This json type keeps keys in the order of insertion, so the order of the assignments below is
  // the order of the expected text.
  JsonOrdenado j;
  j["versao"] = 1;
  // One string for the escaping rules: the quote, line break and tab get short escapes, byte 1
  // gets a four-digit hex escape, and the slash and the accented letters are written as they are.
  j["nome"] = "ação \"x\"\n\t\x01/";
  j["lista"] = JsonOrdenado::array({1, 2.5, nullptr, true});
  j["vazia"] = JsonOrdenado::array();
  j["objeto_vazio"] = JsonOrdenado::object();
  // b comes before a to show that nested objects are not sorted either, and a list holding an
  // empty list checks how nesting and empty lists combine.
  j["dentro"] = JsonOrdenado{{"b", JsonOrdenado::array({JsonOrdenado::array()})}, {"a", -3}};
  EXPECT_EQ(escrever_json_compacto(j),
            "{\"versao\":1,\"nome\":\"ação \\\"x\\\"\\n\\t\\u0001/\",\"lista\":[1,2.5,null,true],\"vazia\":[],"
            "\"objeto_vazio\":{},\"dentro\":{\"b\":[[]],\"a\":-3}}");
  // Two spaces per level, one element per line and a space after the colon. An empty list or
  // object stays on one line, also when nested, and the text ends without a line break.
  EXPECT_EQ(escrever_json_indentado(j),
            "{\n"
            "  \"versao\": 1,\n"
            "  \"nome\": \"ação \\\"x\\\"\\n\\t\\u0001/\",\n"
            "  \"lista\": [\n"
            "    1,\n"
            "    2.5,\n"
            "    null,\n"
            "    true\n"
            "  ],\n"
            "  \"vazia\": [],\n"
            "  \"objeto_vazio\": {},\n"
            "  \"dentro\": {\n"
            "    \"b\": [\n"
            "      []\n"
            "    ],\n"
            "    \"a\": -3\n"
            "  }\n"
            "}");
  EXPECT_EQ(escrever_json_indentado(JsonOrdenado::array()), "[]");
  EXPECT_EQ(escrever_json_indentado(JsonOrdenado(5)), "5");
  // Not UTF-8 (never made by the reader): written as U+FFFD.
  EXPECT_EQ(escrever_json_compacto(JsonOrdenado("a\xff" "b")), "\"a\xEF\xBF\xBD" "b\"");
  // The largest u64 must be written from its integer kind: as a double it would round up to
  // 18446744073709551616 and come out as 1.8446744073709552e19.
  EXPECT_EQ(escrever_json_compacto(JsonOrdenado(std::uint64_t{18446744073709551615u})), "18446744073709551615");
  EXPECT_EQ(escrever_json_compacto(JsonOrdenado(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
}

TEST(JsonEscrita, ReaisComoRyu) {
  // The digits are the shortest that read back to the same double, so 0.1 stays 0.1 while
  // 0.30000000000000004 needs its 17 digits. Whole values in plain notation get .0, which lets
  // them read back as floats. Plain notation runs from 0.00001 to just below 1e16, with an
  // exponent outside that: 1e15 is written out and 1e16 is not, 0.00001 is written out and
  // 0.000001 becomes 1e-6. Exponents carry no plus sign, and zero keeps its sign.
  const std::pair<double, const char*> casos[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {100.0, "100.0"},
      {0.1, "0.1"},
      {1.5, "1.5"},
      {-2.25, "-2.25"},
      {1e20, "1e20"},
      {1e21, "1e21"},
      {1e16, "1e16"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {123456.789, "123456.789"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {0.30000000000000004, "0.30000000000000004"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {18446744073709551616.0, "1.8446744073709552e19"},
      {6.02214076e23, "6.02214076e23"},
  };
  for (const auto& [x, esperado] : casos) EXPECT_EQ(formatar_real(x), esperado) << esperado;
  // JSON has no spelling for NaN or infinity, so null is written; a trip through text therefore
  // does not bring such a value back.
  EXPECT_EQ(formatar_real(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(formatar_real(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(escrever_json_compacto(JsonOrdenado::array({std::numeric_limits<double>::infinity(), 2.0})), "[null,2.0]");
}

TEST(JsonEscrita, IdaEVolta) {
  const std::string texto =
      "{\n  \"versao\": 1,\n  \"nome\": \"Edição — 😀\",\n  \"ativo\": false,\n  \"nota\": 0.1,\n  \"bytes\": [\n    0,\n"
      "    255\n  ],\n  \"contagem\": 18446744073709551615,\n  \"sinal\": -2147483648\n}";
  auto r = ler_texto<exemplo::Registro>(texto);
  ASSERT_TRUE(r) << r.error();
  // Filled in by hand in the order of texto, since the record does not remember the order of its
  // keys and the comparison below is on the whole text.
  JsonOrdenado j;
  j["versao"] = r->versao;
  j["nome"] = r->nome;
  j["ativo"] = r->ativo;
  j["nota"] = *r->nota;
  // nlohmann's json turns a vector of bytes into a list of numbers, not into its binary type.
  j["bytes"] = r->bytes;
  j["contagem"] = r->contagem;
  j["sinal"] = r->sinal;
  EXPECT_EQ(escrever_json_indentado(j), texto);
  // Text → json → text keeps integers, floats and strings as they were (keys sorted by nlohmann::json).
  const std::string compacto = R"({"a":[1,-1,1.0,-0.0,1e20,0.5,18446744073709551615],"b":"\u0000\u001f","c":{}})";
  // The keys are already in sorted order, which is what lets the text come back unchanged from a
  // Json that sorts them. The numbers cover the three stored kinds, with 1 and 1.0 in the same
  // list to show that they stay distinct.
  auto k = analisar(compacto);
  ASSERT_TRUE(k) << k.error();
  EXPECT_EQ(escrever_json_compacto(*k), compacto);
  // Every double survives the trip through the writer and the reader.
  for (double x : {0.1, 1.0 / 3.0, 2.0 / 3.0, 1e-300, 123456789.123456789, 4.9406564584124654e-324, 1e308}) {
    // Compared exactly, with no tolerance: the written digits must lead back to the very same
    // double, even for 4.9406564584124654e-324, the smallest one above zero, and for the thirds,
    // which have no finite decimal form.
    auto volta = ler_texto<double>(formatar_real(x));
    ASSERT_TRUE(volta);
    EXPECT_EQ(*volta, x);
  }
}

TEST(JsonOpcional, UmaMedidaQueNaoEFinitaSaiNula) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Caso {
    std::optional<double> valor;
    std::string_view texto;
  };
  // -0.0 is finite and keeps its sign, whereas NaN, both infinities and an empty optional end as
  // the same null, so the text no longer tells an absent value from one that was not finite.
  for (const Caso& c : {Caso{1.5, "1.5"}, Caso{-0.0, "-0.0"}, Caso{nan, "null"}, Caso{inf, "null"}, Caso{-inf, "null"},
                        Caso{std::nullopt, "null"}}) {
    EXPECT_EQ(escrever_json_compacto(finito_ou_nulo(c.valor)), c.texto) << c.texto;
    // finito_ou_nulo also takes a plain double; the empty optional has none to pass, so that case
    // is left out here.
    if (c.valor) {
      EXPECT_EQ(escrever_json_compacto(finito_ou_nulo(*c.valor)), c.texto) << c.texto;
    }
  }
}

}  // namespace
