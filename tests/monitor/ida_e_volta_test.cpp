// Every record this area stores or reads back, through its reader and writer.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "comum/ida_e_volta.hpp"
#include "monitor/historico_de_desempenho.hpp"
#include "monitor/linha_de_base.hpp"
#include "monitor/processos_ocupados.hpp"
#include "monitor/retratos.hpp"

namespace quelmo::monitor {
namespace {

// Gives every field a different value, so a reader that mixed up two of them would not go
// unnoticed. Whole numbers such as 212.0 keep their decimal part because the fields are floating
// point.
constexpr std::string_view RETRATO =
    R"({"timestamp":1765800000,"idle_cpu_percent":3.5,"idle_ram_gb":7.25,"process_count":212.0,"cpu_single_thread_mops":410.5,"cpu_multi_thread_mops":3120.0,"cpu_frequency_under_load_mhz":4450.0,"scheduler_p99_delay_ms":0.8,"hitches_per_minute":1.5})";

TEST(IdaEVolta, RegistrosDaLinhaDeBase) {
  const std::string delta =
      R"({"key":"cpu_single_thread_mops","label":"Um núcleo","unit":"Mops","before":400.0,"after":410.5,"change_percent":2.6,"verdict":"Improved","explanation":"e"})";
  EXPECT_TRUE(testes::ida_e_volta<BenchmarkSnapshot>(RETRATO));
  EXPECT_TRUE(testes::ida_e_volta<MetricDelta>(delta));
  // The index {0} puts the same snapshot on both sides, and the doubled braces are literal ones
  // for fmt.
  EXPECT_TRUE(testes::ida_e_volta<BenchmarkComparison>(
      fmt::format(R"({{"before":{0},"after":{0},"metrics":[{1}],"summary":"s"}})", RETRATO, delta)));
  EXPECT_TRUE(testes::ida_e_volta<RespostaDaLinhaDeBase>(fmt::format(R"({{"snapshot":{},"reliable":false,"warning":"w"}})", RETRATO)));
}

constexpr std::string_view IDENTIDADE =
    R"({"cpu":"Processador X","gpu":"Placa Y","nucleos_logicos":16,"ram_gb":31.9,"windows_build":22631,"plano_de_energia":"381b4222","mudancas_aplicadas":3})";
// Used twice below: as an entry in the baseline's incerteza list and as the content of a Medicao
// event.
constexpr std::string_view RESUMO = R"({"id":"fps.average","n":5,"media":61.5,"mediana":61.0,"desvio":1.25,"margem":0.75})";

// Builds the larger records out of the smaller texts, so a field added to the identity or the
// summary has to be added to the shared constants above for the records containing them to match.
TEST(IdaEVolta, RetratosEHistorico) {
  const std::string telemetria =
      R"({"schema_version":1,"collected_at":1765800000,"since_previous_ms":500,"collection_duration_ms":12,"summary":{"measured":1,"estimated":0,"unknown":0,"total":1},"metrics":{"cpu.usage.overall":{"value":12.5,"unit":"percent","source":"pdh","quality":"MEASURED","reason":"r","age_ms":40}}})";
  EXPECT_TRUE(testes::ida_e_volta<Identidade>(IDENTIDADE));
  EXPECT_TRUE(testes::ida_e_volta<Baseline>(fmt::format(
      R"({{"schema_version":1,"quando":1765800000,"perfil":"Jogo","identidade":{},"telemetria":{},"incerteza":[{}]}})",
      IDENTIDADE, telemetria, RESUMO)));
  // An event is an object with a single key that names its variant. This record and the next cover
  // the two kinds, and the history at the end holds both in one list.
  const std::string medicao = fmt::format(R"({{"quando":10,"identidade":{},"evento":{{"Medicao":{}}}}})", IDENTIDADE, RESUMO);
  const std::string mudanca =
      fmt::format(R"({{"quando":11,"identidade":{},"evento":{{"Mudanca":{{"nome":"Tirar X","aplicada":false}}}}}})", IDENTIDADE);
  EXPECT_TRUE(testes::ida_e_volta<Registro>(medicao));
  EXPECT_TRUE(testes::ida_e_volta<Registro>(mudanca));
  EXPECT_TRUE(testes::ida_e_volta<ProcessoAgrupado>(R"({"name":"chrome.exe","cpu_percent":12.5,"ram_mb":850.25,"instances":9,"in_startup":true})"));
  // The values 2 and 7 differ from what an empty or absent history gives, 0 or 1 for the version
  // and 0 for descartados, so they can only have come from the text.
  EXPECT_TRUE(testes::ida_e_volta<Historico>(
      fmt::format(R"({{"schema_version":2,"registros":[{},{}],"descartados":7}})", medicao, mudanca)));
}

}  // namespace
}  // namespace quelmo::monitor
