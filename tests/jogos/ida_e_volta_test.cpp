// Every record this area stores or reads back, and the answers it writes in a repeated shape,
// through their readers and writers.
#include <gtest/gtest.h>

#include "comum/ida_e_volta.hpp"
#include "jogos/config_do_motor.hpp"
#include "jogos/crashes_do_fivem.hpp"
#include "jogos/cs2_gsi.hpp"
#include "jogos/fivem.hpp"
#include "jogos/primeiro_plano.hpp"

namespace quelmo::jogos {
namespace {

TEST(IdaEVolta, JogoVisto) {
  EXPECT_TRUE(testes::ida_e_volta<JogoVisto>(
      R"({"nome":"Counter-Strike 2","executavel":"C:\\Jogos\\cs2.exe","primeira_vez":1765000000,"ultima_vez":1765800000,"vezes":42})"));
}

TEST(IdaEVolta, NotasDoFivem) {
  EXPECT_TRUE(testes::ida_e_volta<NotaDoFov>(R"({"pedido":7,"antes":"5","pendente":true,"antes_ausente":true})"));
  EXPECT_TRUE(testes::ida_e_volta<NotaDoContador>(R"({"ligado":true,"antes":"true","pendente":true,"antes_ausente":true})"));
}

TEST(IdaEVolta, RespostasDosJogos) {
  EXPECT_TRUE(testes::ida_e_volta<PainelDoCs2>(
      R"({"instalado":true,"ligado":true,"estado":{"momento":"assistindo","mapa":"de_dust2","mapa_nome":"Dust II",)"
      R"("modo":"competitive","rodada":12,"ha_s":3},"ouvindo":true})"));
  EXPECT_TRUE(testes::ida_e_volta<PainelDoMotor>(
      R"({"id":"cs2","nome":"Counter-Strike 2","arquivo":"C:\\cs2\\video.txt","aberto":true,)"
      R"("previsao":[{"chave":"setting.mat_vsync","antes":"1","depois":"0","por_que":"p"}],"ilegivel":"i",)"
      R"("ficha":"f","historico":"config_motor_cs2","aplicado":true})"));
  EXPECT_TRUE(testes::ida_e_volta<SituacaoDoFovFivem>(
      R"({"atual":4,"pedido":7,"pendente":true,"fivem_aberto":true,"alterado":true,"maximo":9})"));
  EXPECT_TRUE(testes::ida_e_volta<CrashesDoFivem>(
      R"({"crashes":[{"quando":1765800000,"erro":"ERR_MEM","hash":"ab12","memoria_pct":97,"paginacao_livre_mb":512,)"
      R"("veiculo":"adder","minutos_de_jogo":42,"mudancas_antes":["plano_de_energia"]}],)"
      R"("leituras":[{"pista":"MemoriaNoLimite","frase":"f"}],"primeira_mudanca":1765000000,"antes_do_quelmo":1,)"
      R"("depois_do_quelmo":2,"sem_fivem":true})"));
}

}  // namespace
}  // namespace quelmo::jogos
