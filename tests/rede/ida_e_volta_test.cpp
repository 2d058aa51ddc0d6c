// Every record this area stores or reads back, and the answers it writes in a repeated shape,
// through their readers and writers.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "comum/ida_e_volta.hpp"
#include "rede/banda_de_fundo.hpp"
#include "rede/diagnostico_da_conexao.hpp"
#include "rede/fila.hpp"
#include "rede/historico_da_rota.hpp"
#include "rede/prova_da_placa.hpp"
#include "rede/quem_usa.hpp"
#include "rede/servidores_fivem.hpp"
#include "rede/varredura_do_wifi.hpp"

namespace quelmo::rede {
namespace {

TEST(IdaEVolta, RegistrosDaRede) {
  EXPECT_TRUE(testes::ida_e_volta<RegistroDaRota>(
      R"({"quando":1765800000,"hora":21,"dia_da_semana":5,"destino":"185.56.65.1","do_jogo":true,"chegou":true,)"
      R"("mediana_ms":38,"jitter_ms":4.5,"perda_pct":2.5,"veredito":"perda","trecho":"operadora","salto":3,"operadora":"Vivo"})"));
  EXPECT_TRUE(testes::ida_e_volta<EstadoDaBanda>(
      R"({"ligado":true,"aplicado":{"jogo":"cs2.exe","politicas":["QUELMO-onedrive"],"update_antes":{"kind":"Dword","value":45}}})"));
  EXPECT_TRUE(testes::ida_e_volta<EscolhaDoWifi>(R"({"ligado":true})"));
}

TEST(IdaEVolta, RespostasDaRede) {
  EXPECT_TRUE(testes::ida_e_volta<PainelDaVarredura>(R"({"ligado":true,"agindo_em":"cs2.exe","observacao":"o"})"));
  const std::string fase = R"({"ping_ms":48.5,"perda_pct":1.5,"mbps":310.25,"a_mais_ms":30.5,"classe":"Atencao"})";
  EXPECT_TRUE(testes::ida_e_volta<ResultadoDaFila>(
      fmt::format(R"({{"parado":{0},"baixando":{0},"enviando":{0},"frase":"f"}})", fase)));
  EXPECT_TRUE(testes::ida_e_volta<RespostaQuemUsa>(
      R"({"segundos":7,"programas":[{"programa":"steam.exe","envio_mbps":1.5,"recebe_mbps":80.25}],"frase":"f"})"));
  EXPECT_TRUE(testes::ida_e_volta<ProvaDaPlaca>(
      R"({"placa":"Ethernet","tentativas":[{"nome":"Controle de fluxo","desfecho":"VoltaFalhou",)"
      R"("variacao_antes_ms":3.125,"variacao_depois_ms":1.0625,"frase":"t"}],"frase":"f"})"));
  EXPECT_TRUE(testes::ida_e_volta<ServidorMedido>(
      R"({"entrada":"cfx.re/join/abc123","nome":"Cidade","endereco":"203.0.113.9:30120","ping_ms":41.5,)"
      R"("falhas_pct":12.5,"por_proxy":true,"erro":"e"})"));
  const std::string salto =
      R"({"numero":5,"endereco":"2001:db8::1","enviados":10,"respondidos":7,"perda_pct":30.0,"melhor_ms":25,)"
      R"("mediana_ms":26,"pior_ms":31,"jitter_ms":2.5,"trecho":"caminho","asn":64512,"operadora":"Exemplo"})";
  for (const std::string veredito :
       {R"({"tipo":"problema","problema":"variacao","trecho":"caminho","salto":5,"tamanho":12.5,"operadora":"Exemplo"})",
        R"({"tipo":"servidor_nao_responde","ultimo_salto":4})", R"({"tipo":"limpa"})"})
    EXPECT_TRUE(testes::ida_e_volta<ResultadoDaRota>(fmt::format(
        R"({{"destino":"203.0.113.5","chegou":true,"saltos":[{}],"veredito":{},"frase":"f","observacao":"o","atribuicao":"a"}})",
        salto, veredito)));
  EXPECT_TRUE(testes::ida_e_volta<RedeWifi>(
      R"({"ssid":"Casa","banda":"5 GHz","canal":36,"rssi_dbm":-48,"sinal":"Forte","qualidade":90,"padrao":"Wi-Fi 6",)"
      R"("recepcao_mbps":866,"envio_mbps":433})"));
  EXPECT_TRUE(testes::ida_e_volta<Vizinhanca>(
      R"({"mesmo_canal":3,"sobrepostas":2,"total_ouvidas":9,"melhor_canal":{"canal":11,"disputando":1,"no_seu":4}})"));
  EXPECT_TRUE(testes::ida_e_volta<AchadoDeRede>(R"({"gravidade":"Atencao","frase":"f"})"));
}

}  // namespace
}  // namespace quelmo::rede
