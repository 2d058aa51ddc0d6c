// The processor benchmark and the baseline commands, over a simulated PC with a fast clock.
#include "monitor/desempenho_do_processador.hpp"

#include <atomic>
#include <chrono>
#include <thread>

#include "comando_do_monitor.hpp"
#include "medicao/estatistica.hpp"
#include "monitor/linha_de_base.hpp"
#include "mudancas/pendencia.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/relogio_da_maquina.hpp"

namespace quelmo::monitor {
namespace {

using namespace std::chrono_literals;
namespace sim = so::simulado;

TEST(Benchmark, AtrasosDosSonos) {
  struct Caso {
    so::Duracao dormiu;
    double atraso_ms;
  };
  const std::vector<Caso> casos = {
      {0ns, 0}, {999us, 0}, {1ms, 0}, {1ms + 250us, 0.25}, {17'700us, 16.7}, {2s + 1ms + 5ns, 2000.000005},
  };
  for (const auto& c : casos) EXPECT_NEAR(atraso_do_sono_ms(10s, 10s + c.dormiu), c.atraso_ms, 1e-9) << c.dormiu.count();
  EXPECT_EQ(atraso_do_sono_ms(10s, 9s), 0);
}

TEST(Benchmark, EngasgoComecaEm16vir7) {
  std::vector<double> a(100, 0.0);
  a[0] = 16.7;
  a[1] = 16.69;
  // Two minutes of series: one hitch is half a hitch per minute.
  const auto r = resumir_atrasos(a, 120s);
  EXPECT_DOUBLE_EQ(r.engasgos_por_minuto, 0.5);
  std::vector<double> zeros(1500, 0.0);
  const auto z = resumir_atrasos(zeros, 2s);
  EXPECT_EQ(z.p99_ms, 0);
  EXPECT_EQ(z.engasgos_por_minuto, 0);
  std::vector<double> um{30.0};
  EXPECT_EQ(resumir_atrasos(um, 0s).engasgos_por_minuto, 0) << "no series time, no rate";
}

TEST(Benchmark, MedianaDoRepouso) {
  std::vector<double> dez{9, 1, 8, 2, 7, 3, 6, 4, 5, 100};
  EXPECT_DOUBLE_EQ(mediana_do_repouso(dez), 5.5);  // the 5th and 6th smallest: 5 and 6
  std::vector<double> tres{3, 1, 2};
  EXPECT_DOUBLE_EQ(mediana_do_repouso(tres), 2);
  std::vector<double> nenhuma;
  EXPECT_EQ(mediana_do_repouso(nenhuma), 0);
}

TEST(Benchmark, PassosDoTrabalho) {
  // The first two steps from x = 1, worked by hand.
  volatile std::uint64_t visto = 0;
  std::uint64_t x = 1;
  x = x * 6364136223846793005ull + 1442695040888963407ull;
  x ^= x >> 33;
  std::uint64_t esperado = x;
  for (std::uint32_t i = 1; i < PASSOS_POR_BLOCO; ++i) {
    esperado = esperado * 6364136223846793005ull + 1442695040888963407ull;
    esperado ^= esperado >> 33;
  }
  EXPECT_EQ(girar_bloco(1, visto), esperado);
  EXPECT_EQ(visto, esperado);
  EXPECT_EQ(taxa_em_mops(4'096'000, 2s), 2.048);
  EXPECT_EQ(taxa_em_mops(4096, 0s), 0);
}

class BenchmarkNoPc : public teste::ComandoDoMonitor {
 protected:
  explicit BenchmarkNoPc(sim::MaquinaDeTeste m = sim::MaquinaDeTeste("desktop-gamer").fator_do_relogio(100))
      : ComandoDoMonitor(std::move(m)) {}
  std::string arquivo() { return so::arquivos().ler(baseline_path()).value_or("<sem arquivo>"); }
};

TEST_F(BenchmarkNoPc, PrazoJaPassadoNaoContaPassos) {
  auto& r = so::relogio();
  EXPECT_EQ(girar_ate(r, r.monotonico() - 1ms), 0u);
  const auto inicio = r.monotonico();
  const auto passos = girar_ate(r, inicio + 20ms);
  EXPECT_GT(passos, 0u);
  EXPECT_EQ(passos % PASSOS_POR_BLOCO, 0u);
}

TEST_F(BenchmarkNoPc, SemLinhaDeBase) {
  auto g = chamar("get_baseline");
  ASSERT_TRUE(g);
  EXPECT_EQ(*g, nullptr);
  // Refused at once: no benchmark runs, so the long-operation flag is never taken.
  auto c = chamar("measure_and_compare");
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error(), "Nenhuma medição inicial encontrada. Meça o desempenho antes de vazezevr.");
  EXPECT_EQ(arquivo(), "<sem arquivo>");
}

TEST_F(BenchmarkNoPc, LinhaDeBaseQuietaGuardadaEComparada) {
  const auto inicio = static_cast<std::uint64_t>(so::relogio().utc_ns() / 1'000'000'000);
  auto r = chamar("measure_baseline");
  ASSERT_TRUE(r) << r.error();
  const auto& s = (*r)["snapshot"];
  ASSERT_EQ(s.size(), 9u) << r->dump();
  EXPECT_EQ((*r)["reliable"], true) << r->dump();
  EXPECT_EQ((*r)["warning"], nullptr);
  EXPECT_TRUE(s["process_count"].is_number_float());
  EXPECT_EQ(s["process_count"].get<double>(), static_cast<double>(so::informacao().processos()->size()));
  const auto m = so::sistema().memoria();
  EXPECT_DOUBLE_EQ(s["idle_ram_gb"].get<double>(),
                   static_cast<double>(m.total_bytes - m.disponivel_bytes) / static_cast<double>(1ull << 30));
  EXPECT_GT(s["cpu_single_thread_mops"].get<double>(), 0);
  EXPECT_GT(s["cpu_multi_thread_mops"].get<double>(), 0);
  // The clock under the run's own load climbs above the nominal 3500 MHz (up to ×1.18 on the balanced
  // plan; how far depends on how much of the host the run's threads get).
  EXPECT_GT(s["cpu_frequency_under_load_mhz"].get<double>(), 3600);
  EXPECT_LE(s["idle_cpu_percent"].get<double>(), 25);
  // Taken at the end of a run of at least 13.5 s of the machine's clock.
  const auto fim = static_cast<std::uint64_t>(so::relogio().utc_ns() / 1'000'000'000);
  EXPECT_LE(s["timestamp"].get<std::uint64_t>(), fim);
  EXPECT_GE(s["timestamp"].get<std::uint64_t>(), inicio + 13);

  const std::string guardado = arquivo();
  auto lido = snapshot_do_texto(guardado);
  ASSERT_TRUE(lido) << lido.error();
  EXPECT_EQ(guardado, snapshot_no_arquivo(*lido));
  EXPECT_NE(guardado.back(), '\n');
  EXPECT_EQ(json::escrever(*lido).dump(), s.dump());
  auto g = chamar("get_baseline");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->dump(), s.dump());

  auto c = chamar("measure_and_compare");
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ((*c)["before"].dump(), s.dump());
  EXPECT_EQ((*c)["metrics"].size(), 8u);
  EXPECT_EQ(arquivo(), guardado) << "comparing never touches the baseline";
  EXPECT_EQ(mudancas::OPERACAO_LONGA.load(), mudancas::OperacaoLonga::Nenhuma);
}

TEST_F(BenchmarkNoPc, RecusadoEnquantoOutraOperacaoLongaRoda) {
  for (auto [dona, texto] : {std::pair{mudancas::OperacaoLonga::Prova, "Já há uma prova rodando."},
                             std::pair{mudancas::OperacaoLonga::MedicaoDeDesempenho,
                                       "Já há uma medição de desempenho rodando."}}) {
    mudancas::GuardaDeOperacaoLonga outra(dona);
    ASSERT_TRUE(outra.tomada());
    auto r = chamar("measure_baseline");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), texto);
  }
  EXPECT_EQ(arquivo(), "<sem arquivo>");
  // The stored baseline is compared only when the flag is free too.
  ASSERT_TRUE(salvar_linha_de_base(BenchmarkSnapshot{}));
  mudancas::GuardaDeOperacaoLonga prova(mudancas::OperacaoLonga::Prova);
  auto c = chamar("measure_and_compare");
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error(), "Já há uma prova rodando.");
}

// A benchmark holds the flag for its whole run: a second one started meanwhile is refused.
TEST_F(BenchmarkNoPc, SegundaMedicaoDuranteAPrimeira) {
  ASSERT_TRUE(salvar_linha_de_base(BenchmarkSnapshot{}));
  Resultado<nlohmann::ordered_json> primeira;
  std::atomic<bool> acabou{false};
  std::thread t([&] {
    primeira = chamar("measure_baseline");
    acabou = true;
  });
  while (!acabou && mudancas::OPERACAO_LONGA.load() != mudancas::OperacaoLonga::MedicaoDeDesempenho)
    std::this_thread::yield();
  auto segunda = chamar("measure_and_compare");
  const bool durante = !acabou;
  t.join();
  ASSERT_TRUE(primeira) << primeira.error();
  ASSERT_TRUE(durante) << "the first run ended before the second was asked";
  ASSERT_FALSE(segunda);
  EXPECT_EQ(segunda.error(), "Já há uma medição de desempenho rodando.");
}

// cs2 running, loaded only by what its own frames cost on this machine: the run is stored but flagged.
class BenchmarkComJogo : public BenchmarkNoPc {
 protected:
  BenchmarkComJogo()
      : BenchmarkNoPc(sim::MaquinaDeTeste("desktop-gamer")
                          .fator_do_relogio(100)
                          .processo("cs2.exe", R"(D:\Jogos\cs2\cs2.exe)")) {}
};

TEST_F(BenchmarkComJogo, OcupadoGuardadoComAviso) {
  auto r = chamar("measure_baseline");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["reliable"], false) << r->dump();
  const double uso = (*r)["snapshot"]["idle_cpu_percent"].get<double>();
  EXPECT_EQ((*r)["warning"], "O PC estava ocupado durante a medição (" + std::to_string(std::llround(uso)) +
                                 "% da CPU em uso). Feche os programas e meça de novo, senão a comparação não vai valer.");
  EXPECT_EQ(arquivo(), snapshot_no_arquivo(*snapshot_do_texto(arquivo())));
}

// The scheduler model: ordinary wake-ups a little late, a share a whole frame late.
class BenchmarkComAgendador : public BenchmarkNoPc {
 protected:
  BenchmarkComAgendador()
      : BenchmarkNoPc(sim::MaquinaDeTeste("desktop-gamer").fator_do_relogio(100).com([](sim::EstadoDaMaquina& e) {
          e.agendador.atraso_p99_ms = 0.5;
          e.agendador.parcela_de_engasgos = 0.04;
        })) {}
};

TEST_F(BenchmarkComAgendador, AtrasosDoModelo) {
  auto& relogio = dynamic_cast<sim::RelogioDaMaquina&>(so::relogio());
  std::vector<double> atrasos;
  for (int i = 0; i < 20000; ++i) atrasos.push_back(std::chrono::duration<double, std::milli>(relogio.sortear_atraso()).count());
  const double longos = static_cast<double>(std::count_if(atrasos.begin(), atrasos.end(), [](double a) { return a >= 16.7; }));
  EXPECT_NEAR(longos / 20000, 0.04, 0.006);
  std::vector<double> curtos;
  for (double a : atrasos)
    if (a < 16.7) curtos.push_back(a);
  EXPECT_NEAR(medicao::percentil_interpolado(curtos, 99), 0.5, 0.02);

  // Measured through the run: a hitch rate far from zero, the 99th percentile among the late ones.
  auto r = chamar("measure_baseline");
  ASSERT_TRUE(r) << r.error();
  const auto& s = (*r)["snapshot"];
  EXPECT_GT(s["hitches_per_minute"].get<double>(), 60.0) << s.dump();
  EXPECT_GE(s["scheduler_p99_delay_ms"].get<double>(), 16.7) << s.dump();
}

// A 70 % performance limit (a power-saving plan) pulls the clock under load below the nominal one.
class BenchmarkNaEconomia : public BenchmarkNoPc {
 protected:
  BenchmarkNaEconomia()
      : BenchmarkNoPc(sim::MaquinaDeTeste("desktop-gamer").fator_do_relogio(100).com([](sim::EstadoDaMaquina& e) {
          e.contadores.limite_pct = 70;
        })) {}
};

TEST_F(BenchmarkNaEconomia, ClockSobCargaLimitado) {
  auto r = chamar("measure_baseline");
  ASSERT_TRUE(r) << r.error();
  EXPECT_LT((*r)["snapshot"]["cpu_frequency_under_load_mhz"].get<double>(), 3400) << r->dump();
}

// A PC that does not report its clocks gives 0 there and the rest as usual.
class BenchmarkSemClock : public BenchmarkNoPc {
 protected:
  BenchmarkSemClock()
      : BenchmarkNoPc(sim::MaquinaDeTeste("desktop-gamer").fator_do_relogio(100).com([](sim::EstadoDaMaquina& e) {
          e.mhz_base = 0;
          e.processador.logicos = 1;
        })) {}
};

TEST_F(BenchmarkSemClock, FrequenciaZeroEUmaThreadPorPassada) {
  auto r = chamar("measure_baseline");
  ASSERT_TRUE(r) << r.error();
  const auto& s = (*r)["snapshot"];
  EXPECT_EQ(s["cpu_frequency_under_load_mhz"].get<double>(), 0.0);
  EXPECT_GT(s["cpu_multi_thread_mops"].get<double>(), 0);
  EXPECT_GT(s["cpu_single_thread_mops"].get<double>(), 0);
}

}  // namespace
}  // namespace quelmo::monitor
