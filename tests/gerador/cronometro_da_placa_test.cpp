// The GPU cost timer over the recording card: measurements collected oldest first, never waited for.
#include <gtest/gtest.h>

#include "gerador/cronometro.hpp"
#include "simulado/quadros/placa_gravadora.hpp"

namespace quelmo::gerador {
namespace {

// Exercises the GPU timer on a recording card whose flags decide when queries are ready, disjoint
// or refused. `medir` runs the work and leaves a trio of queries pending; `colher` later takes the
// finished ones, adds to the totals and frees their trios.
TEST(CronometroDaPlaca, DezesseisEmVooEODecimoSetimoPerdido) {
  so::simulado::PlacaGravadora placa;
  placa.consultas_prontas = false;
  auto c = CronometroDaPlaca::criar(placa);
  ASSERT_TRUE(c);
  // Sixteen trios of three queries each: 16 × 3 = 48.
  EXPECT_EQ(placa.consultas_vivas(), 48u);
  int trabalhos = 0;
  for (int i = 0; i < 17; ++i) c->medir([&] { ++trabalhos; });
  EXPECT_EQ(trabalhos, 17) << "o trabalho roda mesmo sem trio";
  EXPECT_EQ(c->perdidas, 1u);
  c->colher();
  EXPECT_EQ(c->medidas, 0u) << "nada pronto: nada colhido, nada esperado";
  placa.consultas_prontas = true;
  c->colher();
  EXPECT_EQ(c->medidas, 16u);
  EXPECT_DOUBLE_EQ(c->total_ms, 16.0);
  EXPECT_TRUE(c->tem_trio_livre());
  c->colher();
  EXPECT_EQ(c->medidas, 16u) << "colher sem pendentes não muda nada";
  c.reset();
  EXPECT_EQ(placa.consultas_vivas(), 0u);
}

TEST(CronometroDaPlaca, IntervaloDisjuntoLiberaOTrioSemContar) {
  so::simulado::PlacaGravadora placa;
  auto c = CronometroDaPlaca::criar(placa);
  ASSERT_TRUE(c);
  placa.proxima_disjunta = true;
  c->medir([] {});
  c->medir([] {});
  c->colher();
  EXPECT_EQ(c->medidas, 1u);
  EXPECT_DOUBLE_EQ(c->total_ms, 1.0);
  // Sixteen more fit only if both trios came back; with the disjoint one still held, the last
  // would count as lost.
  for (int i = 0; i < 16; ++i) c->medir([] {});
  EXPECT_EQ(c->perdidas, 0u) << "os dois trios voltaram";
}

TEST(CronometroDaPlaca, ConsultaQueNaoSeCriaDeixaSemCronometro) {
  so::simulado::PlacaGravadora placa;
  // The failure comes partway through the 48 queries, so those already created must be released
  // too.
  placa.consulta_que_falha = 20;
  EXPECT_FALSE(CronometroDaPlaca::criar(placa));
  EXPECT_EQ(placa.consultas_vivas(), 0u);
}

}  // namespace
}  // namespace quelmo::gerador
