/*
 * Looks for what the machine was doing when a game stuttered. Frames become episodes, counter
 * samples become one on/off/unmeasured signal per candidate cause, and each candidate is weighed
 * by how many episodes met its signal compared with episodes placed at random. The grades then
 * decide the order, the proposed next step, the count of unexplained episodes and the closing
 * sentence. Sample i stands for the time between samples i-1 and i, so sample 0 closes no interval
 * and is left out of the weighing. Samples must be in time order and on the same clock as the
 * frames.
 */
#include "travadas/hipoteses.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "base/json_opcional.hpp"
#include "medicao/estatistica.hpp"
#include "rede/intocaveis.hpp"

namespace quelmo::travadas {
namespace {

using json::JsonOrdenado;

// Stands in for a zero baseline, so that three times the baseline is never zero.
constexpr double EPSILON = 2.220446049250313e-16;
constexpr std::uint64_t QUADROS_MINIMOS = 1000;
constexpr std::uint64_t EPISODIOS_MINIMOS = 5;

enum class Estado : std::uint8_t { Ligado, Desligado, NaoMedido };

// A window of samples [primeira, ultima], or outside the sampled span.
struct JanelaDoEpisodio {
  // Starts as true, so an episode skipped by cobrir_os_episodios keeps its slot and the windows
  // stay parallel to the episodes.
  bool fora = true;
  std::size_t primeira = 0;
  std::size_t ultima = 0;
};

std::string pct(double fracao) { return fmt::format("{:.0f}%", fracao * 100); }

bool ge(const std::optional<double>& v, double limite) { return v && *v >= limite; }

std::optional<double> mediana_de(std::span<const AmostraNoInstante> amostras,
                                 std::optional<double> medicao::AmostraDeContadores::*campo) {
  std::vector<double> v;
  for (const auto& a : amostras)
    if (auto x = a.amostra.*campo) v.push_back(*x);
  return medicao::calcular_mediana(v);
}

std::vector<Estado> sinal_de_limite(std::span<const AmostraNoInstante> amostras,
                                    std::optional<double> medicao::AmostraDeContadores::*campo, double absoluto,
                                    std::optional<double> base) {
  std::vector<Estado> s;
  s.reserve(amostras.size());
  for (const auto& a : amostras) {
    const auto& x = a.amostra.*campo;
    if (!x) {
      s.push_back(Estado::NaoMedido);
      continue;
    }
    bool ligado = *x >= absoluto;
    // With a baseline, the sample must also reach three times the session's own median, so a
    // machine that is always slow does not light up all the time. For disk latency with a median
    // of 10 ms, a sample of 25 ms passes the absolute limit of 20 but stays off, since it needs
    // 30.
    if (base) ligado = ligado && *x >= 3 * std::max(*base, EPSILON);
    s.push_back(ligado ? Estado::Ligado : Estado::Desligado);
  }
  return s;
}

int ordem_da_confianca(ConfiancaDaHipotese c) { return static_cast<int>(c); }

std::string proposta_fixa(TipoDeHipotese t) {
  switch (t) {
    case TipoDeHipotese::Disco:
      return "Travadas junto de disco lento: jogo num HD, antivírus varrendo ou disco cheio. Investigue de novo com o "
             "antivírus pausado; mover o jogo para um SSD é o que resolve.";
    case TipoDeHipotese::Paginacao:
      return "Faltou memória: o Windows buscou dados no disco na hora das travadas. Feche o navegador e outros "
             "programas antes de jogar e investigue de novo.";
    case TipoDeHipotese::Vram:
      return "A memória de vídeo encheu. Baixe a qualidade de textura no jogo e investigue de novo.";
    case TipoDeHipotese::NucleoSaturado:
      return "Um núcleo no limite enquanto os outros sobram: é o próprio jogo. Nenhum ajuste de Windows resolve; menos "
             "distância de visão e menos gente em volta aliviam.";
    case TipoDeHipotese::ProcessadorCheio:
      return "O processador inteiro estava ocupado nas travadas: não é um programa só, é a soma. Feche o que não "
             "precisa (navegador, atualizações, compilações, gravação) e investigue de novo: se as travadas caírem, "
             "era isso.";
    case TipoDeHipotese::Processo: break;
  }
  return {};
}

}  // namespace

std::string frase_da_hipotese(const HipoteseDeTravada& h) {
  switch (h.tipo) {
    case TipoDeHipotese::Processo: return fmt::format("o {} usando o processador", h.nome);
    case TipoDeHipotese::Disco: return "o disco respondendo devagar";
    case TipoDeHipotese::Paginacao: return "o Windows lendo memória do disco (falta de RAM)";
    case TipoDeHipotese::Vram: return "a memória de vídeo cheia";
    case TipoDeHipotese::NucleoSaturado: return "um núcleo do processador no limite";
    case TipoDeHipotese::ProcessadorCheio: return "o processador inteiro ocupado";
  }
  return {};
}

std::string_view nome_da_confianca(ConfiancaDaHipotese c) {
  switch (c) {
    case ConfiancaDaHipotese::NaoMedido: return "NaoMedido";
    case ConfiancaDaHipotese::Inconclusiva: return "Inconclusiva";
    case ConfiancaDaHipotese::SemEvidencia: return "SemEvidencia";
    case ConfiancaDaHipotese::Moderada: return "Moderada";
    case ConfiancaDaHipotese::Forte: return "Forte";
  }
  return "NaoMedido";
}

// Probability that at least k of several independent trials succeed when each has its own chance.
// P[x] holds the chance of exactly x successes so far. For chances 0.5 and 0.5, P ends as 0.25,
// 0.5, 0.25, so k = 1 gives 0.75 and k = 2 gives 0.25.
double cauda_binomial_de_poisson(std::span<const double> p, std::uint64_t k) {
  const std::size_t j = p.size();
  if (k == 0) return 1;
  if (k > j) return 0;
  std::vector<double> P(j + 1, 0.0);
  P[0] = 1;
  std::size_t feitos = 0;
  for (double pi : p) {
    ++feitos;
    // Goes downward because P[x - 1] must still hold its value from before this trial; going
    // upward would count the same trial more than once.
    for (std::size_t x = feitos; x >= 1; --x) P[x] = P[x] * (1 - pi) + P[x - 1] * pi;
    P[0] *= (1 - pi);
  }
  double cauda = 0;
  for (std::size_t x = k; x <= j; ++x) cauda += P[x];
  // Rounding in the sums can leave the tail slightly outside 0 to 1.
  return std::clamp(cauda, 0.0, 1.0);
}

namespace {

// 1. Statistics and episodes.
void medir_os_quadros(InvestigacaoDeTravadas& r, std::span<const medicao::QuadroDoJogo> quadros,
                      std::int64_t frequencia) {
  r.quadros = quadros.size();
  if (quadros.size() >= 1 && frequencia > 0)
    r.segundos = static_cast<double>(quadros.back().inicio_qpc - quadros.front().inicio_qpc) / static_cast<double>(frequencia);
  std::vector<double> ordenados;
  ordenados.reserve(quadros.size());
  for (const auto& q : quadros) ordenados.push_back(q.tempo_ms);
  // One sorted copy serves the median and the percentiles.
  std::sort(ordenados.begin(), ordenados.end(), [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
  if (const std::size_t n = ordenados.size(); n > 0) {
    const double m = n % 2 == 1 ? ordenados[n / 2] : (ordenados[n / 2 - 1] + ordenados[n / 2]) / 2;
    // A median of zero or NaN fails the test and leaves the rate unset. A median of 8 ms gives 125
    // frames per second.
    if (m > 0) r.fps_mediano = 1000.0 / m;
  }
  // Below 1000 frames the 99th percentile would rest on fewer than ten frames, so it stays unset;
  // the 99.9th waits for 10000 for the same reason.
  if (ordenados.size() >= 1000) {
    auto posto = [&](double p) {
      // Nearest rank, counted from 1: with 1000 frames, 0.99 gives rank 990, which is index 989.
      auto rank = static_cast<std::size_t>(std::ceil(static_cast<double>(ordenados.size()) * p));
      rank = std::clamp<std::size_t>(rank, 1, ordenados.size());
      return ordenados[rank - 1];
    };
    r.p99_ms = posto(0.99);
    if (ordenados.size() >= 10000) r.p999_ms = posto(99.9 / 100.0);
  }
  r.episodios = cortar_em_episodios(quadros, frequencia);
  // The length runs from the first frame's start to the last one's start, so a single frame gives
  // zero and must not be divided by.
  r.por_minuto = r.segundos > 0 ? static_cast<double>(r.episodios.size()) * 60.0 / r.segundos : 0;
  for (const auto& e : r.episodios) {
    ++r.severidades[static_cast<std::size_t>(e.severidade)];
    // The side is that of the episode's worst hitch; episodes marked Indefinido enter neither
    // count, so the two need not add up to the total.
    if (e.lado == LadoDoEpisodio::Processador) ++r.lado_processador;
    if (e.lado == LadoDoEpisodio::Placa) ++r.lado_placa;
  }
}

// The samples' instants and, for each episode, the samples around it.
struct Cobertura {
  std::vector<std::int64_t> q;
  std::vector<JanelaDoEpisodio> janelas;
  std::size_t em_span = 0;  // episodes inside the sampled span
};

// 2. Episode windows.
Cobertura cobrir_os_episodios(std::span<const EpisodioDeTravada> episodios, std::span<const AmostraNoInstante> amostras) {
  Cobertura c;
  const std::size_t n = amostras.size();
  c.q.resize(n);
  for (std::size_t i = 0; i < n; ++i) c.q[i] = amostras[i].qpc;
  const auto& q = c.q;
  c.janelas.resize(episodios.size());
  for (std::size_t e = 0; e < episodios.size(); ++e) {
    const auto& ep = episodios[e];
    // An episode counts only if it lies wholly between the first and the last sample; partly
    // outside, nothing is known about the rest of it.
    if (n < 2 || ep.inicio_qpc < q[0] || ep.fim_qpc > q[n - 1]) continue;
    // The first sample at or after the start is the one whose interval contains that start. With
    // samples at 0, 100, 200 and 300, an episode from 120 to 210 gets samples 2 and 3.
    std::size_t primeira = static_cast<std::size_t>(std::lower_bound(q.begin(), q.end(), ep.inicio_qpc) - q.begin());
    // Happens when the episode starts exactly on the first sample, which has no interval before
    // it.
    if (primeira == 0) primeira = 1;
    std::size_t ultima = static_cast<std::size_t>(std::lower_bound(q.begin(), q.end(), ep.fim_qpc) - q.begin());
    ultima = std::min(std::max(ultima, primeira), n - 1);
    c.janelas[e] = {false, primeira, ultima};
    ++c.em_span;
  }
  return c;
}

// 3. Abstention.
std::optional<std::string> abstencao(const InvestigacaoDeTravadas& r, std::size_t em_span) {
  const std::size_t ne = r.episodios.size();
  if (r.quadros < QUADROS_MINIMOS)
    return fmt::format("Só {} quadros medidos: pouco para dizer qualquer coisa sobre travadas.", r.quadros);
  // The test is on covered episodes, not on all of them: seven episodes with three covered still
  // abstain, and get the last message below instead of the one about few stutters.
  if (em_span >= EPISODIOS_MINIMOS) return std::nullopt;
  if (ne < EPISODIOS_MINIMOS)
    return fmt::format(
        "{} travada(s) em {:.0f} s: poucas para apontar uma causa. Isso é bom sinal; se o jogo trava mais em outro "
        "lugar, investigue lá.",
        ne, r.segundos);
  return fmt::format(
      "{} travadas em {:.0f} s, mas os contadores do Windows não cobriram esse trecho: não dá para apontar causa sem "
      "saber o que a máquina fazia na hora.",
      ne, r.segundos);
}

struct Candidata {
  HipoteseDeTravada h;
  std::vector<Estado> sinal;  // one per sample
};

// Dedicated memory at 95% or more turns the signal on by itself. Below that, or when it cannot be
// measured, the signal follows shared memory, which must stand at least 100 MB above its session
// median. Only a sample with neither reading is unmeasured.
std::vector<Estado> sinal_da_vram(std::span<const AmostraNoInstante> amostras, bool achou_placa,
                                  double vram_dedicada_mb, std::optional<double> base_compartilhada) {
  std::vector<Estado> s;
  for (const auto& a : amostras) {
    std::optional<bool> dedicado;
    if (achou_placa && a.amostra.vram_usada_mb && vram_dedicada_mb > 0)
      dedicado = *a.amostra.vram_usada_mb / vram_dedicada_mb >= 0.95;
    std::optional<bool> compartilhado;
    if (a.amostra.vram_compartilhada_mb && base_compartilhada)
      compartilhado = *a.amostra.vram_compartilhada_mb - *base_compartilhada >= 100;
    Estado e;
    if (dedicado && *dedicado) e = Estado::Ligado;
    else if (dedicado) e = compartilhado && *compartilhado ? Estado::Ligado : Estado::Desligado;
    else if (compartilhado) e = *compartilhado ? Estado::Ligado : Estado::Desligado;
    else e = Estado::NaoMedido;
    s.push_back(e);
  }
  return s;
}

std::vector<Estado> sinal_do_nucleo(std::span<const AmostraNoInstante> amostras, std::optional<double> base_nucleo) {
  std::vector<Estado> s;
  for (const auto& a : amostras) {
    // The median must be below 85, so a core that is busy for the whole session does not count as
    // a signal: it would be on in stutters and outside them alike.
    if (!a.amostra.cpu_nucleo_max_pct || !base_nucleo) s.push_back(Estado::NaoMedido);
    else s.push_back(*a.amostra.cpu_nucleo_max_pct >= 95 && *base_nucleo < 85 ? Estado::Ligado : Estado::Desligado);
  }
  return s;
}

std::vector<Estado> sinal_do_processador_cheio(std::span<const AmostraNoInstante> amostras) {
  std::vector<Estado> s;
  for (const auto& a : amostras)
    s.push_back(!a.amostra.cpu_total_pct        ? Estado::NaoMedido
                : ge(a.amostra.cpu_total_pct, 90) ? Estado::Ligado
                                                  : Estado::Desligado);
  return s;
}

// Each program seen in the samples whose share of the processor stood out at least once.
void acrescentar_os_processos(std::vector<Candidata>& candidatas, std::span<const AmostraNoInstante> amostras) {
  const std::size_t n = amostras.size();
  std::vector<std::string> nomes;
  for (const auto& a : amostras)
    for (const auto& p : a.amostra.processos) nomes.push_back(p.nome);
  std::sort(nomes.begin(), nomes.end());
  nomes.erase(std::unique(nomes.begin(), nomes.end()), nomes.end());
  for (const auto& nome : nomes) {
    // A sample that does not list the program counts as a share of zero, that is, measured and
    // off, not as unmeasured.
    std::vector<double> fatias(n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
      for (const auto& p : amostras[i].amostra.processos)
        if (p.nome == nome) {
          fatias[i] = p.cpu;
          break;
        }
    const auto med = medicao::calcular_mediana(fatias);
    // Three times the median, with the median taken as at least 0.005. The fixed floor of 0.08
    // decides for small programs; one with a median share of 0.04 must reach 0.12.
    const double limiar = med ? 3 * std::max(*med, 0.005) : 0.015;
    std::vector<Estado> s;
    bool algum = false;
    for (double f : fatias) {
      const bool ligado = f >= 0.08 && f >= limiar;
      algum = algum || ligado;
      s.push_back(ligado ? Estado::Ligado : Estado::Desligado);
    }
    // Programs that never stood out are dropped here, because each measured candidate makes the
    // correction in pesar stricter for all the others.
    if (algum) candidatas.push_back({{TipoDeHipotese::Processo, nome}, std::move(s)});
  }
}

// 4. Baselines; 5. and 6. Signals.
std::vector<Candidata> candidatas_de(std::span<const AmostraNoInstante> amostras, bool achou_placa,
                                     double vram_dedicada_mb) {
  using A = medicao::AmostraDeContadores;
  // Baselines are medians over the whole session, stutters included, so a signal shows a departure
  // from what was usual in this run.
  const auto base_disco = mediana_de(amostras, &A::disco_latencia_ms);
  const auto base_paginas = mediana_de(amostras, &A::paginas_lidas_s);
  const auto base_compartilhada = mediana_de(amostras, &A::vram_compartilhada_mb);
  const auto base_nucleo = mediana_de(amostras, &A::cpu_nucleo_max_pct);

  std::vector<Candidata> candidatas;
  candidatas.push_back({{TipoDeHipotese::Disco, {}}, sinal_de_limite(amostras, &A::disco_latencia_ms, 20, base_disco)});
  candidatas.push_back(
      {{TipoDeHipotese::Paginacao, {}}, sinal_de_limite(amostras, &A::paginas_lidas_s, 200, base_paginas)});
  candidatas.push_back(
      {{TipoDeHipotese::Vram, {}}, sinal_da_vram(amostras, achou_placa, vram_dedicada_mb, base_compartilhada)});
  candidatas.push_back({{TipoDeHipotese::NucleoSaturado, {}}, sinal_do_nucleo(amostras, base_nucleo)});
  candidatas.push_back({{TipoDeHipotese::ProcessadorCheio, {}}, sinal_do_processador_cheio(amostras)});
  acrescentar_os_processos(candidatas, amostras);
  return candidatas;
}

// Starts at 1 like the loops in pesar. A candidate that passes has at least one measured interval,
// which keeps the division for fracao_ligada there from dividing by zero.
bool medida(const Candidata& c) {
  for (std::size_t i = 1; i < c.sinal.size(); ++i)
    if (c.sinal[i] != Estado::NaoMedido) return true;
  return false;
}

// The chance that an episode of `d` ticks, placed at random in the sampled span, meets the signal on.
double chance_ao_acaso(const std::vector<Estado>& sinal, const std::vector<std::int64_t>& q, double d) {
  const std::size_t n = q.size();
  // L is the room for the episode's start: from the first sample to the last one, less the
  // episode's own length. An episode that fills the span leaves no room and meets the signal for
  // certain.
  const double L = static_cast<double>(q[n - 1]) - d - static_cast<double>(q[0]);
  if (!(L > 0)) return 1;
  double total = 0;
  bool tem = false;
  double ini = 0, fim = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (sinal[i] != Estado::Ligado) continue;
    // An episode of length d touches interval i when it starts between q[i-1] - d and q[i],
    // clipped to the possible starts. With samples at 0, 100, 200, 300 and 400, d = 50 and only
    // sample 2 on, starts from 50 to 200 count out of 350, a chance of about 0.43.
    const double de = std::max(static_cast<double>(q[i - 1]) - d, static_cast<double>(q[0]));
    const double ate = std::min(static_cast<double>(q[i]), static_cast<double>(q[n - 1]) - d);
    if (!(de < ate)) continue;
    // Widening by d makes nearby stretches overlap. They are merged so that no start is counted
    // twice, which one pass can do because the samples are in time order.
    if (tem && de <= fim) {
      fim = std::max(fim, ate);
    } else {
      if (tem) total += fim - ini;
      ini = de;
      fim = ate;
      tem = true;
    }
  }
  if (tem) total += fim - ini;
  return std::clamp(total / L, 0.0, 1.0);
}

// The grade from the corrected p-value and the lift, and the next step of a well-supported cause.
void graduar(AvaliacaoDeHipotese& a, const Candidata& c, bool abstem) {
  const std::uint64_t k = a.episodios_com_sinal;
  const double pc = *a.p_corrigido;
  const bool lift2 = a.lift && *a.lift >= 2;
  const bool lift15 = a.lift && *a.lift >= 1.5;
  // Abstaining caps each measured candidate at Inconclusiva, whatever its numbers.
  if (abstem)
    a.confianca = ConfiancaDaHipotese::Inconclusiva;
  else if (pc < 0.01 && lift2 && k >= 3)
    a.confianca = a.contra.empty() ? ConfiancaDaHipotese::Forte : ConfiancaDaHipotese::Moderada;
  else if (pc < 0.05 && lift15 && k >= 3 && a.contra.empty())
    a.confianca = ConfiancaDaHipotese::Moderada;
  else
    a.confianca = ConfiancaDaHipotese::SemEvidencia;
  // Only a supported cause gets a next step; for the others the test keeps its default.
  if (a.confianca != ConfiancaDaHipotese::Moderada && a.confianca != ConfiancaDaHipotese::Forte) return;
  if (c.h.tipo != TipoDeHipotese::Processo)
    a.teste = {TesteProposto::Tipo::Recomendacao, proposta_fixa(c.h.tipo)};
  else if (rede::e_programa_intocavel(c.h.nome))
    a.teste = {TesteProposto::Tipo::Recomendacao,
               fmt::format("O {} é um programa que o QUELMO não mexe (voz, transmissão, sistema ou anticheat). Se "
                           "der, feche-o antes de jogar e investigue de novo: se as travadas sumirem, era ele.",
                           c.h.nome)};
  else
    a.teste = {TesteProposto::Tipo::AcalmarProcesso, c.h.nome};
}

// 7. Weighing one candidate: how many covered episodes had its signal on, against chance, over
// `m` candidates measured.
AvaliacaoDeHipotese pesar(const Candidata& c, std::span<const EpisodioDeTravada> episodios, const Cobertura& cob,
                          std::uint64_t m, bool abstem) {
  AvaliacaoDeHipotese a;
  a.hipotese = c.h;
  const std::string frase = frase_da_hipotese(c.h);
  // Returns before any statistics, so the rates keep their defaults and an unmeasured signal is
  // not mistaken for one that was measured and stayed off.
  if (!medida(c)) {
    a.confianca = ConfiancaDaHipotese::NaoMedido;
    a.contra.push_back(fmt::format("Não deu para medir {} nesta máquina.", frase));
    return a;
  }
  const std::size_t n = cob.q.size();
  std::size_t medidas = 0, ligadas = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (c.sinal[i] == Estado::NaoMedido) continue;
    ++medidas;
    ligadas += c.sinal[i] == Estado::Ligado;
  }
  const double fracao_ligada = static_cast<double>(ligadas) / static_cast<double>(medidas);
  std::vector<double> chances;
  std::uint64_t k = 0, placa = 0, processador = 0;
  for (std::size_t e = 0; e < episodios.size(); ++e) {
    const auto& w = cob.janelas[e];
    if (w.fora) continue;
    bool coberto = false, com_sinal = false;
    for (std::size_t i = w.primeira; i <= w.ultima; ++i) {
      coberto = coberto || c.sinal[i] != Estado::NaoMedido;
      com_sinal = com_sinal || c.sinal[i] == Estado::Ligado;
    }
    // An episode whose samples are all unmeasured for this candidate says nothing about it, so the
    // covered count can differ between candidates.
    if (!coberto) continue;
    const auto& ep = episodios[e];
    // Each episode gets its own chance, since a long one meets the signal more easily than a short
    // one. That is why the tail below needs separate probabilities.
    chances.push_back(chance_ao_acaso(c.sinal, cob.q, static_cast<double>(ep.fim_qpc - ep.inicio_qpc)));
    if (com_sinal) {
      ++k;
      if (ep.lado == LadoDoEpisodio::Placa) ++placa;
      if (ep.lado == LadoDoEpisodio::Processador) ++processador;
    }
  }
  const std::uint64_t j = chances.size();
  a.episodios_com_sinal = k;
  a.episodios_cobertos = j;
  if (j > 0) {
    double soma = 0;
    for (double p : chances) soma += p;
    a.taxa_de_base = soma / static_cast<double>(j);
  } else {
    // With no covered episode there is no chance to average, so the share of measured samples with
    // the signal on is reported instead.
    a.taxa_de_base = fracao_ligada;
  }
  const double cauda = cauda_binomial_de_poisson(chances, k);
  // The tail is multiplied by the number of measured candidates, because trying many makes a lucky
  // match likelier. With 6 of 10 episodes and a chance of 0.2 each, the tail is about 0.0064: five
  // candidates give 0.032 and can reach Moderada, eight give 0.051 and end as SemEvidencia.
  a.p_corrigido = k == 0 ? 1.0 : std::min(1.0, cauda * static_cast<double>(m));
  // Lift is the observed share over the expected one: 6 of 10 against 0.2 gives 3. It stays unset
  // when either would mean dividing by zero.
  if (a.taxa_de_base > 0 && j > 0)
    a.lift = (static_cast<double>(k) / static_cast<double>(j)) / a.taxa_de_base;
  if (j > 0)
    a.a_favor.push_back(fmt::format(
        "{} de {} travadas aconteceram com {}; ao acaso seriam umas {:.0f} ({} delas: o sinal fica ligado em {} do "
        "tempo).",
        k, j, frase, static_cast<double>(j) * a.taxa_de_base, pct(a.taxa_de_base), pct(fracao_ligada)));
  if (a.taxa_de_base > 0.5)
    a.contra.push_back(
        fmt::format("O sinal fica ligado em {} do tempo: coincidir com travada é esperado.", pct(a.taxa_de_base)));
  const bool do_processador = c.h.tipo == TipoDeHipotese::Processo || c.h.tipo == TipoDeHipotese::NucleoSaturado ||
                              c.h.tipo == TipoDeHipotese::ProcessadorCheio;
  // A processor cause should show on the processor's side; if more of its episodes were held up by
  // the graphics card, that speaks against it.
  if (do_processador && placa > processador)
    a.contra.push_back(
        fmt::format("{} das travadas com o sinal ligado foram do lado da placa de vídeo, não do processador.", placa));
  // Fewer than a quarter of the episodes: 2 of 10 draws the objection, 5 of 20 does not.
  if (j > 0 && k > 0 && static_cast<double>(j) * 0.25 > static_cast<double>(k))
    a.contra.push_back(fmt::format("Explica no máximo {} de {} travadas.", k, j));
  // Must come last, because the grade reads the corrected p-value, the lift and the full list of
  // objections.
  graduar(a, c, abstem);
  return a;
}

// 8. Order.
void ordenar(std::vector<AvaliacaoDeHipotese>& avaliacoes) {
  std::stable_sort(avaliacoes.begin(), avaliacoes.end(), [](const AvaliacaoDeHipotese& x, const AvaliacaoDeHipotese& y) {
    // The ranking rests on the numeric values of the enumerators, so reordering them changes which
    // cause comes first and what conclusao says.
    if (x.confianca != y.confianca) return ordem_da_confianca(x.confianca) > ordem_da_confianca(y.confianca);
    if (x.episodios_com_sinal != y.episodios_com_sinal) return x.episodios_com_sinal > y.episodios_com_sinal;
    if (x.hipotese.tipo != y.hipotese.tipo) return x.hipotese.tipo < y.hipotese.tipo;
    // Names are unique among the candidates, so this last tie-break makes the order the same from
    // run to run.
    if (x.hipotese.tipo == TipoDeHipotese::Processo) return x.hipotese.nome < y.hipotese.nome;
    return false;
  });
}

// 9. Episodes without a well-supported cause.
std::uint64_t sem_causa(const Cobertura& cob, const std::vector<std::vector<Estado>>& sinais_fortes) {
  // With no supported cause, each covered episode is unexplained. Episodes outside the sampled
  // span are left out of this figure.
  if (sinais_fortes.empty()) return cob.em_span;
  std::uint64_t sem = 0;
  for (const auto& w : cob.janelas) {
    if (w.fora) continue;
    bool explicado = false;
    for (const auto& s : sinais_fortes)
      for (std::size_t i = w.primeira; i <= w.ultima && !explicado; ++i) explicado = s[i] == Estado::Ligado;
    sem += !explicado;
  }
  return sem;
}

// 10. Conclusion.
std::string conclusao(const InvestigacaoDeTravadas& r) {
  if (r.abstencao) return *r.abstencao;
  // Looking at the first entry is enough because ordenar has put the best supported one there.
  if (!r.avaliacoes.empty() && (r.avaliacoes.front().confianca == ConfiancaDaHipotese::Moderada ||
                                r.avaliacoes.front().confianca == ConfiancaDaHipotese::Forte)) {
    const auto& a = r.avaliacoes.front();
    return fmt::format(
        "Associação {} com {}: {} de {} travadas aconteceram com ele ligado, contra {} esperado ao acaso. Associação "
        "ainda não é causa: {}",
        a.confianca == ConfiancaDaHipotese::Forte ? "forte" : "moderada", frase_da_hipotese(a.hipotese),
        a.episodios_com_sinal, a.episodios_cobertos, pct(a.taxa_de_base),
        a.teste.tipo == TesteProposto::Tipo::AcalmarProcesso
            ? "o teste ativo mostra se acalmar esse programa diminui as travadas."
            : "a recomendação abaixo é o teste.");
  }
  std::string t = "Causa ainda não determinada: nenhum sinal medido aparece mais nas travadas do que fora delas.";
  // Strictly more than half of all the episodes, including those the samples did not cover: 5 of
  // 10 adds nothing.
  if (2 * r.lado_placa > r.episodios.size())
    t += " A maioria das travadas atrasou do lado da placa de vídeo: costuma ser o próprio jogo (compilação de "
         "shader, carregamento de textura).";
  return t;
}

}  // namespace

// Runs the whole evaluation. The order matters: episodes come before their windows, and both
// before the decision to abstain, which caps the grades. An abstaining run still weighs each
// candidate, so the report keeps its counts.
InvestigacaoDeTravadas avaliar_hipoteses(std::span<const medicao::QuadroDoJogo> quadros,
                                         std::span<const AmostraNoInstante> amostras, std::int64_t frequencia,
                                         bool achou_placa, double vram_dedicada_mb) {
  InvestigacaoDeTravadas r;
  medir_os_quadros(r, quadros, frequencia);
  const Cobertura cob = cobrir_os_episodios(r.episodios, amostras);
  r.abstencao = abstencao(r, cob.em_span);

  const std::vector<Candidata> candidatas = candidatas_de(amostras, achou_placa, vram_dedicada_mb);
  std::uint64_t m = 0;
  // The number of measured candidates must be complete before the first one is weighed, since it
  // corrects each p-value.
  for (const auto& c : candidatas) m += medida(c);
  m = std::max<std::uint64_t>(m, 1);
  std::vector<std::vector<Estado>> sinais_fortes;
  for (const auto& c : candidatas) {
    r.avaliacoes.push_back(pesar(c, r.episodios, cob, m, r.abstencao.has_value()));
    const auto confianca = r.avaliacoes.back().confianca;
    // The signals are copied here, because sorting the evaluations below breaks their match with
    // the candidates by position.
    if (confianca == ConfiancaDaHipotese::Moderada || confianca == ConfiancaDaHipotese::Forte)
      sinais_fortes.push_back(c.sinal);
  }
  ordenar(r.avaliacoes);
  r.sem_causa = sem_causa(cob, sinais_fortes);
  r.conclusao = conclusao(r);
  return r;
}

json::JsonOrdenado serializar_avaliacoes(const std::vector<AvaliacaoDeHipotese>& avaliacoes) {
  JsonOrdenado lista = JsonOrdenado::array();
  // Indexed by the enum's numeric value, so its order must follow the declaration of
  // TipoDeHipotese.
  static constexpr std::string_view TIPOS[] = {"Processo",       "Disco",           "Paginacao", "Vram",
                                               "NucleoSaturado", "ProcessadorCheio"};
  for (const auto& a : avaliacoes) {
    JsonOrdenado h;
    h["tipo"] = TIPOS[static_cast<std::size_t>(a.hipotese.tipo)];
    if (a.hipotese.tipo == TipoDeHipotese::Processo) h["nome"] = a.hipotese.nome;
    JsonOrdenado t;
    // The same text field holds a program's name for the active test and a sentence for a
    // recommendation, so it is written under a different key in each case.
    switch (a.teste.tipo) {
      case TesteProposto::Tipo::AcalmarProcesso:
        t["tipo"] = "AcalmarProcesso";
        t["processo"] = a.teste.texto;
        break;
      case TesteProposto::Tipo::Recomendacao:
        t["tipo"] = "Recomendacao";
        t["texto"] = a.teste.texto;
        break;
      case TesteProposto::Tipo::Nenhum: t["tipo"] = "Nenhum"; break;
    }
    JsonOrdenado o;
    o["hipotese"] = std::move(h);
    o["confianca"] = nome_da_confianca(a.confianca);
    o["episodios_com_sinal"] = a.episodios_com_sinal;
    o["episodios_cobertos"] = a.episodios_cobertos;
    o["taxa_de_base"] = json::finito_ou_nulo(a.taxa_de_base);
    o["lift"] = json::finito_ou_nulo(a.lift);
    o["p_corrigido"] = json::finito_ou_nulo(a.p_corrigido);
    o["a_favor"] = a.a_favor;
    o["contra"] = a.contra;
    o["teste"] = std::move(t);
    // Null unless a caller filled it in; the evaluation above does not set it.
    o["ja_testado"] = a.ja_testado ? JsonOrdenado(*a.ja_testado) : JsonOrdenado(nullptr);
    lista.push_back(std::move(o));
  }
  return lista;
}

json::JsonOrdenado investigacao_para_json(const InvestigacaoDeTravadas& i) {
  JsonOrdenado o;
  o["segundos"] = json::finito_ou_nulo(i.segundos);
  o["quadros"] = i.quadros;
  o["fps_mediano"] = json::finito_ou_nulo(i.fps_mediano);
  JsonOrdenado eps = JsonOrdenado::array();
  for (const auto& e : i.episodios) eps.push_back(episodio_para_json(e));
  o["episodios"] = std::move(eps);
  o["por_minuto"] = json::finito_ou_nulo(i.por_minuto);
  JsonOrdenado s;
  // The positions are the values of SeveridadeDoEpisodio, from Leve at 0 to Extrema at 3, as
  // counted in medir_os_quadros.
  s["leve"] = i.severidades[0];
  s["moderada"] = i.severidades[1];
  s["severa"] = i.severidades[2];
  s["extrema"] = i.severidades[3];
  o["severidades"] = std::move(s);
  o["p99_ms"] = json::finito_ou_nulo(i.p99_ms);
  o["p999_ms"] = json::finito_ou_nulo(i.p999_ms);
  o["lado_processador"] = i.lado_processador;
  o["lado_placa"] = i.lado_placa;
  o["avaliacoes"] = serializar_avaliacoes(i.avaliacoes);
  o["sem_causa"] = i.sem_causa;
  o["abstencao"] = i.abstencao ? JsonOrdenado(*i.abstencao) : JsonOrdenado(nullptr);
  o["conclusao"] = i.conclusao;
  return o;
}

}  // namespace quelmo::travadas
