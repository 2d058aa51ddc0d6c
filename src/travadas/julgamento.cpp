/*
 * Turns captured frames into per-window stutter counts, then compares normal windows with calmed
 * ones and picks one decision with its sentence in Portuguese. medir_janela_do_teste gives one
 * result per planned window in the same order, and julgar_teste_da_travada relies on that order to
 * pair neighbours when it compares frame rates. The judgement pools the valid windows by side,
 * estimates how much they scatter, builds an interval for the ratio of the rates and walks a
 * decision tree. Nothing is kept between calls, so a later stage is judged again from the windows
 * passed in.
 */
#include "travadas/julgamento.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/json_opcional.hpp"
#include "base/numeros.hpp"
#include "medicao/estatistica.hpp"
#include "travadas/episodios.hpp"

namespace quelmo::travadas {
namespace {

constexpr double SALTO_DE_ASSENTAMENTO_S = 2.0;
// A gap of exactly this length still passes; only a longer one voids the window.
constexpr double BURACO_MAXIMO_S = 1.0;
// Compared with the calmed rate divided by the normal rate, so 0.7 means at least 30% fewer
// stutters.
constexpr double RAZAO_QUE_VALE_MANTER = 0.7;
// Both frame-rate limits are fractions of the normal side: -0.05 is 5% lower. A drop between the
// two ends the test in some branches only.
constexpr double QUEDA_DE_FPS_TOLERADA = -0.05;
constexpr double QUEDA_DE_FPS_GRAVE = -0.15;
// Counts both sides together, so 0 and 3 is enough to go on to a ratio.
constexpr std::uint64_t TRAVADAS_MINIMAS = 3;


// Critical value that widens the interval at each look at the data. Early looks use a larger one,
// so a chance difference is less likely to end the test before the last stage.
double z_da_etapa(unsigned etapa) {
  if (etapa <= 1) return 3.471;
  if (etapa == 2) return 2.454;
  return 2.004;
}

}  // namespace

// The index found becomes the enum value, so the name table must follow the enum's numeric order.
// The match is exact, and an unlisted name gives an error.
Resultado<DecisaoDoTeste> decisao_pelo_nome(std::string_view nome) {
  constexpr auto& nomes = json::Variantes<DecisaoDoTeste>::nomes;
  for (std::size_t i = 0; i < nomes.size(); ++i)
    if (nomes[i] == nome) return static_cast<DecisaoDoTeste>(i);
  return std::unexpected(fmt::format("unknown variant `{}`", nome));
}

json::JsonOrdenado intervalo_finito(const std::pair<double, double>& ic) {
  return json::JsonOrdenado::array({json::finito_ou_nulo(ic.first), json::finito_ou_nulo(ic.second)});
}

Resultado<std::pair<double, double>> ler_intervalo(const json::Valor& v) {
  if (!v.e_array()) return v.erro_tipo("a tuple of size 2");
  if (v.tamanho() != 2) return v.erro_comprimento(v.tamanho(), "a tuple of size 2");
  auto a = json::Leitura<double>::ler(v.elemento(0));
  if (!a) return std::unexpected(a.error());
  auto b = json::Leitura<double>::ler(v.elemento(1));
  if (!b) return std::unexpected(b.error());
  return std::pair(*a, *b);
}

// Each window loses its settling time at the start; frames and episodes are then counted in the
// half-open range that is left, so one on the end tick stays out.
std::vector<JanelaMedida> medir_janela_do_teste(std::span<const medicao::QuadroDoJogo> quadros,
                                                std::span<const JanelaPlanejada> janelas, std::int64_t frequencia) {
  // A frequency below 2 is taken as 1, which keeps the divisions by f away from zero.
  const double f = static_cast<double>(frequencia < 2 ? 1 : frequencia);
  const std::int64_t salto = para_ticks(SALTO_DE_ASSENTAMENTO_S * f);
  // Episodes are cut once over the whole capture and only later assigned to windows by their qpc,
  // so window edges do not alter how they are cut.
  const auto episodios = cortar_em_episodios(quadros, frequencia < 2 ? 1 : frequencia);
  std::vector<double> tempos;
  tempos.reserve(quadros.size());
  for (const auto& q : quadros) tempos.push_back(q.tempo_ms);
  // The median comes from the whole capture, so a window with sparse frames is not judged against
  // its own slow pace.
  const auto mediana = medicao::calcular_mediana(tempos);
  const bool mediana_conta = mediana && *mediana > 0;

  // Binary search: the frames must be in ascending inicio_qpc.
  auto primeiro_quadro = [&](std::int64_t qpc) {
    return std::lower_bound(quadros.begin(), quadros.end(), qpc,
                            [](const medicao::QuadroDoJogo& q, std::int64_t v) { return q.inicio_qpc < v; });
  };

  std::vector<JanelaMedida> medidas;
  medidas.reserve(janelas.size());
  for (const auto& j : janelas) {
    JanelaMedida m;
    m.lado = j.lado;
    // The sum is made in 128 bits because a start near the 64-bit limit would overflow. Capping it
    // at the maximum leaves an empty range, which ends as a window without frames.
    const __int128 de128 = static_cast<__int128>(j.inicio_qpc) + salto;
    const std::int64_t de =
        de128 > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(de128);
    const std::int64_t ate = j.fim_qpc;
    std::uint64_t n = 0;
    double buraco = 0;
    if (de < ate) {
      auto it = primeiro_quadro(de);
      // Measuring from the range's start, and after the loop up to its end, makes silence at
      // either edge count as a gap too.
      std::int64_t anterior = de;
      for (; it != quadros.end() && it->inicio_qpc < ate; ++it) {
        ++n;
        buraco = std::max(buraco, static_cast<double>(it->inicio_qpc - anterior) / f);
        anterior = it->inicio_qpc;
      }
      buraco = std::max(buraco, static_cast<double>(ate - anterior) / f);
    }
    for (const auto& e : episodios)
      if (e.qpc >= de && e.qpc < ate) ++m.travadas;
    double segundos = (static_cast<double>(j.fim_qpc) - static_cast<double>(j.inicio_qpc) - static_cast<double>(salto)) / f;
    if (!(segundos > 0)) segundos = 0;
    m.minutos = segundos / 60.0;
    // With 30 s counted and a median of 10 ms, 3000 frames are expected: 1499 void the window,
    // 1500 do not. Without a positive median the expectation is 0 and this test never fires.
    const double esperados = mediana_conta ? segundos * 1000.0 / *mediana : 0;
    if (n == 0)
      m.motivo = "nenhum quadro do jogo (fechado, minimizado ou a medição parou)";
    else if (esperados * 0.5 > static_cast<double>(n))
      m.motivo = fmt::format("só {} de ~{:.0f} quadros esperados (menu, carregamento ou minimizado)", n, esperados);
    else if (buraco > BURACO_MAXIMO_S)
      m.motivo = fmt::format("{} s sem nenhum quadro (PC suspenso ou jogo pausado)", base::decimal_br(buraco));
    m.valida = !m.motivo.has_value();
    // Filled for an invalid window too if it has frames, so check valida before using it.
    if (n > 0 && segundos > 0) m.fps = static_cast<double>(n) / segundos;
    medidas.push_back(std::move(m));
  }
  return medidas;
}

JulgamentoDoTeste julgar_teste_da_travada(std::span<const JanelaMedida> janelas, std::string_view processo,
                                          unsigned etapa) {
  etapa = std::clamp(etapa, 1u, 3u);
  const bool final = etapa == 3;
  const double z = z_da_etapa(etapa);
  JulgamentoDoTeste r;
  // Invalid windows are kept here with their reasons; the sums below skip them.
  r.janelas.assign(janelas.begin(), janelas.end());

  std::size_t validas = 0;
  std::size_t validas_normal = 0, validas_acalmado = 0;
  for (const auto& j : janelas) {
    if (!j.valida) continue;
    ++validas;
    if (j.lado == LadoDaJanela::Normal) {
      r.travadas_normal += j.travadas;
      r.minutos_normal += j.minutos;
      ++validas_normal;
    } else {
      r.travadas_acalmado += j.travadas;
      r.minutos_acalmado += j.minutos;
      ++validas_acalmado;
    }
  }

  double qui = 0, graus = 0;
  // Adds one side's Pearson chi-square against its own pooled rate, with one degree of freedom
  // lost to that rate. Two one-minute windows with 2 and 6 stutters have a rate of 4, giving 4/4 +
  // 4/4 = 2 over 1 degree, a dispersion of 2. A side with a single valid window or no stutters
  // adds nothing.
  auto dispersao_do_lado = [&](LadoDaJanela lado, std::size_t contagem, std::uint64_t total, double minutos) {
    if (contagem < 2 || total == 0 || !(minutos > 0)) return;
    const double taxa = static_cast<double>(total) / minutos;
    for (const auto& j : janelas) {
      if (!j.valida || j.lado != lado) continue;
      const double esperado = taxa * j.minutos;
      const double d = static_cast<double>(j.travadas) - esperado;
      qui += d * d / esperado;
    }
    graus += static_cast<double>(contagem - 1);
  };
  dispersao_do_lado(LadoDaJanela::Normal, validas_normal, r.travadas_normal, r.minutos_normal);
  dispersao_do_lado(LadoDaJanela::Acalmado, validas_acalmado, r.travadas_acalmado, r.minutos_acalmado);
  // The floor of 1 means that windows more alike than chance never narrow the interval.
  r.dispersao = graus > 0 ? std::max(1.0, qui / graus) : 1.0;

  double soma = 0;
  std::size_t pares = 0;
  // Pairs are windows 0 and 1, 2 and 3, and so on, with either side first. If one of the two is
  // invalid, the pair gives no frame-rate change, though the valid one still counts in the stutter
  // totals.
  for (std::size_t i = 0; i < janelas.size(); i += 2) {
    const std::size_t fim = std::min(i + 2, janelas.size());
    const JanelaMedida* normal = nullptr;
    const JanelaMedida* calmo = nullptr;
    for (std::size_t k = i; k < fim; ++k) {
      if (!janelas[k].valida) continue;
      if (janelas[k].lado == LadoDaJanela::Normal && !normal) normal = &janelas[k];
      if (janelas[k].lado == LadoDaJanela::Acalmado && !calmo) calmo = &janelas[k];
    }
    if (!normal || !normal->fps || !calmo || !calmo->fps || !(*normal->fps > 0)) continue;
    soma += (*calmo->fps - *normal->fps) / *normal->fps;
    ++pares;
  }
  if (pares > 0) r.variacao_do_fps = soma / static_cast<double>(pares);

  const std::size_t de_fora = janelas.size() - validas;
  auto com_de_fora = [&](std::string frase) {
    if (de_fora > 0) frase += fmt::format(" {} janela(s) ficaram de fora por não valerem.", de_fora);
    return frase;
  };

  // Both sides need measured time, or the rates below would divide by zero. The sentence quotes
  // the first reason found among the windows.
  if (!(r.minutos_normal > 0) || !(r.minutos_acalmado > 0)) {
    std::string motivo = "sem janelas medidas";
    for (const auto& j : janelas)
      if (j.motivo) {
        motivo = *j.motivo;
        break;
      }
    r.decisao = DecisaoDoTeste::Invalido;
    r.frase = fmt::format("O teste não vale: faltou medir um dos lados ({}).", motivo);
    return r;
  }
  const std::uint64_t total = r.travadas_normal + r.travadas_acalmado;
  if (total < TRAVADAS_MINIMAS) {
    if (final) {
      r.decisao = DecisaoDoTeste::Invalido;
      r.frase = fmt::format(
          "Só {} travada(s) nas janelas medidas: poucas para comparar. O jogo travou pouco durante o teste.", total);
    } else {
      r.decisao = DecisaoDoTeste::Continuar;
      r.frase = "Poucas travadas até agora: mais oito janelas.";
    }
    return r;
  }

  double a = static_cast<double>(r.travadas_acalmado);
  double b = static_cast<double>(r.travadas_normal);
  // A zero count would make the logarithm and 1/a infinite, so half a stutter is added to both
  // sides. With equal minutes, 0 against 6 becomes 0.5 / 6.5, about 0.08.
  if (a == 0 || b == 0) {
    a += 0.5;
    b += 0.5;
  }
  const double razao = (a / r.minutos_acalmado) / (b / r.minutos_normal);
  // The interval is symmetric on the log scale, with the variance of a log ratio of two counts
  // scaled by the dispersion. For 20 calmed against 40 normal in equal minutes and dispersion 1,
  // the ratio is 0.5; hi is about 1.29 at stage 1 and 0.87 at stage 3, so only the later stage
  // excludes "no change".
  const double h = z * std::sqrt(r.dispersao * (1 / a + 1 / b));
  const double lo = std::exp(std::log(razao) - h);
  const double hi = std::exp(std::log(razao) + h);
  r.razao = razao;
  r.ic = std::pair(lo, hi);

  const std::string detalhe = fmt::format(
      "{} travadas por minuto normal, {} com o {} acalmado ({:+.0f}%, faixa de {:+.0f}% a {:+.0f}%)",
      base::decimal_br(static_cast<double>(r.travadas_normal) / r.minutos_normal),
      base::decimal_br(static_cast<double>(r.travadas_acalmado) / r.minutos_acalmado), processo, (razao - 1) * 100, (lo - 1) * 100,
      (hi - 1) * 100);

  const bool p = r.variacao_do_fps.has_value();
  const double v = p ? *r.variacao_do_fps : 0;
  // Without a pair v stays 0 and caiu is false, so no branch can blame the frame rate.
  const bool caiu = p && v < QUEDA_DE_FPS_TOLERADA;
  enum class Ramo { A, B, Nenhum } ramo = Ramo::Nenhum;
  DecisaoDoTeste d = DecisaoDoTeste::Continuar;
  bool ramo_b_sem_par = false;
  // hi below 1 means the reduction is reliable; branch A takes the cases where it is not, and B
  // the reliable ones that still cannot be kept. Manter needs a paired frame rate.
  if (p && hi >= 1) {
    if (v < QUEDA_DE_FPS_GRAVE) d = DecisaoDoTeste::PiorouOFps;
    else ramo = Ramo::A;
  } else if (p && razao <= RAZAO_QUE_VALE_MANTER) {
    d = v >= QUEDA_DE_FPS_TOLERADA ? DecisaoDoTeste::Manter : DecisaoDoTeste::PiorouOFps;
  } else if (p) {
    if (v < QUEDA_DE_FPS_GRAVE) d = DecisaoDoTeste::PiorouOFps;
    else ramo = Ramo::B;
  } else {
    ramo = hi >= 1 ? Ramo::A : Ramo::B;
  }
  if (ramo == Ramo::A) {
    // lo above 1 is a reliable worsening and ends the test at any stage. Otherwise the last stage
    // must conclude, so Continuar is possible only before it.
    if (!caiu) d = lo > 1 ? DecisaoDoTeste::PiorouAsTravadas : final ? DecisaoDoTeste::SemMelhoriaConfiavel : DecisaoDoTeste::Continuar;
    else d = final ? DecisaoDoTeste::PiorouOFps : lo > 1 ? DecisaoDoTeste::PiorouAsTravadas : DecisaoDoTeste::Continuar;
  } else if (ramo == Ramo::B) {
    if (caiu && final) d = DecisaoDoTeste::PiorouOFps;
    else if (razao <= RAZAO_QUE_VALE_MANTER) {
      // Reached only without a paired frame rate, since a ratio this low with one was settled
      // above.
      d = DecisaoDoTeste::SemMelhoriaConfiavel;
      ramo_b_sem_par = true;
    } else d = DecisaoDoTeste::SemMelhoriaQueImporta;
  }
  r.decisao = d;
  switch (d) {
    case DecisaoDoTeste::Manter:
      r.frase = fmt::format("Causa demonstrada: acalmar o {} diminuiu as travadas. {}. O FPS médio variou {}{}%.",
                            processo, detalhe, v > 0 ? "+" : "", base::decimal_br(v * 100));
      break;
    case DecisaoDoTeste::SemMelhoriaQueImporta:
      r.frase = fmt::format(
          "Acalmar o {} diminuiu um pouco as travadas, menos que os 30% que valem manter: não fica. {}.", processo,
          detalhe);
      break;
    case DecisaoDoTeste::SemMelhoriaConfiavel:
      r.frase = ramo_b_sem_par
                    ? fmt::format("Acalmar o {} diminuiu as travadas, mas o FPS não teve comparação pareada (janelas "
                                  "vizinhas não valeram): sem medir o FPS, não fica. {}.",
                                  processo, detalhe)
                    : fmt::format("Não encontramos melhoria confiável acalmando o {}: não fica. {}. A associação que "
                                  "apareceu na investigação não se confirmou como causa.",
                                  processo, detalhe);
      break;
    case DecisaoDoTeste::PiorouAsTravadas:
      r.frase = fmt::format("Com o {} acalmado o jogo travou MAIS: não fica. {}.", processo, detalhe);
      break;
    case DecisaoDoTeste::PiorouOFps:
      r.frase = fmt::format(
          "O FPS caiu {:.0f}% com o {} acalmado: não fica, porque o QUELMO não troca FPS por menos travadas. {}.",
          -v * 100, processo, detalhe);
      break;
    case DecisaoDoTeste::Continuar:
      r.frase = fmt::format("Ainda sem resposta: {}. Mais oito janelas.", detalhe);
      break;
    // The early returns are the only source of Invalido, and they set their own sentence.
    case DecisaoDoTeste::Invalido: break;
  }
  r.frase = com_de_fora(std::move(r.frase));
  return r;
}

}  // namespace quelmo::travadas
