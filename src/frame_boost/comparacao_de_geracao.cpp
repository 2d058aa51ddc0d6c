/*
 * Judges whether frame generation is worth keeping, by comparing a round measured with it off
 * against one with it on. Each round gets scores for fluidity, response and stability, weighted by
 * the chosen profile. The comparison collects reasons, lets the disqualifying ones decide before
 * the score difference does, and attaches a confidence. The choice of the best round runs that
 * same comparison over each tested round. Unknown measurements stay empty through the helpers, so
 * a missing value isn't mistaken for a change of zero.
 */
#include "frame_boost/comparacao_de_geracao.hpp"

#include <nlohmann/json.hpp>
#include <algorithm>
#include <array>
#include <cmath>

namespace quelmo::frame_boost {
namespace {

// Indexed by the artefact type's numeric value, so its order must follow the enum's; the points
// below are indexed by intensity in the same way.
constexpr std::array<double, 5> PESO_DO_ARTEFATO{1.0, 1.5, 1.0, 1.5, 1.0};
constexpr std::array<double, 3> PONTOS_DA_INTENSIDADE{0, 8, 25};

struct RegrasDoPerfil {
  double peso_fluidez;
  double peso_resposta;
  double queda_do_renderizado_pct;
  double queda_da_consistencia;
  double atraso_maximo_ms;
};

constexpr RegrasDoPerfil regras_do_perfil(PerfilDeGeracao p) {
  switch (p) {
    case PerfilDeGeracao::Competitivo: return {0.0, 0.7, 5, 5, 10};
    case PerfilDeGeracao::Equilibrado: return {0.35, 0.35, 20, 10, 20};
    case PerfilDeGeracao::MaximaFluidez: return {0.6, 0.1, 20, 10, 20};
  }
  return {0.35, 0.35, 20, 10, 20};
}

// With either profile weight pair this adds up to 1 (0.35 + 0.35 + 0.3), which keeps the total
// within 0 to 100.
constexpr double PESO_DA_ESTABILIDADE = 0.3;

double limitar_a_cem(double x) { return std::clamp(x, 0.0, 100.0); }

std::optional<double> numero_conhecido(const Valor& v) {
  if (!v.conhecido()) return std::nullopt;
  return v.valor;
}

const Ritmo& ritmo_mostrado(const RodadaDeGeracao& r) { return r.ritmo_exibido ? *r.ritmo_exibido : r.ritmo_renderizado; }

// Empty when either part is unknown: a partial sum would pass for a low delay.
std::optional<double> atraso_total(const RodadaDeGeracao& r) {
  const auto a = numero_conhecido(r.latencia.renderizacao_ms);
  const auto b = numero_conhecido(r.latencia.acrescimo_da_geracao_ms);
  if (!a || !b) return std::nullopt;
  return *a + *b;
}

std::optional<double> variacao_pct(const Valor& antes, const Valor& depois) {
  const auto a = numero_conhecido(antes);
  const auto d = numero_conhecido(depois);
  // The negated test rejects zero, negative and NaN bases alike before the division.
  if (!a || !d || !(*a > 0)) return std::nullopt;
  return arredondar_casas((*d - *a) / *a * 100, 1);
}

// What a given drift does to the confidence: a repeatable scene adds, a drifting one takes away.
double efeito_da_deriva(std::optional<double> deriva) {
  if (!deriva) return -10;
  const double x = std::abs(*deriva);
  if (x <= 5) return 5;
  // The penalty starts just above 15 and stops at 50: a drift of 6% costs 20, and 12% or more
  // costs 50.
  return -std::min((x - 5) * 5 + 15, 50.0);
}

bool lista_tem_motivo(const std::vector<MotivoDaComparacao>& v, MotivoDaComparacao m) { return std::find(v.begin(), v.end(), m) != v.end(); }

}  // namespace

PontosDaRodada pontuar_rodada_de_geracao(const RodadaDeGeracao& r, PerfilDeGeracao perfil, std::uint32_t hz) {
  const auto regras = regras_do_perfil(perfil);
  const double mostrado = numero_conhecido(r.fps_exibido).value_or(numero_conhecido(r.fps_renderizado).value_or(0));
  // A refresh rate of 0 is read as 60 Hz. Showing 90 fps on 120 Hz gives 75; going past the
  // refresh rate earns nothing more.
  const double fluidez = limitar_a_cem(mostrado / (hz == 0 ? 60.0 : static_cast<double>(hz)) * 100);
  const auto atraso = atraso_total(r);
  // Full marks up to 5 ms, then 2.4 points lost per ms: 20 ms gives 64. An unknown delay scores 0.
  const double resposta = atraso ? limitar_a_cem(100 - 2.4 * (*atraso - 5)) : 0;
  const Ritmo& ritmo = ritmo_mostrado(r);
  // Spikes cost 2 points each per minute, at most 30, reached at 15 a minute.
  const double estabilidade = limitar_a_cem(ritmo.consistencia - std::min(2 * ritmo.picos_por_minuto, 30.0));
  PontosDaRodada p;
  // Sums the unrounded parts, so the total can differ from one worked out from the rounded scores.
  p.total = std::round(PESO_DA_ESTABILIDADE * estabilidade + regras.peso_resposta * resposta + regras.peso_fluidez * fluidez);
  p.fluidez = std::round(fluidez);
  p.resposta = std::round(resposta);
  p.estabilidade = std::round(estabilidade);
  return p;
}

// `d` is the round with generation off, `g` the one with it on; changes are measured from `d` to
// `g`.
ComparacaoDeGeracao comparar_rodadas_de_geracao(const RodadaDeGeracao& d, const RodadaDeGeracao& g, PerfilDeGeracao perfil,
                                                std::uint32_t hz, std::optional<NivelDosArtefatos> artefatos,
                                                std::optional<double> deriva_pct) {
  using enum MotivoDaComparacao;
  const auto regras = regras_do_perfil(perfil);
  ComparacaoDeGeracao c;
  c.perfil = perfil;
  c.pontos_desligado = pontuar_rodada_de_geracao(d, perfil, hz);
  c.pontos_ligado = pontuar_rodada_de_geracao(g, perfil, hz);
  c.exibido_pct = variacao_pct(d.fps_exibido, g.fps_exibido);
  c.renderizado_pct = variacao_pct(d.fps_renderizado, g.fps_renderizado);
  const auto atraso_d = atraso_total(d);
  const auto atraso_g = atraso_total(g);
  if (atraso_d && atraso_g) c.atraso_acrescentado_ms = arredondar_casas(*atraso_g - *atraso_d, 1);

  double confianca = 0;
  // An unreliable rendered rhythm on either side makes the result inconclusive, with this as the
  // sole reason.
  if (!d.ritmo_renderizado.confiavel || !g.ritmo_renderizado.confiavel) {
    c.motivos = {AmostraCurta};
    c.decisao = DecisaoDaGeracao::Inconclusivo;
    if (!deriva_pct) confianca = 35;
    else if (std::abs(*deriva_pct) <= 5) confianca = 50;
    else confianca = 45 - std::min((std::abs(*deriva_pct) - 5) * 5 + 15, 50.0);
  } else {
    auto& m = c.motivos;
    if (!g.fps_exibido.conhecido()) m.push_back(ExibidoDesconhecido);
    if (deriva_pct && std::abs(*deriva_pct) > 5) m.push_back(CenaNaoRepetivel);
    if (g.multiplicador_medido && std::abs(*g.multiplicador_medido - g.multiplicador) > 0.25) m.push_back(MultiplicadorNaoConfere);
    // The change is negative for a drop, hence the sign: -25% exceeds a limit of 20.
    if (c.renderizado_pct && -*c.renderizado_pct > regras.queda_do_renderizado_pct) m.push_back(RenderizadoCaiu);
    if (ritmo_mostrado(d).consistencia > ritmo_mostrado(g).consistencia + regras.queda_da_consistencia) m.push_back(RitmoPiorou);
    if (c.atraso_acrescentado_ms && *c.atraso_acrescentado_ms > regras.atraso_maximo_ms) m.push_back(AtrasoAcrescentadoAlto);
    if (artefatos == NivelDosArtefatos::Incomodo) m.push_back(ArtefatosIncomodos);
    if (hz != 0 && g.fps_exibido.conhecido() && g.fps_exibido.valor > hz * 1.02) m.push_back(PassouDoMonitor);

    // Any of these four means off, whatever the scores say. The other reasons gathered so far
    // don't decide.
    if (lista_tem_motivo(m, RenderizadoCaiu) || lista_tem_motivo(m, RitmoPiorou) || lista_tem_motivo(m, AtrasoAcrescentadoAlto) || lista_tem_motivo(m, ArtefatosIncomodos)) {
      c.decisao = DecisaoDaGeracao::Desligar;
    } else {
      const double t = c.pontos_ligado.total - c.pontos_desligado.total;
      // A gap of exactly 3 points either way still counts as too small to decide.
      if (t > 3) {
        m.push_back(PontuacaoSubiu);
        c.decisao = DecisaoDaGeracao::Manter;
      } else if (t < -3) {
        m.push_back(PontuacaoCaiu);
        c.decisao = DecisaoDaGeracao::Desligar;
      } else {
        m.push_back(DiferencaPequena);
        c.decisao = DecisaoDaGeracao::Inconclusivo;
      }
    }
    // For example, a small difference with unknown drift gives 90 - 15 - 10 = 65.
    confianca = 90;
    if (lista_tem_motivo(m, DiferencaPequena)) confianca -= 15;
    if (lista_tem_motivo(m, MultiplicadorNaoConfere)) confianca -= 10;
    confianca += efeito_da_deriva(deriva_pct);
  }
  c.confianca_pct = std::round(std::clamp(confianca, 5.0, 98.0));
  return c;
}

std::optional<NotaDosArtefatos> avaliar_artefatos(std::span<const ArtefatoRelatado> artefatos) {
  if (artefatos.empty()) return std::nullopt;
  double e = 0;
  bool forte = false;
  for (const auto& [tipo, intensidade] : artefatos) {
    // A weight of 1.5 at the middle intensity takes 12 points, leaving 88.
    e += PESO_DO_ARTEFATO[static_cast<std::size_t>(tipo)] * PONTOS_DA_INTENSIDADE[static_cast<std::size_t>(intensidade)];
    forte = forte || intensidade == IntensidadeDoArtefato::Forte;
  }
  const double f = limitar_a_cem(100 - e);
  NotaDosArtefatos n;
  n.nota = std::round(f);
  // One strong artefact of weight 1 would leave 75, above the limit, so strength is tested on its
  // own.
  if (forte || f < 60) n.nivel = NivelDosArtefatos::Incomodo;
  else if (f < 100) n.nivel = NivelDosArtefatos::Aceitavel;
  else n.nivel = NivelDosArtefatos::Limpo;
  return n;
}

std::optional<std::size_t> escolher_melhor_rodada(const RodadaDeGeracao& desligado, std::span<const RodadaDeGeracao> testadas,
                                                  PerfilDeGeracao perfil, std::uint32_t hz) {
  std::optional<std::size_t> escolhida;
  double melhor_total = 0;
  for (std::size_t i = 0; i < testadas.size(); ++i) {
    // No artefacts or drift are passed, so neither can rule a round out here; the confidence goes
    // unread.
    const auto c = comparar_rodadas_de_geracao(desligado, testadas[i], perfil, hz, std::nullopt, std::nullopt);
    if (c.decisao != DecisaoDaGeracao::Manter) continue;
    // On equal totals the later round wins.
    if (!escolhida || c.pontos_ligado.total >= melhor_total) {
      escolhida = i;
      melhor_total = c.pontos_ligado.total;
    }
  }
  return escolhida;
}

}  // namespace quelmo::frame_boost
