/*
 * Measures the processor in stages and gathers the figures in one snapshot: idle use first, then
 * how late short sleeps wake, then the speed of one core and of all of them. The order matters,
 * because the heavy loads would spoil the idle and scheduler readings if they ran earlier. All
 * waits and timings go through the platform's clock, which lets a simulated processor be measured
 * by the same code. The speed stages share girar_ate for the work and taxa_em_mops for the rate.
 */
#include "monitor/desempenho_do_processador.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <thread>

#include "medicao/estatistica.hpp"
#include "so/plataforma.hpp"

namespace quelmo::monitor {
namespace {

using namespace std::chrono_literals;

// Needs at least one processor, since it divides by the count; run_benchmark skips empty readings
// before calling it.
double media_do_uso(const std::vector<so::CargaDeCpu>& cpus) {
  double soma = 0;
  for (const auto& c : cpus) soma += std::clamp(c.uso_pct, 0.0, 100.0);
  return soma / static_cast<double>(cpus.size());
}

double maior_clock(const std::vector<so::CargaDeCpu>& cpus) {
  std::uint32_t maior = 0;
  for (const auto& c : cpus) maior = std::max(maior, c.mhz);
  return maior;
}

double segundos(so::Duracao d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

// `prazo` is an instant on the monotonic clock, not a length. It is checked only between blocks,
// so the loop can end a little late; callers therefore divide by the time that really passed.
std::uint64_t girar_ate(so::Relogio& relogio, so::Duracao prazo) {
  // A simulated processor's speed is its model's: a block takes the time the model gives it, on the
  // machine's clock, since the host's own speed says nothing about the model.
  so::CargaDoProcessador* modelo = so::ha_plataforma() ? so::carga() : nullptr;
  // A model that does twice PASSOS_POR_BLOCO units in 4 ms gets 2 ms per block. The floor of 1
  // keeps a model reporting zero units from causing a division by zero.
  const so::Duracao bloco_no_modelo =
      modelo ? so::Duracao(so::Duracao(4ms).count() * PASSOS_POR_BLOCO /
                           static_cast<std::int64_t>(std::max<std::uint64_t>(1, modelo->unidades_em_4ms())))
             : so::Duracao(0);
  // Local to the call, so threads spinning at the same time do not contend for one variable.
  volatile std::uint64_t observado = 0;
  std::uint64_t x = 1, passos = 0;
  while (relogio.monotonico() < prazo) {
    if (modelo) modelo->ocupar(bloco_no_modelo);
    else x = girar_bloco(x, observado);
    passos += PASSOS_POR_BLOCO;
  }
  return passos;
}

double taxa_em_mops(std::uint64_t passos, so::Duracao decorrido) {
  // No elapsed time gives 0 instead of a division by zero. Otherwise 600 million steps in 0.5 s
  // give 1200.
  if (decorrido <= so::Duracao::zero()) return 0;
  return static_cast<double>(passos) / segundos(decorrido) / 1e6;
}

double atraso_do_sono_ms(so::Duracao t1, so::Duracao t2) {
  // Takes off the 1 ms that was asked for: a sleep of 1.4 ms is 0.4 ms late, and one that woke
  // early counts as 0.
  const so::Duracao alem = t2 - t1 - 1ms;
  if (alem <= so::Duracao::zero()) return 0;
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(alem);
  return (static_cast<double>(s.count()) + static_cast<double>((alem - s).count()) / 1e9) * 1000.0;
}

ResumoDoAgendador resumir_atrasos(std::vector<double>& atrasos, so::Duracao duracao_da_serie) {
  const auto engasgos = std::count_if(atrasos.begin(), atrasos.end(), [](double a) { return a >= ENGASGO_MS; });
  ResumoDoAgendador r;
  r.p99_ms = medicao::percentil_interpolado(atrasos, 99);
  const double s = segundos(duracao_da_serie);
  // Scaled to a minute from the real length of the series: 3 hitches in 6 s give 30.
  r.engasgos_por_minuto = s > 0 ? static_cast<double>(engasgos) / (s / 60.0) : 0;
  return r;
}

ResumoDoAgendador medir_o_agendador(so::Relogio& relogio, std::vector<double>& atrasos) {
  // Clearing keeps the capacity the caller reserved, so growing the list does not add allocations
  // to the timed series.
  atrasos.clear();
  const so::Duracao t0 = relogio.monotonico();
  for (std::size_t i = 0; i < SONOS_DO_AGENDADOR; ++i) {
    const so::Duracao t1 = relogio.monotonico();
    relogio.dormir_em_alta_resolucao(1ms);
    atrasos.push_back(atraso_do_sono_ms(t1, relogio.monotonico()));
  }
  return resumir_atrasos(atrasos, relogio.monotonico() - t0);
}

// Sorts the caller's list in place. With an even count it averages the middle two: 1, 2, 4, 9
// gives 3. Without samples the result is 0.
double mediana_do_repouso(std::vector<double>& amostras) {
  if (amostras.empty()) return 0;
  std::sort(amostras.begin(), amostras.end());
  const std::size_t n = amostras.size();
  return n % 2 ? amostras[n / 2] : (amostras[n / 2 - 1] + amostras[n / 2]) / 2;
}

Resultado<BenchmarkSnapshot> run_benchmark() {
  auto& relogio = so::relogio();
  auto& info = so::informacao();
  auto& sistema = so::sistema();
  BenchmarkSnapshot r;

  // One collector for the whole run: the first refresh is the origin of the first usage interval.
  (void)info.carga_por_cpu();
  (void)info.processos();
  relogio.dormir(2s);

  std::vector<double> repouso;
  repouso.reserve(AMOSTRAS_DE_REPOUSO);
  for (std::size_t i = 0; i < AMOSTRAS_DE_REPOUSO; ++i) {
    relogio.dormir(500ms);
    const auto cpus = info.carga_por_cpu();
    // A failed reading is left out instead of counting as 0%, which would pull the median down.
    if (!cpus.empty()) repouso.push_back(media_do_uso(cpus));
  }
  r.idle_cpu_percent = mediana_do_repouso(repouso);

  const so::Memoria memoria = sistema.memoria();
  // The values are unsigned, so available memory above the total would wrap to a huge number; it
  // counts as nothing used instead.
  const std::uint64_t usada = memoria.total_bytes > memoria.disponivel_bytes ? memoria.total_bytes - memoria.disponivel_bytes : 0;
  r.idle_ram_gb = static_cast<double>(usada) / static_cast<double>(1ull << 30);
  if (auto p = info.processos()) r.process_count = static_cast<double>(p->size());

  std::vector<double> atrasos;
  atrasos.reserve(SONOS_DO_AGENDADOR);
  const auto agendador = medir_o_agendador(relogio, atrasos);
  r.scheduler_p99_delay_ms = agendador.p99_ms;
  r.hitches_per_minute = agendador.engasgos_por_minuto;

  for (int i = 0; i < 5; ++i) {
    const so::Duracao inicio = relogio.monotonico();
    const std::uint64_t passos = girar_ate(relogio, inicio + 500ms);
    // The best of five passes is kept, since other work on the machine can only slow a pass down.
    r.cpu_single_thread_mops = std::max(r.cpu_single_thread_mops, taxa_em_mops(passos, relogio.monotonico() - inicio));
  }

  const std::uint32_t n = std::max<std::uint32_t>(1, sistema.processador().logicos);
  for (int passada = 0; passada < 5; ++passada) {
    const so::Duracao inicio = relogio.monotonico();
    // One deadline for all threads, fixed before the first is created, so they stop together
    // although they start one after another.
    const so::Duracao prazo = inicio + 500ms;
    // One slot per thread, sized up front: the threads hold references to the elements, so the
    // vector must not grow while they run.
    std::vector<std::uint64_t> contagens(n, 0);
    std::vector<std::thread> threads;
    threads.reserve(n);
    std::string sem_thread;
    try {
      for (std::uint32_t t = 0; t < n; ++t)
        threads.emplace_back([&relogio, prazo, &saida = contagens[t]] { saida = girar_ate(relogio, prazo); });
    } catch (const std::exception& e) {
      // Only noted here. The threads already started must be joined first, because destroying a
      // joinable std::thread ends the program.
      sem_thread = e.what();
    }
    double fmax = 0;
    if (sem_thread.empty()) {
      // Halfway through the 500 ms window, so the clocks are read while the cores are loaded.
      relogio.dormir(250ms);
      fmax = maior_clock(info.carga_por_cpu());
    }
    std::uint64_t total = 0;
    for (std::size_t t = 0; t < threads.size(); ++t) {
      // A thread's count may be read only after its join.
      threads[t].join();
      total += contagens[t];
    }
    if (!sem_thread.empty()) return falha("não consegui iniciar uma thread da medição: " + sem_thread);
    r.cpu_multi_thread_mops = std::max(r.cpu_multi_thread_mops, taxa_em_mops(total, relogio.monotonico() - inicio));
    r.cpu_frequency_under_load_mhz = std::max(r.cpu_frequency_under_load_mhz, fmax);
  }

  const std::int64_t utc = relogio.utc_ns();
  // Whole seconds from nanoseconds; a clock at or before the epoch gives 0 instead of wrapping in
  // the unsigned field.
  r.timestamp = utc > 0 ? static_cast<std::uint64_t>(utc / 1'000'000'000) : 0;
  return r;
}

}  // namespace quelmo::monitor
