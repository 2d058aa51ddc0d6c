/*
 * Measures the machine under the power settings in force and reduces raw samples to the figures
 * candidates are compared by. ferramentas_da_maquina binds the real clock, probes and frame
 * sources as callbacks, and medir_candidato works only through such a set. It pauses, probes the
 * processor's response, then repeats a game capture or a synthetic load with a processor sampler
 * alongside. Samples and frame times from all repetitions are pooled before being summarised. The
 * stop signal must be raised before the sampler is collected, since collecting waits for it to
 * finish.
 */
#include "motor_de_energia/maquina_de_medir.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <mutex>
#include <numeric>

#include "base/textos.hpp"
#include "jogos/titulo_do_jogo.hpp"
#include "medicao/captura.hpp"
#include "medicao/sessao_de_quadros.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::motor_de_energia {

namespace {

// `escala` is 10 for one decimal and 100 for two: 59.96 at 10 becomes 600 / 10 = 60.0.
double mm_arredondar(double x, double escala) { return std::round(x * escala) / escala; }

// An empty string counts as blank, since all_of holds over nothing.
bool mm_em_branco(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// A worker that throws, or cannot be started at all, contributes nothing.
template <class F>
auto mm_iniciar(F&& f) -> std::optional<std::future<decltype(f())>> {
  try {
    // The async policy forces a thread of its own. A deferred task would start only when
    // collected, after the capture it is meant to run beside.
    return std::async(std::launch::async, std::forward<F>(f));
  } catch (...) {
    return std::nullopt;
  }
}

template <class T>
std::optional<T> mm_colher(std::optional<std::future<T>>& trabalhador) {
  if (!trabalhador) return std::nullopt;
  try {
    // Waits for the worker and rethrows whatever it threw, which ends as none below. A future
    // gives its value once, so each worker is collected once.
    return trabalhador->get();
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

// For an even count this is the upper of the two middle values: 1, 2, 3, 4 gives 3, not 2.5. The
// vector is taken by value, so sorting leaves the caller's order intact.
double mediana_do_motor(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

RespostaECurva resumir_rajadas(const std::vector<std::vector<double>>& rajadas) {
  RespostaECurva r;
  std::vector<double> sustentados, alcances, primeiras;
  for (const auto& b : rajadas) {
    const std::size_t n = b.size();
    if (n < 10) continue;
    // The sustained level is the median of the last 30% of the burst: with 50 values, indexes 35
    // to 49.
    const double s = mediana_do_motor({b.begin() + static_cast<std::ptrdiff_t>(7 * n / 10), b.end()});
    // The level divides below; the negated test turns away NaN as well as zero.
    if (!(s > 0)) continue;
    std::size_t i = 0;
    while (i < n && !(b[i] >= 0.9 * s)) ++i;
    if (i == n) i = n - 1;
    // Each value counts for 2.0, the first included: reaching 90% of the level at index 4 gives 5
    // × 2.0 = 10.
    alcances.push_back(static_cast<double>(i + 1) * 2.0);
    // The first value as a percentage of the sustained level, held to 150: 100 over a level of 60
    // would be 166.7 and is stored as 150.
    primeiras.push_back(std::min(b[0] / s * 100.0, 150.0));
    sustentados.push_back(s);
  }
  if (!sustentados.empty()) {
    const double k = static_cast<double>(sustentados.size());
    const double media = std::accumulate(sustentados.begin(), sustentados.end(), 0.0) / k;
    double soma = 0;
    // Leads to the spread between bursts as a percentage of their mean. Levels of 90 and 110 have
    // mean 100 and squares summing to 200, so sqrt(200 / 2) / 100 gives 10%.
    for (double s : sustentados) soma += (s - media) * (s - media);
    r.resposta = RespostaMedida{
        mm_arredondar(mediana_do_motor(alcances), 10), mm_arredondar(mediana_do_motor(primeiras), 1),
        mm_arredondar(media, 10), media > 0 ? mm_arredondar(std::sqrt(soma / k) / media * 100.0, 10) : 0.0,
        sustentados.size()};
  }
  if (rajadas.empty()) return r;
  std::size_t m = rajadas.front().size();
  // The averaged curve uses every burst, including those too short for the summary above, and is
  // cut to the shortest so that no index runs past an end.
  for (const auto& b : rajadas) m = std::min(m, b.size());
  std::vector<double> media(m, 0.0);
  for (const auto& b : rajadas)
    for (std::size_t i = 0; i < m; ++i) media[i] += b[i];
  for (auto& x : media) x /= static_cast<double>(rajadas.size());
  // Same tail rule as for a single burst. If the shortest burst is empty the median is 0 and the
  // curve stays empty.
  const double nivel = mediana_do_motor({media.begin() + static_cast<std::ptrdiff_t>(7 * m / 10), media.end()});
  if (nivel > 0) {
    r.curva_pct.reserve(m);
    for (double x : media) r.curva_pct.push_back(mm_arredondar(x / nivel * 100.0, 10));
  }
  return r;
}

std::optional<Quadros> resumir_quadros_do_candidato(double fps, std::span<const double> tempos_ms) {
  std::vector<double> t;
  t.reserve(tempos_ms.size());
  for (double x : tempos_ms)
    if (std::isfinite(x) && x > 0) t.push_back(x);
  // Below 100 valid times n / 100 would be 0, and the mean of the slowest 1% would divide by zero.
  if (t.size() < 100) return std::nullopt;
  std::sort(t.begin(), t.end());
  const std::size_t n = t.size();
  const std::size_t c = n / 100;
  const std::size_t g = std::max<std::size_t>(1, n / 1000);
  // The times are sorted upwards, so the slowest are at the end. Two slowest frames of 20 and 30
  // ms average 25 ms, reported as 1000 / 25 = 40 fps.
  auto pior = [&](std::size_t q) { return std::accumulate(t.end() - static_cast<std::ptrdiff_t>(q), t.end(), 0.0) / static_cast<double>(q); };
  // ceil(0.99 n) in integers, so no product like 0.99 × 100 lands a hair above a whole number.
  const std::size_t k = std::max<std::size_t>(1, std::min((99 * n + 99) / 100, n));
  // k is a rank counted from 1, hence t[k - 1]: 250 times give k = 248 and read t[247]. The
  // average fps is the caller's figure, not derived from the times.
  return Quadros{mm_arredondar(fps, 10), mm_arredondar(1000.0 / pior(c), 10), mm_arredondar(1000.0 / pior(g), 10),
                 mm_arredondar(t[k - 1], 100)};
}

std::uint64_t unidades_por_fatia() {
  // A simulated processor's figure belongs to its machine: never kept.
  if (auto* c = so::carga()) return std::max<std::uint64_t>(1, c->unidades_em_4ms());
  // The host's, measured once per run.
  struct Medida {
    std::once_flag uma_vez;
    std::uint64_t valor = 1;
  };
  auto& m = so::plataforma().pertences.obter<Medida>([] { return std::make_shared<Medida>(); });
  // Callers arriving during the first measurement wait for it, and later ones reuse the stored
  // value.
  std::call_once(m.uma_vez, [&valor = m.valor] {
    auto& relogio = so::relogio();
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    const auto inicio = relogio.monotonico();
    while (relogio.monotonico() - inicio < std::chrono::milliseconds(300)) x = medicao::passo_de_carga(x);
    // Counting starts only after 300 ms of uncounted load, which leaves a 400 ms window up to the
    // 700 ms mark.
    std::uint64_t unidades = 0;
    while (relogio.monotonico() - inicio < std::chrono::milliseconds(700)) {
      x = medicao::passo_de_carga(x);
      ++unidades;
    }
    // Scales the 400 ms count down to 4 ms: 50,000 units give 500. The floor of 1 keeps a very
    // slow run from yielding zero work.
    valor = std::max<std::uint64_t>(1, unidades * 4 / 400);
  });
  return m.valor;
}

FerramentasDeMedicao ferramentas_da_maquina(std::function<std::optional<ProcessoMedido>(std::string_view)> achar_processo,
                                            std::function<std::optional<UsoDuranteOJogo>(std::uint64_t)> gargalo) {
  FerramentasDeMedicao f;
  f.dormir = [](so::Duracao d) { so::relogio().dormir(d); };
  f.sondar_resposta = [] { return medicao::sondar_resposta_do_processador(); };
  f.achar_processo = std::move(achar_processo);
  f.presentmon = [](std::uint32_t pid, const std::string& nome, std::uint64_t segundos) -> Resultado<QuadrosDaRepeticao> {
    // Limited before the cast, so an oversized duration saturates at the 32-bit maximum instead of
    // wrapping to a small one.
    auto r = medicao::medir_com_presentmon(pid, nome, static_cast<std::uint32_t>(std::min<std::uint64_t>(segundos, UINT32_MAX)));
    if (!r) return std::unexpected(r.error());
    return QuadrosDaRepeticao{r->quadros.fps, std::move(r->quadros.tempos_ms)};
  };
  // Returns the same shape as the PresentMon callback, so medir_candidato can swap one for the
  // other within a repetition.
  f.canal_antigo = [](std::uint32_t pid, const std::string& nome, std::uint64_t segundos) -> Resultado<QuadrosDaRepeticao> {
    auto r = medicao::medir_quadros_etw_detalhado(pid, nome, std::nullopt, segundos);
    if (!r) return std::unexpected(r.error());
    return QuadrosDaRepeticao{r->medido.fps, std::move(r->medido.tempos_ms)};
  };
  f.gargalo = std::move(gargalo);
  f.amostrar = [](medicao::SinalDeParada& parar) {
    return medicao::rodar_amostrador_do_processador(parar, std::chrono::milliseconds(500));
  };
  f.unidades_por_fatia = [] { return unidades_por_fatia(); };
  f.carga_sintetica = [](std::uint32_t segundos, std::uint64_t unidades) {
    return medicao::sondar_rajadas(segundos, static_cast<std::uint32_t>(std::min<std::uint64_t>(unidades, UINT32_MAX)));
  };
  return f;
}

// Only achar_processo and gargalo may be left empty; the other callbacks are called without being
// tested.
Resultado<MedicaoDoCandidato> medir_candidato(const FerramentasDeMedicao& f, std::string_view candidato,
                                              const std::optional<std::string>& processo, std::uint64_t segundos,
                                              std::uint32_t repeticoes) {
  repeticoes = std::clamp<std::uint32_t>(repeticoes, 1, 5);
  // Comes before every reading, so a plan activated just before the call has three seconds to take
  // hold.
  f.dormir(std::chrono::seconds(3));

  auto sonda = mm_iniciar([&] { return f.sondar_resposta(); });
  // Collected before any load starts, so the probe does not overlap it. A failed probe leaves the
  // response and the curve empty without failing the measurement.
  auto rajadas = mm_colher(sonda).value_or(std::vector<std::vector<double>>{});
  auto resumo = resumir_rajadas(rajadas);

  MedicaoDoCandidato m;
  m.resultado.candidato = std::string(candidato);
  m.resultado.resposta = resumo.resposta;
  m.curva_pct = std::move(resumo.curva_pct);

  std::vector<medicao::AmostraDoProcessador> amostras;
  std::vector<double> tempos;
  double soma = 0;
  auto juntar_amostras = [&](std::optional<std::future<std::vector<medicao::AmostraDoProcessador>>>& t) {
    if (auto a = mm_colher(t)) amostras.insert(amostras.end(), a->begin(), a->end());
  };

  const bool sintetico = !processo || mm_em_branco(*processo);
  if (!sintetico) {
    const auto achado = f.achar_processo ? f.achar_processo(*processo) : std::nullopt;
    if (!achado)
      return std::unexpected("Não encontrei " + base::citavel(jogos::titulo_do_jogo(*processo, {})) + " aberto. Abra o jogo para medir com ele.");
    for (std::uint32_t i = 0; i < repeticoes; ++i) {
      // Declared before the workers that refer to it, so it is destroyed after them.
      medicao::SinalDeParada parar;
      auto amostrador = mm_iniciar([&] { return f.amostrar(parar); });
      auto uso = mm_iniciar([&] { return f.gargalo ? f.gargalo(segundos) : std::nullopt; });
      auto quadros = f.presentmon(achado->pid, achado->nome, segundos);
      if (!quadros) {
        base::anotar_no_log(base::NivelDoLog::Warn,
                      "motor de energia: PresentMon não mediu (" + quadros.error() + "); medindo pelo canal antigo");
        // The fallback covers this repetition only; the next one tries PresentMon again.
        quadros = f.canal_antigo(achado->pid, achado->nome, segundos);
      }
      parar.parar();
      juntar_amostras(amostrador);
      // The last repetition that delivers a load reading wins; these figures are not averaged.
      if (auto u = mm_colher(uso); u && *u) {
        m.resultado.uso_cpu_pct = (*u)->cpu_pct;
        m.resultado.gpu_pct = (*u)->gpu_pct;
      }
      // Checked only after both workers are collected. One repetition failing on both channels
      // ends the whole measurement, earlier repetitions included.
      if (!quadros) return std::unexpected(quadros.error());
      m.resultado.fps_repeticoes.push_back(mm_arredondar(quadros->fps, 10));
      soma += quadros->fps;
      tempos.insert(tempos.end(), quadros->tempos_ms.begin(), quadros->tempos_ms.end());
    }
    // The mean uses the unrounded sum, not the rounded values kept per repetition.
    m.resultado.quadros = resumir_quadros_do_candidato(soma / repeticoes, tempos);
    m.resultado.quadros_sinteticos = false;
  } else {
    const auto segundos_de_carga = static_cast<std::uint32_t>(std::min<std::uint64_t>(segundos, 15));
    for (std::uint32_t i = 0; i < repeticoes; ++i) {
      medicao::SinalDeParada parar;
      auto amostrador = mm_iniciar([&] { return f.amostrar(parar); });
      const auto unidades = f.unidades_por_fatia();
      auto carga = mm_iniciar([&] { return f.carga_sintetica(segundos_de_carga, unidades); });
      // A load that throws leaves a default RajadasMedidas, so the repetition still gets its entry
      // and counts in the mean.
      auto ticks = mm_colher(carga).value_or(medicao::RajadasMedidas{});
      parar.parar();
      juntar_amostras(amostrador);
      m.resultado.fps_repeticoes.push_back(mm_arredondar(ticks.ciclos_por_segundo, 10));
      soma += ticks.ciclos_por_segundo;
      tempos.insert(tempos.end(), ticks.ciclos_ms.begin(), ticks.ciclos_ms.end());
    }
    const double n = static_cast<double>(std::max<std::size_t>(1, m.resultado.fps_repeticoes.size()));
    m.resultado.quadros = resumir_quadros_do_candidato(soma / n, tempos);
    // True only when a frame summary exists: fewer than 100 valid cycle times leave both the
    // summary and this mark unset.
    m.resultado.quadros_sinteticos = m.resultado.quadros.has_value();
  }
  m.resultado.cpu = medicao::summarize_cpu_samples(amostras);
  return m;
}

}  // namespace quelmo::motor_de_energia
