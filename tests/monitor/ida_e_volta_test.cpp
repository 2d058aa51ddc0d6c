// Every record this area stores or reads back, through its reader and writer.
#include <gtest/gtest.h>

#include "comum/ida_e_volta.hpp"
#include "monitor/linha_de_base.hpp"

namespace quelmo::monitor {
namespace {

constexpr std::string_view RETRATO =
    R"({"timestamp":1765800000,"idle_cpu_percent":3.5,"idle_ram_gb":7.25,"process_count":212.0,"cpu_single_thread_mops":410.5,"cpu_multi_thread_mops":3120.0,"cpu_frequency_under_load_mhz":4450.0,"scheduler_p99_delay_ms":0.8,"hitches_per_minute":1.5})";

TEST(IdaEVolta, RegistrosDaLinhaDeBase) {
  const std::string delta =
      R"({"key":"cpu_single_thread_mops","label":"Um núcleo","unit":"Mops","before":400.0,"after":410.5,"change_percent":2.6,"verdict":"Improved","explanation":"e"})";
  EXPECT_TRUE(testes::ida_e_volta<BenchmarkSnapshot>(RETRATO));
  EXPECT_TRUE(testes::ida_e_volta<MetricDelta>(delta));
  EXPECT_TRUE(testes::ida_e_volta<BenchmarkComparison>(
      fmt::format(R"({{"before":{0},"after":{0},"metrics":[{1}],"summary":"s"}})", RETRATO, delta)));
  EXPECT_TRUE(testes::ida_e_volta<RespostaDaLinhaDeBase>(fmt::format(R"({{"snapshot":{},"reliable":false,"warning":"w"}})", RETRATO)));
}

}  // namespace
}  // namespace quelmo::monitor
