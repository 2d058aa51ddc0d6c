// Every record this area stores or reads back, through its reader and writer.
#include <gtest/gtest.h>

#include "comum/ida_e_volta.hpp"
#include "travadas/julgamento.hpp"
#include "travadas/memoria.hpp"
#include "travadas/veredito_de_dpc.hpp"

namespace quelmo::travadas {
namespace {

// The decision travels as its enumerator's name. razao, ic, driver and windows may be left empty
// by a real test, so each is filled here to take the trip too.
TEST(IdaEVolta, MemoriaDosTestes) {
  EXPECT_TRUE(testes::ida_e_volta<Registro>(
      R"({"quando":1765800000,"jogo":"cs2","processo":"discord.exe","decisao":"PiorouOFps","razao":0.75,"ic":[0.5,0.95],"travadas_normal":12,"minutos_normal":10.5,"travadas_acalmado":6,"minutos_acalmado":11.5,"variacao_do_fps":-2.5,"versao_do_quelmo":"1.2.3","driver":"d","windows":"w"})"));
}

TEST(IdaEVolta, JulgamentoEDrivers) {
  // The window inside the list has its own reader and writer, so one is included, with its side
  // written by name.
  EXPECT_TRUE(testes::ida_e_volta<JulgamentoDoTeste>(
      R"({"janelas":[{"lado":"Acalmado","travadas":3,"minutos":2.5,"fps":144.5,"valida":true,"motivo":"m"}],"travadas_normal":12,"minutos_normal":10.5,"travadas_acalmado":6,"minutos_acalmado":11.5,"razao":0.75,"ic":[0.5,0.95],"dispersao":1.25,"variacao_do_fps":-2.5,"decisao":"Manter","frase":"f"})"));
  // The counts agree with each other: 15 DPCs and 5 ISRs make 20.
  EXPECT_TRUE(testes::ida_e_volta<DriverDpc>(
      R"({"arquivo":"ndis.sys","nome_amigavel":"Rede","categoria":"Rede","atribuicao":"Aproximada","contagem":20,"contagem_dpc":15,"contagem_isr":5,"tempo_total_ms":2.5,"pct_de_um_nucleo":0.25,"maximo_us":1500.5,"p99_ate_us":900.0,"acima_500us":4,"acima_1ms":2,"acima_2ms":1,"abaixo_da_resolucao":3,"nivel":"Pico","acao":"a"})"));
  // The end tick is negative and before the start: ticks are signed and their order is not judged
  // on reading.
  EXPECT_TRUE(testes::ida_e_volta<PicoDpc>(R"({"inicio_qpc":100,"fim_qpc":-5,"arquivo":"ndis.sys","tipo":"Isr","duracao_us":250.5})"));
}

}  // namespace
}  // namespace quelmo::travadas
