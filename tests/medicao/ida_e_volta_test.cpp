// Every record this area stores or reads back, through its reader and writer.
#include <gtest/gtest.h>

#include "comum/ida_e_volta.hpp"
#include "medicao/estatistica.hpp"
#include "medicao/telemetria.hpp"

namespace quelmo::medicao {
namespace {

TEST(IdaEVolta, RegistrosDaMedicao) {
  EXPECT_TRUE(testes::ida_e_volta<Telemetry>(
      R"({"schema_version":2,"collected_at":1765800000,"since_previous_ms":1500,"collection_duration_ms":42,)"
      R"("summary":{"measured":1,"estimated":1,"unknown":0,"total":2},"metrics":{)"
      R"("cpu_temp":{"value":71.5,"unit":"celsius","source":"wmi","quality":"ESTIMATED","reason":"r","age_ms":900},)"
      R"("gpu_clock":{"value":null,"unit":"megahertz","source":"nvml","quality":"MEASURED","reason":null,"age_ms":null}}})"));
  EXPECT_TRUE(testes::ida_e_volta<repeticoes::Resumo>(
      R"({"id":"antes","n":5,"media":120.5,"mediana":119.0,"desvio":2.5,"margem":3.1})"));
  for (const char* diferenca : {R"({"Real":{"delta":4.5,"pct":3.7,"folga":0.9}})",
                                R"({"Indistinguivel":{"delta":0.4,"sobreposicao":2.2}})",
                                R"({"SemRepeticoes":{"falta":"f"}})"})
    EXPECT_TRUE(testes::ida_e_volta<repeticoes::Diferenca>(diferenca)) << diferenca;
}

}  // namespace
}  // namespace quelmo::medicao
