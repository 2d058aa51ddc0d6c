// Stutters of the live diagnosis: the classes against the median, placing each on the samples'
// timeline and counting what was unusual beside it.
#include "monitor/travadas_ao_vivo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quelmo::monitor {
namespace {

using medicao::AmostraDeContadores;

TEST(TravadasAoVivo, ClassesPelaMediana) {
  struct Caso {
    double quadro, mediana;
    std::optional<Gravidade> g;
  };
  for (const auto& c : {Caso{100, 10, Gravidade::Extremo}, Caso{31, 10, Gravidade::Severo}, Caso{29.9, 10, Gravidade::Perceptivel},
                        Caso{20, 10, Gravidade::Perceptivel}, Caso{19.9, 10, std::nullopt},
                        Caso{12, 4, Gravidade::Perceptivel}, Caso{11.9, 4, std::nullopt}, Caso{100, 0, Gravidade::Extremo},
                        Caso{99, 0, std::nullopt}})
    EXPECT_EQ(classificar_travada(c.quadro, c.mediana), c.g) << c.quadro << " / " << c.mediana;
}

TEST(TravadasAoVivo, QuadrosInvalidosNaoSomamNoInstante) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> tempos = {10, 0, -5, nan, 10, 40};
  const auto a = analisar_travadas(tempos, {}, 0, false, 0);
  ASSERT_EQ(a.travadas.size(), 1u);
  EXPECT_EQ(a.travadas[0], (TravadaAoVivo{60, 40, Gravidade::Severo}));
  EXPECT_EQ(a.sem_causa_visivel, 1u) << "no samples: nothing to blame";
  EXPECT_TRUE(a.pistas.empty());
  EXPECT_EQ(a.com_disco_pct, 0.0);
  const std::vector<double> lisos(50, 16.7);
  const auto l = analisar_travadas(lisos, {}, 0, false, 0);
  EXPECT_TRUE(l.travadas.empty());
  EXPECT_EQ(l.sem_causa_visivel, 0u);
  EXPECT_FALSE(l.com_disco_pct);
}

AmostraDeContadores amostra(std::uint64_t instante, std::optional<double> latencia = 1) {
  AmostraDeContadores a;
  a.instante_ms = instante;
  a.disco_latencia_ms = latencia;
  return a;
}

// Frames of 10 ms with a 40 ms stutter whose instant, plus the base, lands at `alvo`.
std::vector<double> com_travada_em(double alvo_ms, double base) {
  std::vector<double> t;
  double soma = 0;
  while (soma + 10 < alvo_ms - base - 40) {
    t.push_back(10);
    soma += 10;
  }
  t.push_back(alvo_ms - base - soma);  // the stutter frame ends exactly at the target
  for (int i = 0; i < 20; ++i) t.push_back(10);
  return t;
}

TEST(TravadasAoVivo, VizinhosDaTravada) {
  // Samples at 1500, 2000 and 2500 ms; only the one marked slow shows a disk clue.
  struct Caso {
    std::vector<double> tempos;
    double base;
    std::size_t lenta;  // index of the sample with a slow disk
    bool pista;
  };
  const std::vector<double> uma = {10, 10, 10, 1204.5, 10, 10};  // the stutter ends at 1234.5
  for (const auto& c : {Caso{uma, 700, 0, true}, Caso{uma, 700, 1, true}, Caso{uma, 700, 2, false},
                        // T exactly on a sample: that sample and the one before it.
                        Caso{com_travada_em(2000, 0), 0, 1, true}, Caso{com_travada_em(2000, 0), 0, 0, true},
                        Caso{com_travada_em(2000, 0), 0, 2, false},
                        // Before the first sample: only the first; after the last: only the last.
                        Caso{com_travada_em(1000, 0), 0, 0, true}, Caso{com_travada_em(1000, 0), 0, 1, false},
                        Caso{com_travada_em(3000, 2000), 2000, 2, true}, Caso{com_travada_em(3000, 2000), 2000, 1, false}}) {
    std::vector<AmostraDeContadores> s = {amostra(1500), amostra(2000), amostra(2500)};
    s[c.lenta].disco_latencia_ms = 30;
    const auto a = analisar_travadas(c.tempos, s, c.base, false, 0);
    ASSERT_GE(a.travadas.size(), 1u);
    EXPECT_EQ(!a.pistas.empty(), c.pista) << "lenta " << c.lenta << " base " << c.base;
  }
}

TEST(TravadasAoVivo, LimitesDeDiscoEPaginacao) {
  struct Caso {
    std::optional<double> mediana_de, pico;
    bool pista;
  };
  // A neighbour's own reading always gives a median; 20 ms is the floor however quiet the window.
  for (const auto& c : {Caso{10, 25, false}, Caso{10, 30, true}, Caso{0.4, 19, false}, Caso{0.4, 20, true}}) {
    std::vector<AmostraDeContadores> s;
    for (std::uint64_t i = 0; i < 9; ++i) s.push_back(amostra(i * 500, c.mediana_de));
    s[2].disco_latencia_ms = c.pico;  // the stutter's neighbours are samples 2 and 3
    s[3].disco_latencia_ms = c.pico;
    const auto a = analisar_travadas(com_travada_em(1250, 0), s, 0, false, 0);
    EXPECT_EQ(!a.pistas.empty(), c.pista) << c.pico.value_or(-1);
  }
}

TEST(TravadasAoVivo, ProcessoDeSegundoPlanoSoQuandoFogeDoHabito) {
  std::vector<AmostraDeContadores> uma_vez, sempre;
  for (std::uint64_t i = 0; i < 10; ++i) {
    uma_vez.push_back(amostra(i * 500));
    sempre.push_back(amostra(i * 500));
    sempre.back().processos = {{"Discord.exe", 0.10}};
  }
  uma_vez[2].processos = {{"Discord.exe", 0.10}};
  const auto t = com_travada_em(1250, 0);
  const auto a = analisar_travadas(t, uma_vez, 0, false, 0);
  ASSERT_EQ(a.pistas.size(), 1u);
  EXPECT_EQ(a.pistas[0], (Pista{{TipoDeSuspeito::SegundoPlano, "Discord.exe"}, ForcaDaPista::Alta, 1}));
  EXPECT_TRUE(analisar_travadas(t, sempre, 0, false, 0).pistas.empty());
  EXPECT_EQ(travadas_para_json(a)["pistas"].dump(),
            R"([{"suspeito":{"tipo":"SegundoPlano","processo":"Discord.exe"},"forca":"Alta","travadas":1}])");
}

TEST(TravadasAoVivo, ContagemForcaEParteComDisco) {
  // Four stutters 1 s apart; the disk is slow only beside the first, and both its neighbours show it.
  std::vector<double> tempos;
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < 96; ++i) tempos.push_back(10);
    tempos.push_back(40);
  }
  std::vector<AmostraDeContadores> s;
  for (std::uint64_t i = 0; i < 10; ++i) s.push_back(amostra(i * 500));
  s[1].disco_latencia_ms = 40;  // the first stutter ends at 1000 ms: neighbours 500 and 1000
  s[2].disco_latencia_ms = 40;
  s[5].vram_compartilhada_mb = 900;
  for (auto& x : s)
    if (!x.vram_compartilhada_mb) x.vram_compartilhada_mb = 300;
  const auto a = analisar_travadas(tempos, s, 0, true, 8192);
  ASSERT_EQ(a.travadas.size(), 4u);
  ASSERT_EQ(a.pistas.size(), 2u);
  EXPECT_EQ(a.pistas[0], (Pista{{TipoDeSuspeito::Disco, {}}, ForcaDaPista::Media, 1}));
  EXPECT_EQ(a.pistas[1], (Pista{{TipoDeSuspeito::Vram, {}}, ForcaDaPista::Media, 1}));
  EXPECT_EQ(a.sem_causa_visivel, 2u);
  EXPECT_EQ(a.com_disco_pct, 25.0);
  EXPECT_EQ(travadas_para_json(std::nullopt).dump(), "null");
}

}  // namespace
}  // namespace quelmo::monitor
