// Weighing causes: a background program whose load comes with the stutters is named against
// chance, with the chance, lift and corrected tail worked out here from the fixture by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "travadas/hipoteses.hpp"

namespace quelmo::travadas {
namespace {

using medicao::QuadroDoJogo;
constexpr std::int64_t FREQ = 10'000'000;

double binomial_cauda(int n, int k, double p) {
  double s = 0;
  for (int x = k; x <= n; ++x) s += std::tgamma(n + 1) / (std::tgamma(x + 1) * std::tgamma(n - x + 1)) * std::pow(p, x) * std::pow(1 - p, n - x);
  return s;
}

// 100 s of 5 ms frames with a 40 ms hitch at the first frame on or after each mark.
std::vector<QuadroDoJogo> quadros_com_engasgos(const std::vector<double>& marcas) {
  std::vector<QuadroDoJogo> q;
  std::size_t m = 0;
  for (std::int64_t t = 0; t < 100 * FREQ;) {
    double ms = 5;
    if (m < marcas.size() && t >= static_cast<std::int64_t>(marcas[m] * FREQ)) {
      ms = 40;
      ++m;
    }
    q.push_back({std::nullopt, std::nullopt, t, ms});
    t += static_cast<std::int64_t>(ms / 1000 * FREQ);
  }
  return q;
}

// Samples every 0.5 s from 0 to 100 s; updater.exe at 40 % of the machine in samples 10, 20, ... 200.
std::vector<AmostraNoInstante> amostras() {
  std::vector<AmostraNoInstante> a;
  for (int i = 0; i <= 200; ++i) {
    AmostraNoInstante x;
    x.qpc = static_cast<std::int64_t>(i) * FREQ / 2;
    x.amostra.processos.push_back({"updater.exe", i > 0 && i % 10 == 0 ? 0.4 : 0.0});
    x.amostra.processos.push_back({"Updater.exe", 0.01});  // another name by its bytes
    a.push_back(std::move(x));
  }
  return a;
}

TEST(Hipoteses, ProgramaQueAcompanhaAsTravadasEFortePeloAcaso) {
  std::vector<double> marcas;
  for (int k = 1; k <= 10; ++k) marcas.push_back(5.0 * k - 0.25);  // inside samples 10k
  marcas.insert(marcas.begin() + 1, 7.25);
  marcas.insert(marcas.begin() + 11, 57.25);
  const auto inv = avaliar_hipoteses(quadros_com_engasgos(marcas), amostras(), FREQ, false, 0);
  ASSERT_EQ(inv.episodios.size(), 12u);
  EXPECT_FALSE(inv.abstencao);
  ASSERT_FALSE(inv.avaliacoes.empty());
  const auto& a = inv.avaliacoes.front();
  EXPECT_EQ(a.hipotese, (HipoteseDeTravada{TipoDeHipotese::Processo, "updater.exe"}));
  EXPECT_EQ(a.episodios_com_sinal, 10u);
  EXPECT_EQ(a.episodios_cobertos, 12u);
  // Start times of a 40 ms window that overlap an on sample: 0.54 s each, the last cut at 99.96 s.
  const double d = 0.04, L = 100 - d;
  const double p = (19 * (0.5 + d) + 0.5) / L;
  EXPECT_NEAR(a.taxa_de_base, p, 1e-12);
  EXPECT_NEAR(*a.lift, (10.0 / 12) / p, 1e-12);
  // Only the program hypotheses are measured here: m = 1 ("Updater.exe" never turns on and is no hypothesis).
  EXPECT_NEAR(*a.p_corrigido, binomial_cauda(12, 10, p), 1e-12);
  EXPECT_EQ(a.confianca, ConfiancaDaHipotese::Forte);
  EXPECT_EQ(a.teste, (TesteProposto{TesteProposto::Tipo::AcalmarProcesso, "updater.exe"}));
  EXPECT_TRUE(inv.conclusao.starts_with("Associação forte com o updater.exe usando o processador: 10 de 12 travadas"))
      << inv.conclusao;
  EXPECT_EQ(inv.sem_causa, 2u);
  for (std::size_t i = 1; i < inv.avaliacoes.size(); ++i) {
    EXPECT_EQ(inv.avaliacoes[i].confianca, ConfiancaDaHipotese::NaoMedido);
    EXPECT_EQ(inv.avaliacoes[i].contra.size(), 1u);
  }
}

TEST(Hipoteses, AbstencaoPorPoucosQuadrosOuPoucasTravadas) {
  struct Caso {
    std::size_t quadros;
    std::vector<double> marcas;
    std::string comeco;
  } casos[] = {
      {999, {}, "Só 999 quadros medidos"},
      {0, {10, 30, 50}, "3 travada(s) em 100 s: poucas para apontar uma causa."},
  };
  for (const auto& c : casos) {
    auto q = quadros_com_engasgos(c.marcas);
    if (c.quadros) q.resize(c.quadros);
    const auto inv = avaliar_hipoteses(q, amostras(), FREQ, false, 0);
    ASSERT_TRUE(inv.abstencao);
    EXPECT_TRUE(inv.abstencao->starts_with(c.comeco)) << *inv.abstencao;
    EXPECT_EQ(inv.conclusao, *inv.abstencao);
    for (const auto& a : inv.avaliacoes)
      if (a.confianca != ConfiancaDaHipotese::NaoMedido) { EXPECT_EQ(a.confianca, ConfiancaDaHipotese::Inconclusiva); }
  }
}

TEST(Hipoteses, CaudaDaBinomialDePoisson) {
  const std::vector<double> dez(10, 0.1);
  // Ten covered episodes at p = 0.1 with k = 5: 0.00163..., under 0.01 after six hypotheses, not after seven.
  EXPECT_NEAR(cauda_binomial_de_poisson(dez, 5), binomial_cauda(10, 5, 0.1), 1e-15);
  EXPECT_LT(cauda_binomial_de_poisson(dez, 5) * 6, 0.01);
  EXPECT_GT(cauda_binomial_de_poisson(dez, 5) * 7, 0.01);
  EXPECT_EQ(cauda_binomial_de_poisson(dez, 0), 1);
  const std::vector<double> mistas{0.2, 0.5, 0.9};
  EXPECT_NEAR(cauda_binomial_de_poisson(mistas, 3), 0.2 * 0.5 * 0.9, 1e-15);
}

}  // namespace
}  // namespace quelmo::travadas
