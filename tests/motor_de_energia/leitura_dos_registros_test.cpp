// The candidate and its measured result as the page sends them back: one table of texts per record,
// each read as it comes or refused with the reader's text.
#include "motor_de_energia/leitura_dos_registros.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "motor_de_energia/maquina_de_medir.hpp"

namespace quelmo::motor_de_energia {
namespace {

// A plain pointer, so a row has to start its sum with a std::string: two literals joined by `+`
// would not compile. `minimo` is null, the unset form.
constexpr const char* P = R"({"epp_bruto":16,"estacionamento":"Adaptativo","boost":"Windows","autonomia":"Windows",)"
                          R"("resposta":"Rapida","minimo":null,"pcie":"Windows","usb":"Windows"})";

// `texto` owns its characters because most rows are joined at run time. `erro` is looked for
// inside the refusal, so the text around it, such as a position, is not pinned.
struct CasoDeLeitura {
  const char* nome;
  std::string texto;
  const char* erro;  // a part of the refusal; nullptr: it reads
};

// Both kinds of change are here: the first has its two sides set, the second has no `dc`, which
// must survive as null. Fields of `p` that are not assigned keep the defaults of Parametros.
Candidato candidato_exemplo() {
  Parametros p;
  p.epp_bruto = 16;
  p.estacionamento = Estacionamento::Adaptativo;
  p.resposta = Resposta::Rapida;
  return {"refino-1",
          PapelDoCandidato::Refino,
          p,
          {{"PERFEPP", "54533251-82be-4824-96c1-47b60b740d00", "36687f9e-e3a5-4dbf-b1dc-15eb381c6463", 6, 6,
            MotivoDaMudanca::EppDoCandidato},
           {"CPMINCORES", "54533251-82be-4824-96c1-47b60b740d00", "0cc5b647-c1df-4637-891a-dec35c318583", 50,
            std::nullopt, MotivoDaMudanca::ReservaDeNucleosAcordada}},
          {{"PERFAUTONOMOUS", MotivoDoIgnorado::NaoExiste}}};
}

// The table settles what reads and what is refused; the lines after it compare whole values. They
// pick rows by place, `casos[1]`, `casos[3]` and the last, so a new row belongs between the fourth
// and the last.
TEST(LeituraDoCandidato, ObjetoArrayEChaves) {
  const std::string escrito = json::escrever(candidato_exemplo()).dump();
  // The closing brace is left off on purpose: a row adds either `}` or one more key and then `}`.
  const std::string vazio = std::string(R"({"id":"x","papel":"B","parametros":)") + P + R"(,"mudancas":[],"ignorados":[])";
  // A record also reads as an array in field order: id, papel, parametros, mudancas, ignorados.
  // Five items read, four are too few and a sixth is trailing. An unknown key is passed over,
  // while a known key given twice is refused. 4294967296 is 2^32, one above the largest 32-bit
  // value, 4294967295.
  const std::vector<CasoDeLeitura> casos = {
      {"o que o motor escreve", escrito, nullptr},
      {"listas vazias", vazio + "}", nullptr},
      {"chave desconhecida", vazio + R"(,"curva_pct":[1,2]})", nullptr},
      {"em array", std::string(R"(["x","B",)") + P + R"(,[],[]])", nullptr},
      {"array de quatro", std::string(R"(["x","B",)") + P + R"(,[]])", "invalid length 4"},
      {"array de seis", std::string(R"(["x","B",)") + P + R"(,[],[],1])", "trailing characters"},
      {"sem ignorados", std::string(R"({"id":"x","papel":"B","parametros":)") + P + R"(,"mudancas":[]})",
       "missing field `ignorados`"},
      {"papel desconhecido", std::string(R"({"id":"x","papel":"E","parametros":)") + P + R"(,"mudancas":[],"ignorados":[]})",
       "unknown variant `E`"},
      {"chave dada duas vezes", vazio + R"(,"id":"y"})", "duplicate field `id`"},
      {"mudança sem motivo", std::string(R"({"id":"x","papel":"B","parametros":)") + P +
                                 R"(,"mudancas":[{"alias":"A","subgrupo":"s","guid":"g"}],"ignorados":[]})",
       "missing field `motivo`"},
      {"mudança com motivo inventado", std::string(R"({"id":"x","papel":"B","parametros":)") + P +
                                           R"(,"mudancas":[{"alias":"A","subgrupo":"s","guid":"g","motivo":"X"}],"ignorados":[]})",
       "unknown variant `X`"},
      {"valor fora de u32", std::string(R"({"id":"x","papel":"B","parametros":)") + P +
                                R"(,"mudancas":[{"alias":"A","subgrupo":"s","guid":"g","ac":4294967296,"motivo":"SobeDireto"}],"ignorados":[]})",
       "4294967296"},
      {"mudança em array", std::string(R"({"id":"x","papel":"B","parametros":)") + P +
                               R"(,"mudancas":[["PERFEPP","s","g",6,6,"EppDoCandidato"]],"ignorados":[]})",
       nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto r = ler_candidato(c.texto);
    if (c.erro) {
      // ASSERT leaves the test here, so `error()` is not asked of a result that holds a value. It
      // also means that the first text wrongly accepted ends the table.
      ASSERT_FALSE(r);
      EXPECT_NE(r.error().find(c.erro), std::string::npos) << r.error();
    } else {
      EXPECT_TRUE(r) << r.error();
    }
  }
  EXPECT_EQ(ler_candidato(escrito).value(), candidato_exemplo());
  // Comparing text is stricter than comparing values: it also catches a change in key order or in
  // how a null is written.
  EXPECT_EQ(json::escrever(ler_candidato(escrito).value()).dump(), escrito) << "round trip";
  // Row 3 is the array form and row 1 the object form of the same candidate, with both lists
  // empty.
  EXPECT_EQ(ler_candidato(casos[3].texto).value(), ler_candidato(casos[1].texto).value());
  // The last row gives its change as an array: alias, subgrupo, guid, ac, dc, motivo.
  const auto em_array = ler_candidato(casos.back().texto).value();
  EXPECT_EQ(em_array.mudancas.at(0), (Mudanca{"PERFEPP", "s", "g", 6, 6, MotivoDaMudanca::EppDoCandidato}));

  // Both sides left out read as unset and go back out as null.
  const auto sem_lados = ler_candidato(std::string(R"({"id":"x","papel":"B","parametros":)") + P +
                                       R"(,"mudancas":[{"alias":"A","subgrupo":"s","guid":"g","motivo":"SobeDireto"}],"ignorados":[]})")
                             .value();
  EXPECT_EQ(sem_lados.mudancas.at(0).ac, std::nullopt);
  EXPECT_EQ(sem_lados.mudancas.at(0).dc, std::nullopt);
  const auto volta = json::escrever(sem_lados)["mudancas"][0];
  EXPECT_TRUE(volta["ac"].is_null());
  EXPECT_TRUE(volta["dc"].is_null());
}

// Same scheme as for the candidate. Rows 0, 1, 2, 4 and 5 are read again below by index, so new
// rows go after the array of eight.
TEST(LeituraDoResultado, CamposOpcionaisArrayEResumoDoProcessador) {
  // Leaves out `amostras_descartadas` and the temperatures, to show below what they read as. Whole
  // numbers such as 4000 are accepted where a double is kept.
  const std::string cpu_minimo = R"({"amostras":10,"clock_reportado_mhz":4000,"clock_efetivo_mhz":3900.5})";
  const std::string quadros = R"({"fps":100,"low_1":60,"low_01":40,"p99_ms":20})";
  const std::string resposta = R"({"ate_90_ms":8,"primeira_fatia_pct":70,"sustentado":1000,"dispersao_pct":2,"rajadas":4})";
  // The array form has eight places: candidato, resposta, cpu, quadros, fps_repeticoes, gpu_pct,
  // uso_cpu_pct, quadros_sinteticos. The last may be missing, so seven and eight items read, six
  // are too few and nine leave one trailing. An empty `fps_repeticoes` is accepted, but the key
  // itself must be there.
  const std::vector<CasoDeLeitura> casos = {
      {"só o exigido", R"({"candidato":"a","fps_repeticoes":[100]})", nullptr},
      {"tudo", R"({"candidato":"a","resposta":)" + resposta + R"(,"cpu":)" + cpu_minimo + R"(,"quadros":)" + quadros +
                   R"(,"fps_repeticoes":[100,101],"gpu_pct":90,"uso_cpu_pct":40,"quadros_sinteticos":true})",
       nullptr},
      {"nulos", R"({"candidato":"a","resposta":null,"cpu":null,"quadros":null,"fps_repeticoes":[100],"gpu_pct":null})", nullptr},
      {"chave de outro registro", R"({"candidato":"a","fps_repeticoes":[],"curva_pct":[1]})", nullptr},
      {"array de sete", R"(["a",null,null,null,[100],null,null])", nullptr},
      {"array de oito", R"(["a",null,null,null,[100],null,null,true])", nullptr},
      {"array de seis", R"(["a",null,null,null,[100],null])", "invalid length 6"},
      {"array de nove", R"(["a",null,null,null,[100],null,null,true,1])", "trailing characters"},
      {"sem candidato", R"({"fps_repeticoes":[]})", "missing field `candidato`"},
      {"sem fps_repeticoes", R"({"candidato":"a"})", "missing field `fps_repeticoes`"},
      {"quadros sem p99", R"({"candidato":"a","quadros":{"fps":1,"low_1":1,"low_01":1},"fps_repeticoes":[]})",
       "missing field `p99_ms`"},
      {"resposta sem rajadas",
       R"({"candidato":"a","resposta":{"ate_90_ms":8,"primeira_fatia_pct":70,"sustentado":1,"dispersao_pct":2},"fps_repeticoes":[]})",
       "missing field `rajadas`"},
      {"cpu sem clock efetivo",
       R"({"candidato":"a","cpu":{"amostras":10,"clock_reportado_mhz":4000},"fps_repeticoes":[]})",
       "missing field `clock_efetivo_mhz`"},
      {"candidato dado duas vezes", R"({"candidato":"a","fps_repeticoes":[],"candidato":"b"})", "duplicate field `candidato`"},
      {"texto no lugar de número", R"({"candidato":"a","fps_repeticoes":["100"]})", "invalid type"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto r = ler_resultado_do_candidato(c.texto);
    if (c.erro) {
      ASSERT_FALSE(r);
      EXPECT_NE(r.error().find(c.erro), std::string::npos) << r.error();
    } else {
      EXPECT_TRUE(r) << r.error();
    }
  }
  const auto minimo = ler_resultado_do_candidato(casos[0].texto).value();
  EXPECT_FALSE(minimo.quadros_sinteticos);
  EXPECT_EQ(minimo, ler_resultado_do_candidato(casos[2].texto).value()) << "null and absent read the same";
  // Seven items leave the flag out and it reads as false; row 5 gives it as the eighth item, true.
  EXPECT_FALSE(ler_resultado_do_candidato(casos[4].texto).value().quadros_sinteticos);
  EXPECT_TRUE(ler_resultado_do_candidato(casos[5].texto).value().quadros_sinteticos);
  const auto tudo = ler_resultado_do_candidato(casos[1].texto).value();
  // Stops the test before the lines below dereference an empty `cpu`.
  ASSERT_TRUE(tudo.cpu);
  // An absent count reads as zero, while an absent temperature reads as unset: zero degrees would
  // pass for a reading.
  EXPECT_EQ(tudo.cpu->amostras_descartadas, 0u);
  // Halves are exact in binary, so plain equality holds for this double.
  EXPECT_EQ(tudo.cpu->clock_efetivo_mhz, 3900.5);
  EXPECT_EQ(tudo.cpu->temperatura_max_c, std::nullopt);
  // Values are compared and not texts: the input says 100 where the writer puts 100.0, so the text
  // would differ although nothing was lost.
  EXPECT_EQ(ler_resultado_do_candidato(json::escrever(tudo).dump()).value(), tudo) << "round trip";
}

// JSON has no spelling for NaN or infinity, so such a number must go out as null or the text could
// not be parsed again.
TEST(LeituraDoResultado, NaoFinitoSaiComoNulo) {
  ResultadoDoCandidato r;
  r.candidato = "a";
  // In field order the NaN lands on `fps` and the infinity on `p99_ms`; the two finite lows
  // between them must keep their values, 60.0 and 40.0.
  r.quadros = Quadros{std::nan(""), 60, 40, std::numeric_limits<double>::infinity()};
  r.fps_repeticoes = {std::nan("")};
  medicao::ResumoCpu cpu;
  cpu.clock_efetivo_mhz = std::nan("");
  r.cpu = cpu;
  const auto texto = json::escrever_json_compacto(json::escrever(r));
  // Only fragments are searched for, so the other processor fields, left at their defaults, are
  // not pinned by this test.
  EXPECT_NE(texto.find(R"("quadros":{"fps":null,"low_1":60.0,"low_01":40.0,"p99_ms":null})"), std::string::npos) << texto;
  EXPECT_NE(texto.find(R"("fps_repeticoes":[null])"), std::string::npos) << texto;
  EXPECT_NE(texto.find(R"("clock_efetivo_mhz":null)"), std::string::npos) << texto;
}

}  // namespace
}  // namespace quelmo::motor_de_energia
