// The stored JSON form of a previous registry value: what is written, what is read back, and the
// exact texts of what is refused.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "acesso/valor_anterior.hpp"
#include "base/json.hpp"
#include "comum/valor_anterior_impresso.hpp"

namespace quelmo::testes {
namespace {

using mudancas::PreviousValue;
using mudancas::ValorBruto;

std::string compacto(const PreviousValue& p) { return json::escrever_json_compacto(json::escrever(p)); }

// Without the position serde_json adds after the message.
std::string erro_ao_ler(const std::string& texto) {
  // A text that should be refused but is accepted comes back as "lido: " and its compact form, so
  // the failed comparison shows what was read.
  auto r = json::ler_texto<PreviousValue>(texto);
  if (r) return "lido: " + compacto(*r);
  // Searching from the end cuts only the position suffix, even if the message itself holds the
  // same words.
  const auto em = r.error().rfind(" at line ");
  return em == std::string::npos ? r.error() : r.error().substr(0, em);
}

TEST(ValorAnterior, FormaEscritaELidaDeVolta) {
  PreviousValue expand = PreviousValue::de_texto("%SystemRoot%");
  // Type 2 is REG_EXPAND_SZ. The raw bytes need not match the text: they are stored next to it as
  // numbers, '%' becoming 37, and must come back unchanged.
  expand.bruto = ValorBruto{2, {'%', 0, 0, 0}};
  const struct {
    PreviousValue valor;
    std::string json;
  } casos[] = {
      {PreviousValue::absent(), R"({"kind":"Absent"})"},
      {PreviousValue::absent_key(), R"({"kind":"AbsentKey"})"},
      {PreviousValue::absent_key(3), R"({"kind":"AbsentKey","created_keys":3})"},
      {PreviousValue::de_dword(4294967295u), R"({"kind":"Dword","value":4294967295})"},
      {PreviousValue::de_texto("a\nb \"c\""), R"({"kind":"Text","value":"a\nb \"c\""})"},
      {PreviousValue::de_binario({}), R"({"kind":"Binary","value":[]})"},
      {PreviousValue::de_binario({0, 255}), R"({"kind":"Binary","value":[0,255]})"},
      {expand, R"({"kind":"Text","value":"%SystemRoot%","raw":{"type":2,"data":[37,0,0,0]}})"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(compacto(c.valor), c.json);
    // Reading back is compared with the value and not only with the text, so a field lost on the
    // way in is noticed even when the written form is right.
    auto lido = json::ler_texto<PreviousValue>(c.json);
    ASSERT_TRUE(lido) << lido.error();
    EXPECT_EQ(*lido, c.valor);
  }
  EXPECT_EQ(json::escrever_json_indentado(json::escrever(PreviousValue::de_binario({1, 2}))),
            "{\n  \"kind\": \"Binary\",\n  \"value\": [\n    1,\n    2\n  ]\n}");
  // A missing optional is written as null, which differs from Absent, a value that records that
  // the registry had nothing there.
  EXPECT_EQ(json::escrever_json_compacto(json::escrever(std::optional<PreviousValue>())), "null");
}

TEST(ValorAnterior, FormasAceitasNaLeitura) {
  // Key order doesn't matter, unknown keys are ignored, and the two-element array [kind, value]
  // stands for the object. Kinds without content also accept an explicit null, so
  // ["AbsentKey",null] equals absent_key().
  const struct {
    const char* json;
    PreviousValue valor;
  } casos[] = {
      {R"({"value":5,"kind":"Dword"})", PreviousValue::de_dword(5)},
      {R"({"kind":"Absent","value":null})", PreviousValue::absent()},
      {R"({"kind":"Text","outra":[1,{}],"value":"x"})", PreviousValue::de_texto("x")},
      {R"(["Dword",5])", PreviousValue::de_dword(5)},
      {R"(["AbsentKey",null])", PreviousValue::absent_key()},
      {R"(["Binary",[1,2]])", PreviousValue::de_binario({1, 2})},
      // The extra keys only mean something where they belong.
      {R"({"kind":"Absent","raw":{"type":1,"data":[]},"created_keys":2})", PreviousValue::absent()},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.json);
    auto lido = json::ler_texto<PreviousValue>(c.json);
    ASSERT_TRUE(lido) << lido.error();
    EXPECT_EQ(*lido, c.valor);
  }
  auto opcional = json::ler_texto<std::optional<PreviousValue>>("null");
  // The outer result says that the read worked and the inner optional that there was no value;
  // both need checking, since a failed read would also hold no value.
  ASSERT_TRUE(opcional);
  EXPECT_FALSE(*opcional);
}

TEST(ValorAnterior, FormasRecusadas) {
  // Each row pins one reason for refusal and its exact message. A repeated key is refused even
  // when both copies agree, a number must fit its type exactly (4294967296 is one past the largest
  // u32 and 256 one past the largest u8), and a "raw" object without "data" is refused although
  // the DWORD beside it is good.
  const struct {
    const char* json;
    const char* erro;
  } casos[] = {
      {R"({"value":5})", "missing field `kind`"},
      {R"({"kind":"Dword"})", "missing field `value`"},
      {R"({"kind":"Binary","value":null})", "invalid type: null, expected a sequence"},
      {R"({"kind":"Dword","kind":"Dword","value":1})", "duplicate field `kind`"},
      {R"({"kind":"Dword","value":1,"value":2})", "duplicate field `value`"},
      {R"({"kind":"Qword","value":1})", "unknown variant `Qword`, expected one of `Absent`, `AbsentKey`, `Dword`, `Text`, `Binary`"},
      {R"("Absent")", "invalid type: string \"Absent\", expected adjacently tagged enum PreviousValue"},
      {"5", "invalid type: integer `5`, expected adjacently tagged enum PreviousValue"},
      {R"(["Dword"])", "invalid length 1, expected adjacently tagged enum PreviousValue"},
      {R"({"kind":"Absent","value":0})", "invalid type: integer `0`, expected unit variant PreviousValue::Absent"},
      {R"({"kind":"AbsentKey","value":"x"})", "invalid type: string \"x\", expected unit variant PreviousValue::AbsentKey"},
      {R"({"kind":"Dword","value":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"kind":"Dword","value":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"kind":"Dword","value":1.5})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"kind":"Binary","value":[1,256]})", "invalid value: integer `256`, expected u8"},
      {R"({"kind":"Text","value":7})", "invalid type: integer `7`, expected a string"},
      {R"({"kind":"Dword","value":1,"raw":{"type":4}})", "missing field `data`"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.json);
    // The whole message is compared, so a change in wording or in which error is found first fails
    // the row.
    EXPECT_EQ(erro_ao_ler(c.json), c.erro);
  }
}

}  // namespace
}  // namespace quelmo::testes
