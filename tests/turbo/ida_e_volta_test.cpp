// Every record this area stores or reads back, through its reader and writer.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "comum/ida_e_volta.hpp"
#include "turbo/receita.hpp"
#include "turbo/resultados_cpuset.hpp"

namespace quelmo::turbo {
namespace {

TEST(IdaEVolta, ReceitasDoTurbo) {
  constexpr std::string_view receita =
      R"({"gargalo":"Processador","escala":"Equilibrado","multiplicador":2,"energia":true,"memoria":true,"explicacao":"e"})";
  // Doubled braces come out of fmt::format as single ones, while the inserted recipe keeps its
  // own, so one literal is reused inside the profile and then inside the set of profiles.
  const std::string perfil =
      fmt::format(R"({{"receita":{},"fps_antes":120.5,"medido_em":1765800000,"prova":"Piorou"}})", receita);
  EXPECT_TRUE(testes::ida_e_volta<Receita>(receita));
  EXPECT_TRUE(testes::ida_e_volta<Perfil>(perfil));
  EXPECT_TRUE(testes::ida_e_volta<Perfis>(fmt::format(R"({{"jogos":{{"cs2":{}}},"menor_atraso":{{"cs2":true}}}})", perfil)));
}

TEST(IdaEVolta, ResultadoDosNucleos) {
  // The two differences use different variants, Real with its folga and Indistinguivel with its
  // sobreposicao, so one record takes both tagged forms through the trip.
  EXPECT_TRUE(testes::ida_e_volta<ResultadoCpuSet>(
      R"({"executavel":"cs2.exe","quando":1765800000,"escolha":"SoDesempenho","fps_todos":200.5,"fps_desempenho":210.5,"low_todos":120.5,"low_desempenho":130.5,"diferenca_fps":{"Real":{"delta":10.0,"pct":5.0,"folga":2.5}},"diferenca_low":{"Indistinguivel":{"delta":1.5,"sobreposicao":0.5}}})"));
}

}  // namespace
}  // namespace quelmo::turbo
