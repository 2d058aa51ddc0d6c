// The FPS guard's probes and the pacing rules of the main loop, on made-up frame times.
#include <gtest/gtest.h>

#include <cmath>

#include "gerador/guarda_de_fps.hpp"

namespace quelmo::gerador {
namespace {

// Runs the guard from `ate_agora` to `fim` in 1 ms steps; the game presents `com` frames per second while
// the generator runs and `sem` while it pauses. Answers the losses and the probe start times.
struct Percurso {
  std::vector<double> perdas;
  std::vector<double> sondas;
};

Percurso percorrer(GuardaDeFps& g, double inicio, double fim, double com, double sem, bool pela_captura = false) {
  Percurso r;
  double proximo_quadro = inicio;
  for (double t = inicio; t < fim; t += 0.001) {
    const double fps = g.sem_gerador() ? sem : com;
    if (t >= proximo_quadro) {
      pela_captura ? g.quadro_capturado(t) : g.quadro_do_jogo(t);
      proximo_quadro += 1.0 / fps;
    }
    const auto antes = g.estado();
    const PassoDaGuarda p = g.passo(t);
    if (antes == GuardaDeFps::Esperando && g.estado() == GuardaDeFps::ComGerador) r.sondas.push_back(t);
    if (p.tipo == PassoDaGuarda::Tipo::Perda) r.perdas.push_back(p.razao);
  }
  return r;
}

TEST(GuardaDeFps, RazaoMediaAbaixoDe096EPerda) {
  struct Caso {
    double com, sem;
    bool perde;
  };
  for (const Caso& c : {Caso{60, 64, true}, Caso{97, 100, false}, Caso{100, 100, false}, Caso{120, 100, false}}) {
    GuardaDeFps g(true);
    const Percurso p = percorrer(g, 0, 40, c.com, c.sem);
    EXPECT_EQ(g.amostras().size(), 3u) << c.com;
    if (c.perde) {
      ASSERT_EQ(p.perdas.size(), 1u);
      EXPECT_NEAR(p.perdas[0], 60.0 / 64.0, 0.01);
    } else {
      EXPECT_TRUE(p.perdas.empty()) << c.com << "/" << c.sem << " " << *g.media();
    }
  }
}

TEST(GuardaDeFps, JogoLentoNaoDaAmostraEAsSondasSeEspacam) {
  GuardaDeFps g(true);
  const Percurso p = percorrer(g, 0, 200, 12, 12);
  EXPECT_TRUE(g.amostras().empty());
  // 5 s, then each probe (8 s long) waits 10, 20, 40, 80 s more.
  ASSERT_GE(p.sondas.size(), 4u);
  EXPECT_NEAR(p.sondas[0], 5.0, 0.01);
  for (std::size_t i = 1; i < p.sondas.size(); ++i)
    EXPECT_NEAR(p.sondas[i] - p.sondas[i - 1], 8.0 + 5.0 * std::pow(2.0, static_cast<double>(i)), 0.02) << i;
}

TEST(GuardaDeFps, RecomecoDoModoLeveZeraAsAmostras) {
  GuardaDeFps g(true);
  ASSERT_EQ(percorrer(g, 0, 40, 60, 64).perdas.size(), 1u);
  g.recomecar(40);
  EXPECT_TRUE(g.amostras().empty());
  EXPECT_EQ(g.proxima(), 40);
  // Still losing in light mode: a second loss, which the loop turns into the shut-off.
  EXPECT_EQ(percorrer(g, 40, 80, 60, 64).perdas.size(), 1u);
}

TEST(GuardaDeFps, PresentMonCegoCaiParaACapturaUmaVez) {
  GuardaDeFps g(true);
  int quedas = 0;
  for (double t = 0; t < 30; t += 0.01) {
    g.quadro_capturado(t);  // 100 captures a second, nothing from PresentMon
    if (g.conferir_cegueira(t)) ++quedas;
    (void)g.passo(t);
  }
  EXPECT_EQ(quedas, 1);
  EXPECT_FALSE(g.sessao_do_jogo_aberta());
}

TEST(GuardaDeFps, ContagemPelaCapturaRecusaJanelaAnteriorAQueda) {
  GuardaDeFps g(true);
  for (double t = 0; t < 10; t += 0.01) g.quadro_capturado(t);
  g.cair_para_captura(5.0);
  EXPECT_FALSE(g.contar(4.0, 6.0));
  EXPECT_EQ(g.contar(6.0, 7.0).value_or(0), 100u);
  GuardaDeFps sem_sessao(false);
  EXPECT_EQ(sem_sessao.contar(0, 1).value_or(99), 0u);
}

TEST(AdaptacaoDoMultiplicador, SegueOTetoDaTelaDepoisDeDuasAtualizacoes) {
  struct Caso {
    double r;
    std::uint8_t teto;
    std::uint32_t hz;
    bool sem_limite;
    std::uint8_t final;
  };
  for (const Caso& c : {Caso{60, 4, 144, false, 2}, Caso{60, 4, 60, false, 1}, Caso{60, 4, 144, true, 4},
                        Caso{60, 4, 0, false, 4}, Caso{30, 4, 144, false, 4}, Caso{0.5, 4, 144, false, 4}}) {
    AdaptacaoDoMultiplicador a{.em_uso = c.teto};
    a.atualizar(c.r, c.teto, c.hz, c.sem_limite);
    EXPECT_EQ(a.em_uso, c.teto) << "one update never changes it";
    a.atualizar(c.r, c.teto, c.hz, c.sem_limite);
    EXPECT_EQ(a.em_uso, c.final) << c.r << " fps, " << c.hz << " Hz";
  }
}

TEST(AdaptacaoDoMultiplicador, PedidosAlternadosNaoMudamNada) {
  AdaptacaoDoMultiplicador a{.em_uso = 4};
  a.atualizar(60, 4, 144, false);  // asks 2
  a.atualizar(30, 4, 144, false);  // asks 4 again
  a.atualizar(60, 4, 144, false);
  EXPECT_EQ(a.em_uso, 4);
}

TEST(EstimativaDoIntervalo, SoEntre2E50ms) {
  EstimativaDoIntervalo e;
  e.novo_real(0.0166);
  e.novo_real(0.0170);
  EXPECT_NEAR(*e.valor, 0.2 * 0.0170 + 0.8 * 0.0166, 1e-9);
  e.novo_real(0.001);  // a repeat at once changes nothing
  EXPECT_TRUE(e.valor);
  e.novo_real(0.040);  // far from the estimate: taken as it is
  EXPECT_NEAR(*e.valor, 0.040, 1e-12);
  e.novo_real(0.083);  // under 20 fps: no estimate, so no generation
  EXPECT_FALSE(e.valor);
}

TEST(ContagemAutomatica, AlvoVezesIntervaloComSobra) {
  double sobra = 0;
  // 150 Hz over a 64 fps game: 2.34375 a frame on average, the carry keeping the total whole.
  int total = 0;
  std::vector<int> cada;
  for (int i = 0; i < 8; ++i) cada.push_back(contagem_automatica(150, 1.0 / 64, sobra, 6));
  for (int n : cada) total += n;
  EXPECT_EQ(total, 18);
  EXPECT_EQ(cada, (std::vector<int>{2, 2, 3, 2, 2, 3, 2, 2}));
  sobra = 0;
  EXPECT_EQ(contagem_automatica(0, 1.0 / 60, sobra, 6), 1);
  EXPECT_EQ(contagem_automatica(144, std::nullopt, sobra, 6), 1);
  EXPECT_EQ(contagem_automatica(1000, 1.0 / 30, sobra, 3), 3);
}

}  // namespace
}  // namespace quelmo::gerador
