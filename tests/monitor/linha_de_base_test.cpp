// The processor baseline: its file and reading rules, the verdicts and the summaries.
#include "monitor/linha_de_base.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "ajustes/ambiente_de_leitura.hpp"
#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::monitor {
namespace {

using V = MetricVerdict;

// A snapshot of a PC at rest, with idle CPU at 4 %, well inside the 25 % that still counts as
// quiet. Each test takes a fresh copy and changes only the fields it is about, so any verdict that
// moves comes from that change.
BenchmarkSnapshot quieto() {
  BenchmarkSnapshot s;
  s.timestamp = 1'765'000'000;
  s.idle_cpu_percent = 4;
  s.idle_ram_gb = 12;
  s.process_count = 245;
  s.cpu_single_thread_mops = 100;
  s.cpu_multi_thread_mops = 900;
  s.cpu_frequency_under_load_mhz = 4000;
  s.scheduler_p99_delay_ms = 2;
  s.hitches_per_minute = 0;
  return s;
}

struct CasoDeComparacao {
  const char* nome;
  // Edits the quiet snapshot used as the earlier side; depois does the same for the later side. An
  // empty lambda leaves that side as it was.
  std::function<void(BenchmarkSnapshot&)> antes;
  std::function<void(BenchmarkSnapshot&)> depois;
  std::map<std::string, V> vereditos;  // the rows not listed must be NoMeasurableChange or TooNoisyToJudge
  std::string resumo;
};

TEST(LinhaDeBase, VereditosEResumos) {
  const std::string nada = "Nenhuma diferença mensurável. O PC já estava bem configurado nesses pontos, ou o gargalo é o hardware.";
  // The cases sit on both sides of each limit. Single-core speed from 100 to 114 is no change,
  // while 115 and 85 are, so 15 % itself counts. The scheduler delay needs a rise of 3 ms: 2 to
  // 4.9 is ignored. Hitches starting from 0 have no percentage, so the difference decides alone: 5
  // is ignored and 6 is worse.
  const std::vector<CasoDeComparacao> casos = {
      {"igual", [](auto&) {}, [](auto&) {}, {{"cpu_single_thread_mops", V::NoMeasurableChange}}, nada},
      {"um nucleo 14%", [](auto&) {}, [](auto& s) { s.cpu_single_thread_mops = 114; },
       {{"cpu_single_thread_mops", V::NoMeasurableChange}}, nada},
      {"um nucleo 15%", [](auto&) {}, [](auto& s) { s.cpu_single_thread_mops = 115; },
       {{"cpu_single_thread_mops", V::Improved}}, "1 indicador(es) melhoraram, nenhum piorou."},
      {"um nucleo -15%", [](auto&) {}, [](auto& s) { s.cpu_single_thread_mops = 85; },
       {{"cpu_single_thread_mops", V::Worsened}},
       "1 indicador(es) pioraram e nenhum melhorou. Recomendamos desfazer as vazezevções."},
      // A difference of exactly 3 ms is then held to the 60 % minimum change: 150 % passes it.
      {"agendador 2 para 5", [](auto&) {}, [](auto& s) { s.scheduler_p99_delay_ms = 5; },
       {{"scheduler_p99_delay_ms", V::Worsened}},
       "1 indicador(es) pioraram e nenhum melhorou. Recomendamos desfazer as vazezevções."},
      {"agendador 2 para 4.9", [](auto&) {}, [](auto& s) { s.scheduler_p99_delay_ms = 4.9; },
       {{"scheduler_p99_delay_ms", V::NoMeasurableChange}}, nada},
      {"engasgos 0 para 5", [](auto&) {}, [](auto& s) { s.hitches_per_minute = 5; },
       {{"hitches_per_minute", V::NoMeasurableChange}}, nada},
      {"engasgos 0 para 6", [](auto&) {}, [](auto& s) { s.hitches_per_minute = 6; },
       {{"hitches_per_minute", V::Worsened}},
       "1 indicador(es) pioraram e nenhum melhorou. Recomendamos desfazer as vazezevções."},
      {"sem clock dos dois lados", [](auto& s) { s.cpu_frequency_under_load_mhz = 0; },
       [](auto& s) { s.cpu_frequency_under_load_mhz = 0; }, {{"cpu_frequency_under_load_mhz", V::NoMeasurableChange}},
       nada},
      {"antes 0: so a diferenca decide", [](auto& s) { s.idle_ram_gb = 0; }, [](auto& s) { s.idle_ram_gb = 0.5; },
       {{"idle_ram_gb", V::Worsened}},
       "1 indicador(es) pioraram e nenhum melhorou. Recomendamos desfazer as vazezevções."},
      {"so referencia", [](auto&) {},
       [](auto& s) {
         // Going from 900 to 2000 is a gain of about 122 %, yet this row and idle CPU serve as
         // reference only and never reach the summary. Idle CPU stops at 20 so that the PC still
         // counts as quiet and the other rows are judged.
         s.cpu_multi_thread_mops = 2000;
         s.idle_cpu_percent = 20;
       },
       {{"cpu_multi_thread_mops", V::TooNoisyToJudge}, {"idle_cpu_percent", V::TooNoisyToJudge}}, nada},
      {"dois melhores e um pior", [](auto&) {},
       [](auto& s) {
         // A higher clock is better, while fewer processes and less memory in use are better. So
         // 4000 to 4200 MHz and 245 to 200 processes improve, and 12 to 13 GB worsens, which gives
         // the mixed summary.
         s.cpu_frequency_under_load_mhz = 4200;
         s.process_count = 200;
         s.idle_ram_gb = 13;
       },
       {{"cpu_frequency_under_load_mhz", V::Improved}, {"process_count", V::Improved}, {"idle_ram_gb", V::Worsened}},
       "2 indicador(es) melhoraram e 1 pioraram. Vale revisar quais vazezevções manter."},
      {"25% ainda e quieto", [](auto& s) { s.idle_cpu_percent = 25; }, [](auto& s) { s.cpu_single_thread_mops = 120; },
       {{"cpu_single_thread_mops", V::Improved}}, "1 indicador(es) melhoraram, nenhum piorou."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    BenchmarkSnapshot a = quieto(), d = quieto();
    c.antes(a);
    c.depois(d);
    const auto r = comparar_com_a_linha_de_base(a, d);
    // Every measured field has a row, changed or not; the timestamp has none.
    ASSERT_EQ(r.metrics.size(), 8u);
    for (const auto& m : r.metrics) {
      auto it = c.vereditos.find(m.key);
      if (it != c.vereditos.end()) {
        // Compares the variants' names, so a failure prints words instead of an enum's raw value.
        EXPECT_EQ(json::nome_da_variante(m.verdict), json::nome_da_variante(it->second)) << m.key;
      } else if (m.key == "cpu_multi_thread_mops" || m.key == "idle_cpu_percent") {
        // The two reference rows are held to this verdict even when the case doesn't mention them.
        EXPECT_EQ(m.verdict, V::TooNoisyToJudge) << m.key;
      } else {
        EXPECT_EQ(m.verdict, V::NoMeasurableChange) << m.key;
      }
    }
    EXPECT_EQ(r.summary, c.resumo);
  }
}

// One busy side is enough to suspend every verdict, because the difference could come from the
// other programs. The percentages are still worked out, so the page can show them.
TEST(LinhaDeBase, UmLadoOcupadoNaoJulgaNadaMasMostraAVariacao) {
  BenchmarkSnapshot a = quieto(), d = quieto();
  a.idle_cpu_percent = 30;
  // On a quiet PC this 50 % gain would be an improvement; here it must not be.
  d.cpu_single_thread_mops = 150;
  const auto r = comparar_com_a_linha_de_base(a, d);
  for (const auto& m : r.metrics) EXPECT_EQ(m.verdict, V::TooNoisyToJudge) << m.key;
  // Rows are picked by position, in the order fixed by the next test: 0 is single-core speed and 5
  // is idle CPU, which falls from 30 to 4, about -86.7 %.
  EXPECT_DOUBLE_EQ(r.metrics[0].change_percent, 50);
  EXPECT_DOUBLE_EQ(r.metrics[5].change_percent, (4.0 - 30.0) / 30.0 * 100);
  EXPECT_EQ(r.summary,
            "Medição não confiável: o PC estava ocupado (30% da CPU em uso por outros programas). Feche tudo, espere um "
            "minuto e meça de novo — comparar um PC ocupado com um PC descansado inventa um ganho que não existe.");
}

TEST(LinhaDeBase, RespostaDaComparacaoNaOrdemDaTabela) {
  const auto j = json::escrever(comparar_com_a_linha_de_base(quieto(), quieto()));
  std::vector<std::string> chaves;
  for (const auto& m : j["metrics"]) chaves.push_back(m["key"]);
  EXPECT_EQ(chaves, (std::vector<std::string>{"cpu_single_thread_mops", "cpu_multi_thread_mops",
                                              "cpu_frequency_under_load_mhz", "scheduler_p99_delay_ms",
                                              "hitches_per_minute", "idle_cpu_percent", "idle_ram_gb", "process_count"}));
  // With 0 before and 0 after, the change is written as 0.0, not as the undefined result of
  // dividing by zero.
  EXPECT_EQ(j["metrics"][4].dump(),
            R"({"key":"hitches_per_minute","label":"Engasgos por minuto","unit":"","before":0.0,"after":0.0,)"
            R"("change_percent":0.0,"verdict":"NoMeasurableChange","explanation":"Pausas maiores que a duração de um )"
            R"(quadro. Zero é o alvo."})");
  // The answer reads back as it was written.
  const auto lido = json::ler_texto<BenchmarkComparison>(json::escrever_json_compacto(j));
  ASSERT_TRUE(lido) << lido.error();
  EXPECT_EQ(*lido, comparar_com_a_linha_de_base(quieto(), quieto()));
  // A verdict is read only from a plain string with the exact capitals; the object form and a
  // lowercase name are both refused.
  EXPECT_FALSE(json::ler_texto<MetricVerdict>(R"({"Improved":null})"));
  EXPECT_FALSE(json::ler_texto<MetricVerdict>(R"("improved")"));
}

// Pins the file's exact bytes: two spaces of indentation, a decimal part on whole floating-point
// values, an integer timestamp and no newline after the last brace.
TEST(LinhaDeBase, ArquivoIndentadoSemQuebraNoFim) {
  BenchmarkSnapshot s = quieto();
  s.cpu_multi_thread_mops = 0.1;
  // JSON has no way to write infinity, so the value goes out as null.
  s.hitches_per_minute = std::numeric_limits<double>::infinity();
  EXPECT_EQ(snapshot_no_arquivo(s),
            "{\n"
            "  \"timestamp\": 1765000000,\n"
            "  \"idle_cpu_percent\": 4.0,\n"
            "  \"idle_ram_gb\": 12.0,\n"
            "  \"process_count\": 245.0,\n"
            "  \"cpu_single_thread_mops\": 100.0,\n"
            "  \"cpu_multi_thread_mops\": 0.1,\n"
            "  \"cpu_frequency_under_load_mhz\": 4000.0,\n"
            "  \"scheduler_p99_delay_ms\": 2.0,\n"
            "  \"hitches_per_minute\": null\n"
            "}");
}

TEST(LinhaDeBase, RegrasDeLeitura) {
  // Left without its closing brace so that each case can add more keys, or trailing text, before
  // or after closing it.
  const std::string sete =
      R"({"timestamp":1,"idle_cpu_percent":1,"idle_ram_gb":2,"process_count":3,"cpu_single_thread_mops":4,)"
      R"("cpu_multi_thread_mops":5,"cpu_frequency_under_load_mhz":6)";
  // The two fields missing from the seven-key text, scheduler delay and hitches, read as 0.
  const BenchmarkSnapshot de_sete{1, 1, 2, 3, 4, 5, 6, 0, 0};
  struct Caso {
    std::string texto;
    std::optional<BenchmarkSnapshot> esperado;
  };
  // An object or an array in field order is accepted, and the last two values may be missing, but
  // six array items are too few. Unknown keys and trailing blanks pass; a repeated key or text
  // after the end does not. The timestamp must be a whole, non-negative number, up to the largest
  // 64-bit value. The substr calls swap only the timestamp's value.
  const std::vector<Caso> casos = {
      {snapshot_no_arquivo(quieto()), quieto()},
      {sete + "}", de_sete},
      {sete + R"(,"hitches_per_minute":7.5,"extra":[1]})", BenchmarkSnapshot{1, 1, 2, 3, 4, 5, 6, 0, 7.5}},
      {"[1,1,2,3,4,5,6]", de_sete},
      {"[1,1,2,3,4,5,6,8,9]", BenchmarkSnapshot{1, 1, 2, 3, 4, 5, 6, 8, 9}},
      {sete + "}\n\t ", de_sete},
      {sete + R"(,"idle_ram_gb":2})", std::nullopt},
      {sete + "} x", std::nullopt},
      {"[1,1,2,3,4,5]", std::nullopt},
      {R"({"timestamp":1.0)" + sete.substr(std::string(R"({"timestamp":1)").size()) + "}", std::nullopt},
      {R"({"timestamp":-1)" + sete.substr(std::string(R"({"timestamp":1)").size()) + "}", std::nullopt},
      {R"({"timestamp":18446744073709551615)" + sete.substr(std::string(R"({"timestamp":1)").size()) + "}",
       BenchmarkSnapshot{18446744073709551615ull, 1, 2, 3, 4, 5, 6, 0, 0}},
      {"", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    auto r = snapshot_do_texto(c.texto);
    if (c.esperado) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(*r, *c.esperado);
    } else {
      EXPECT_FALSE(r);
    }
  }
}

// The message rounds 37.6 to 38 %. At exactly 25 % the baseline is still reliable, and the warning
// is written as a JSON null instead of an empty string.
TEST(LinhaDeBase, AvisoDeUmPcOcupado) {
  BenchmarkSnapshot s = quieto();
  s.idle_cpu_percent = 37.6;
  const auto r = avaliar_linha_de_base(s);
  EXPECT_FALSE(r.reliable);
  EXPECT_EQ(r.warning, "O PC estava ocupado durante a medição (38% da CPU em uso). Feche os programas e meça de novo, "
                       "senão a comparação não vai valer.");
  s.idle_cpu_percent = 25;
  EXPECT_EQ(json::escrever(avaliar_linha_de_base(s))["warning"], nullptr);
}

// The refusal depends on which long operation holds the slot, so the user learns what to wait for.
TEST(LinhaDeBase, RecusaNomeiaQuemSeguraAOperacaoLonga) {
  using mudancas::OperacaoLonga;
  EXPECT_EQ(recusa_da_medicao(OperacaoLonga::Prova), "Já há uma prova rodando.");
  EXPECT_EQ(recusa_da_medicao(OperacaoLonga::MedicaoDeDesempenho), "Já há uma medição de desempenho rodando.");
  EXPECT_EQ(recusa_da_medicao(OperacaoLonga::RestaurarTudo), "O desfazer tudo já está rodando. Espere ele terminar.");
  EXPECT_EQ(recusa_da_medicao(OperacaoLonga::Travada), "O teste da travada está rodando. Espere ele terminar.");
}

// ---- baseline.json on the simulated PC ----

class ArquivoDaLinhaDeBase : public ::testing::Test {
 protected:
  // Takes the machine as a parameter with a default, so a derived fixture can start from another
  // PC.
  explicit ArquivoDaLinhaDeBase(teste::MaquinaDeTeste m = teste::MaquinaDeTeste("desktop-gamer")) : pc_(std::move(m)) {}
  teste::PcDeLeitura pc_;
};

TEST_F(ArquivoDaLinhaDeBase, IlegivelPostoDeLadoUmaVezAntesDoNovo) {
  auto& arq = so::arquivos();
  const std::string caminho = baseline_path();
  ASSERT_TRUE(arq.criar_pastas(*base::pasta_de(caminho)));
  // Cut off after the first key, so the file exists but can't be parsed.
  ASSERT_TRUE(arq.escrever(caminho, "{\"timestamp\":", true));
  EXPECT_FALSE(load_baseline());
  EXPECT_TRUE(arq.ler(caminho)) << "reading sets nothing aside";

  // Saving over an unreadable file first moves it to a name starting with baseline.json.ilegivel-,
  // so the old bytes are kept and the new baseline takes the usual name.
  ASSERT_TRUE(salvar_linha_de_base(quieto()));
  EXPECT_EQ(load_baseline(), quieto());
  auto lista = arq.listar(*base::pasta_de(caminho));
  ASSERT_TRUE(lista);
  std::vector<std::string> de_lado;
  for (const auto& e : *lista)
    if (e.nome.starts_with("baseline.json.ilegivel-")) de_lado.push_back(e.nome);
  ASSERT_EQ(de_lado.size(), 1u);
  EXPECT_EQ(arq.ler(base::juntar_caminho(*base::pasta_de(caminho), de_lado[0])).value_or(""), "{\"timestamp\":");

  // A readable baseline is simply replaced.
  BenchmarkSnapshot outro = quieto();
  outro.process_count = 200;
  ASSERT_TRUE(salvar_linha_de_base(outro));
  EXPECT_EQ(arq.ler(caminho).value_or(""), snapshot_no_arquivo(outro));
  lista = arq.listar(*base::pasta_de(caminho));
  // The final dot in the prefix leaves out baseline.json itself. A count of 1 means the second
  // save set nothing more aside and left no temporary file behind.
  EXPECT_EQ(std::count_if(lista->begin(), lista->end(), [](const auto& e) { return e.nome.starts_with("baseline.json."); }), 1);
}

class SemPastaDeDados : public ArquivoDaLinhaDeBase {
 protected:
  // Runs after the base class has built the simulated PC. With both variables removed there is no
  // folder to derive the data path from.
  SemPastaDeDados() {
    so::sistema().definir_ambiente("APPDATA", std::nullopt);
    so::sistema().definir_ambiente("HOME", std::nullopt);
  }
};

TEST_F(SemPastaDeDados, NadaEscritoNaPastaAtual) {
  auto r = salvar_linha_de_base(quieto());
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Failed to create data dir: ")) << r.error();
  // Checks the path the code works out and also the relative one written out in full, so a save
  // that fell back to the current folder would be caught either way.
  EXPECT_FALSE(so::arquivos().ler(baseline_path()));
  EXPECT_FALSE(so::arquivos().ler(R"(.\brevane\baseline.json)"));
}

}  // namespace
}  // namespace quelmo::monitor
