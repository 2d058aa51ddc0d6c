// The bufferbloat test: each loaded phase against the idle median, the classes' limits, the sentence's
// choice of words and number, and a run over the simulated PC's ping model.
#include <gtest/gtest.h>

#include "../comum/servidor_substituto.hpp"
#include "comum/na_maquina_de_teste.hpp"
#include "rede/fila.hpp"
#include "rede/pedidos_https.hpp"
#include "rede/pings.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::testes {
namespace {

using rede::ClasseDaFila;
using rede::MedidaDaFase;

MedidaDaFase com_a_mais(std::optional<double> a) {
  MedidaDaFase f;
  f.a_mais_ms = a;
  return f;
}

TEST(Fila, FaseContraOParado) {
  const rede::SerieDePing serie = {20, std::nullopt, 30, 40};
  struct Caso {
    std::optional<double> mbps;
    double parado;
    std::optional<double> a_mais;
    std::optional<ClasseDaFila> classe;
  } casos[] = {
      {100.0, 10.0, 20.0, ClasseDaFila::Boa},
      {0.5, 10.0, std::nullopt, std::nullopt},
      {0.51, 10.0, 20.0, ClasseDaFila::Boa},
      {std::nullopt, 10.0, std::nullopt, std::nullopt},
      {50.0, 45.0, 0.0, ClasseDaFila::Boa},  // lower than idle: never below 0
  };
  for (const auto& c : casos) {
    const auto f = rede::medir_fase(serie, c.mbps, c.parado);
    EXPECT_EQ(f.ping_ms, std::optional<double>(30.0));
    EXPECT_DOUBLE_EQ(f.perda_pct, 25.0);
    EXPECT_EQ(f.a_mais_ms, c.a_mais);
    EXPECT_EQ(f.classe, c.classe);
  }
  const auto vazia = rede::medir_fase({}, 90.0, 10);
  EXPECT_EQ(vazia.ping_ms, std::nullopt);
  EXPECT_EQ(vazia.perda_pct, 0);
  EXPECT_EQ(vazia.a_mais_ms, std::nullopt);
  EXPECT_EQ(rede::classe_da_fila(30), ClasseDaFila::Boa);
  EXPECT_EQ(rede::classe_da_fila(30.01), ClasseDaFila::Atencao);
  EXPECT_EQ(rede::classe_da_fila(100), ClasseDaFila::Atencao);
  EXPECT_EQ(rede::classe_da_fila(100.01), ClasseDaFila::Ruim);
}

TEST(Fila, Frase) {
  struct Caso {
    std::optional<double> baixando, enviando;
    const char* comeco;
  } casos[] = {
      {std::nullopt, std::nullopt, "Não deu para encher a linha (sem conexão com o servidor de teste): o teste não mediu a fila."},
      {30.0, 12.0, "A sua internet aguenta carga: o ping sobe no máximo 30 ms com a linha cheia."},
      {30.5, std::nullopt, "Com a linha cheia o ping sobe 30 ms baixando. Dá para sentir"},
      {31.5, 31.5, "Com a linha cheia o ping sobe 32 ms enviando."},
      {100.0, 2.0, "Com a linha cheia o ping sobe 100 ms baixando."},
      {std::nullopt, 100.5, "É fila no modem (bufferbloat): com a linha cheia o ping sobe 100 ms enviando."},
      {25.0, 140.0,
       "É fila no modem (bufferbloat): com a linha cheia o ping sobe 140 ms enviando. Nenhum ajuste do PC resolve isso; o "
       "que resolve é ligar o SQM (\"QoS inteligente\") no roteador"},
  };
  for (const auto& c : casos) {
    const auto f = rede::frase_da_fila(com_a_mais(c.baixando), com_a_mais(c.enviando));
    EXPECT_TRUE(f.starts_with(c.comeco)) << f;
  }
}

class FilaNoPc : public quelmo::teste::NaMaquinaDeTeste {};

TEST_F(FilaNoPc, SemCargaOuSemPing) {
  usar(so::simulado::MaquinaDeTeste());
  int cargas = 0;
  const rede::CargaDaFila nada = [&]() -> std::optional<double> {
    ++cargas;
    return std::nullopt;
  };
  auto r = rede::medir_fila(nada, nada);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(cargas, 2);
  EXPECT_TRUE(r->parado.ping_ms);
  EXPECT_EQ(r->parado.mbps, std::nullopt);
  EXPECT_TRUE(r->baixando.ping_ms);
  EXPECT_EQ(r->enviando.classe, std::nullopt);
  EXPECT_EQ(r->frase, "Não deu para encher a linha (sem conexão com o servidor de teste): o teste não mediu a fila.");
  const auto j = json::escrever(*r);
  EXPECT_TRUE(j["parado"]["a_mais_ms"].is_null());
  EXPECT_TRUE(j["baixando"]["mbps"].is_null());

  usar(so::simulado::MaquinaDeTeste().com([](so::simulado::EstadoDaMaquina& e) { e.rede.ping.perda_pct = 100; }));
  cargas = 0;
  r = rede::medir_fila(nada, nada);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "O " + rede::alvo_do_ping().texto() +
                           " não respondeu ao ping: sem internet, ou a rede bloqueia ping. O teste precisa dos dois.");
  EXPECT_EQ(cargas, 0);  // no load was started
}

// The loads against a stand-in speed-test host: what goes out, what counts, what ends a load.
TEST_F(FilaNoPc, CargasContraOServicoDeTeste) {
  // Real time: sending each 4 MB body to the stand-in takes real time that a faster clock would stretch
  // past its 8 s window on a loaded machine; it also keeps the stand-in's 2 s pieces apart from the
  // client's 2 s wait.
  usar(so::simulado::MaquinaDeTeste().fator_do_relogio(1).relogio_de_parede());
  const std::string host(rede::host_do_teste_de_velocidade());
  auto& https = *so::plataforma().https;
  // No such host on this machine: neither load counts anything.
  EXPECT_EQ(rede::medir_download(https, host), std::nullopt);
  EXPECT_EQ(rede::medir_envio(https, host), std::nullopt);

  teste::ServidorSubstituto s(pc_.maquina->relogio_compartilhado());
  teste::mapear(*pc_.maquina, host, s);
  // Half a megabyte in ten pieces over 2 s, the status not looked at; then uploads that are refused.
  s.rota("GET", "/__down", {.status = 500, .corpo = std::string(500'000, 'x'), .tipo = "application/octet-stream",
                            .corpo_completo_em = std::chrono::seconds(2)});
  s.rota("POST", "/__up", {.status = 503});
  const auto baixado = rede::medir_download(https, host);
  ASSERT_TRUE(baixado);
  // The body took at least 2 s of machine time to come.
  EXPECT_GT(*baixado, 0.0);
  EXPECT_LE(*baixado, 500'000 * 8 / 2.0 / 1e6);
  EXPECT_EQ(rede::medir_envio(https, host), std::nullopt);
  auto pedidos = s.pedidos();
  ASSERT_EQ(pedidos.size(), 2u);  // a refused upload is not sent again
  EXPECT_EQ(pedidos[0].verbo, "GET");
  EXPECT_EQ(pedidos[0].alvo, "/__down?bytes=250000000");
  EXPECT_EQ(pedidos[0].cabecalho("User-Agent"), "QUELMO/4.0.1");
  EXPECT_EQ(pedidos[1].alvo, "/__up");
  EXPECT_EQ(pedidos[1].corpo, std::string(4'000'000, '\0'));

  // Acknowledged uploads go on one after another until 8 s have passed.
  s.rota("POST", "/__up", {.status = 200, .corpo = "ok", .cabecalhos_em = std::chrono::seconds(2)});
  const auto enviado = rede::medir_envio(https, host);
  ASSERT_TRUE(enviado);
  pedidos = s.pedidos();
  const auto envios = std::count_if(pedidos.begin(), pedidos.end(), [](const auto& p) { return p.verbo == "POST"; }) - 1;
  EXPECT_GE(envios, 2);
  EXPECT_LE(envios, 4);
  EXPECT_LE(*enviado, 4'000'000 * 8 / 2.0 / 1e6);

  // A download whose first piece is 4 s away ends at the 2 s wait, having counted nothing (the 8 s
  // window alone would have counted the piece that came at 4 s).
  s.rota("GET", "/__down", {.corpo = std::string(1'000'000, 'x'), .tipo = "application/octet-stream",
                            .corpo_completo_em = std::chrono::seconds(40)});
  EXPECT_EQ(rede::medir_download(https, host), std::nullopt);
}

// The load template's speed-test host fills the line: 25 ms more while downloading, 140 ms while
// uploading at 10 Mb/s.
TEST_F(FilaNoPc, LinhaCheiaPeloHostDeTeste) {
  // Real time: the test host's transfers run on the host's clock, the pings beside them on the machine's.
  usar(so::simulado::MaquinaDeTeste("rede-carga").fator_do_relogio(1));
  const auto r = rede::medir_fila_pela_internet();
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(r->baixando.a_mais_ms && r->enviando.a_mais_ms) << r->frase;
  EXPECT_NEAR(*r->baixando.a_mais_ms, 25, 5);
  EXPECT_EQ(r->baixando.classe, ClasseDaFila::Boa);
  EXPECT_NEAR(*r->enviando.a_mais_ms, 140, 5);
  EXPECT_EQ(r->enviando.classe, ClasseDaFila::Ruim);
  // Two whole uploads of 4 MB count; the third is cut off by its limit.
  ASSERT_TRUE(r->enviando.mbps);
  EXPECT_LE(*r->enviando.mbps, 2 * 32.0 / 8.0);
  EXPECT_TRUE(r->frase.starts_with("É fila no modem (bufferbloat): com a linha cheia o ping sobe ")) << r->frase;
  EXPECT_NE(r->frase.find(" ms enviando."), std::string::npos) << r->frase;
  std::vector<std::string> caminhos;
  for (const auto& p : pc_.maquina->copia().rede.pedidos_aos_modelos)
    if (p.host == rede::host_do_teste_de_velocidade()) caminhos.push_back(p.verbo + " " + p.caminho);
  ASSERT_GE(caminhos.size(), 2u);
  EXPECT_EQ(caminhos[0], "GET /__down?bytes=250000000");
  EXPECT_EQ(caminhos[1], "POST /__up");
}

TEST_F(FilaNoPc, SemClienteNaoMedeNada) {
  usar(so::simulado::MaquinaDeTeste());
  pc_.plataforma->https.reset();
  const auto r = rede::medir_fila_pela_internet();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "não consegui preparar a conexão");
}

}  // namespace
}  // namespace quelmo::testes
