// The round record as the judges read it back: the written form, and which inputs a reader takes
// or refuses (naming what was wrong).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/json.hpp"
#include "frame_boost/rodada_de_geracao.hpp"

namespace quelmo::testes {
namespace {

using namespace frame_boost;
using json = nlohmann::ordered_json;
namespace qj = quelmo::json;

// Every call builds a new round and returns it by value, so a test may change its copy freely. The
// fields tecnologia and multiplicador_medido are not set here; the first test expects both to be
// written as null.
RodadaDeGeracao rodada_base() {
  RodadaDeGeracao r;
  r.multiplicador = 1;
  r.fps_renderizado = Valor::medido(58.3);
  r.fps_exibido = Valor::medido(58.3);
  // Positional initialisation in declaration order, the same order as the keys from amostras to
  // confiavel in the expected text below. Most members are plain reals, so two swapped values
  // would still compile and only the text comparison would notice.
  r.ritmo_renderizado = {400, 17.15, 19.2, 21.04, 48.1, 45.5, 0.8, 1.5, 95, true};
  r.ritmo_exibido = r.ritmo_renderizado;
  // The four latencies in order: rendering, added by generation, game and screen. An estimate
  // carries the basis it rests on. An unknown carries a reason and has no number, so its written
  // form has no valor key.
  r.latencia = {Valor::estimado(17.2, BaseDaEstimativa::IntervaloDoQuadro), Valor::estimado(0, BaseDaEstimativa::SemGeracao),
                Valor::desconhecido(MotivoDoDesconhecido::ExigeSensor), Valor::desconhecido(MotivoDoDesconhecido::ExigeSensor)};
  r.amostra_ms = {17.1, 16.9};
  r.segundos = 5;
  return r;
}

// The comparison is on the whole text, so key order, the origin coming before the value, and the
// decimal part of whole reals are all fixed: 5 goes in as a real and must come out as 5.0, while
// the sample count stays 400.
TEST(RodadaDeGeracao, EscritaNaOrdemComAOrigemPrimeiro) {
  const std::string esperado =
      R"({"tecnologia":null,"multiplicador":1,"fps_renderizado":{"origem":"Medido","valor":58.3},)"
      R"("fps_exibido":{"origem":"Medido","valor":58.3},)"
      R"("ritmo_renderizado":{"amostras":400,"media_ms":17.15,"p95_ms":19.2,"p99_ms":21.04,"low_1pct_fps":48.1,)"
      R"("low_01pct_fps":45.5,"oscilacao_ms":0.8,"picos_por_minuto":1.5,"consistencia":95.0,"confiavel":true},)"
      R"("ritmo_exibido":{"amostras":400,"media_ms":17.15,"p95_ms":19.2,"p99_ms":21.04,"low_1pct_fps":48.1,)"
      R"("low_01pct_fps":45.5,"oscilacao_ms":0.8,"picos_por_minuto":1.5,"consistencia":95.0,"confiavel":true},)"
      R"("latencia":{"renderizacao_ms":{"origem":"Estimado","valor":17.2,"base":"IntervaloDoQuadro"},)"
      R"("acrescimo_da_geracao_ms":{"origem":"Estimado","valor":0.0,"base":"SemGeracao"},)"
      R"("jogo_ms":{"origem":"Desconhecido","motivo":"ExigeSensor"},"tela_ms":{"origem":"Desconhecido","motivo":"ExigeSensor"}},)"
      R"("multiplicador_medido":null,"amostra_ms":[17.1,16.9],"segundos":5.0})";
  // Writing takes two steps: escrever builds the JSON tree from the record, and
  // escrever_json_compacto turns that tree into text without spaces.
  EXPECT_EQ(qj::escrever_json_compacto(qj::escrever(rodada_base())), esperado);

  auto r = rodada_base();
  r.fps_exibido.valor = std::numeric_limits<double>::infinity();
  // Infinity is still a number inside the tree. The null appears only when the tree becomes text,
  // so code that inspects the tree must not expect null there.
  EXPECT_TRUE(qj::escrever(r)["fps_exibido"]["valor"].is_number());
  // Only fps_exibido can produce this match: the other measured and estimated values are finite,
  // and the unknown ones are written without a valor key.
  EXPECT_NE(qj::escrever_json_compacto(qj::escrever(r)).find(R"("valor":null)"), std::string::npos)
      << "a number that is not finite is written as null";
}

// The base round is altered so that the trip covers what it leaves out: a named technology, an
// unknown rate in place of a measured one, an absent optional rhythm and a present measured
// multiplier.
TEST(RodadaDeGeracao, LidaDeVoltaComoFoiEscrita) {
  auto r = rodada_base();
  r.tecnologia = TecnologiaDeGeracao::LosslessScaling;
  r.multiplicador = 3;
  r.fps_exibido = Valor::desconhecido(MotivoDoDesconhecido::GeradorSemQuadros);
  r.ritmo_exibido.reset();
  r.multiplicador_medido = 2.97;
  const auto lida = qj::ler_valor<RodadaDeGeracao>(nlohmann::json(qj::escrever(r)));
  // The result holds either a round or an error text. The assertion ends the test before the
  // dereference below when reading failed, and prints the reader's reason.
  ASSERT_TRUE(lida) << lida.error();
  EXPECT_EQ(*lida, r);
}

// Mutations of a good written round; `falta` is a text the reader's error must carry.
TEST(RodadaDeGeracao, LeituraAceitaOuRecusaNomeandoOQueFalhou) {
  // Every case starts from a copy of this constant document, so a mutation in one case cannot
  // reach the next.
  const json boa = qj::escrever(rodada_base());
  // Drops the keys and keeps the values in their written order, which is the positional form the
  // reader also takes. This relies on the ordered JSON type: one that sorted its keys would put
  // amostra_ms first, and the positions would no longer match the fields.
  const auto como_array = [](const json& o) {
    json a = json::array();
    for (const auto& [k, v] : o.items()) a.push_back(v);
    return a;
  };
  // Each case builds its document only when its function is called. Lengths are exact in the array
  // form: ten for the round, ten for a rhythm and four for the latencies, and one short is refused
  // with the length found. The multipliers 256 and 300 matter because a bare 8-bit cast would turn
  // them into 0 and 44 and accept them, so the range has to be checked before narrowing.
  struct Caso {
    const char* nome;
    std::function<json()> entrada;
    const char* falta;  // nullptr: read
  } casos[] = {
      {"chaves em outra ordem e uma desconhecida",
       [&] {
         json o = json::object();
         o["extra"] = 1;
         for (auto it = boa.rbegin(); it != boa.rend(); ++it) o[it.key()] = it.value();
         return o;
       },
       nullptr},
      {"opcionais ausentes",
       [&] {
         // These three keys may be missing, unlike amostra_ms, whose absence is refused by name in
         // a later case. In the base document ritmo_exibido holds a full object and the other two
         // hold null, so erasing them is not the same as leaving them null.
         json o = boa;
         o.erase("tecnologia");
         o.erase("ritmo_exibido");
         o.erase("multiplicador_medido");
         return o;
       },
       nullptr},
      {"reais escritos como inteiros", [&] { json o = boa; o["segundos"] = 5; o["fps_exibido"]["valor"] = 58; return o; }, nullptr},
      {"array de dez", [&] { return como_array(boa); }, nullptr},
      {"array de nove", [&] { json a = como_array(boa); a.erase(a.end() - 1); return a; }, "invalid length 9"},
      {"array de onze", [&] { json a = como_array(boa); a.push_back(1); return a; }, "invalid length 11"},
      {"ritmo em array de dez", [&] { json o = boa; o["ritmo_renderizado"] = como_array(boa["ritmo_renderizado"]); return o; }, nullptr},
      {"ritmo em array de nove",
       [&] { json o = boa; json a = como_array(boa["ritmo_renderizado"]); a.erase(a.end() - 1); o["ritmo_renderizado"] = a; return o; },
       "invalid length 9"},
      {"latência em array de quatro", [&] { json o = boa; o["latencia"] = como_array(boa["latencia"]); return o; }, nullptr},
      {"latência em array de três",
       [&] { json o = boa; json a = como_array(boa["latencia"]); a.erase(a.end() - 1); o["latencia"] = a; return o; },
       "invalid length 3"},
      {"sem amostra_ms", [&] { json o = boa; o.erase("amostra_ms"); return o; }, "amostra_ms"},
      {"multiplicador fracionário", [&] { json o = boa; o["multiplicador"] = 2.5; return o; }, "u8"},
      {"multiplicador 256", [&] { json o = boa; o["multiplicador"] = 256; return o; }, "u8"},
      {"multiplicador 300", [&] { json o = boa; o["multiplicador"] = 300; return o; }, "u8"},
      {"tecnologia desconhecida", [&] { json o = boa; o["tecnologia"] = "Dlss4"; return o; }, "Dlss4"},
      {"confiável que não é booleano", [&] { json o = boa; o["ritmo_renderizado"]["confiavel"] = 1; return o; }, "bool"},
      {"amostras negativas", [&] { json o = boa; o["ritmo_renderizado"]["amostras"] = -1; return o; }, "u64"},
      {"amostra com texto", [&] { json o = boa; o["amostra_ms"] = json::array({1.0, "x"}); return o; }, "f64"},
      {"valor com chave a mais", [&] { json o = boa; o["fps_exibido"] = json::parse(R"({"valor":3.0,"origem":"Medido","extra":1})"); return o; }, nullptr},
      {"estimado sem base", [&] { json o = boa; o["fps_exibido"] = json::parse(R"({"origem":"Estimado","valor":3.0})"); return o; }, "base"},
      {"valor sem origem", [&] { json o = boa; o["fps_exibido"] = json::parse(R"({"valor":3.0})"); return o; }, "origem"},
      {"origem desconhecida", [&] { json o = boa; o["fps_exibido"] = json::parse(R"({"origem":"Chutado","valor":3.0})"); return o; }, "Chutado"},
      {"desconhecido sem motivo", [&] { json o = boa; o["latencia"]["jogo_ms"] = json::parse(R"({"origem":"Desconhecido"})"); return o; }, "motivo"},
      {"real não finito escrito como nulo", [&] { json o = boa; o["segundos"] = nullptr; return o; }, "null"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto r = qj::ler_valor<RodadaDeGeracao>(nlohmann::json(c.entrada()));
    if (c.falta == nullptr) {
      EXPECT_TRUE(r) << r.error();
    } else {
      // A failure here ends the whole test, not just this case, because the error text below
      // exists only when reading was refused.
      ASSERT_FALSE(r);
      // The expected text is searched for inside the error, so the wording around it may change as
      // long as the field, type or rejected value is still named.
      EXPECT_NE(r.error().find(c.falta), std::string::npos) << r.error();
    }
  }
  // A key given twice in the text.
  std::string texto = qj::escrever_json_compacto(boa);
  // Position 1 is just after the opening brace, so the text starts with segundos 1.0 and still
  // ends with the original 5.0. The repeat has to be made in text because a JSON object in memory
  // holds one value per key; for the same reason ler_texto has to notice it while reading.
  texto.insert(1, R"("segundos":1.0,)");
  const auto dupla = qj::ler_texto<RodadaDeGeracao>(texto);
  ASSERT_FALSE(dupla);
  EXPECT_NE(dupla.error().find("duplicate field `segundos`"), std::string::npos) << dupla.error();
}

}  // namespace
}  // namespace quelmo::testes
