/*
 * Builds the network page's history from saved route records and match windows, which
 * registro_da_partida first turns into records of the same type. montar_historico_da_rede joins
 * both kinds for the period summaries, the sentence and the count of problems in the provider's
 * network, while the recent list and the report use route records alone. The sentence is made from
 * the rows resumir_periodos returns, so those come first. The time zone arrives as a function, and
 * no clock or file is read here.
 */
#include "rede/historico_da_rede.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "rede/inicial_maiuscula.hpp"
#include "so/tempo.hpp"

namespace quelmo::rede {
namespace {

using json::JsonOrdenado;

constexpr std::size_t RECENTES = 30;
constexpr std::size_t LINHAS_DO_RELATORIO = 20;
// Beyond year 9999 a moment has no date to show.
constexpr std::int64_t ULTIMO_SEGUNDO_COM_DATA = 253'402'300'799;

// Indexed by the value of PeriodoDoDia, so the order must follow the enum.
constexpr std::string_view FRASES_DOS_PERIODOS[] = {"de madrugada", "de manhã", "à tarde", "à noite"};

PeriodoDoDia periodo_da_hora(std::uint8_t hora) {
  // Each bound opens the next period: 5 is madrugada, 6 is manha, 18 is noite.
  if (hora < 6) return PeriodoDoDia::madrugada;
  if (hora < 12) return PeriodoDoDia::manha;
  if (hora < 18) return PeriodoDoDia::tarde;
  return PeriodoDoDia::noite;
}

std::string_view frase_do_periodo(PeriodoDoDia p) { return FRASES_DOS_PERIODOS[static_cast<std::size_t>(p)]; }

// A server that does not answer is not a problem here, nor is a test that measured nothing.
bool com_problema(const RegistroDaRota& r) {
  return r.veredito == VereditoDaRota::variacao || r.veredito == VereditoDaRota::perda;
}

// An empty trecho compares unequal, so records made from match windows, which have none, are not
// counted.
bool na_operadora(const RegistroDaRota& r) { return com_problema(r) && r.trecho == TrechoDaRota::operadora; }

std::optional<std::string> frase_dos_periodos(const std::vector<ResumoDoPeriodo>& periodos) {
  std::vector<const ResumoDoPeriodo*> elegiveis;
  for (const auto& p : periodos)
    if (p.medidas >= 2) elegiveis.push_back(&p);
  // A single record is too little to speak for a period, and a comparison needs two periods;
  // otherwise there is no sentence.
  if (elegiveis.size() < 2) return std::nullopt;

  const ResumoDoPeriodo *mais = elegiveis.front(), *menos = elegiveis.front();
  for (const auto* p : elegiveis) {
    if (p->perda_pct >= mais->perda_pct) mais = p;  // a tie goes to the later period
    if (p->perda_pct < menos->perda_pct) menos = p;  // and here to the earlier
  }
  // Loss is judged before ping, in percentage points: 8% against 2% ends here whatever the pings
  // are, while 6% against 2% goes on to them.
  if (mais->perda_pct - menos->perda_pct >= 5) {
    std::string f = com_inicial_maiuscula(frase_do_periodo(mais->periodo)) + " a conexão perde mais pacotes: " +
                    fmt::format("{:.0f}% em média, contra {:.0f}% ", mais->perda_pct, menos->perda_pct) +
                    std::string(frase_do_periodo(menos->periodo)) + ".";
    if (mais->com_problema)
      f += fmt::format(" {} de {} medidas desse horário tiveram problema.", mais->com_problema, mais->medidas);
    return f;
  }

  const ResumoDoPeriodo *alto = nullptr, *baixo = nullptr;
  for (const auto* p : elegiveis) {
    if (!p->ping_ms) continue;
    if (!alto || *p->ping_ms >= *alto->ping_ms) alto = p;
    if (!baixo || *p->ping_ms < *baixo->ping_ms) baixo = p;
  }
  // The first period with a ping sets both pointers, so checking one covers both dereferences
  // below.
  if (!alto) return std::nullopt;
  // 64 bits keep b + 10 and the products from wrapping. A rise needs both tests passed: 130
  // against 100 counts, 129 does not, and 25 against 18 fails for being under 10 ms apart.
  const std::uint64_t a = *alto->ping_ms, b = *baixo->ping_ms;
  // 30 % above, in whole numbers: 1.3 is not exact in binary and would turn 100 against 130 around.
  if (a < b + 10 || b * 13 > a * 10) return std::string("O ping fica parecido em todos os horários que você mediu.");
  return com_inicial_maiuscula(frase_do_periodo(alto->periodo)) + fmt::format(" o ping sobe: {} ms, contra {} ms ", a, b) +
         std::string(frase_do_periodo(baixo->periodo)) + ".";
}

std::string momento(std::int64_t quando, const FusoHorario& fuso) {
  if (quando < 0 || quando > ULTIMO_SEGUNDO_COM_DATA) return std::to_string(quando);
  const auto d = base::data_hora_de(quando * 1'000'000'000, fuso(quando));
  return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}", d.dia, d.mes, d.ano, d.hora, d.minuto);
}

std::optional<std::string> relatorio(const std::vector<RegistroDaRota>& rotas, const FusoHorario& fuso) {
  std::vector<const RegistroDaRota*> problemas;
  std::size_t medidas = 0;
  for (const auto& r : rotas) {
    if (na_operadora(r)) problemas.push_back(&r);
    // Tests that measured nothing stay out of the total, so the report's "{} de {}" compares
    // problems with real measurements.
    if (r.veredito != VereditoDaRota::nao_mediu) ++medidas;
  }
  if (problemas.empty()) return std::nullopt;
  std::string operadora = "a operadora";
  // Records are in file order, oldest first, so walking backwards finds the most recent provider
  // name; without one the generic words stay.
  for (auto it = problemas.rbegin(); it != problemas.rend(); ++it)
    if ((*it)->operadora) {
      operadora = *(*it)->operadora;
      break;
    }
  std::string t = "Relatório de rota (medido pelo QUELMO, no estilo do MTR: 10 pacotes por salto)\n";
  t += "Operadora: " + operadora + "\n";
  t += fmt::format("Medidas com problema dentro da rede da operadora: {} de {}\n\n", problemas.size(), medidas);
  std::size_t n = 0;
  // Only the newest 20 are listed, though the count above covers them all: 25 problems print as 25
  // with 20 lines.
  for (auto it = problemas.rbegin(); it != problemas.rend() && n < LINHAS_DO_RELATORIO; ++it, ++n) {
    const RegistroDaRota& r = **it;
    const std::string salto = r.salto ? std::to_string(*r.salto) : "?";
    // na_operadora let through only perda and variacao, so whatever is not loss is variation.
    const std::string problema = r.veredito == VereditoDaRota::perda
                                     ? fmt::format("perda de {:.0f}%", r.perda_pct)
                                     : fmt::format("variação de {:.0f} ms", r.jitter_ms.value_or(0));
    const std::string ping = r.mediana_ms ? fmt::format("{} ms", *r.mediana_ms) : "sem resposta";
    t += fmt::format("- {} · destino {} · começa no salto {} · {} · ping {}\n", momento(r.quando, fuso), r.destino, salto,
                     problema, ping);
  }
  t += "\nO problema persiste do salto indicado até o fim da rota (regra do MTR: não é roteador poupando resposta). "
       "Peço a verificação do trecho e da rota até o destino.\n";
  return t;
}

}  // namespace

std::vector<ResumoDoPeriodo> resumir_periodos(const std::vector<RegistroDaRota>& registros) {
  std::vector<ResumoDoPeriodo> r;
  // One pass per PeriodoDoDia value, which also gives the rows their day order; a new period needs
  // this bound and the phrase table extended.
  for (std::size_t i = 0; i < 4; ++i) {
    const auto periodo = static_cast<PeriodoDoDia>(i);
    ResumoDoPeriodo p;
    p.periodo = periodo;
    std::vector<std::uint32_t> pings;
    double soma = 0;
    for (const auto& reg : registros) {
      // Unmeasured records must be skipped: registro_do_teste gives 100% loss when no hop
      // answered, which would drag the mean up.
      if (reg.veredito == VereditoDaRota::nao_mediu || periodo_da_hora(reg.hora) != periodo) continue;
      ++p.medidas;
      soma += reg.perda_pct;
      p.com_problema += com_problema(reg);
      if (reg.mediana_ms) pings.push_back(*reg.mediana_ms);
    }
    // Leaves empty periods out of the result and keeps the division below from having a zero
    // divisor.
    if (!p.medidas) continue;
    p.perda_pct = soma / p.medidas;
    if (!pings.empty()) {
      std::sort(pings.begin(), pings.end());
      // The upper middle for an even count: 20, 30, 40, 50 gives 40.
      p.ping_ms = pings[pings.size() / 2];
    }
    r.push_back(p);
  }
  return r;
}

RegistroDaRota registro_da_partida(const JanelaDeRede& j, const FusoHorario& fuso) {
  RegistroDaRota r;
  // The unsigned moment is capped first, since a larger one would turn negative in the signed
  // field.
  r.quando = j.quando > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                 ? std::numeric_limits<std::int64_t>::max()
                 : static_cast<std::int64_t>(j.quando);
  if (r.quando <= ULTIMO_SEGUNDO_COM_DATA) {
    const auto d = base::data_hora_de(r.quando * 1'000'000'000, fuso(r.quando));
    const std::int64_t dia = (r.quando + fuso(r.quando)) / 86'400;
    r.hora = static_cast<std::uint8_t>(d.hora);
    // Day 0 was a Thursday, which is 4 counting from Sunday; day 3 gives 7 % 7 = 0, a Sunday.
    r.dia_da_semana = static_cast<std::uint8_t>((dia + 4) % 7);
  } else {
    r.hora = 12;
    r.dia_da_semana = 0;
  }
  r.destino = alvo_do_ping().texto();
  r.do_jogo = true;
  r.chegou = true;
  // Converting a double outside the target's range is undefined, hence the clamp before the cast;
  // 23.6 becomes 24.
  r.mediana_ms = static_cast<std::uint32_t>(std::clamp(std::round(j.ping_ms), 0.0, 4294967295.0));
  r.jitter_ms = j.variacao_ms;
  r.perda_pct = j.perda_pct;
  // Loss outranks variation: 3% with 40 ms is perda, 1.9% with 15 ms is variacao.
  r.veredito = j.perda_pct >= 2 ? VereditoDaRota::perda : j.variacao_ms >= 15 ? VereditoDaRota::variacao : VereditoDaRota::limpa;
  return r;
}

HistoricoDaRede montar_historico_da_rede(const std::vector<RegistroDaRota>& rotas, const std::vector<JanelaDeRede>& partidas,
                                         const FusoHorario& fuso) {
  HistoricoDaRede h;
  // A copy, because the recent list and the report below still need the route records without the
  // matches.
  std::vector<RegistroDaRota> todos = rotas;
  for (const auto& j : partidas) todos.push_back(registro_da_partida(j, fuso));
  for (auto it = rotas.rbegin(); it != rotas.rend() && h.recentes.size() < RECENTES; ++it) h.recentes.push_back(*it);
  // Counts unmeasured records too, so it can exceed the sum of the periods' own counts.
  h.resumo.medidas = static_cast<std::uint32_t>(todos.size());
  h.resumo.periodos = resumir_periodos(todos);
  h.resumo.frase = frase_dos_periodos(h.resumo.periodos);
  h.resumo.na_operadora = static_cast<std::uint32_t>(std::count_if(todos.begin(), todos.end(), na_operadora));
  h.relatorio = relatorio(rotas, fuso);
  h.das_partidas = static_cast<std::uint32_t>(partidas.size());
  return h;
}

JsonOrdenado historico_da_rede_para_json(const HistoricoDaRede& h) { return json::escrever(h); }

}  // namespace quelmo::rede
