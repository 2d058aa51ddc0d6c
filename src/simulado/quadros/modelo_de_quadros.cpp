/*
 * Computes the frames and the load of simulated games from the machine state, on demand and
 * without storing frames. Time since boot is cut into blocks of one second, and the random streams
 * of a block are seeded from the model's seed, the pid and the block number, so the same question
 * gets the same frames. A first step joins processes with their models and turns logged changes
 * into time series; the frame, hitch and load functions then work on that joined copy. The rest
 * converts the state to JSON and back, checking types and ranges while reading.
 */
#include "simulado/quadros/modelo_de_quadros.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

#include "simulado/hardware/carga_simulada.hpp"
#include "simulado/hardware/drivers_simulados.hpp"
#include "simulado/telas/estado_janelas.hpp"
#include "simulado/maquina/estado.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

constexpr double PIXELS_DE_REFERENCIA = 1920.0 * 1080.0;
constexpr double BLOCO_MS = 1000.0;
// A game keeps its main and render threads busy and spreads a job pool over the other processors
// (engines size the pool by the machine, up to a cap); each worker takes a part of every frame.
constexpr double FIOS_PRINCIPAIS_DE_UM_JOGO = 2;
constexpr double TRABALHADORES_DE_UM_JOGO_NO_MAXIMO = 14;
constexpr double PARTE_DE_UM_TRABALHADOR = 0.35;
constexpr std::int64_t NS_DO_BLOCO = 1'000'000'000;
// Spacing of the hitches inside one burst: a burst of three starting at 10.0 s hitches at 10.0,
// 10.2 and 10.4 s.
constexpr std::int64_t ENTRE_AS_DA_RAJADA_NS = 200'000'000;
// Around each linked hitch the cause shows: from this long before to this long after.
constexpr std::int64_t SINAL_ANTES_NS = 1'000'000'000, SINAL_DEPOIS_NS = 600'000'000;

// With 16 logical processors this gives 2 + 14 * 0.35 = 6.9, and with 32 the same, since the pool
// is capped. With one processor the two main threads share it and the result is 1.
double processadores_ocupados_por_um_jogo(double logicos) {
  const double principais = std::min(FIOS_PRINCIPAIS_DE_UM_JOGO, logicos);
  return principais +
         std::min(logicos - principais, TRABALHADORES_DE_UM_JOGO_NO_MAXIMO) * PARTE_DE_UM_TRABALHADOR;
}

// Used both as a hash that builds seeds and as the step of small inline generators. Nested calls
// keep seed, pid and block number from cancelling each other in the XOR. Changing a constant
// changes the frames that existing seeds produce.
std::uint64_t misturar(std::uint64_t x) {  // splitmix64
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Boost off holds the clock at its base, a maximum state below 100 % lowers it further: the same
// ceiling the probe's sustained speed follows. A setting the scheme does not carry stays Balanced's.
double teto_sob_os_ajustes(const std::vector<std::pair<std::string, std::uint32_t>>& ajustes) {
  double maximo = 1;
  bool boost = true;
  for (const auto& [alias, valor] : ajustes) {
    // The clamp keeps a setting of 0 at 1 %, so the ceiling cannot become zero and be divided by.
    // A maximum of 50 % with boost off gives 0.5 * 0.82 = 0.41.
    if (alias == "PROCTHROTTLEMAX") maximo = std::clamp(valor, 1u, 100u) / 100.0;
    if (alias == "PERFBOOSTMODE") boost = valor != 0;
  }
  return maximo * (boost ? 1.0 : 0.82);
}

// Value of a step series at an instant: the last entry that began at or before it, or 1 before the
// first. With entries at 10 (0.9) and 20 (0.8), the instant 15 gives 0.9. The loop stops at the
// first later entry, so the series must be in time order.
double em_vigor(const std::vector<std::pair<std::int64_t, double>>& serie, std::int64_t ns) {
  double f = 1;
  for (const auto& [desde, fator] : serie) {
    if (desde > ns) break;
    f = fator;
  }
  return f;
}

// The scheme holds the processor up as game power leaves it.
bool segura_o_processador(const std::vector<std::pair<std::string, std::uint32_t>>& ajustes) {
  // Either setting is enough on its own: the preference at exactly 0, or a minimum state of 100 %
  // or more.
  for (const auto& [alias, valor] : ajustes)
    if ((alias == "PERFEPP" && valor == 0) || (alias == "PROCTHROTTLEMIN" && valor >= 100)) return true;
  return false;
}

// Null when the series is empty, which is the case for a model without a recipe effect. The
// pointer goes into the game's own vector and is good as long as that vector is unchanged.
const JogoEmExecucao::TrechoDaReceita* trecho_da_receita_em(const JogoEmExecucao& j, std::int64_t ns) {
  const JogoEmExecucao::TrechoDaReceita* t = nullptr;
  for (const auto& x : j.trechos_da_receita) {
    if (x.desde > ns) break;
    t = &x;
  }
  return t;
}

// Slow frames move toward the block's typical one so that the mean of the slowest 1 % changes by
// `low` (a factor of the 1% low FPS): in log terms the excess of a noisy frame shrinks by the share
// that takes at the tail's usual depth (2.665 sigma for the slowest 1 % of a log-normal spread); a
// hitch frame, far beyond the spread, is divided by it.
double quadro_lento_com_o_low(double t, double tipico, double sigma, double low, bool engasgo) {
  if (low == 1 || !(t > tipico) || !(low > 0)) return t;
  if (engasgo) return std::max(tipico, t / low);
  // The floor on sigma keeps the division below defined for a model without noise.
  const double fundo = 2.665 * std::max(sigma, 0.005);
  // At 0 a slow frame lands on the typical one and goes no faster; 4 bounds the stretching when
  // the factor is well below 1.
  const double a = std::clamp(1 - std::log(low) / fundo, 0.0, 4.0);
  return tipico * std::exp(a * std::log(t / tipico));
}

// Rounds toward minus infinity, where C++ division rounds toward zero. -1 over 10 gives -1, so
// instants before boot get blocks of their own; with plain division block 0 would take in the
// second before boot as well.
std::int64_t dividir_para_baixo(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

double custo_de_cpu(const JogoEmExecucao& j) { return std::max(0.0, j.modelo.cpu_ms) * j.fator_de_cpu; }

// The model's cost is for 1920 x 1080 and grows with the pixel count: 5 ms there is 20 ms at 3840
// x 2160, and 21.6 ms with a generator. Sides of 0 count as 1.
double custo_de_gpu(const JogoEmExecucao& j) {
  const auto& m = j.modelo;
  const double pixels = static_cast<double>(std::max<std::uint32_t>(1, m.largura)) * std::max<std::uint32_t>(1, m.altura);
  double g = std::max(0.0, m.gpu_ms) * pixels / PIXELS_DE_REFERENCIA;
  if (!m.gerador.empty()) g *= 1.08;  // the generator's own work on the card
  return g;
}

// Shortest frame the rate limit allows; 0 stands for no limit and drops out of the maximum where
// it is used.
double piso_ms(const JogoEmExecucao& j) { return j.modelo.limite_fps > 0 ? 1000.0 / j.modelo.limite_fps : 0.0; }

// Rounds a frame up to whole refreshes, one at least. With a period of 10 ms, 12 ms becomes 20 ms.
// The small subtraction keeps a frame of exactly 10 ms, or a hair over by rounding, from being
// charged a second refresh.
double ao_ritmo_da_tela(double t, double periodo) {
  if (periodo <= 0) return t;
  return std::max(1.0, std::ceil(t / periodo - 1e-9)) * periodo;
}

// What one frame takes when nothing disturbs it.
double quadro_tipico_ms(const JogoEmExecucao& j) {
  // The slowest of processor, card and limiter sets the pace. The 0.2 ms floor keeps the result
  // positive, which the divisions by it elsewhere depend on. Plan, recipe, clock and generator
  // window factors are not in this value.
  double t = std::max({custo_de_cpu(j), custo_de_gpu(j), piso_ms(j), 0.2});
  if (j.modelo.vsync) t = ao_ritmo_da_tela(t, j.periodo_da_tela_ms);
  return t;
}

// Derived from pid and seed alone, so the chain keeps its address from block to block and from
// call to call. The index sets the second chain apart from the first.
std::uint64_t endereco_da_cadeia(const JogoEmExecucao& j, int indice) {
  return 0x20000000000ull + ((misturar(j.pid ^ (j.modelo.semente << 20)) & 0xFFFFFFFFull) << 4) +
         static_cast<std::uint64_t>(indice) * 0x1C0;
}

// One drawn frame in milliseconds, before its block is scaled to length: the whole frame, the
// processor's part and the card's part.
struct Bruto {
  double tempo, cpu, gpu;
};

// The block's frame starts: a whole number of frames, scaled to fill it exactly.
std::vector<std::int64_t> inicios_no_bloco(std::vector<Bruto>& v, std::int64_t inicio, std::int64_t fim) {
  double soma = 0;
  for (const auto& b : v) soma += b.tempo;
  if (v.size() > 1 && soma - BLOCO_MS > BLOCO_MS - (soma - v.back().tempo)) {
    soma -= v.back().tempo;
    v.pop_back();
  }
  const double k = soma > 0 ? BLOCO_MS / soma : 1.0;
  std::vector<std::int64_t> inicios(v.size() + 1);
  const double ticks_por_ms = static_cast<double>(fim - inicio) / BLOCO_MS;
  double acumulado = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    // The running total is rounded, not the single lengths, so rounding errors do not add up along
    // the block.
    inicios[i] = inicio + std::llround(acumulado * ticks_por_ms);
    v[i].tempo *= k;
    v[i].cpu *= k;
    v[i].gpu *= k;
    acumulado += v[i].tempo;
  }
  // Set to the exact end, so that this block's last frame meets the first frame of the next block
  // without a gap.
  inicios[v.size()] = fim;
  return inicios;
}

// Draws the frames of one second in two passes: lengths first, until the second is full, then the
// reported times from the fitted starts. The draws from `r` are taken in a fixed order, so a draw
// added or removed in the middle changes what follows in the block.
void cadeia_principal_do_bloco(const JogoEmExecucao& j, std::int64_t bloco, std::int64_t frequencia,
                               std::vector<QuadroSimulado>& saida) {
  const auto& m = j.modelo;
  if (bloco_em_pausa(m, bloco)) return;
  // Twice the block number seeds this stream and twice plus one seeds the second chain, so the two
  // do not share draws.
  std::mt19937_64 r(misturar(m.semente ^ misturar(j.pid) ^ misturar(static_cast<std::uint64_t>(bloco) * 2)));
  const double estacionados = j.ritmo ? j.ritmo->em(bloco * 1'000'000'000).espalho : 1.0;
  // Log-normal spread of the costs. The processor's heat model may widen it, and a better 1% low
  // on the performance cores narrows it: noise of 0.05 with a factor of 1.25 gives 0.04.
  const double sigma = std::max(0.0, m.ruido) * estacionados / std::max(0.05, j.fator_do_low_dos_nucleos);
  std::lognormal_distribution<double> ruido(0.0, sigma);
  std::lognormal_distribution<double> espalho(0.0, 0.3);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  // Calming, recipe, plan and clock are read once, at the start of the block, so a change in
  // mid-second shows from the next block on. The generator's window is the exception and is read
  // per frame.
  const bool suspeito_calmo = j.modelo.ligadas && j.pid_do_suspeito && suspeito_acalmado_em(j, bloco * 1'000'000'000);
  const double custo_da_calma = suspeito_calmo ? std::clamp(j.modelo.ligadas->custo_de_fps_acalmado, 0.0, 0.9) : 0.0;
  const auto* receita = trecho_da_receita_em(j, bloco * 1'000'000'000);
  const double low_da_receita = receita ? receita->low : 1.0;
  // These factors are speeds and multiply: a plan of 1.1 with a recipe of 1.05 gives 1.155, and a
  // cost of 10 ms falls to 8.66 ms. The floors keep the product above zero.
  const double plano = fator_do_plano_em(j, bloco * 1'000'000'000) * std::max(0.05, j.fator_dos_nucleos) *
                       (1 - custo_da_calma) * (receita ? std::max(0.05, receita->fps) : 1.0);
  const double teto = std::max(0.05, teto_do_processador_em(j, bloco * 1'000'000'000));
  // The clock ceiling slows the processor's side alone: 8 ms under a ceiling of 0.8 takes 10 ms,
  // while the card's cost is untouched. A game held back by the card may thus show no change.
  const double cpu = custo_de_cpu(j) / plano / teto, gpu = custo_de_gpu(j) / plano, piso = piso_ms(j);
  const double tipico = quadro_tipico_ms(j);
  // Turns a rate per minute into a chance per frame. Six a minute with a typical frame of 10 ms is
  // 0.1 per second, times 0.01 s, so 0.001 per frame; over the 6,000 frames of a minute that is
  // about six again.
  const double chance_de_engasgo = std::max(0.0, m.engasgos_por_minuto) / 60.0 * tipico / 1000.0;

  // The hitch incidents and linked hitches that fall in this block: milliseconds from its start, the
  // frame's length, whether the card is the side that waits.
  struct Marcado {
    double desde_ms, ms;
    bool placa;
  };
  std::vector<Marcado> marcados;
  auto marcar = [&](std::int64_t ns, double ms, bool placa) {
    const double qpc = static_cast<double>(ns) * static_cast<double>(frequencia) / 1e9;
    const double desde_o_bloco = qpc - static_cast<double>(bloco * frequencia);
    // The start counts and the end does not, so an instant on the border between two blocks is
    // marked in one of them.
    if (desde_o_bloco >= 0 && desde_o_bloco < static_cast<double>(frequencia))
      marcados.push_back({desde_o_bloco * 1000.0 / static_cast<double>(frequencia), ms, placa});
  };
  for (const auto& [ns, ms] : j.engasgos_marcados) marcar(ns, ms, false);
  // The linked hitches are computed per block from their own stream and join the incidents here.
  // The stable sort that follows puts both kinds in one time order, which the single index walking
  // through them needs.
  if (m.ligadas)
    for (const auto ns : travadas_ligadas_do_bloco(j, bloco)) marcar(ns, m.ligadas->ms, m.ligadas->lado_da_placa);
  std::stable_sort(marcados.begin(), marcados.end(),
                   [](const Marcado& a, const Marcado& b) { return a.desde_ms < b.desde_ms; });
  std::size_t proximo_marcado = 0;

  std::vector<Bruto> v;
  double soma = 0;
  // No frame is shorter than 0.2 ms before the window slows it, so a second holds about 5,000 at
  // most; the count limit is a backstop.
  while (soma < BLOCO_MS && v.size() < 100000) {
    // The generator's window, when it shows, slows every part of the frame alike.
    const double gerador = em_vigor(j.fatores_do_gerador, bloco * 1'000'000'000 + static_cast<std::int64_t>(soma * 1e6));
    double c = cpu * ruido(r) / gerador, g = gpu * ruido(r) / gerador;
    // The frame lasts as long as its slowest side. The limiter is allowed half a percent of jitter
    // each way, and its floor is divided by the window's factor too, so a limited game also loses
    // rate: at 0.8 a floor of 10 ms becomes 12.5 ms.
    double t = std::max({c, g, piso > 0 ? piso * (0.995 + 0.01 * u(r)) / gerador : 0.0, 0.2});
    const double tipico_aqui = std::max({cpu / gerador, gpu / gerador, piso / gerador, 0.2});
    if (const double lento = quadro_lento_com_o_low(t, tipico_aqui, sigma, low_da_receita, false); lento != t) {
      // Both sides shrink or grow by the frame's own ratio, which keeps the busy times in
      // proportion to the frame.
      c *= lento / t;
      g *= lento / t;
      t = lento;
    }
    // Rounding comes after the recipe's adjustment and before the hitches, which keep their own
    // length instead of being rounded to a refresh.
    if (m.vsync) t = ao_ritmo_da_tela(t, j.periodo_da_tela_ms);
    if (u(r) < chance_de_engasgo) {
      t = std::max(t, quadro_lento_com_o_low(std::max(0.0, m.engasgo_ms) * espalho(r), tipico_aqui, sigma,
                                             low_da_receita, true));
      // At least 85 % of the hitch is booked as processor time, so the frame reads as one in which
      // the card waited.
      c = std::max(c, 0.85 * t);
    }
    // The frame under way when the incident's instant comes is the hitch.
    if (proximo_marcado < marcados.size() && soma + t > marcados[proximo_marcado].desde_ms) {
      // One mark is used per frame. With a mark at 500 ms, a frame from 495 ms that would last 10
      // ms crosses it and takes the hitch's length. When two marks fall inside the same frame, the
      // second goes to the frame after it.
      const Marcado& x = marcados[proximo_marcado];
      t = std::max(t, quadro_lento_com_o_low(x.ms, tipico_aqui, sigma, low_da_receita, true));
      if (x.placa) g = std::max(g, 0.85 * t);
      else c = std::max(c, 0.85 * t);
      ++proximo_marcado;
    }
    v.push_back({t, c, g});
    soma += t;
  }
  auto inicios = inicios_no_bloco(v, bloco * frequencia, (bloco + 1) * frequencia);
  // Before a pause the last frame lasts until the first one after it.
  std::int64_t depois = bloco + 1;
  while (bloco_em_pausa(m, depois) && depois - bloco <= static_cast<std::int64_t>(m.pausas.a_cada_s)) ++depois;
  // With a cycle of 10 s and a pause of 2 s, blocks 8 and 9 are empty and the last frame of block
  // 7 ends where block 10 begins. The pause thus appears as one long frame.
  inicios.back() = depois * frequencia;
  const std::uint32_t gerados = m.gerador.empty() ? 0 : std::max<std::uint32_t>(1, m.gerados_por_quadro);
  // `driver_gera_em` says no for a model with a generator of its own, so the two kinds of extra
  // frame do not occur together and `extras` is either the generator's count or one.
  const bool pelo_driver = driver_gera_em(j, bloco * 1'000'000'000);
  const std::uint32_t extras = gerados + (pelo_driver ? 1 : 0);
  const double por_ms = static_cast<double>(frequencia) / 1000.0;
  const std::uint64_t cadeia = endereco_da_cadeia(j, 0);
  // Its own stream, so a model that loses nothing keeps its frames.
  std::uint64_t perda = misturar(m.semente ^ misturar(j.pid) ^ misturar(static_cast<std::uint64_t>(bloco) * 2 + 0xB05F));
  // The loss of the whole column applies to each frame; the other kinds of loss are drawn per
  // frame. The top 53 bits become a number from 0 up to but not including 1, so 10 % loses the
  // frames whose draw is below 0.10.
  auto perde_o_gpubusy = [&] {
    if (m.gpubusy_perdido == PerdaDoGpuBusy::SemColuna) return true;
    if (m.gpubusy_perdido == PerdaDoGpuBusy::Nenhuma || !(m.gpubusy_perdido_pct > 0)) return false;
    perda = misturar(perda);
    return static_cast<double>(perda >> 11) * 0x1.0p-53 < m.gpubusy_perdido_pct / 100.0;
  };
  for (std::size_t i = 0; i < v.size(); ++i) {
    QuadroSimulado q;
    q.pid = j.pid;
    q.cadeia = cadeia;
    q.inicio_qpc = inicios[i];
    // Taken from the rounded starts rather than from the drawn length, so the times agree with the
    // timestamps and cover the stretch of a pause.
    q.tempo_ms = static_cast<double>(inicios[i + 1] - inicios[i]) / por_ms;
    // Capped at the frame, because the drawn value can exceed the rounded length; the wait
    // computed from it would otherwise go negative.
    q.cpu_ocupada_ms = std::min(v[i].cpu, q.tempo_ms);
    q.cpu_espera_ms = q.tempo_ms - q.cpu_ocupada_ms;
    q.gpu_ocupada_ms = std::min(v[i].gpu, q.tempo_ms);
    q.gpu_ocupada_perdida = perde_o_gpubusy();
    q.gpu_espera_ms = (q.tempo_ms - q.gpu_ocupada_ms) * 0.15;
    q.gpu_tempo_ms = q.gpu_ocupada_ms + q.gpu_espera_ms;
    q.gpu_latencia_ms = std::min(q.cpu_ocupada_ms, 0.4 * ruido(r));
    // The present falls at the end of the processor's work, so it lies between this frame's start
    // and the next one's.
    q.apresentacao_qpc = q.inicio_qpc + static_cast<std::int64_t>(q.cpu_ocupada_ms * por_ms);
    // The game's frame and the extra ones share the interval equally: 16 ms with one generated
    // frame is 8 ms for each.
    const double na_tela = q.tempo_ms / (1 + extras);
    // A discarded frame leaves this branch untaken, so it has no time on screen, no delay to the
    // screen and no click.
    if (u(r) >= std::max(0.0, m.descartados_pct) / 100.0) {
      q.exibido_ms = na_tela;
      // Half a refresh stands for the wait under vsync and 0.5 ms for the wait without it. With
      // generated frames the game's own frame comes one display share later.
      q.ate_a_tela_ms = q.gpu_latencia_ms + q.gpu_tempo_ms + (m.vsync ? j.periodo_da_tela_ms / 2 : 0.5) +
                        (extras ? na_tela : 0.0);
      // Clicks per second times the frame's seconds: at 2 per second a frame of 10 ms has a chance
      // of 0.02. The test uses the delay set just above.
      if (m.cliques_por_segundo > 0 && u(r) < m.cliques_por_segundo * q.tempo_ms / 1000.0)
        q.clique_ms = *q.ate_a_tela_ms + q.cpu_ocupada_ms + 3.0 * espalho(r);
    }
    saida.push_back(q);
    for (std::uint32_t g = 1; g <= gerados; ++g) {
      QuadroSimulado x;
      x.pid = j.pid;
      x.cadeia = cadeia;
      x.tipo = TipoDoQuadroSimulado::Gerado;
      // Evenly spaced in the interval: with 3,000 ticks and two generated frames they start at
      // 1,000 and 2,000. Multiplying before dividing keeps the integer error under one tick.
      x.inicio_qpc = q.inicio_qpc + (inicios[i + 1] - inicios[i]) * g / (gerados + 1);
      x.apresentacao_qpc = x.inicio_qpc;
      x.tempo_ms = na_tela;
      x.cpu_espera_ms = na_tela;
      x.gpu_ocupada_ms = std::min(na_tela, 0.6 * ruido(r));
      x.gpu_tempo_ms = x.gpu_ocupada_ms;
      x.exibido_ms = na_tela;
      x.ate_a_tela_ms = q.gpu_latencia_ms + q.gpu_tempo_ms + na_tela * (g + 1);
      saida.push_back(x);
    }
    if (pelo_driver) {
      // Halfway to the game's next frame, made on the card from the two around it.
      QuadroSimulado x;
      x.pid = j.pid;
      x.cadeia = cadeia;
      x.tipo = TipoDoQuadroSimulado::DoDriver;
      x.inicio_qpc = q.inicio_qpc + (inicios[i + 1] - inicios[i]) / 2;
      x.apresentacao_qpc = x.inicio_qpc;
      x.tempo_ms = na_tela;
      x.gpu_ocupada_ms = std::min(na_tela, 0.5 * ruido(r));
      x.gpu_tempo_ms = x.gpu_ocupada_ms;
      x.exibido_ms = na_tela;
      x.ate_a_tela_ms = q.gpu_latencia_ms + q.gpu_tempo_ms + 2 * na_tela;
      saida.push_back(x);
    }
  }
}

// A second, steadier chain of the same process, with small fixed costs and 5 % spread. It takes no
// part in hitches, plans or generators, but stops in a pause like the main chain. At 50 frames a
// second it draws 50 lengths near 20 ms, and the fitting step may drop the last.
void segunda_cadeia_do_bloco(const JogoEmExecucao& j, std::int64_t bloco, std::int64_t frequencia,
                             std::vector<QuadroSimulado>& saida) {
  const double fps = j.modelo.fps_da_segunda_cadeia;
  if (!(fps > 0) || bloco_em_pausa(j.modelo, bloco)) return;
  std::mt19937_64 r(misturar(j.modelo.semente ^ misturar(j.pid) ^ misturar(static_cast<std::uint64_t>(bloco) * 2 + 1)));
  std::lognormal_distribution<double> ruido(0.0, 0.05);
  const auto n = static_cast<std::size_t>(std::clamp<double>(std::llround(fps), 1, 1000));
  std::vector<Bruto> v;
  for (std::size_t i = 0; i < n; ++i) v.push_back({BLOCO_MS / static_cast<double>(n) * ruido(r), 0.3, 0.2});
  const auto inicios = inicios_no_bloco(v, bloco * frequencia, (bloco + 1) * frequencia);
  const double por_ms = static_cast<double>(frequencia) / 1000.0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    QuadroSimulado q;
    q.pid = j.pid;
    q.cadeia = endereco_da_cadeia(j, 1);
    // Lets readers of the frames tell this chain from the game's real one.
    q.cadeia_principal = false;
    q.inicio_qpc = inicios[i];
    q.tempo_ms = static_cast<double>(inicios[i + 1] - inicios[i]) / por_ms;
    q.cpu_ocupada_ms = std::min(0.3, q.tempo_ms);
    q.cpu_espera_ms = q.tempo_ms - q.cpu_ocupada_ms;
    q.gpu_ocupada_ms = std::min(0.2, q.tempo_ms);
    q.gpu_tempo_ms = q.gpu_ocupada_ms;
    q.apresentacao_qpc = q.inicio_qpc + static_cast<std::int64_t>(q.cpu_ocupada_ms * por_ms);
    q.exibido_ms = q.tempo_ms;
    q.ate_a_tela_ms = 8.0 + q.gpu_tempo_ms;
    saida.push_back(q);
  }
}

// Prefers the primary display, then the first one with a known rate, and falls back to 60, so
// callers get a value above zero.
double hz_da_tela_principal(const HardwareSimulado& h) {
  for (const auto& t : h.telas)
    if ((t.estado & TELA_PRINCIPAL) && t.atual && t.atual->hz > 0) return t.atual->hz;
  for (const auto& t : h.telas)
    if (t.atual && t.atual->hz > 0) return t.atual->hz;
  return 60;
}

std::vector<TelaDoModelo> telas_do_modelo(const HardwareSimulado& h) {
  std::vector<TelaDoModelo> v;
  for (const auto& t : h.telas) {
    // Displays outside the desktop, mirrors and those without a mode or rate are left out, so the
    // entries that remain have a positive rate.
    if (!(t.estado & TELA_NA_AREA_DE_TRABALHO) || (t.estado & TELA_ESPELHO) || !t.atual || t.atual->hz == 0) continue;
    v.push_back({t.atual->x, t.atual->y, t.atual->x + static_cast<std::int32_t>(t.atual->largura),
                 t.atual->y + static_cast<std::int32_t>(t.atual->altura), static_cast<double>(t.atual->hz)});
  }
  return v;
}

// The client area of the process's first visible window that is not minimised.
std::optional<Retangulo> cliente_da_janela(const EstadoDaMaquina& e, const ProcessoSimulado& p) {
  for (const auto& w : p.janelas) {
    if (!w.visivel) continue;
    const GeometriaDeJanela g = geometria_da_janela(e.janelas, w.hwnd);
    // The search ends at the first visible window: when that one is minimised there is no client
    // area, and later windows are not tried.
    if (g.minimizada) return std::nullopt;
    return Retangulo{g.retangulo.esquerda + g.borda, g.retangulo.topo + g.barra_de_titulo, g.retangulo.direita - g.borda,
                     g.retangulo.baixo - g.borda};
  }
  return std::nullopt;
}

// Rate of the display that holds the largest part of the window. One with 1,000 columns on the
// left display and 920 on the right, at equal height, takes the left one's rate. With no overlap
// there is no value and the caller uses its default.
std::optional<double> hz_sob_a_janela(const Retangulo& r, const std::vector<TelaDoModelo>& telas) {
  std::optional<double> hz;
  std::int64_t maior = 0;
  for (const auto& t : telas) {
    const std::int64_t l = std::max<std::int64_t>(0, std::min(r.direita, t.direita) - std::max(r.esquerda, t.esquerda));
    const std::int64_t a = std::max<std::int64_t>(0, std::min(r.baixo, t.baixo) - std::max(r.topo, t.topo));
    if (l * a > maior) {
      maior = l * a;
      hz = t.hz;
    }
  }
  return hz;
}

// ---- JSON ----

using Json = nlohmann::ordered_json;

// Throws, so code after a failed check can count on the value. The message starts with the field's
// full path.
[[noreturn]] void errar(const std::string& onde, std::string_view o_que) {
  throw std::runtime_error("campo " + onde + ": " + std::string(o_que));
}

template <class T>
void ler(const Json& j, const char* nome, T& destino, const std::string& onde) {
  auto it = j.find(nome);
  if (it == j.end() || it->is_null()) return;
  const std::string aqui = onde + "." + nome;
  if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) errar(aqui, "esperado verdadeiro ou falso");
  } else if constexpr (std::is_integral_v<T>) {
    if (!it->is_number_unsigned()) errar(aqui, "esperado um inteiro sem sinal");
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!it->is_number()) errar(aqui, "esperado um número");
  } else {
    if (!it->is_string()) errar(aqui, "esperado um texto");
  }
  try {
    destino = it->get<T>();
  } catch (const nlohmann::json::exception& e) {
    errar(aqui, e.what());
  }
}

// Null for an absent or null list, so callers skip it; another type is an error. The pointer goes
// into `j`, which must stay alive while it is used.
const Json* lista(const Json& j, const char* nome, const std::string& onde) {
  auto it = j.find(nome);
  if (it == j.end() || it->is_null()) return nullptr;
  if (!it->is_array()) errar(onde + "." + nome, "esperada uma lista");
  return &*it;
}

}  // namespace

double fator_do_plano_em(const JogoEmExecucao& jogo, std::int64_t ns) { return em_vigor(jogo.fatores_do_plano, ns); }

double teto_do_processador_em(const JogoEmExecucao& jogo, std::int64_t ns) {
  // The heat model, when there is one, decides alone, and the series built from the plan
  // activations is then not consulted.
  if (jogo.ritmo) {
    const ProcessadorSobCalor p = jogo.ritmo->em(ns);
    return p.clock * p.resposta;
  }
  return em_vigor(jogo.tetos_do_processador, ns);
}

// Lowered priority counts, and so does efficiency mode. The low bit must be set in both control
// and state: set in control and clear in state means the mode was explicitly turned off.
bool processo_acalmado(const ProcessoSimulado& p) {
  return p.prioridade == PRIORIDADE_ABAIXO_DO_NORMAL || p.prioridade == PRIORIDADE_OCIOSA ||
         (p.ecoqos.controle & p.ecoqos.estado & 1u) != 0;
}

void anotar_calma(EstadoDaMaquina& e, const ProcessoSimulado& p, std::int64_t utc_ns) {
  constexpr std::size_t GUARDADAS = 512;
  auto& v = e.quadros.calmarias;
  const bool agora = processo_acalmado(p);
  std::optional<bool> antes;
  // Searched from the newest record back, since the last one for this pid holds its present state.
  for (auto it = v.rbegin(); it != v.rend(); ++it)
    if (it->pid == p.pid) {
      antes = it->acalmado;
      break;
    }
  // A process never recorded was in its table state until now: only a change is worth a record.
  if (antes ? *antes == agora : !agora) return;
  v.push_back({p.pid, utc_ns, agora});
  // Keeps the newest 512 changes over all processes.
  if (v.size() > GUARDADAS) v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() - GUARDADAS));
}

// Same walk as the other time series, but the value before the first change comes from the game's
// record instead of being fixed.
bool suspeito_acalmado_em(const JogoEmExecucao& jogo, std::int64_t ns) {
  bool calmo = jogo.suspeito_acalmado_antes;
  for (const auto& [desde, c] : jogo.calma_do_suspeito) {
    if (desde > ns) break;
    calmo = c;
  }
  return calmo;
}

// The pause sits at the end of the cycle. With a cycle of 30 s and a pause of 5 s, block 57 is at
// 27 in its cycle, and 27 >= 25 makes it paused. Floored division keeps the place in the cycle
// from 0 up for blocks before boot. A cycle or a duration of zero means no pauses.
bool bloco_em_pausa(const ModeloDeQuadros& m, std::int64_t bloco) {
  const auto ciclo = static_cast<std::int64_t>(m.pausas.a_cada_s);
  const auto dura = static_cast<std::int64_t>(std::min(m.pausas.duracao_s, m.pausas.a_cada_s));
  if (ciclo == 0 || dura == 0) return false;
  const std::int64_t no_ciclo = bloco - dividir_para_baixo(bloco, ciclo) * ciclo;
  return no_ciclo >= ciclo - dura;
}

namespace {

// The bursts drawn in one block: the instant each begins.
std::vector<std::int64_t> rajadas_sorteadas(const JogoEmExecucao& j, std::int64_t bloco) {
  std::vector<std::int64_t> r;
  const auto& l = *j.modelo.ligadas;
  const bool de_programa = l.causa == CausaDasTravadas::Processo;
  const double f = de_programa ? std::max(0.0, l.fator_acalmado) : 1.0;
  const double teto = std::max(1.0, f);  // draw at the higher of the two rates, then thin
  const double taxa = std::max(0.0, l.por_minuto) / 60.0 * teto;
  if (!(taxa > 0)) return r;
  // A cheap stream per block: the processor-time reader walks every block of the suspect's life.
  std::uint64_t estado = misturar(j.modelo.semente ^ misturar(j.pid) ^ misturar(static_cast<std::uint64_t>(bloco) * 2 + 0x5EED));
  auto u = [&] {
    estado = misturar(estado);
    return static_cast<double>(estado >> 11) * 0x1.0p-53;
  };
  const double fica = (de_programa && suspeito_acalmado_em(j, bloco * NS_DO_BLOCO) ? f : 1.0) / teto;
  int n = 0;
  // Draws a Poisson count by multiplying uniform numbers until the product falls to exp(-rate) or
  // below. The limit of 1,000 ends the loop for very high rates, where that bound is close to
  // zero.
  for (double produto = u(), limite = std::exp(-taxa); produto > limite && n < 1000; produto *= u()) ++n;
  for (int i = 0; i < n; ++i) {
    // The instant is drawn even for a burst that is then thinned out, so the draws for later
    // bursts stay in step whether the suspect is calm or not.
    const double quando = u();
    if (u() < fica) r.push_back(bloco * NS_DO_BLOCO + static_cast<std::int64_t>(quando * 1e9));
  }
  return r;
}

}  // namespace

std::vector<std::int64_t> travadas_ligadas_do_bloco(const JogoEmExecucao& j, std::int64_t bloco) {
  std::vector<std::int64_t> r;
  if (!j.modelo.ligadas || j.modelo.minimizado) return r;
  const auto& l = *j.modelo.ligadas;
  // The cause is a program and that program is not running, so there is nothing to hitch on.
  if (l.causa == CausaDasTravadas::Processo && j.pid_do_suspeito == 0) return r;
  const std::uint32_t rajada = std::clamp<std::uint32_t>(l.rajada, 1, 50);
  // A burst drawn in an earlier block may still reach this one.
  const std::int64_t alcance = (static_cast<std::int64_t>(rajada - 1) * ENTRE_AS_DA_RAJADA_NS + NS_DO_BLOCO - 1) / NS_DO_BLOCO;
  for (std::int64_t b = bloco - alcance; b <= bloco; ++b)
    for (const auto inicio : rajadas_sorteadas(j, b))
      for (std::uint32_t k = 0; k < rajada; ++k) {
        const std::int64_t ns = inicio + static_cast<std::int64_t>(k) * ENTRE_AS_DA_RAJADA_NS;
        // A half-open range puts a hitch in exactly one block, even when its burst runs over
        // several.
        if (ns >= bloco * NS_DO_BLOCO && ns < (bloco + 1) * NS_DO_BLOCO) r.push_back(ns);
      }
  // Bursts may overlap, so their hitches come out of order; readers that walk them in time need
  // them sorted.
  std::sort(r.begin(), r.end());
  return r;
}

SinaisDasTravadas sinais_das_travadas_ligadas(const EstadoDaMaquina& e, std::int64_t utc_ns) {
  SinaisDasTravadas s;
  // Leaves early when no model has such a cause, before the costly join of processes and models.
  const bool algum = std::any_of(e.quadros.jogos.begin(), e.quadros.jogos.end(), [](const ModeloDeQuadros& m) {
    return m.ligadas && m.ligadas->causa != CausaDasTravadas::Processo;
  });
  if (!algum) return s;
  const std::int64_t ns = utc_ns - e.inicializado_utc_ns;
  // The display rate has no influence on when linked hitches happen, so a fixed 60 serves here.
  for (const auto& j : jogos_em_execucao(e, 60)) {
    if (!j.modelo.ligadas || j.modelo.ligadas->causa == CausaDasTravadas::Processo) continue;
    // Nothing hitches before the game started.
    bool antes_do_jogo = false;
    for (const auto& o : e.processos)
      if (o.pid == j.pid) antes_do_jogo = ns < o.inicio_utc_ns - e.inicializado_utc_ns;
    if (antes_do_jogo) continue;
    bool perto = false;
    // Hitches that can matter lie from 0.6 s before the instant to 1 s after it. At 5.3 s that is
    // 4.7 to 6.3 s, so blocks 4 to 6 are walked.
    for (std::int64_t b = dividir_para_baixo(ns - SINAL_DEPOIS_NS, NS_DO_BLOCO);
         b <= dividir_para_baixo(ns + SINAL_ANTES_NS, NS_DO_BLOCO) && !perto; ++b)
      for (const auto h : travadas_ligadas_do_bloco(j, b))
        if (ns >= h - SINAL_ANTES_NS && ns <= h + SINAL_DEPOIS_NS) {
          perto = true;
          break;
        }
    if (!perto) continue;
    const auto& l = *j.modelo.ligadas;
    // Keeps the larger value when two games press on the same counter; it does not add them. A
    // signal of zero in the model selects the usual value given by the caller.
    auto somar = [&](std::optional<double>& campo, double usual) {
      const double v = l.sinal > 0 ? l.sinal : usual;
      campo = std::max(campo.value_or(0.0), v);
    };
    switch (l.causa) {
      case CausaDasTravadas::Disco: somar(s.latencia_do_disco_ms, 60); break;
      case CausaDasTravadas::Paginacao: somar(s.paginas_lidas_s, 3000); break;
      case CausaDasTravadas::Vram: somar(s.vram_compartilhada_mb, 600); break;
      case CausaDasTravadas::Processo: break;
    }
  }
  return s;
}

// Processor time the suspect spends around its hitches in the interval, in units of 100 ns. At 50
// % of one processor, a lone hitch whose 1.6 s lie wholly inside gives 0.5 * 1.6e9 / 100 =
// 8,000,000 units, or 0.8 s.
double cpu_das_travadas_ligadas_100ns(const EstadoDaMaquina& e, const ProcessoSimulado& p, std::int64_t de_utc_ns,
                                      std::int64_t ate_utc_ns) {
  constexpr std::int64_t ANTES = 1'000'000'000, DEPOIS = 600'000'000, BLOCO = 1'000'000'000;
  if (ate_utc_ns <= de_utc_ns) return 0;
  // A cheap test by name first, so that processes no model blames return before the join below.
  const bool nomeado = std::any_of(e.quadros.jogos.begin(), e.quadros.jogos.end(), [&](const ModeloDeQuadros& m) {
    return m.ligadas && m.ligadas->causa == CausaDasTravadas::Processo && mesmo_nome(m.ligadas->processo, p.nome);
  });
  if (!nomeado) return 0;
  double r = 0;
  for (const auto& j : jogos_em_execucao(e, 60)) {
    if (!j.modelo.ligadas || j.modelo.ligadas->causa != CausaDasTravadas::Processo || j.pid_do_suspeito != p.pid) continue;
    const double nucleo = std::max(0.0, j.modelo.ligadas->cpu_do_processo_pct) / 100.0;
    // Nothing hitches before the boot or before the game started.
    std::int64_t desde_o_jogo = e.inicializado_utc_ns;
    for (const auto& o : e.processos)
      if (o.pid == j.pid) desde_o_jogo = std::max(desde_o_jogo, o.inicio_utc_ns);
    // From here on the times are since boot, the base in which hitches are drawn.
    const std::int64_t de = std::max(de_utc_ns, desde_o_jogo) - e.inicializado_utc_ns;
    const std::int64_t ate = ate_utc_ns - e.inicializado_utc_ns;
    if (ate <= de) continue;
    // The hitches of a burst overlap: a stretch counts once.
    std::int64_t coberto_ate = de;
    for (std::int64_t b = dividir_para_baixo(de - DEPOIS, BLOCO); b <= dividir_para_baixo(ate + ANTES, BLOCO); ++b)
      for (const auto h : travadas_ligadas_do_bloco(j, b)) {
        const std::int64_t dentro = std::min(ate, h + DEPOIS) - std::max(coberto_ate, h - ANTES);
        if (dentro > 0) r += nucleo * static_cast<double>(dentro) / 100.0;
        coberto_ate = std::max(coberto_ate, std::min(ate, h + DEPOIS));
      }
  }
  return r;
}

bool driver_gera_em(const JogoEmExecucao& j, std::int64_t ns) {
  const auto& m = j.modelo;
  // A game with its own generator, an external generator and a composed presentation get no frames
  // from the driver, whatever its settings say.
  if (!m.gerador.empty() || !m.multiplica.empty() || m.modo.starts_with("Composed")) return false;
  // This setting holds for the whole run of the game, while the other one is a series that can be
  // switched along the way.
  if (j.smooth_motion) return true;
  bool afmf = false;
  for (const auto& [desde, ligado] : j.afmf) {
    if (desde > ns) break;
    afmf = ligado;
  }
  return afmf;
}

namespace {

// When the machine shows the recipe in force (see EfeitoDaReceita) and the stretch each change begins.
std::vector<JogoEmExecucao::TrechoDaReceita> trechos_da_receita(const EstadoDaMaquina& e, const EfeitoDaReceita& efeito,
                                                                 std::uint64_t semente) {
  // (instant since boot, which mark, its state), in time order.
  struct Marca {
    std::int64_t ns;
    int qual;
    bool ligada;
  };
  std::vector<Marca> marcas;
  for (const auto& a : e.quadros.ativacoes_de_plano)
    if (a.mantida) marcas.push_back({a.utc_ns - e.inicializado_utc_ns, 0, segura_o_processador(a.ajustes)});
  // Window changes count while their program is still among the processes; once it is gone its
  // past marks drop out too.
  for (const auto& c : e.quadros.janela_do_gerador)
    if (std::any_of(e.processos.begin(), e.processos.end(), [&](const ProcessoSimulado& o) { return o.pid == c.pid; }))
      marcas.push_back({c.utc_ns - e.inicializado_utc_ns, 1, c.mostrada});
  // The marks come from two logs and are merged by time; stable, so marks of the same instant keep
  // the order of their log.
  std::stable_sort(marcas.begin(), marcas.end(), [](const Marca& a, const Marca& b) { return a.ns < b.ns; });
  std::vector<JogoEmExecucao::TrechoDaReceita> v;
  auto abrir = [&](std::int64_t desde, bool em_vigor) {
    // Drawn from the stretch's place: the same run gives the same rounds.
    std::mt19937_64 g(misturar(semente ^ misturar(static_cast<std::uint64_t>(v.size()) * 0x9E3779B97F4A7C15ull + 0xEFE17A)));
    std::normal_distribution<double> d(0.0, std::max(0.0, efeito.ruido_pct) / 100);
    // The noise is applied to stretches without the recipe too, around 1. With 10 % gain and a
    // draw of 0.01 the speed is 1.1 * 1.01 = 1.111. The low factor has no noise.
    const double base = em_vigor ? 1 + efeito.fps_pct / 100 : 1.0;
    v.push_back({desde, std::max(0.05, base * (1 + d(g))), em_vigor ? std::max(0.05, 1 + efeito.low_pct / 100) : 1.0});
  };
  bool estado[2] = {false, false};
  // Begins at the smallest instant, so a lookup at any time finds a stretch.
  abrir(std::numeric_limits<std::int64_t>::min(), false);
  for (const auto& m : marcas) {
    const bool antes = estado[0] || estado[1];
    estado[m.qual] = m.ligada;
    // A new stretch starts just when the combined state flips, which also keeps the noise the same
    // inside a stretch.
    if ((estado[0] || estado[1]) != antes) abrir(m.ns, !antes);
  }
  return v;
}

}  // namespace

// Joins each process with a model of the same name and returns a copy of that model adjusted to
// the machine: window size, driver limit, competing load, affinity and logged changes. Logged UTC
// instants are rebased to nanoseconds since boot, the base the block functions use. The result
// owns its data, so frames can be drawn from it after the state has been released. `telas` may be
// empty, in which case `hz_da_tela` serves for all windows.
std::vector<JogoEmExecucao> jogos_em_execucao(const EstadoDaMaquina& e, double hz_da_tela,
                                              std::optional<std::uint32_t> pid, const std::vector<TelaDoModelo>& telas) {
  std::vector<JogoEmExecucao> r;
  if (e.quadros.jogos.empty()) return r;
  std::optional<std::vector<std::pair<std::int64_t, bool>>> afmf;  // read once, for the first game that needs it
  // What the other programs that were not calmed take (a calmed one yields at below-normal or idle).
  auto disputa_sem = [&](std::uint32_t pid_do_jogo) {
    double soma = 0;
    for (const auto& o : e.processos)
      if (o.pid != pid_do_jogo && o.prioridade != PRIORIDADE_ABAIXO_DO_NORMAL && o.prioridade != PRIORIDADE_OCIOSA)
        soma += std::max(0.0, o.cpu_pct);
    return soma;
  };
  // The generator's window, the same for every game; one whose program is gone no longer shows.
  std::vector<std::pair<std::int64_t, double>> fatores_do_gerador;
  double anterior = 1;
  for (const auto& c : e.quadros.janela_do_gerador) {
    if (std::none_of(e.processos.begin(), e.processos.end(), [&](const ProcessoSimulado& o) { return o.pid == c.pid; }))
      continue;
    // A cost of 20 % leaves a speed of 0.8. Entries that repeat the speed in force are skipped,
    // and the clamp keeps at least a tenth of it, because frame costs are divided by this number.
    const double fica = c.mostrada ? 1 - std::clamp(c.custo_pct, 0.0, 90.0) / 100 : 1.0;
    if (fica != anterior) fatores_do_gerador.emplace_back(c.utc_ns - e.inicializado_utc_ns, fica);
    anterior = fica;
  }
  for (const auto& p : e.processos) {
    if (pid && p.pid != *pid) continue;
    // A later model of the same game overrides an earlier one (a template's, by a test's or the operator's).
    for (auto it = e.quadros.jogos.rbegin(); it != e.quadros.jogos.rend(); ++it) {
      const auto& modelo = *it;
      if (!mesmo_nome(modelo.processo, p.nome)) continue;
      JogoEmExecucao j;
      j.pid = p.pid;
      j.nome = p.nome;
      j.modelo = modelo;
      const auto cliente = cliente_da_janela(e, p);
      const double hz = cliente ? hz_sob_a_janela(*cliente, telas).value_or(hz_da_tela) : hz_da_tela;
      j.periodo_da_tela_ms = hz > 0 ? 1000.0 / hz : 1000.0 / 60;
      // The window's client size replaces the model's when the model asks for it, and a size
      // without positive sides is ignored. The card's cost scales with the result.
      if (modelo.resolucao_da_janela && cliente && cliente->direita > cliente->esquerda && cliente->baixo > cliente->topo) {
        j.modelo.largura = static_cast<std::uint32_t>(cliente->direita - cliente->esquerda);
        j.modelo.altura = static_cast<std::uint32_t>(cliente->baixo - cliente->topo);
      }
      if (modelo.multiplica.empty()) {
        const DriverNoJogo d = driver_no_jogo(e, p);
        // Zero means no limit on either side, so a plain minimum would be wrong: 144 and 60 give
        // 60, while 0 and 60 also give 60.
        if (d.limite_fps > 0) j.modelo.limite_fps = modelo.limite_fps > 0 ? std::min(modelo.limite_fps, d.limite_fps) : d.limite_fps;
        j.smooth_motion = d.smooth_motion;
        if (!afmf) afmf = afmf_no_tempo(e);
        // The smallest instant stands for since forever and is kept as it is; subtracting the boot
        // time from it would overflow.
        for (const auto& [desde, ligado] : *afmf)
          j.afmf.emplace_back(desde == std::numeric_limits<std::int64_t>::min() ? desde : desde - e.inicializado_utc_ns, ligado);
      }
      // A base load of 20 % adds 0.1, and other programs at 30 % with a dispute cost of 0.01 add
      // 0.3, for a factor of 1.4. The dispute cost may be negative, hence the floor of 0.2.
      j.fator_de_cpu = std::max(
          0.2, 1.0 + std::max(0.0, e.carga_base_pct) / 200.0 + modelo.custo_da_disputa * disputa_sem(p.pid));
      // An incident without a target strikes each game; a named one strikes the process of that
      // name.
      for (const auto& i : e.incidentes)
        if (i.tipo == TipoDeIncidente::Engasgo && (i.alvo.empty() || mesmo_nome(i.alvo, p.nome)))
          j.engasgos_marcados.emplace_back(i.inicio_utc_ns - e.inicializado_utc_ns, i.valor);
      std::sort(j.engasgos_marcados.begin(), j.engasgos_marcados.end());
      if (modelo.ligadas && modelo.ligadas->causa == CausaDasTravadas::Processo) {
        const auto suspeito = std::find_if(e.processos.begin(), e.processos.end(), [&](const ProcessoSimulado& o) {
          return mesmo_nome(o.nome, modelo.ligadas->processo);
        });
        if (suspeito != e.processos.end()) {
          j.pid_do_suspeito = suspeito->pid;
          for (const auto& c : e.quadros.calmarias)
            if (c.pid == suspeito->pid) j.calma_do_suspeito.emplace_back(c.utc_ns - e.inicializado_utc_ns, c.acalmado);
          // Changes alone are logged, so before the first one the suspect was in the opposite
          // state. Without a logged change its present state holds for the whole run.
          j.suspeito_acalmado_antes =
              j.calma_do_suspeito.empty() ? processo_acalmado(*suspeito) : !j.calma_do_suspeito.front().second;
        }
      }
      // Applies when the process is bound to performance cores alone. With those cores in mask
      // 0x0F an affinity of 0x03 qualifies, while 0x13 does not because of bit 4. An affinity of
      // zero does not count as bound.
      if (e.processador.hibrido && p.afinidade != 0 && (p.afinidade & ~e.processador.mascara_desempenho) == 0) {
        j.fator_dos_nucleos = modelo.fps_nos_nucleos_de_desempenho;
        j.fator_do_low_dos_nucleos = modelo.low_nos_nucleos_de_desempenho;
      }
      j.ritmo = ritmo_do_processador(e, p.inicio_utc_ns - e.inicializado_utc_ns);
      // Windows takes a scheme's values when it is activated; one not kept leaves the ceiling as it was.
      for (const auto& a : e.quadros.ativacoes_de_plano)
        if (a.mantida) j.tetos_do_processador.emplace_back(a.utc_ns - e.inicializado_utc_ns, teto_sob_os_ajustes(a.ajustes));
      if (!modelo.fator_por_plano.empty() || !modelo.efeito_por_ajuste.empty()) {
        std::uint64_t n = 0;
        for (const auto& a : e.quadros.ativacoes_de_plano) {
          // Counts activations that were not kept as well, so the number is the place in the log
          // and the noise of later entries does not depend on which ones were kept.
          ++n;
          if (!a.mantida) continue;
          double f = 1;
          for (const auto& [guid, fator] : modelo.fator_por_plano)
            if (mesmo_nome(guid, a.guid)) f = fator;
          // Effects of matching settings multiply onto the plan's own factor: 1.1 for the plan and
          // 1.05 for a setting give 1.155. A setting matches on its exact value.
          for (const auto& efeito : modelo.efeito_por_ajuste)
            for (const auto& [alias, valor] : a.ajustes)
              if (mesmo_nome(alias, efeito.alias) && valor == efeito.valor) f *= efeito.fator;
          // Drawn from the activation's place in the log: the same run gives the same rounds.
          std::mt19937_64 g(misturar(modelo.semente ^ misturar(n * 0x9E3779B97F4A7C15ull)));
          std::normal_distribution<double> d(0.0, std::max(0.0, modelo.ruido_do_plano));
          // One noise draw per activation, held until the next; the floor keeps an extreme draw
          // from making the speed zero or negative.
          j.fatores_do_plano.emplace_back(a.utc_ns - e.inicializado_utc_ns, std::max(0.05, f * (1 + d(g))));
        }
      }
      j.fatores_do_gerador = fatores_do_gerador;
      if (modelo.efeito_da_receita) j.trechos_da_receita = trechos_da_receita(e, *modelo.efeito_da_receita, modelo.semente);
      r.push_back(std::move(j));
      // One model per process: the first match from the end of the list wins.
      break;
    }
  }
  // An external generator follows the game it multiplies, never faster than the display.
  std::optional<std::vector<JogoEmExecucao>> todos;
  // Runs after the main loop because the followed game may stand later in the process list than
  // its generator.
  for (auto& j : r) {
    if (j.modelo.multiplica.empty()) continue;
    // Asked for one pid, the list lacks the followed game, so the full list is computed once. That
    // inner call has no pid and does not reach this line's recursion again.
    if (pid && !todos) todos = jogos_em_execucao(e, hz_da_tela, std::nullopt, telas);
    const auto& lista = todos ? *todos : r;
    const auto seguido = std::find_if(lista.begin(), lista.end(), [&](const JogoEmExecucao& o) {
      // An entry that itself multiplies another is not followed, so generators cannot chain or
      // follow one another.
      return o.modelo.multiplica.empty() && mesmo_nome(o.modelo.processo, j.modelo.multiplica);
    });
    if (seguido == lista.end() || seguido->modelo.minimizado) {
      j.modelo.minimizado = true;  // nothing to multiply: nothing presented
      continue;
    }
    const double hz = 1000.0 / j.periodo_da_tela_ms;
    const double fps_do_jogo = 1000.0 / quadro_tipico_ms(*seguido);
    // A game at 60 with a factor of 2 would reach 120; on a 100 Hz display the limit is 100. The
    // game's undisturbed pace is used, without plan or recipe factors.
    j.modelo.limite_fps = std::min(fps_do_jogo * std::max<std::uint32_t>(1, j.modelo.fator_externo), hz);
    // Costs are cut to the frame time of that limit, 10 ms at 100, so that the limit sets the pace
    // and not the generator's own cost.
    j.modelo.cpu_ms = std::min(j.modelo.cpu_ms, 1000.0 / j.modelo.limite_fps);
    j.modelo.gpu_ms = std::min(j.modelo.gpu_ms, 1000.0 / j.modelo.limite_fps);
  }
  return r;
}

// Asks first with an assumed 60 Hz and reads the hardware just when some game depends on the
// refresh. The second query then replaces the whole first result, as the state may have changed in
// between.
std::vector<JogoEmExecucao> jogos_em_execucao(Maquina& m, std::optional<std::uint32_t> pid) {
  auto jogos = m.consultar([&](const EstadoDaMaquina& e) { return jogos_em_execucao(e, 60, pid); });
  if (std::any_of(jogos.begin(), jogos.end(),
                  [](const JogoEmExecucao& j) { return j.modelo.vsync || !j.modelo.multiplica.empty(); })) {
    // Waiting for the refresh, or an external generator capped by it: the rate of the display it is on.
    const HardwareSimulado h = ler_hardware(m);
    const double hz = hz_da_tela_principal(h);
    const auto telas = telas_do_modelo(h);
    jogos = m.consultar([&](const EstadoDaMaquina& e) { return jogos_em_execucao(e, hz, pid, telas); });
  }
  return jogos;
}

// Draws whole blocks and keeps the frames presented after `de_qpc` and up to `ate_qpc` inclusive.
// A reader that passes its last end as the next start does not get the same frame twice. Counter
// zero is boot: the block number is the counter divided by its frequency.
std::vector<QuadroSimulado> quadros_do_jogo(const JogoEmExecucao& jogo, std::int64_t de_qpc, std::int64_t ate_qpc,
                                            std::int64_t frequencia) {
  std::vector<QuadroSimulado> r;
  if (frequencia <= 0 || ate_qpc <= de_qpc || jogo.modelo.minimizado) return r;
  const std::int64_t primeiro = dividir_para_baixo(de_qpc, frequencia);
  const std::int64_t ultimo = dividir_para_baixo(ate_qpc, frequencia);
  std::vector<QuadroSimulado> bloco;
  for (std::int64_t b = primeiro; b <= ultimo; ++b) {
    bloco.clear();
    cadeia_principal_do_bloco(jogo, b, frequencia, bloco);
    segunda_cadeia_do_bloco(jogo, b, frequencia, bloco);
    for (const auto& q : bloco)
      if (q.apresentacao_qpc > de_qpc && q.apresentacao_qpc <= ate_qpc) r.push_back(q);
  }
  // Main, generated and second-chain frames were appended in groups, so they are put in order of
  // presentation here; frames with the same instant keep the order in which they were drawn.
  std::stable_sort(r.begin(), r.end(), [](const QuadroSimulado& a, const QuadroSimulado& b) {
    return a.apresentacao_qpc < b.apresentacao_qpc;
  });
  return r;
}

CargaDoJogo carga_do_jogo(const JogoEmExecucao& jogo, std::uint32_t processadores_logicos) {
  CargaDoJogo c;
  c.pid = jogo.pid;
  c.processo = jogo.nome;
  // A minimised game presents nothing, so its rate stays at the default and the load is a small
  // fixed one.
  if (jogo.modelo.minimizado) {
    c.cpu_pct = 0.5;
    c.cpu_thread_principal_pct = 2;
    c.gpu_pct = 1;
    return c;
  }
  const double t = quadro_tipico_ms(jogo);
  const double cpu = custo_de_cpu(jogo), gpu = custo_de_gpu(jogo);
  c.fps = 1000.0 / t;
  c.cpu_thread_principal_pct = std::min(100.0, cpu / t * 100.0);
  const double nucleos = std::max<std::uint32_t>(1, processadores_logicos);
  // With 8 ms of processor and 10 ms of card work the frame is 10 ms: 100 frames a second, main
  // thread at 80 %, card at 100 %. On 16 logical processors the whole is 0.8 * 6.9 / 16, or 34.5
  // %.
  c.cpu_pct = std::min(100.0, cpu / t * processadores_ocupados_por_um_jogo(nucleos) / nucleos * 100.0);
  c.gpu_pct = std::min(100.0, gpu / t * 100.0);
  return c;
}

// Works from the state alone and so assumes 60 Hz; the overload that takes the machine uses the
// real display rates for games that wait for the refresh.
std::vector<CargaDoJogo> carga_dos_jogos(const EstadoDaMaquina& e) {
  std::vector<CargaDoJogo> r;
  for (const auto& j : jogos_em_execucao(e, 60)) r.push_back(carga_do_jogo(j, e.processador.logicos));
  return r;
}

std::vector<CargaDoJogo> carga_dos_jogos(Maquina& m) {
  const auto logicos = m.consultar([](const EstadoDaMaquina& e) { return e.processador.logicos; });
  std::vector<CargaDoJogo> r;
  for (const auto& j : jogos_em_execucao(m)) r.push_back(carga_do_jogo(j, logicos));
  return r;
}

namespace {
// Position is the numeric value of the enum, in both directions: writing indexes this list and
// reading casts the found position back. The order must follow the enum, and a new cause needs its
// name at the same place.
constexpr std::string_view NOMES_DAS_CAUSAS[] = {"processo", "disco", "paginacao", "vram"};
constexpr std::string_view NOMES_DAS_PERDAS[] = {"", "NA", "zero", "sem_coluna"};

// Written as an object, so a GUID that occurs twice keeps its last factor, the one the lookup also
// settles on.
Json fatores_para_json(const std::vector<std::pair<std::string, double>>& fatores) {
  Json j = Json::object();
  for (const auto& [guid, f] : fatores) j[guid] = f;
  return j;
}
// A list and not an object, because the same alias may appear with several values.
Json efeitos_para_json(const std::vector<EfeitoDeAjuste>& efeitos) {
  Json j = Json::array();
  for (const auto& e : efeitos) j.push_back({{"alias", e.alias}, {"valor", e.valor}, {"fator", e.fator}});
  return j;
}
}  // namespace

// The field names must match those in the reading functions. An absent field is accepted there as
// its default, so a name changed on one side would lose the value without an error.
Json quadros_para_json(const EstadoDosQuadros& q) {
  Json jogos = Json::array();
  for (const auto& m : q.jogos)
    jogos.push_back({{"processo", m.processo},
                     {"api", m.api},
                     {"modo", m.modo},
                     {"cpu_ms", m.cpu_ms},
                     {"gpu_ms", m.gpu_ms},
                     {"largura", m.largura},
                     {"altura", m.altura},
                     {"limite_fps", m.limite_fps},
                     {"vsync", m.vsync},
                     {"ruido", m.ruido},
                     {"engasgos_por_minuto", m.engasgos_por_minuto},
                     {"engasgo_ms", m.engasgo_ms},
                     {"descartados_pct", m.descartados_pct},
                     {"gerador", m.gerador},
                     {"gerados_por_quadro", m.gerados_por_quadro},
                     {"multiplica", m.multiplica},
                     {"fator_externo", m.fator_externo},
                     {"resolucao_da_janela", m.resolucao_da_janela},
                     {"quadros_do_driver", m.quadros_do_driver},
                     {"fps_da_segunda_cadeia", m.fps_da_segunda_cadeia},
                     {"cliques_por_segundo", m.cliques_por_segundo},
                     {"minimizado", m.minimizado},
                     {"cena", m.cena},
                     {"custo_da_disputa", m.custo_da_disputa},
                     {"semente", m.semente},
                     {"fator_por_plano", fatores_para_json(m.fator_por_plano)},
                     {"ruido_do_plano", m.ruido_do_plano},
                     {"efeito_por_ajuste", efeitos_para_json(m.efeito_por_ajuste)},
                     {"fps_nos_nucleos_de_desempenho", m.fps_nos_nucleos_de_desempenho},
                     {"low_nos_nucleos_de_desempenho", m.low_nos_nucleos_de_desempenho},
                     {"travadas_ligadas", m.ligadas ? Json{{"processo", m.ligadas->processo},
                                                           {"por_minuto", m.ligadas->por_minuto},
                                                           {"ms", m.ligadas->ms},
                                                           {"lado_da_placa", m.ligadas->lado_da_placa},
                                                           {"fator_acalmado", m.ligadas->fator_acalmado},
                                                           {"custo_de_fps_acalmado", m.ligadas->custo_de_fps_acalmado},
                                                           {"cpu_do_processo_pct", m.ligadas->cpu_do_processo_pct},
                                                           {"causa", NOMES_DAS_CAUSAS[static_cast<std::size_t>(m.ligadas->causa)]},
                                                           {"rajada", m.ligadas->rajada},
                                                           {"sinal", m.ligadas->sinal}}
                                                    : Json(nullptr)},
                     {"efeito_da_receita", m.efeito_da_receita ? Json{{"fps_pct", m.efeito_da_receita->fps_pct},
                                                                        {"low_pct", m.efeito_da_receita->low_pct},
                                                                        {"ruido_pct", m.efeito_da_receita->ruido_pct}}
                                                                  : Json(nullptr)},
                     {"pausas", Json{{"a_cada_s", m.pausas.a_cada_s}, {"duracao_s", m.pausas.duracao_s}}},
                     {"gpubusy_perdido", NOMES_DAS_PERDAS[static_cast<std::size_t>(m.gpubusy_perdido)]},
                     {"gpubusy_perdido_pct", m.gpubusy_perdido_pct}});
  Json sessoes = Json::array();
  for (const auto& s : q.sessoes_do_presentmon)
    sessoes.push_back({{"nome", s.nome}, {"pid", s.pid}, {"inicializacao", s.inicializacao}});
  Json ativacoes = Json::array();
  for (const auto& a : q.ativacoes_de_plano) {
    // Aliases become keys here, and the reader turns them back into pairs.
    Json ajustes = Json::object();
    for (const auto& [alias, valor] : a.ajustes) ajustes[alias] = valor;
    ativacoes.push_back({{"guid", a.guid}, {"utc_ns", a.utc_ns}, {"mantida", a.mantida}, {"ajustes", std::move(ajustes)}});
  }
  Json calmarias = Json::array();
  for (const auto& c : q.calmarias) calmarias.push_back({{"pid", c.pid}, {"utc_ns", c.utc_ns}, {"acalmado", c.acalmado}});
  Json janela = Json::array();
  for (const auto& c : q.janela_do_gerador)
    janela.push_back({{"pid", c.pid}, {"utc_ns", c.utc_ns}, {"mostrada", c.mostrada}, {"custo_pct", c.custo_pct}});
  Json drivers = Json::array();
  for (const auto& d : q.drivers) drivers.push_back({{"utc_ns", d.utc_ns}, {"nvidia", d.nvidia}, {"amd", d.amd}});
  return Json{{"jogos", std::move(jogos)},
              {"drivers", std::move(drivers)},
              {"calmarias", std::move(calmarias)},
              {"sessoes_do_presentmon", std::move(sessoes)},
              {"ativacoes_de_plano", std::move(ativacoes)},
              {"partida_do_presentmon_ms", q.partida_do_presentmon_ms},
              {"custo_do_gerador_pct", q.custo_do_gerador_pct},
              {"janela_do_gerador", std::move(janela)},
              {"quadros_a_gravar", q.quadros_a_gravar}};
}

namespace {

void ler_fator_por_plano(const Json& v, ModeloDeQuadros& m, const std::string& o) {
  if (auto it = v.find("fator_por_plano"); it != v.end()) {
    // A null is an error here, unlike in the fields read through `ler`. The factor is a speed that
    // costs are divided by, so it must be finite and above zero.
    if (!it->is_object()) errar(o + ".fator_por_plano", "esperado um objeto GUID: fator");
    for (const auto& [guid, f] : it->items()) {
      if (!f.is_number() || !std::isfinite(f.get<double>()) || f.get<double>() <= 0)
        errar(o + ".fator_por_plano." + guid, "esperado um número maior que zero");
      m.fator_por_plano.emplace_back(guid, f.get<double>());
    }
  }
}

void ler_efeito_por_ajuste(const Json& v, ModeloDeQuadros& m, const std::string& o) {
  if (const Json* efeitos = lista(v, "efeito_por_ajuste", o)) {
    for (const auto& x : *efeitos) {
      const std::string oe = o + ".efeito_por_ajuste";
      if (!x.is_object()) errar(oe, "esperado um objeto {alias, valor, fator}");
      EfeitoDeAjuste ef;
      ler(x, "alias", ef.alias, oe);
      ler(x, "valor", ef.valor, oe);
      ler(x, "fator", ef.fator, oe);
      // A missing alias is refused, as there would be no setting to compare with.
      if (ef.alias.empty() || !std::isfinite(ef.fator) || ef.fator <= 0)
        errar(oe, "esperado um alias e um fator maior que zero");
      m.efeito_por_ajuste.push_back(std::move(ef));
    }
  }
}

TravadasLigadas travadas_ligadas_de_json(const Json& j, const std::string& ol) {
  if (!j.is_object()) errar(ol, "esperado um objeto");
  TravadasLigadas l;
  ler(j, "processo", l.processo, ol);
  // An absent cause means a program, and the program's name is then required. The other causes
  // need no name.
  std::string causa = "processo";
  ler(j, "causa", causa, ol);
  const auto achada = std::find(std::begin(NOMES_DAS_CAUSAS), std::end(NOMES_DAS_CAUSAS), causa);
  if (achada == std::end(NOMES_DAS_CAUSAS))
    errar(ol + ".causa", "esperado \"processo\", \"disco\", \"paginacao\" ou \"vram\"");
  // The place in the name list is the enum's value: "disco" is at 1.
  l.causa = static_cast<CausaDasTravadas>(achada - std::begin(NOMES_DAS_CAUSAS));
  if (l.causa == CausaDasTravadas::Processo && l.processo.empty())
    errar(ol + ".processo", "falta o nome do programa");
  ler(j, "rajada", l.rajada, ol);
  if (l.rajada < 1 || l.rajada > 50) errar(ol + ".rajada", "esperado de 1 a 50 travadas por rajada");
  ler(j, "sinal", l.sinal, ol);
  ler(j, "por_minuto", l.por_minuto, ol);
  ler(j, "ms", l.ms, ol);
  ler(j, "lado_da_placa", l.lado_da_placa, ol);
  ler(j, "fator_acalmado", l.fator_acalmado, ol);
  ler(j, "custo_de_fps_acalmado", l.custo_de_fps_acalmado, ol);
  ler(j, "cpu_do_processo_pct", l.cpu_do_processo_pct, ol);
  // `ler` checks the type alone; ranges are checked here, with finiteness first because NaN passes
  // a plain comparison with zero.
  for (double x : {l.por_minuto, l.ms, l.fator_acalmado, l.cpu_do_processo_pct, l.sinal})
    if (!std::isfinite(x) || x < 0) errar(ol, "taxas, durações e fatores são números finitos, zero ou mais");
  // The speed while calm is one minus this cost, so 1 would stop the game.
  if (!std::isfinite(l.custo_de_fps_acalmado) || l.custo_de_fps_acalmado < 0 || l.custo_de_fps_acalmado >= 1)
    errar(ol + ".custo_de_fps_acalmado", "esperado de 0 a menos de 1");
  return l;
}

EfeitoDaReceita efeito_da_receita_de_json(const Json& j, const std::string& oe) {
  if (!j.is_object()) errar(oe, "esperado um objeto {fps_pct, low_pct, ruido_pct}");
  EfeitoDaReceita ef;
  auto numero = [&](const char* nome, double& destino) {
    auto x = j.find(nome);
    if (x == j.end() || x->is_null()) return;
    if (!x->is_number() || !std::isfinite(x->get<double>())) errar(oe + "." + nome, "esperado um número finito");
    destino = x->get<double>();
  };
  numero("fps_pct", ef.fps_pct);
  numero("low_pct", ef.low_pct);
  numero("ruido_pct", ef.ruido_pct);
  // Unknown names are refused here, so a misspelt field does not silently become a default of no
  // effect.
  for (const auto& [nome, x] : j.items())
    if (nome != "fps_pct" && nome != "low_pct" && nome != "ruido_pct")
      errar(oe + "." + nome, "campo desconhecido (fps_pct, low_pct, ruido_pct)");
  // Above -90 % the factor stays over 0.1, clear of the 0.05 floor used when the stretches are
  // built.
  if (ef.fps_pct <= -90 || ef.fps_pct > 500) errar(oe + ".fps_pct", "esperado de mais de -90 a 500 (%)");
  if (ef.low_pct <= -90 || ef.low_pct > 500) errar(oe + ".low_pct", "esperado de mais de -90 a 500 (%)");
  if (ef.ruido_pct < 0 || ef.ruido_pct > 30) errar(oe + ".ruido_pct", "esperado de 0 a 30 (%)");
  return ef;
}

void ler_pausas(const Json& v, ModeloDeQuadros& m, const std::string& o) {
  if (auto it = v.find("pausas"); it != v.end() && !it->is_null()) {
    const std::string op = o + ".pausas";
    if (!it->is_object()) errar(op, "esperado um objeto {a_cada_s, duracao_s}");
    ler(*it, "a_cada_s", m.pausas.a_cada_s, op);
    ler(*it, "duracao_s", m.pausas.duracao_s, op);
    // A pause as long as the cycle would leave no second with frames. With a cycle of zero there
    // are no pauses and the duration is not checked.
    if (m.pausas.a_cada_s > 0 && m.pausas.duracao_s >= m.pausas.a_cada_s)
      errar(op + ".duracao_s", "a pausa é mais curta que o ciclo");
  }
}

void ler_gpubusy_perdido(const Json& v, ModeloDeQuadros& m, const std::string& o) {
  std::string perda;
  ler(v, "gpubusy_perdido", perda, o);
  const auto achada = std::find(std::begin(NOMES_DAS_PERDAS), std::end(NOMES_DAS_PERDAS), perda);
  if (achada == std::end(NOMES_DAS_PERDAS))
    errar(o + ".gpubusy_perdido", "esperado \"\", \"NA\", \"zero\" ou \"sem_coluna\"");
  // The position gives the enum value, as with the causes, so this name list must follow its enum
  // too.
  m.gpubusy_perdido = static_cast<PerdaDoGpuBusy>(achada - std::begin(NOMES_DAS_PERDAS));
  ler(v, "gpubusy_perdido_pct", m.gpubusy_perdido_pct, o);
  if (!std::isfinite(m.gpubusy_perdido_pct) || m.gpubusy_perdido_pct < 0 || m.gpubusy_perdido_pct > 100)
    errar(o + ".gpubusy_perdido_pct", "esperado de 0 a 100");
}

// One game's model; `o` names it in the errors.
ModeloDeQuadros modelo_de_json(const Json& v, const std::string& o) {
  if (!v.is_object()) errar(o, "esperado um objeto");
  // Starts from the defaults, and the fields present overwrite them. Range checks follow the
  // reading, so they also run on defaults.
  ModeloDeQuadros m;
  ler(v, "processo", m.processo, o);
  if (m.processo.empty()) errar(o + ".processo", "falta o nome do executável");
  ler(v, "api", m.api, o);
  ler(v, "modo", m.modo, o);
  ler(v, "cpu_ms", m.cpu_ms, o);
  ler(v, "gpu_ms", m.gpu_ms, o);
  ler(v, "largura", m.largura, o);
  ler(v, "altura", m.altura, o);
  ler(v, "limite_fps", m.limite_fps, o);
  ler(v, "vsync", m.vsync, o);
  ler(v, "ruido", m.ruido, o);
  ler(v, "engasgos_por_minuto", m.engasgos_por_minuto, o);
  ler(v, "engasgo_ms", m.engasgo_ms, o);
  ler(v, "descartados_pct", m.descartados_pct, o);
  ler(v, "gerador", m.gerador, o);
  ler(v, "gerados_por_quadro", m.gerados_por_quadro, o);
  ler(v, "fps_da_segunda_cadeia", m.fps_da_segunda_cadeia, o);
  ler(v, "cliques_por_segundo", m.cliques_por_segundo, o);
  ler(v, "minimizado", m.minimizado, o);
  ler(v, "cena", m.cena, o);
  ler(v, "multiplica", m.multiplica, o);
  ler(v, "fator_externo", m.fator_externo, o);
  ler(v, "resolucao_da_janela", m.resolucao_da_janela, o);
  ler(v, "quadros_do_driver", m.quadros_do_driver, o);
  if (m.quadros_do_driver.empty() || m.quadros_do_driver == "Application")
    errar(o + ".quadros_do_driver", "esperado \"Repeated\" ou o FrameType dos quadros gerados");
  ler(v, "semente", m.semente, o);
  ler(v, "custo_da_disputa", m.custo_da_disputa, o);
  // Negative is allowed here; the processor factor built from it has its own floor.
  if (!std::isfinite(m.custo_da_disputa)) errar(o + ".custo_da_disputa", "esperado um número finito");
  ler(v, "ruido_do_plano", m.ruido_do_plano, o);
  ler_fator_por_plano(v, m, o);
  if (!std::isfinite(m.ruido_do_plano) || m.ruido_do_plano < 0) errar(o + ".ruido_do_plano", "esperado zero ou mais");
  ler_efeito_por_ajuste(v, m, o);
  ler(v, "fps_nos_nucleos_de_desempenho", m.fps_nos_nucleos_de_desempenho, o);
  ler(v, "low_nos_nucleos_de_desempenho", m.low_nos_nucleos_de_desempenho, o);
  // The speed factor divides frame costs and the low factor divides the spread, so neither may be
  // zero.
  for (double x : {m.fps_nos_nucleos_de_desempenho, m.low_nos_nucleos_de_desempenho})
    if (!std::isfinite(x) || x <= 0) errar(o, "os fatores dos núcleos de desempenho são maiores que zero");
  if (auto it = v.find("travadas_ligadas"); it != v.end() && !it->is_null())
    m.ligadas = travadas_ligadas_de_json(*it, o + ".travadas_ligadas");
  if (auto it = v.find("efeito_da_receita"); it != v.end() && !it->is_null())
    m.efeito_da_receita = efeito_da_receita_de_json(*it, o + ".efeito_da_receita");
  ler_pausas(v, m, o);
  ler_gpubusy_perdido(v, m, o);
  for (double x : {m.cpu_ms, m.gpu_ms, m.limite_fps, m.ruido, m.engasgos_por_minuto, m.engasgo_ms,
                   m.descartados_pct, m.fps_da_segunda_cadeia, m.cliques_por_segundo})
    if (!std::isfinite(x) || x < 0) errar(o, "custos, taxas e limites são números finitos, zero ou mais");
  return m;
}

// The machine's records of drivers, calmings, PresentMon sessions and plan activations.
void ler_os_registros(const Json& j, EstadoDosQuadros& q, const std::string& onde) {
  if (const Json* l = lista(j, "drivers", onde)) {
    for (const auto& v : *l) {
      const std::string o = onde + ".drivers";
      if (!v.is_object()) errar(o, "esperado um objeto");
      DriversNoTempo d;
      // Read directly because `ler` refuses negative integers; a value that is not an integer
      // leaves the default.
      if (auto it = v.find("utc_ns"); it != v.end() && it->is_number_integer()) d.utc_ns = it->get<std::int64_t>();
      ler(v, "nvidia", d.nvidia, o);
      ler(v, "amd", d.amd, o);
      q.drivers.push_back(std::move(d));
    }
  }
  if (const Json* l = lista(j, "calmarias", onde)) {
    for (const auto& v : *l) {
      const std::string o = onde + ".calmarias";
      if (!v.is_object()) errar(o, "esperado um objeto");
      MudancaDeCalma c;
      ler(v, "pid", c.pid, o);
      // Signed as well, for the same reason as the driver records.
      if (auto it = v.find("utc_ns"); it != v.end() && it->is_number_integer()) c.utc_ns = it->get<std::int64_t>();
      ler(v, "acalmado", c.acalmado, o);
      q.calmarias.push_back(c);
    }
  }
  if (const Json* l = lista(j, "sessoes_do_presentmon", onde)) {
    for (const auto& v : *l) {
      const std::string o = onde + ".sessoes_do_presentmon";
      if (!v.is_object()) errar(o, "esperado um objeto");
      SessaoDoPresentMon s;
      ler(v, "nome", s.nome, o);
      ler(v, "pid", s.pid, o);
      ler(v, "inicializacao", s.inicializacao, o);
      q.sessoes_do_presentmon.push_back(std::move(s));
    }
  }
  if (const Json* l = lista(j, "ativacoes_de_plano", onde)) {
    for (const auto& v : *l) {
      const std::string o = onde + ".ativacoes_de_plano";
      if (!v.is_object()) errar(o, "esperado um objeto");
      AtivacaoDePlano a;
      ler(v, "guid", a.guid, o);
      ler(v, "utc_ns", a.utc_ns, o);
      ler(v, "mantida", a.mantida, o);
      // Lenient on purpose of reading: settings whose value is not an unsigned number are skipped
      // and the rest of the activation is kept.
      if (auto it = v.find("ajustes"); it != v.end() && it->is_object())
        for (const auto& [alias, valor] : it->items())
          if (valor.is_number_unsigned()) a.ajustes.emplace_back(alias, valor.get<std::uint32_t>());
      q.ativacoes_de_plano.push_back(std::move(a));
    }
  }
}

void ler_a_janela_do_gerador(const Json& j, EstadoDosQuadros& q, const std::string& onde) {
  if (const Json* l = lista(j, "janela_do_gerador", onde)) {
    for (const auto& v : *l) {
      const std::string o = onde + ".janela_do_gerador";
      if (!v.is_object()) errar(o, "esperado um objeto");
      MudancaDaJanelaDoGerador c;
      ler(v, "pid", c.pid, o);
      ler(v, "utc_ns", c.utc_ns, o);
      ler(v, "mostrada", c.mostrada, o);
      ler(v, "custo_pct", c.custo_pct, o);
      // The same 0 to 90 range that the speed calculation clamps to, so an accepted entry is used
      // as written.
      if (!std::isfinite(c.custo_pct) || c.custo_pct < 0 || c.custo_pct > 90) errar(o + ".custo_pct", "esperado de 0 a 90");
      q.janela_do_gerador.push_back(c);
    }
  }
}

}  // namespace

// Reads the whole state or throws at the first bad field, so a caller does not receive a
// half-filled one. `onde` is the prefix of the error path: the third game's bad cost is reported
// under `.jogos[2].cpu_ms`.
EstadoDosQuadros quadros_de_json(const Json& j, const std::string& onde) {
  if (!j.is_object()) errar(onde, "esperado um objeto");
  EstadoDosQuadros q;
  if (const Json* l = lista(j, "jogos", onde)) {
    std::size_t i = 0;
    for (const auto& v : *l) q.jogos.push_back(modelo_de_json(v, onde + ".jogos[" + std::to_string(i++) + "]"));
  }
  ler(j, "partida_do_presentmon_ms", q.partida_do_presentmon_ms, onde);
  // Checked even when the field is absent, so the default must lie in the range too.
  if (!std::isfinite(q.partida_do_presentmon_ms) || q.partida_do_presentmon_ms < 0 || q.partida_do_presentmon_ms > 60000)
    errar(onde + ".partida_do_presentmon_ms", "esperado de 0 a 60000 ms");
  ler_os_registros(j, q, onde);
  if (j.contains("custo_do_gerador_pct")) {
    ler(j, "custo_do_gerador_pct", q.custo_do_gerador_pct, onde);
    if (!std::isfinite(q.custo_do_gerador_pct) || q.custo_do_gerador_pct < 0 || q.custo_do_gerador_pct > 90)
      errar(onde + ".custo_do_gerador_pct", "esperado de 0 a 90");
  }
  ler_a_janela_do_gerador(j, q, onde);
  if (j.contains("quadros_a_gravar")) ler(j, "quadros_a_gravar", q.quadros_a_gravar, onde);
  return q;
}

}  // namespace quelmo::so::simulado
