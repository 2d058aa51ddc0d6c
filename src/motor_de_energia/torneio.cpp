/*
 * Runs the energy calibration from the first reading to the final report, and supplies the
 * environment that ties it to Windows. rodar_torneio_de_energia measures the plan in force, marks
 * a test as in progress, then has Rodada write and measure the candidates one by one with repeats
 * of the base in between. The runs go through corrigir_deriva_pela_base before pontuar_candidatos
 * scores them; the winner's neighbours are then tried and everything is scored again. The earlier
 * plan is restored before the report is built. The cancel flag and the last kept parameters live
 * in the platform's belongings.
 */
#include "motor_de_energia/torneio.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <fmt/format.h>

#include "energia/backup.hpp"
#include "energia/pasta_de_energia.hpp"
#include "energia/powercfg.hpp"
#include "so/plataforma.hpp"

namespace quelmo::motor_de_energia {

namespace {

// The run's: the last calibration kept, and a cancel asked of the running one.
struct CelulasDaCalibracao {
  // Guards ultima alone; cancelada is atomic, so asking for a cancel does not wait on this lock.
  std::mutex trava;
  std::optional<Parametros> ultima;
  std::atomic<bool> cancelada{false};
};
CelulasDaCalibracao& celulas() {
  return so::plataforma().pertences.obter<CelulasDaCalibracao>([] { return std::make_shared<CelulasDaCalibracao>(); });
}

// True for the base's repeats: with base "x", "x#2" matches while "x" and "x2" do not. The size
// test comes first because it keeps the index base.size() inside the label.
bool tn_e_remedida(std::string_view rotulo, std::string_view base) {
  return rotulo.size() > base.size() && rotulo.starts_with(base) && rotulo[base.size()] == '#';
}

// The run's working state: results in measuring order, labels, the managed aliases and the step count.
struct Rodada {
  // A reference, so the environment must outlive the round.
  const AmbienteDoTorneio& a;
  // The position in this vector serves as the time axis for drift correction; inserting or sorting
  // runs would change their correction.
  std::vector<ResultadoDoCandidato> resultados;
  std::vector<std::pair<std::string, std::string>> rotulos;
  std::vector<std::string> aliases;
  // Counts the base's measurements. It is raised before each repeat, so the first repeat is
  // labelled "#2".
  std::uint32_t n_base = 1;
  // Starts at 1 because measuring the user's own plan is already the first step.
  std::uint32_t passo = 1;
  std::uint32_t total = 0;

  void emitir(std::string frase) {
    if (a.emitir) a.emitir(PassoDaCalibracao{passo, total, std::move(frase)});
  }
  void proximo(std::string frase) {
    ++passo;
    emitir(std::move(frase));
  }
  std::string rotulo_de(std::string_view id) const {
    if (id == "atual") return "O plano que você usa hoje";
    for (const auto& [i, r] : rotulos)
      if (i == id) return r;
    return std::string(id);
  }
  // Writes one candidate into the plan, confirms it is in force, measures it and relabels the
  // result. Aliases touched by this candidate join the list first, so gravar receives each setting
  // managed so far, not just those of the candidate at hand.
  Resultado<ResultadoDoCandidato> passo_do_torneio(const Candidato& c, std::string rotulo) {
    for (const auto& m : c.mudancas)
      if (std::find(aliases.begin(), aliases.end(), m.alias) == aliases.end()) aliases.push_back(m.alias);
    auto gravado = a.gravar(c, aliases);
    if (!gravado) return std::unexpected(gravado.error());
    // Measuring a plan that is not in force would score the wrong settings under this name.
    if (!gravado->ativo)
      return std::unexpected("O Windows aceitou trocar o plano, mas o ativo continua " + a.plano_ativo() + ".");
    auto m = a.medir(c.id);
    if (!m) return std::unexpected(m.error());
    // The measurement was made under the candidate's id; the caller's label replaces it, which is
    // how a repeat of the base gets its "#" suffix.
    m->resultado.candidato = std::move(rotulo);
    return std::move(m->resultado);
  }
  // Scores a corrected copy; resultados keeps the raw figures, so scoring again after the
  // refinement does not apply the correction twice.
  std::optional<Escolha> pontuar(std::string_view base) const {
    return pontuar_candidatos(corrigir_deriva_pela_base(resultados, base), base);
  }
};

}  // namespace

// The run reads this flag before each candidate and each refinement, so a cancel asked during a
// measurement takes effect only after that step ends.
std::atomic<bool>& calibracao_cancelada() { return celulas().cancelada; }

std::optional<Parametros> ler_ultima_calibracao() {
  auto& c = celulas();
  std::lock_guard l(c.trava);
  return c.ultima;
}

void gravar_ultima_calibracao(std::optional<Parametros> p) {
  auto& c = celulas();
  std::lock_guard l(c.trava);
  c.ultima = std::move(p);
}

std::string_view rotulo_do_papel(PapelDoCandidato p, bool notebook) {
  // There is no default case, which lets the compiler warn about a role without a label; the empty
  // text after the switch covers values outside the enum.
  switch (p) {
    case PapelDoCandidato::PadraoWindows: return "Padrão do Windows";
    case PapelDoCandidato::A: return notebook ? "Tomada competitivo" : "Resposta máxima";
    case PapelDoCandidato::B: return notebook ? "Tomada equilibrado" : "Adaptativo";
    case PapelDoCandidato::C: return "Autonomia do processador";
    case PapelDoCandidato::D: return "Tudo no máximo";
    case PapelDoCandidato::Refino: return "Ajuste fino do vencedor";
    case PapelDoCandidato::Epp: return "Laboratório de EPP";
    case PapelDoCandidato::Dispositivo: return "Política de dispositivo";
  }
  return "";
}

// Removes slow drift, such as warming up, by treating the base as a ruler: its rate is estimated
// at the moment each candidate ran, and the candidate is scaled to the base's first measurement.
// Repeats of the base are dropped from the output once they have served as points.
std::vector<ResultadoDoCandidato> corrigir_deriva_pela_base(const std::vector<ResultadoDoCandidato>& rs,
                                                            std::string_view base) {
  struct Ponto {
    std::size_t pos;
    double fps;
  };
  std::vector<Ponto> pontos;
  for (std::size_t i = 0; i < rs.size(); ++i) {
    const auto& r = rs[i];
    // A rate of zero or less is refused as a point because it would later be a divisor.
    if ((r.candidato == base || tn_e_remedida(r.candidato, base)) && r.quadros && r.quadros->fps > 0)
      pontos.push_back({i, r.quadros->fps});
  }
  // With no usable point the list goes back unchanged, repeats included.
  if (pontos.empty()) return rs;
  std::vector<ResultadoDoCandidato> saida;
  saida.reserve(rs.size());
  for (std::size_t i = 0; i < rs.size(); ++i) {
    const auto& r = rs[i];
    if (tn_e_remedida(r.candidato, base)) continue;
    saida.push_back(r);
    // One point shows no trend, and the base's first run is itself the reference, so both pass
    // unscaled.
    if (pontos.size() < 2 || r.candidato == base) continue;
    const Ponto* g = nullptr;
    const Ponto* h = nullptr;
    // The points are in ascending position, so g ends as the last one before the run and h stays
    // the first one after it.
    for (const auto& p : pontos) {
      if (p.pos <= i) g = &p;
      if (p.pos >= i && !h) h = &p;
    }
    // Outside the span of points the nearest one is used as it is; between two, the rate is
    // interpolated. With 100 fps at position 1 and 94 at position 4, a run at position 3 gets 100
    // + 2 * (-6) / 3 = 96.
    double fps_da_base;
    if (!g) fps_da_base = h->fps;
    else if (!h || g == h) fps_da_base = g->fps;
    else fps_da_base = g->fps + (static_cast<double>(i) - static_cast<double>(g->pos)) * (h->fps - g->fps) /
                                    (static_cast<double>(h->pos) - static_cast<double>(g->pos));
    // Continuing that case, k = 100 / 96, so a candidate measured at 144 fps becomes 150. A run
    // before the first point, like the user's plan, gets k = 1.
    const double k = pontos.front().fps / fps_da_base;
    auto& c = saida.back();
    if (c.quadros) {
      c.quadros->fps *= k;
      c.quadros->low_1 *= k;
      c.quadros->low_01 *= k;
      // A frame time shrinks as the rate grows, so it is divided where the rates are multiplied.
      c.quadros->p99_ms /= k;
    }
    for (auto& f : c.fps_repeticoes) f *= k;
  }
  return saida;
}

// Gives up to three variations of the winner, each differing from it in one setting: EPP lower,
// EPP higher, and the other parking mode. The step estimate of the run counts on that maximum of
// three.
std::vector<Parametros> gerar_vizinhos(const Parametros& p, bool notebook, energia::ControleDaCpu controle) {
  std::vector<Parametros> v;
  auto juntar = [&](Parametros q) {
    if (v.empty() || !(v.back() == q)) v.push_back(std::move(q));
  };
  if (p.epp_bruto && controle != energia::ControleDaCpu::SistemaOperacional) {
    const std::uint32_t e = *p.epp_bruto;
    // Steps of 16 held within 0 and 255: 10 gives 0 and 26, 250 gives 234 and 255. The comparison
    // before the subtraction prevents an unsigned wrap below 16.
    for (std::uint32_t x : {e >= 16 ? e - 16 : 0u, std::min<std::uint32_t>(e + 16, 255)}) {
      // At an end of the range the clamped value is the winner's own, and measuring it again would
      // waste a step.
      if (x == e) continue;
      Parametros q = p;
      q.epp_bruto = x;
      juntar(q);
    }
  }
  // An adaptive winner on a notebook gets no parking neighbour, so the result may be empty when
  // there is no EPP to vary either.
  if (p.estacionamento == Estacionamento::Adaptativo) {
    if (!notebook) {
      Parametros q = p;
      q.estacionamento = Estacionamento::TodosAcordados;
      juntar(q);
    }
  } else {
    Parametros q = p;
    q.estacionamento = Estacionamento::Adaptativo;
    juntar(q);
  }
  return v;
}

Resultado<ResultadoDaCalibracao> rodar_torneio_de_energia(const AmbienteDoTorneio& a,
                                                          const std::optional<std::string>& processo,
                                                          bool recriar_plano_quelmo) {
  const auto retrato = a.retrato();
  const bool notebook = retrato.formato == energia::FormatoDaMaquina::Notebook;
  auto leitura = a.ler_equilibrado();
  if (!leitura) return std::unexpected(leitura.error());
  const auto bateria = gerar_candidatos(retrato, *leitura);
  const auto& candidatos = bateria.autoajuste;
  if (candidatos.empty()) return std::unexpected(std::string("Este processador não tem candidatos de energia para testar."));
  // The first candidate is the yardstick for the scores, so the order of autoajuste matters. This
  // reference points into bateria, which lives until the function returns.
  const Candidato& base = candidatos.front();
  const std::string dica = processo ? "Continue jogando na mesma cena." : "Deixe o PC parado.";

  Rodada r{a, {}, {}, bateria.controlados};
  const auto n = static_cast<std::uint32_t>(candidatos.size());
  // An upper estimate for the progress display. The 6 covers the user's plan, the closing base
  // run, three refinements and the base run after them; (n - 2) / 2 counts the repeats in between,
  // so 6 candidates give 6 + 2 + 6 = 14.
  r.total = n + (n >= 3 ? (n - 2) / 2 : 0) + 6;
  r.emitir(fmt::format("Medindo o plano que você usa hoje ({}) antes de mudar qualquer coisa. {}",
                       retrato.plano_ativo_nome.value_or("atual"), dica));
  // Measured before the marker is set and before anything is written, so a failure here can return
  // directly with nothing to restore.
  auto atual = a.medir("atual");
  if (!atual) return std::unexpected(atual.error());
  r.resultados.push_back(std::move(atual->resultado));

  a.marcar_teste(true);
  std::optional<Escolha> escolha;
  auto remedir_base = [&]() -> Resultado<ResultadoDoCandidato> {
    return r.passo_do_torneio(base, base.id + "#" + std::to_string(r.n_base));
  };
  // Kept in a lambda so that its early returns, errors and cancels included, come back to the
  // restore below instead of leaving the function.
  auto rodar = [&]() -> Resultado<void> {
    for (std::uint32_t k = 0; k < n; ++k) {
      if (calibracao_cancelada().load()) return std::unexpected(std::string(CALIBRACAO_CANCELADA));
      // Repeats the base before candidates 4, 6, 8 and so on (k = 3, 5, 7). With six candidates
      // the order is 1, 2, 3, base, 4, 5, base, 6, and then the closing base run.
      if (k >= 3 && k % 2 == 1) {
        ++r.n_base;
        r.proximo(fmt::format("Conferindo o padrão de novo ({}ª vez) para descontar o aquecimento…", r.n_base));
        auto b = remedir_base();
        if (!b) return std::unexpected("Parou ao medir o padrão de novo: " + b.error());
        r.resultados.push_back(std::move(*b));
      }
      const auto& c = candidatos[k];
      const std::string rotulo(rotulo_do_papel(c.papel, notebook));
      r.rotulos.emplace_back(c.id, rotulo);
      r.proximo(fmt::format("Candidato {} de {}: {}. {}", k + 1, n, rotulo, dica));
      auto m = r.passo_do_torneio(c, c.id);
      if (!m) return std::unexpected("Parou no candidato \"" + rotulo + "\": " + m.error());
      r.resultados.push_back(std::move(*m));
    }
    if (n >= 2) {
      ++r.n_base;
      r.proximo("Conferindo o padrão uma última vez…");
      auto b = remedir_base();
      if (!b) return std::unexpected("Parou ao medir o padrão de novo: " + b.error());
      r.resultados.push_back(std::move(*b));
    }
    escolha = r.pontuar(base.id);
    // Ending without a winner is not an error here: the report still shows the scores when there
    // are any.
    if (!escolha || !escolha->vencedor) return {};
    const auto venceu = std::find_if(candidatos.begin(), candidatos.end(),
                                     [&](const Candidato& c) { return c.id == *escolha->vencedor; });
    // The winner may be a label outside the candidates, such as "atual"; there are then no
    // parameters to vary and the first scoring stands.
    if (venceu == candidatos.end()) return {};
    std::vector<Candidato> refinos;
    for (const auto& p : gerar_vizinhos(venceu->parametros, notebook, retrato.controle))
      refinos.push_back(montar_candidato(retrato, *leitura, "refino-" + std::to_string(refinos.size() + 1),
                                         PapelDoCandidato::Refino, p));
    const auto m_refinos = static_cast<std::uint32_t>(refinos.size());
    // Now that the number of refinements is known, the estimate is replaced by the exact
    // remainder: one step for each, plus the last base run.
    r.total = r.passo + m_refinos + 1;
    for (std::uint32_t j = 0; j < m_refinos; ++j) {
      if (calibracao_cancelada().load()) return std::unexpected(std::string(CALIBRACAO_CANCELADA));
      const auto rotulo = fmt::format("Ajuste fino {} do vencedor", j + 1);
      r.rotulos.emplace_back(refinos[j].id, rotulo);
      r.proximo(fmt::format("{} de {}. {}", rotulo, m_refinos, dica));
      auto m = r.passo_do_torneio(refinos[j], refinos[j].id);
      if (!m) return std::unexpected("Parou no ajuste fino: " + m.error());
      r.resultados.push_back(std::move(*m));
    }
    if (m_refinos >= 1) {
      ++r.n_base;
      r.proximo("Conferindo o padrão no fim do ajuste fino…");
      // Unlike the earlier repeats, a failure here is tolerated: the refinements are then
      // corrected by the latest base point before them.
      if (auto b = remedir_base()) r.resultados.push_back(std::move(*b));
    }
    // Scores the whole set again, so a refinement has to beat the earlier candidates and the
    // user's plan, not only the winner it came from.
    escolha = r.pontuar(base.id);
    if (escolha && escolha->vencedor)
      for (const auto& c : refinos)
        if (c.id == *escolha->vencedor) gravar_ultima_calibracao(c.parametros);
    return {};
  };
  const auto corrida = rodar();
  const auto restaurado = a.restaurar(recriar_plano_quelmo);
  a.marcar_teste(false);
  if (!corrida) return std::unexpected(corrida.error());
  if (!escolha) return std::unexpected(std::string("A medida do padrão do Windows não deu número; não há com o que comparar."));

  std::optional<Parametros> parametros = ler_ultima_calibracao();
  if (!parametros && escolha->vencedor)
    for (const auto& c : candidatos)
      if (c.id == *escolha->vencedor) parametros = c.parametros;
  r.rotulos.emplace_back(base.id, std::string(rotulo_do_papel(base.papel, notebook)));

  ResultadoDaCalibracao res;
  // The user's plan stays either by winning outright or through the finding that says it is
  // already the best, even if another label is the winner.
  res.fica_o_atual = (escolha->vencedor && *escolha->vencedor == "atual") ||
                     std::find(escolha->achados.begin(), escolha->achados.end(), Achado::PlanoAtualJaEOMelhor) !=
                         escolha->achados.end();
  // Rounded to one decimal, so 103.47 is shown as 103.5. The sort below uses the rounded value,
  // and equal ones keep the order of the scoring.
  for (const auto& [id, nota] : escolha->notas)
    res.candidatos.push_back({r.rotulo_de(id), std::round(nota.total * 10.0) / 10.0,
                              escolha->vencedor && id == *escolha->vencedor});
  std::stable_sort(res.candidatos.begin(), res.candidatos.end(),
                   [](const LinhaDaCalibracao& x, const LinhaDaCalibracao& y) { return x.nota > y.nota; });
  if (escolha->vencedor) res.vencedor = r.rotulo_de(*escolha->vencedor);
  res.achados = escolha->achados;
  res.pode_aplicar = res.vencedor && !res.fica_o_atual;
  res.confianca_pct = escolha->confianca_pct;
  res.fps_pct = escolha->fps_pct;
  res.low_1_pct = escolha->low_1_pct;
  res.p99_pct = escolha->p99_pct;
  res.temperatura_delta_c = escolha->temperatura_delta_c;
  res.mediu_com_jogo = processo.has_value();
  // A failed restore does not discard a finished calibration; it travels with the result as a
  // warning to the user.
  if (!restaurado)
    res.aviso = "Não consegui voltar sozinho ao plano de antes: " + restaurado.error() +
                ". Use \"Voltar ao meu plano\".";
  if (res.pode_aplicar) res.parametros = parametros;
  return res;
}

AmbienteDoTorneio ambiente_do_torneio(const FerramentasDeMedicao& medicao, std::optional<std::string> processo,
                                      std::function<void(const PassoDaCalibracao&)> emitir) {
  // The closures own copies of what they need, so the environment can outlive the arguments it was
  // built from.
  AmbienteDoTorneio a;
  a.retrato = [] { return energia::retrato_de_energia(); };
  a.ler_equilibrado = []() -> Resultado<std::vector<AjusteLido>> {
    auto l = energia::ler_ajustes_do_plano(GUID_EQUILIBRADO);
    if (!l) return std::unexpected(l.error());
    return std::move(l->ajustes);
  };
  a.gravar = [](const Candidato& c, const std::vector<std::string>& aliases) { return gravar_candidato_no_plano(c, aliases); };
  // Used only to word an error message, so a failed read becomes a placeholder text.
  a.plano_ativo = [] { return energia::ler_plano_ativo().value_or("desconhecido"); };
  a.medir = [medicao, processo](std::string_view id) { return medir_candidato(medicao, id, processo, 15, 1); };
  a.restaurar = [](bool recriar) -> Resultado<void> {
    auto r = energia::restaurar_plano_anterior(recriar);
    if (!r) return std::unexpected(r.error());
    return {};
  };
  a.marcar_teste = [](bool ligado) { (void)energia::marcar_teste_em_andamento(ligado); };
  a.emitir = std::move(emitir);
  return a;
}

}  // namespace quelmo::motor_de_energia
