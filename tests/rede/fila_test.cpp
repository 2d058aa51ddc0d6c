// The bufferbloat test: each loaded phase against the idle median, the classes' limits, the sentence's
// choice of words and number, and a run over the simulated PC's ping model.
#include <gtest/gtest.h>

#include "rede/fila.hpp"
#include "rede/pings.hpp"
#include "so/plataforma.hpp"
#include "so/simulado/maquina.hpp"
#include "so/simulado/maquina_de_teste.hpp"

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

class FilaNoPc : public ::testing::Test {
 protected:
  void usar(so::simulado::MaquinaDeTeste m) {
    guarda_.reset();
    pc_ = m.criar();
    guarda_ = std::make_unique<so::GuardaDePlataforma>(pc_.plataforma);
  }
  so::simulado::MaquinaPronta pc_;
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
};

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
  const auto j = rede::fila_para_json(*r);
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

}  // namespace
}  // namespace quelmo::testes
