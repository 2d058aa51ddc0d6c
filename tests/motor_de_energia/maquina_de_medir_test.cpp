/*
 * Pins how a candidate is measured: bursts of work become a response summary and a curve, frame
 * times become a rate with its lows, and medir_candidato joins these with processor samples. The
 * summaries are fed hand-built numbers whose results can be worked out on paper. medir_candidato
 * gets its sources as lambdas on a Maquina, which scripts the answers and records the calls, so
 * that object must outlive the tools made from it. The runs cover a game found by name, frame
 * sources that fail and the synthetic load used when no name is given.
 */
#include "motor_de_energia/maquina_de_medir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

namespace quelmo::motor_de_energia {
namespace {

// `lentas` slices at `inicio`, the rest at `sustentado`.
std::vector<double> rajada(std::size_t n, double inicio, double sustentado, std::size_t lentas) {
  std::vector<double> b(n, sustentado);
  // The second bound keeps the write inside the vector when `lentas` is larger than `n`.
  for (std::size_t i = 0; i < lentas && i < n; ++i) b[i] = inicio;
  return b;
}

// A burst counts from 10 slices up and only if it did some work: 9 slices or all zeros are
// dropped, and with none left the summary is unset instead of zero.
TEST(RespostaDasRajadas, CasosDoResumo) {
  struct Caso {
    const char* nome;
    std::vector<std::vector<double>> rajadas;
    std::optional<RespostaMedida> esperado;
  };
  // The reach is the end of the first slice at 90% of the sustained level, at 2 ms a slice: 4 slow
  // slices give (4 + 1) * 2 = 10 ms, 5 give 12, 6 give 14. Sorted, index 4/2 = 2 picks 14, and the
  // burst with 30 slow slices does not pull it up. For the spread, levels 100 and 300 have mean
  // 200 and population deviation 100, which is 50%.
  const std::vector<Caso> casos = {
      {"alcances 10, 12, 14 e 30 ms: o indice n/2 da lista ordenada",
       {rajada(200, 50, 100, 4), rajada(200, 50, 100, 30), rajada(200, 50, 100, 5), rajada(200, 50, 100, 6)},
       RespostaMedida{14, 50, 100, 0, 4}},
      {"primeira fatia acima de 1,5 vez o sustentado fica em 150", {rajada(200, 200, 100, 1)},
       RespostaMedida{2, 150, 100, 0, 1}},
      {"curta demais e parada ficam de fora", {rajada(9, 1, 1, 0), rajada(50, 0, 0, 0), rajada(20, 80, 100, 2)},
       RespostaMedida{6, 80, 100, 0, 1}},
      {"dispersao e o desvio populacional sobre a media", {rajada(100, 100, 100, 0), rajada(100, 300, 300, 0)},
       RespostaMedida{2, 100, 200, 50, 2}},
      {"sustentado pela mediana do fim, nao pela media", {[] {
         auto b = rajada(100, 10, 100, 70);
         b[99] = 1000;  // one outlier in the tail moves the mean, not the median
         return b;
       }()},
       RespostaMedida{142, 10, 100, 0, 1}},
      {"nenhuma rajada aproveitavel", {rajada(9, 1, 1, 0), rajada(50, 0, 0, 0)}, std::nullopt},
      {"nenhuma rajada", {}, std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(resumir_rajadas(c.rajadas).resposta, c.esperado);
  }
}

TEST(CurvaDasRajadas, MediaFatiaAFatiaAteAMenorRajadaContandoAsDescartadas) {
  // The 5-slice burst is too short for the summary but still cuts the curve to 5 points.
  const auto r = resumir_rajadas({rajada(20, 0, 100, 1), rajada(10, 100, 100, 0), rajada(5, 50, 100, 3)});
  // Slice 0 is (0 + 100 + 50) / 3 = 50, slices 1 and 2 are (100 + 100 + 50) / 3 = 83.3, and from
  // slice 3 on all three bursts are at 100. Points are rounded to one decimal.
  EXPECT_EQ(r.curva_pct, (std::vector<double>{50, 83.3, 83.3, 100, 100}));
  ASSERT_TRUE(r.resposta);
  EXPECT_EQ(r.resposta->rajadas, 2u);

  // A burst without any work gives no curve at all, not a line of zeros.
  EXPECT_TRUE(resumir_rajadas({rajada(20, 0, 0, 0)}).curva_pct.empty());
  EXPECT_TRUE(resumir_rajadas({}).curva_pct.empty());
}

// Needs 100 usable times, and only finite ones above zero are usable. The vector holds 103 entries
// at the first check, yet 98 + 1 = 99 count, so there is no result.
TEST(QuadrosDoCandidato, CemTemposUteisEPioresQuadros) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> t(98, 10.0);
  t.push_back(40);
  for (double lixo : {0.0, -5.0, inf, nan}) t.push_back(lixo);
  EXPECT_EQ(resumir_quadros_do_candidato(60, t), std::nullopt) << "99 usable times";

  // The hundredth usable time. One percent of 100 is one frame, the 40 ms one, so both lows are
  // 1000 / 40 = 25; p99 is the next worst, 12 ms, and the rate 61.25 rounds to 61.3.
  t.push_back(12);
  // The rate passed in is kept, not recomputed; one worst frame sets both lows.
  EXPECT_EQ(resumir_quadros_do_candidato(61.25, t), (Quadros{61.3, 25, 25, 12}));

  // 1000 times in all. The worst 1% is ten frames, 5 * 30 + 5 * 20 = 250 ms, mean 25 ms, so 40
  // fps. The worst 0.1% is one frame of 30 ms, so 33.3 fps. p99 falls among the 20 ms frames.
  std::vector<double> mil(985, 10.0);
  mil.insert(mil.end(), 10, 20.0);
  mil.insert(mil.end(), 5, 30.0);
  EXPECT_EQ(resumir_quadros_do_candidato(100, mil), (Quadros{100, 40, 33.3, 20}));
}

// With an even count the upper of the two middle values is taken, not their mean: 1, 2, 3, 4 gives
// index 4/2 = 2, which is 3. An empty list gives 0, so a caller that must tell "none" from zero
// has to check first.
TEST(MedianaDoMotor, MeioDeCimaEVazio) {
  EXPECT_EQ(mediana_do_motor({}), 0);
  EXPECT_EQ(mediana_do_motor({3, 1, 2}), 2);
  EXPECT_EQ(mediana_do_motor({4, 1, 3, 2}), 3);
}

// A scripted machine: what each source answers and how often it was asked.
struct Maquina {
  // Taken only by `gargalo` and `amostrar`. The other lambdas touch their counters without it and
  // rely on being called by one thread at a time.
  std::mutex trava;
  std::vector<so::Duracao> sonos;
  std::vector<std::uint32_t> cargas;  // seconds asked of the synthetic load
  int presentmon = 0, canal_antigo = 0, gargalos = 0, amostradores = 0;
  // The two frame sources fail with an error value, the probe by throwing.
  bool presentmon_falha = false, canal_antigo_falha = false, sonda_falha = false;
  std::optional<ProcessoMedido> processo = ProcessoMedido{42, "cs2.exe"};
  // Stays empty if the look-up is never called, which the synthetic case checks.
  std::string procurado;

  // The lambdas hold `this`, so the Maquina must stay alive and in place while the tools are used;
  // the mutex already keeps it from being copied.
  FerramentasDeMedicao ferramentas() {
    FerramentasDeMedicao f;
    f.dormir = [this](so::Duracao d) { sonos.push_back(d); };
    f.sondar_resposta = [this]() -> std::vector<std::vector<double>> {
      if (sonda_falha) throw std::runtime_error("sonda");
      // One burst with four slow slices: a reach of 10 ms and a curve of 200 points.
      return {rajada(200, 50, 100, 4)};
    };
    f.achar_processo = [this](std::string_view t) {
      procurado = std::string(t);
      return processo;
    };
    f.presentmon = [this](std::uint32_t pid, const std::string& nome, std::uint64_t) -> Resultado<QuadrosDaRepeticao> {
      EXPECT_EQ(pid, 42u);
      EXPECT_EQ(nome, "cs2.exe");
      // Counted before the failure check, so tries that fail show up too.
      ++presentmon;
      if (presentmon_falha) return std::unexpected(std::string("sem PresentMon"));
      // Gives 101.04, 102.04 and so on, which tells repetitions apart and shows the rounding. 60
      // times are fewer than the 100 a frame summary needs, so there is a summary only if the
      // times of several repetitions are pooled.
      return QuadrosDaRepeticao{100.0 + presentmon + 0.04, std::vector<double>(60, 10.0)};
    };
    f.canal_antigo = [this](std::uint32_t, const std::string&, std::uint64_t) -> Resultado<QuadrosDaRepeticao> {
      ++canal_antigo;
      if (canal_antigo_falha) return std::unexpected(std::string("a sessão de quadros não abriu"));
      return QuadrosDaRepeticao{50, std::vector<double>(60, 20.0)};
    };
    f.gargalo = [this](std::uint64_t) -> std::optional<UsoDuranteOJogo> {
      std::lock_guard l(trava);
      ++gargalos;
      // Grows by 10 with each call, so the value in the result tells which repetition it came
      // from.
      return UsoDuranteOJogo{10.0 * gargalos, 90};
    };
    // Returns two samples at once without looking at the stop signal, so the sample count in the
    // result is twice the number of repetitions.
    f.amostrar = [this](medicao::SinalDeParada&) {
      {
        std::lock_guard l(trava);
        ++amostradores;
      }
      medicao::AmostraDoProcessador a;
      a.desempenho_pct = 100;
      a.frequencia_mhz = 4000;
      a.uso_pct = 50;
      return std::vector<medicao::AmostraDoProcessador>{a, a};
    };
    // An arbitrary number that `carga_sintetica` checks for, to prove the calibration is handed
    // on.
    f.unidades_por_fatia = [] { return std::uint64_t{7}; };
    f.carga_sintetica = [this](std::uint32_t s, std::uint64_t u) {
      EXPECT_EQ(u, 7u);
      cargas.push_back(s);
      medicao::RajadasMedidas r;
      // Zero seconds give no rate and no times; otherwise 200 cycles a second of 5 ms each, which
      // is well over 100 times after one second.
      r.ciclos_por_segundo = s == 0 ? 0 : 200;
      r.ciclos_ms.assign(s * 200, 5.0);
      return r;
    };
    return f;
  }
};

// The repetitions asked for are held between 1 and 5: 9 become 5 and 0 becomes 1.
TEST(MedirCandidato, JogoPorRepeticoesComUsoDaUltima) {
  Maquina m;
  const auto r = medir_candidato(m.ferramentas(), "b", std::string("cs2"), 20, 9);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(m.procurado, "cs2");
  // One pause of 3 seconds for the whole measurement, not one per repetition.
  EXPECT_EQ(m.sonos, (std::vector<so::Duracao>{std::chrono::seconds(3)}));
  EXPECT_EQ(m.presentmon, 5) << "9 repetitions are 5";
  EXPECT_EQ(m.amostradores, 5);
  const auto& res = r->resultado;
  EXPECT_EQ(res.candidato, "b");
  // The sources gave 101.04 to 105.04; each entry is rounded on its own.
  EXPECT_EQ(res.fps_repeticoes, (std::vector<double>{101, 102, 103, 104, 105}));
  ASSERT_TRUE(res.quadros);
  EXPECT_EQ(res.quadros->fps, 103);  // mean of the unrounded rates
  EXPECT_FALSE(res.quadros_sinteticos);
  // The fifth answer, 10 * 5; a mean over the repetitions would be 30.
  EXPECT_EQ(res.uso_cpu_pct, 50);
  EXPECT_EQ(res.gpu_pct, 90);
  ASSERT_TRUE(res.cpu);
  // Five repetitions of two samples each, summed up together.
  EXPECT_EQ(res.cpu->amostras, 10u);
  EXPECT_EQ(res.resposta->ate_90_ms, 10);
  EXPECT_EQ(r->curva_pct.size(), 200u);

  Maquina uma;
  ASSERT_TRUE(medir_candidato(uma.ferramentas(), "b", std::string("cs2"), 20, 0));
  EXPECT_EQ(uma.presentmon, 1) << "0 repetitions are 1";
}

TEST(MedirCandidato, FontesDeQuadrosQueFalham) {
  Maquina recai;
  recai.presentmon_falha = true;
  auto r = medir_candidato(recai.ferramentas(), "a", std::string("cs2"), 10, 2);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(recai.presentmon, 2) << "each repetition tries PresentMon again";
  EXPECT_EQ(recai.canal_antigo, 2);
  EXPECT_EQ(r->resultado.fps_repeticoes, (std::vector<double>{50, 50}));

  // With both sources failing, the error returned is that of the second one, and the measurement
  // stops in the first of the three repetitions.
  Maquina nenhuma;
  nenhuma.presentmon_falha = true;
  nenhuma.canal_antigo_falha = true;
  r = medir_candidato(nenhuma.ferramentas(), "a", std::string("cs2"), 10, 3);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "a sessão de quadros não abriu");
  EXPECT_EQ(nenhuma.canal_antigo, 1);

  // No process means an error before any frame source is asked. The text shows the game's title,
  // not the name typed, and the leading space in " cs2" does not get in the way.
  Maquina fechado;
  fechado.processo = std::nullopt;
  r = medir_candidato(fechado.ferramentas(), "a", std::string(" cs2"), 10, 1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Não encontrei Counter-Strike 2 aberto. Abra o jogo para medir com ele.");
  EXPECT_EQ(fechado.sonos.size(), 1u) << "the pause and the probe come first";
  EXPECT_EQ(fechado.presentmon, 0);
}

// No name and a blank name both mean the synthetic load. `segundos` is what is asked and `carga`
// what the load receives: 10 stays 10, 60 is cut to 15 and 0 stays 0. The load runs once per
// repetition, hence two entries.
TEST(MedirCandidato, CaminhoSintetico) {
  struct Caso {
    std::optional<std::string> processo;
    std::uint64_t segundos;
    std::uint32_t carga;
    bool sinteticos;
  };
  for (const auto& c : {Caso{std::nullopt, 10, 10, true}, Caso{std::string("   "), 60, 15, true},
                        Caso{std::string(""), 0, 0, false}}) {
    SCOPED_TRACE(c.segundos);
    Maquina m;
    m.sonda_falha = true;
    const auto r = medir_candidato(m.ferramentas(), "atual", c.processo, c.segundos, 2);
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(m.procurado.empty()) << "no look-up on the synthetic path";
    EXPECT_EQ(m.cargas, (std::vector<std::uint32_t>{c.carga, c.carga}));
    // The flag follows the frames: with a zero-second load there are none, so `quadros` is unset
    // and the flag stays false even on this path.
    EXPECT_EQ(r->resultado.quadros_sinteticos, c.sinteticos);
    EXPECT_EQ(r->resultado.quadros.has_value(), c.sinteticos);
    EXPECT_EQ(r->resultado.gpu_pct, std::nullopt);
    EXPECT_EQ(r->resultado.uso_cpu_pct, std::nullopt);
    EXPECT_EQ(m.gargalos, 0);
    EXPECT_EQ(r->resultado.resposta, std::nullopt) << "a failed probe gives no bursts";
    EXPECT_TRUE(r->curva_pct.empty());
  }
}

// Unset parts are written as null keys, not left out, and comparing the whole text fixes the key
// order as well.
TEST(MedicaoDoCandidatoEmJson, ChavesNaOrdemENaoFinitosComoNulo) {
  MedicaoDoCandidato m;
  m.resultado.candidato = "atual";
  m.resultado.quadros = Quadros{std::numeric_limits<double>::infinity(), 1, 2, 3};
  m.resultado.fps_repeticoes = {1.5};
  m.curva_pct = {100};
  const auto j = json::escrever(m);
  EXPECT_EQ(j.dump(),
            R"({"resultado":{"candidato":"atual","resposta":null,"cpu":null,"quadros":{"fps":null,"low_1":1.0,)"
            R"("low_01":2.0,"p99_ms":3.0},"fps_repeticoes":[1.5],"gpu_pct":null,"uso_cpu_pct":null,)"
            R"("quadros_sinteticos":false},"curva_pct":[100.0],"aplicacao":null})");
}

}  // namespace
}  // namespace quelmo::motor_de_energia
