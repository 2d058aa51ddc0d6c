/*
 * Scores measured runs against a base run and picks the one worth recommending, with findings and
 * a confidence figure to explain it. Each run first gets a score relative to the base; gates then
 * discard runs that lose frames, heat up too much or show a misleading clock. The best survivor,
 * or the coolest of a near tie, is compared with the plan already in use, which keeps its place if
 * the winner would cost frames. Confidence is worked out last, from repetitions, spread and the
 * gap between the leaders. Scores and runs are matched by index throughout.
 */
#include "motor_de_energia/pontuacao.hpp"

#include <algorithm>
#include <cmath>

namespace quelmo::motor_de_energia {
namespace {

using J = json::JsonOrdenado;

struct Achados {
  Achado a;
  std::string_view tom, texto;
};
// Looked up by position, with the value of Achado as the index: the rows have to follow the enum's
// order with none left out. The lookups do not check the member a.
constexpr Achados ACHADOS[] = {
    {Achado::FirmwareLimitaPorTemperatura, "perigo",
     "O processador foi freado por temperatura durante a medida. Nenhum plano resolve isso: é resfriamento (pasta "
     "térmica, poeira, ventilação)."},
    {Achado::FirmwareLimitaPorEnergia, "perigo",
     "O processador bateu no limite de energia do fabricante. O plano não passa desse teto, e o QUELMO não finge que "
     "passa."},
    {Achado::ClockReportadoSubiuEfetivoCaiu, "atencao",
     "Um candidato subiu o clock que o Windows mostra, mas o clock real caiu. Isso não contou como melhora."},
    {Achado::SemJogoMedido, "atencao",
     "Sem jogo aberto, a escolha se apoia no teste de quadros do QUELMO. Para a palavra final, calibre com o jogo "
     "aberto."},
    {Achado::TemperaturaIndisponivel, "neutro",
     "Este Windows não mostra a temperatura real do processador: o quanto cada plano esquenta ficou fora da nota."},
    {Achado::LimitesDeFirmwareIndisponiveis, "neutro",
     "Não deu para ler se o processador estava sendo freado pelo fabricante; a nota usa só o desempenho medido."},
    {Achado::AmostragemFalha, "atencao",
     "Os contadores do processador falharam em parte da medida. Repita a calibração com o PC sem outras tarefas."},
    {Achado::NenhumGanhouComMargem, "neutro",
     "Nenhum candidato ganhou do padrão do Windows com folga. A recomendação é o padrão."},
    {Achado::PlanoAtualJaEOMelhor, "ok",
     "O plano que você já usa não perdeu para nenhum candidato em FPS nem no 1% pior. Ele fica: trocar seria tirar "
     "FPS."},
    {Achado::CandidatoTirariaFps, "neutro",
     "Pelo menos um candidato deu menos FPS e foi descartado. Plano que tira FPS nunca é recomendado."},
    {Achado::QuadrosSinteticos, "neutro",
     "Sem jogo, o FPS veio do teste de quadros do QUELMO (trabalho parecido com o de um jogo)."},
    {Achado::EmpateDesfeitoPelaTemperatura, "ok",
     "Deu empate no desempenho; ganhou o que esquenta menos."},
    {Achado::PoucasRepeticoes, "atencao", "Uma medida por candidato. Com duas, a confiança sobe."},
    {Achado::MedicaoInstavel, "atencao",
     "O FPS variou muito entre as medidas. Repita numa cena mais parada do jogo."},
};

double r1(double x) { return std::round(x * 10.0) / 10.0; }
double limitar(double x) { return std::clamp(x, 50.0, 150.0); }
// Guards the ratios: zero, negative, NaN and infinite values are all turned away before a
// division.
bool positivo(double x) { return std::isfinite(x) && x > 0; }
std::optional<double> finito(std::optional<double> v) {
  return v && std::isfinite(*v) ? v : std::nullopt;
}

// Thermal headroom: 45 °C or cooler is 100, 95 °C or hotter 0; a thermal limit caps it at 20.
std::optional<double> folga_termica(const medicao::ResumoCpu& c) {
  const bool termico = c.limite_termico.value_or(false);
  // At 70 °C the headroom is (95 - 70) / 50 * 100 = 50; with the thermal limit hit, the same
  // reading gives 20.
  if (auto t = finito(c.temperatura_max_c)) {
    const double f = std::clamp((95.0 - *t) / 50.0 * 100.0, 0.0, 100.0);
    return termico ? std::min(f, 20.0) : std::round(f);
  }
  // A thermal limit without a temperature still yields a low figure. With neither known there is
  // no value, and pontuar leaves the thermal part out.
  if (termico) return 10.0;
  return std::nullopt;
}

// Each part is scaled so that 100 equals the base and more is better. A part missing on either
// side drops out and the remaining weights are renormalised: with only fps at 110 and resposta at
// 100, both weighing 0.15, the total is 105.
Nota pontuar(const ResultadoDoCandidato& c, const ResultadoDoCandidato& b) {
  struct Parte {
    // Pointer to the member of Nota that receives this part, so one loop can fill them all.
    std::optional<double> Nota::*campo;
    double peso;
    std::optional<double> valor;
  };
  std::vector<Parte> partes;
  if (c.quadros && b.quadros) {
    const auto &q = *c.quadros, &qb = *b.quadros;
    if (positivo(q.low_1) && positivo(qb.low_1)) partes.push_back({&Nota::low_1, 0.25, q.low_1 / qb.low_1 * 100});
    // Lower is better for times, so the ratio is inverted: 10 ms against the base's 12 ms gives
    // 120. The response time below works the same way.
    if (positivo(q.p99_ms) && positivo(qb.p99_ms)) partes.push_back({&Nota::p99, 0.15, qb.p99_ms / q.p99_ms * 100});
    if (positivo(q.fps) && positivo(qb.fps)) partes.push_back({&Nota::fps, 0.15, q.fps / qb.fps * 100});
  }
  if (c.resposta && b.resposta && positivo(c.resposta->ate_90_ms) && positivo(b.resposta->ate_90_ms))
    partes.push_back({&Nota::resposta, 0.15, b.resposta->ate_90_ms / c.resposta->ate_90_ms * 100});
  if (c.cpu && b.cpu) {
    if (positivo(c.cpu->clock_efetivo_mhz) && positivo(b.cpu->clock_efetivo_mhz))
      partes.push_back({&Nota::clock, 0.10, c.cpu->clock_efetivo_mhz / b.cpu->clock_efetivo_mhz * 100});
    const auto tc = folga_termica(*c.cpu), tb = folga_termica(*b.cpu);
    // A difference rather than a ratio, because headroom can be 0: 60 against 50 gives 110. The
    // limited time below is also subtracted, base minus candidate: 3% against 8% gives 105.
    if (tc && tb) partes.push_back({&Nota::termica, 0.10, *tc - *tb + 100});
    const auto lc = finito(c.cpu->tempo_limitado_pct), lb = finito(b.cpu->tempo_limitado_pct);
    if (lc && lb) partes.push_back({&Nota::estabilidade, 0.10, *lb - *lc + 100});
  }
  Nota n;
  double soma = 0, pesos = 0;
  for (auto& p : partes) {
    // The clamp to 50..150 keeps one extreme part from deciding the total: a tripled fps counts as
    // 150.
    const double v = limitar(*p.valor);
    soma += p.peso * v;
    pesos += p.peso;
    n.*p.campo = r1(v);
  }
  // With nothing comparable the total is 100, level with the base and below the 102 needed to be
  // eligible.
  n.total = pesos > 0 ? r1(soma / pesos) : 100.0;
  return n;
}

// Both margins have to be exceeded: from a base of 4000 MHz reported and effective, 4100 reported
// with 3900 effective is misleading, while 4050 with 3900 is not.
bool clock_enganoso(const medicao::ResumoCpu& c, const medicao::ResumoCpu& b) {
  return c.clock_reportado_mhz > 1.02 * b.clock_reportado_mhz && c.clock_efetivo_mhz < 0.98 * b.clock_efetivo_mhz;
}

// Plain change in percent over the base, so for times a negative value is the improvement: 12 ms
// down to 10 ms gives -16.7.
std::optional<double> ganho(double w, double b) {
  if (!positivo(b) || !std::isfinite(w)) return std::nullopt;
  return r1((w - b) / b * 100.0);
}

}  // namespace

std::string_view nome_do_achado(Achado a) { return json::nome_da_variante(a); }
std::string_view texto_do_achado(Achado a) { return ACHADOS[static_cast<std::size_t>(a)].texto; }
std::string_view tom_do_achado(Achado a) { return ACHADOS[static_cast<std::size_t>(a)].tom; }

// JSON has no NaN or infinity, so these writers substitute: 100 for a total, 5 for a confidence,
// null for a measurement.
json::JsonOrdenado escrever_total(const double& total) { return std::isfinite(total) ? J(total) : J(100.0); }
json::JsonOrdenado escrever_confianca(const double& confianca) { return std::isfinite(confianca) ? J(confianca) : J(5.0); }
json::JsonOrdenado escrever_medida(const double& v) { return std::isfinite(v) ? J(v) : J(nullptr); }

Resultado<Escolha> ler_escolha(std::string_view texto) { return json::ler_texto<Escolha>(texto); }

std::optional<Escolha> pontuar_candidatos(const std::vector<ResultadoDoCandidato>& rs, std::string_view base_id) {
  const auto it_b = std::find_if(rs.begin(), rs.end(), [&](const auto& r) { return r.candidato == base_id; });
  // The first run with the base's id is the reference. Without one there is nothing to compare
  // with, hence no choice at all.
  if (it_b == rs.end()) return std::nullopt;
  const ResultadoDoCandidato& b = *it_b;
  Escolha e;
  std::vector<Achado> base_achados;
  if (!b.cpu) {
    base_achados.push_back(Achado::LimitesDeFirmwareIndisponiveis);
  } else {
    // Comparing the optional with true keeps an unknown limit apart from one known to be absent.
    // Limits are reported as unavailable only when both are unknown.
    if (b.cpu->limite_termico == true) base_achados.push_back(Achado::FirmwareLimitaPorTemperatura);
    if (b.cpu->limite_eletrico == true) base_achados.push_back(Achado::FirmwareLimitaPorEnergia);
    if (!b.cpu->limite_termico && !b.cpu->limite_eletrico) base_achados.push_back(Achado::LimitesDeFirmwareIndisponiveis);
  }
  if (!b.quadros) base_achados.push_back(Achado::SemJogoMedido);
  if (!b.cpu || !finito(b.cpu->temperatura_max_c)) base_achados.push_back(Achado::TemperaturaIndisponivel);
  if (!b.cpu || b.cpu->amostras < b.cpu->amostras_descartadas) base_achados.push_back(Achado::AmostragemFalha);
  e.achados = base_achados;

  // One score per run, in the same order: e.notas[i] belongs to rs[i] in everything that follows.
  for (const auto& c : rs) e.notas.emplace_back(c.candidato, pontuar(c, b));

  if (b.cpu && std::any_of(rs.begin(), rs.end(), [&](const auto& c) {
        return &c != &b && c.cpu && clock_enganoso(*c.cpu, *b.cpu);
      }))
    e.achados.push_back(Achado::ClockReportadoSubiuEfetivoCaiu);

  // Eligible runs, in input order.
  std::vector<std::size_t> elegiveis;
  for (std::size_t i = 0; i < rs.size(); ++i) {
    const auto& c = rs[i];
    // Excluded by id, so repeats of the base cannot win either. Others need at least two points
    // over the base's 100.
    if (c.candidato == base_id || e.notas[i].second.total < 102.0) continue;
    if (c.quadros && b.quadros) {
      const auto &q = *c.quadros, &qb = *b.quadros;
      // Written as a negated conjunction so that a NaN, which fails each comparison, rejects the
      // run. Against 100 fps and a p99 of 10 ms, the limits are 99 fps and 10.3 ms.
      if (!(q.fps >= 0.99 * qb.fps && q.low_1 >= 0.99 * qb.low_1 && q.p99_ms <= 1.03 * qb.p99_ms)) continue;
    }
    if (c.cpu && b.cpu && finito(c.cpu->temperatura_max_c) && finito(b.cpu->temperatura_max_c)) {
      // Up to 5 °C hotter than the base passes. Beyond that the run has to bring at least 5% more
      // low_1, and without frames on both sides it is dropped.
      const bool fresco = *c.cpu->temperatura_max_c <= *b.cpu->temperatura_max_c + 5.0;
      const bool compensa = c.quadros && b.quadros && c.quadros->low_1 >= 1.05 * b.quadros->low_1;
      if (!fresco && !compensa) continue;
    }
    if (c.cpu && b.cpu && clock_enganoso(*c.cpu, *b.cpu)) continue;
    elegiveis.push_back(i);
  }
  // Stable, so equal totals keep the order in which the runs were given.
  std::stable_sort(elegiveis.begin(), elegiveis.end(),
                   [&](std::size_t x, std::size_t y) { return e.notas[x].second.total > e.notas[y].second.total; });
  std::optional<std::size_t> w;
  if (elegiveis.size() == 1) w = elegiveis[0];
  if (elegiveis.size() >= 2) {
    const double topo = e.notas[elegiveis[0]].second.total;
    std::vector<std::size_t> grupo;
    // Near tie: strictly less than two points below the top. With a top of 108, a run at 106.1
    // joins and one at 106 does not.
    for (auto i : elegiveis)
      if (i == elegiveis[0] || e.notas[i].second.total > topo - 2.0) grupo.push_back(i);
    w = grupo[0];
    if (grupo.size() > 1) {
      std::optional<std::size_t> frio;
      // A run without a temperature cannot win the tie-break. The strict comparison lets the
      // higher score keep its place when temperatures are equal.
      for (auto i : grupo) {
        const auto& c = rs[i];
        if (!c.cpu || !finito(c.cpu->temperatura_max_c)) continue;
        if (!frio || *c.cpu->temperatura_max_c < *rs[*frio].cpu->temperatura_max_c) frio = i;
      }
      // The finding is added only when temperature really changed the pick.
      if (frio && *frio != grupo[0]) {
        w = *frio;
        e.achados.push_back(Achado::EmpateDesfeitoPelaTemperatura);
      }
    }
  }

  // Looks at all the runs, eligible or not, so the finding also covers those the gates discarded.
  if (b.quadros && std::any_of(rs.begin(), rs.end(), [&](const auto& c) {
        return &c != &b && c.quadros && (c.quadros->fps < 0.99 * b.quadros->fps || c.quadros->low_1 < 0.99 * b.quadros->low_1);
      }))
    e.achados.push_back(Achado::CandidatoTirariaFps);
  if (b.quadros_sinteticos) e.achados.push_back(Achado::QuadrosSinteticos);

  std::optional<std::size_t> atual;
  for (std::size_t i = 0; i < rs.size() && !atual; ++i)
    if (rs[i].candidato == "atual") atual = i;
  if (atual) {
    const auto& a = rs[*atual];
    if (!w) {
      // With no winner, the current plan is kept if it is within 1% of the base in fps and low_1;
      // it need not reach 102. Lacking frames on either side, no winner is named.
      if (a.quadros && b.quadros && a.quadros->fps >= 0.99 * b.quadros->fps && a.quadros->low_1 >= 0.99 * b.quadros->low_1) {
        w = *atual;
        e.achados.push_back(Achado::PlanoAtualJaEOMelhor);
      } else {
        e.achados.push_back(Achado::NenhumGanhouComMargem);
      }
    } else if (*w == *atual) {
      e.achados.push_back(Achado::PlanoAtualJaEOMelhor);
    } else if (rs[*w].quadros && a.quadros &&
               (rs[*w].quadros->fps < 0.99 * a.quadros->fps || rs[*w].quadros->low_1 < 0.99 * a.quadros->low_1)) {
      // Beating the base is not enough: a winner at 118 fps against the current plan's 120 is
      // under the 118.8 limit, so the current plan stays.
      w = *atual;
      e.achados.push_back(Achado::PlanoAtualJaEOMelhor);
    }
  } else if (!w) {
    e.achados.push_back(Achado::NenhumGanhouComMargem);
  }

  bool poucas = false;
  if (b.quadros) {
    // The run with the fewest repetitions decides for the whole set: a single one measured once is
    // enough to lower the confidence.
    std::size_t menor = SIZE_MAX;
    for (const auto& c : rs) menor = std::min(menor, c.fps_repeticoes.size());
    poucas = menor < 2;
  }
  if (poucas) e.achados.push_back(Achado::PoucasRepeticoes);

  double conf = poucas ? 75 : 95;
  if (!b.quadros) conf -= 25;
  double v = 0;
  for (const auto& c : rs) {
    std::vector<double> xs;
    for (double x : c.fps_repeticoes)
      if (std::isfinite(x)) xs.push_back(x);
    // A spread needs at least two finite values; other runs do not affect it.
    if (xs.size() < 2) continue;
    double m = 0;
    for (double x : xs) m += x;
    m /= static_cast<double>(xs.size());
    double cv = 0;
    if (m > 0) {
      double q = 0;
      for (double x : xs) q += (x - m) * (x - m);
      // Standard deviation as a percentage of the mean: 95 and 105 fps give 5%. The worst run
      // counts, and the instability finding needs more than 5.
      cv = std::sqrt(q / static_cast<double>(xs.size())) / m * 100;
    }
    v = std::max(v, cv);
  }
  if (v > 5) e.achados.push_back(Achado::MedicaoInstavel);
  // Four points per percent of spread, 40 at most. With two repetitions, a spread of 2% and a
  // response dispersion of 4%, the result is 95 - 8 - 6 = 81.
  conf -= std::min(4 * v, 40.0);
  bool com_resposta = false;
  double dispersao = 0;
  for (const auto& c : rs)
    if (c.resposta) {
      com_resposta = true;
      if (std::isfinite(c.resposta->dispersao_pct)) dispersao = std::max(dispersao, c.resposta->dispersao_pct);
    }
  if (com_resposta) conf -= std::min(1.5 * dispersao, 15.0);
  // Close leaders cost 10 points. The comparison is with the second-highest total, which may be
  // the winner itself after a tie-break; the gap is then 0 and the deduction applies.
  if (elegiveis.size() >= 2 && w && e.notas[*w].second.total - e.notas[elegiveis[1]].second.total < 3) conf -= 10;
  e.confianca_pct = std::round(std::clamp(conf, 5.0, 99.0));

  // The gains are measured against the base even when the winner is the plan in use. Without a
  // winner none of these fields is filled.
  if (w) {
    const auto& x = rs[*w];
    e.vencedor = x.candidato;
    if (x.quadros && b.quadros) {
      e.fps_pct = ganho(x.quadros->fps, b.quadros->fps);
      e.low_1_pct = ganho(x.quadros->low_1, b.quadros->low_1);
      e.p99_pct = ganho(x.quadros->p99_ms, b.quadros->p99_ms);
    }
    if (x.resposta && b.resposta) e.resposta_pct = ganho(x.resposta->ate_90_ms, b.resposta->ate_90_ms);
    if (x.cpu && b.cpu && finito(x.cpu->temperatura_max_c) && finito(b.cpu->temperatura_max_c))
      e.temperatura_delta_c = std::round(*x.cpu->temperatura_max_c - *b.cpu->temperatura_max_c);
  }
  return e;
}

}  // namespace quelmo::motor_de_energia
