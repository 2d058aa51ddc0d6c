/*
 * Matches the metrics of two snapshots by id and turns each match into either a delta or a reason
 * why there is none. comparar_com_baseline finds the stored side, takes the fresh one through the
 * services it is given and hands both to comparar_retratos, which works on those two values alone.
 * Identity is checked before any metric, since a delta between different machines would say
 * nothing about the changes made. comparacao_para_json then shapes the result for the page.
 */
#include "monitor/comparacao_de_retratos.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "so/tempo.hpp"

namespace quelmo::monitor {
namespace {

using medicao::Metric;
using medicao::MetricQuality;

// A metric without an age is not treated as old. The limit itself still passes: 5000 ms is
// accepted, 5001 ms is old.
bool velho(const Metric& m) { return m.age_ms && *m.age_ms > IDADE_MAXIMA_MS; }
bool estimativa(const Metric& m) { return m.quality == MetricQuality::ESTIMATED; }

// The two doubts may come from different sides: an old reading on one and an estimate on the other
// give the combined text. No value means neither side has a reservation.
std::optional<std::string> ressalva_de(const Metric& a, const Metric& b) {
  const bool algum_velho = velho(a) || velho(b);
  const bool alguma_estimativa = estimativa(a) || estimativa(b);
  if (algum_velho && alguma_estimativa) return "um dos lados é estimativa, e pelo menos um já era velho";
  if (algum_velho) return "pelo menos um dos lados já era leitura velha";
  if (alguma_estimativa) return "pelo menos um dos lados é estimativa, não medição";
  return std::nullopt;
}

std::string juntar_com_ponto_e_virgula(const std::vector<std::string>& partes) {
  std::string r;
  for (const auto& p : partes) {
    if (!r.empty()) r += "; ";
    r += p;
  }
  return r;
}

json::JsonOrdenado opcional_real(const std::optional<double>& v) {
  return v ? json::JsonOrdenado(*v) : json::JsonOrdenado(nullptr);
}

}  // namespace

Resultado<ComparacaoComBaseline> comparar_retratos(const Baseline& guardado, const Baseline& agora) {
  const auto diferencas = diferencas_de_identidade(guardado.identidade, agora.identidade);
  if (!diferencas.empty())
    return std::unexpected(fmt::format(
        "A máquina mudou entre as duas medições ({}), então a diferença não é sobre o que o QUELMO fez.",
        juntar_com_ponto_e_virgula(diferencas)));
  ComparacaoComBaseline c;
  c.perfil = agora.perfil;
  // Walks the stored side only, so a metric that exists just in the newer snapshot appears in
  // neither list.
  for (const auto& [id, antes] : guardado.telemetria.metrics) {
    auto it = agora.telemetria.metrics.find(id);
    if (it == agora.telemetria.metrics.end()) {
      c.nao_comparaveis.push_back({id, "não existe no retrato mais novo"});
      continue;
    }
    const Metric& depois = it->second;
    if (antes.value && depois.value) {
      // Values are not converted between units, so a changed unit rules the pair out.
      if (antes.unit != depois.unit) {
        c.nao_comparaveis.push_back({id, "a unidade mudou entre os dois retratos"});
        continue;
      }
      DeltaDeMetrica d;
      d.id = id;
      d.antes = *antes.value;
      d.depois = *depois.value;
      // Dividing by the absolute value keeps the sign meaning up or down for negative readings:
      // -10 to -5 gives +50%, not -50%. From zero there is no percentage, and the field stays
      // empty.
      if (d.antes != 0) d.variacao_pct = (d.depois - d.antes) / std::fabs(d.antes) * 100;
      d.ressalva = ressalva_de(antes, depois);
      // Firmness is about trust in the two readings, not about the size of the change.
      d.firme = !d.ressalva;
      // 200 to 210 is 5% and counts; 200 to 204 is 2% and does not. Without a percentage the flag
      // is false, even for a jump from 0 to 50.
      d.acima_do_ruido = d.variacao_pct && std::fabs(*d.variacao_pct) >= LIMIAR_DE_RUIDO_PCT;
      c.deltas.push_back(std::move(d));
    } else if (antes.value) {
      c.nao_comparaveis.push_back({id, "não foi medida no retrato mais novo"});
    } else if (depois.value) {
      c.nao_comparaveis.push_back({id, "não foi medida no retrato antigo"});
    } else {
      c.nao_comparaveis.push_back({id, "não foi medida em nenhum dos dois"});
    }
  }
  if (c.deltas.empty())
    return std::unexpected(std::string("Nenhuma métrica foi medida nos dois retratos, então não há o que comparar."));
  // Biggest movement first, whatever its direction, and deltas without a percentage last: +4,
  // none, -9 becomes -9, +4, none. The stable sort keeps the stored order among equals.
  std::stable_sort(c.deltas.begin(), c.deltas.end(), [](const DeltaDeMetrica& a, const DeltaDeMetrica& b) {
    if (!a.variacao_pct || !b.variacao_pct) return a.variacao_pct.has_value() && !b.variacao_pct.has_value();
    return std::fabs(*a.variacao_pct) > std::fabs(*b.variacao_pct);
  });
  c.firmes = static_cast<std::uint64_t>(std::count_if(c.deltas.begin(), c.deltas.end(),
                                                      [](const DeltaDeMetrica& d) { return d.firme; }));
  return c;
}

Resultado<ComparacaoComBaseline> comparar_com_baseline(PerfilDeCarga perfil, const ServicosDoRetrato& s) {
  auto lista = carregar_baselines();
  if (!lista) return std::unexpected(std::move(lista.error()));
  auto guardado = std::find_if(lista->begin(), lista->end(), [&](const Baseline& b) { return b.perfil == perfil; });
  // Checked before the new snapshot is taken, so a missing baseline costs no measurement.
  if (guardado == lista->end())
    return std::unexpected(
        fmt::format("Não há retrato guardado com {}. Guarde o antes primeiro.", rotulo_do_perfil(perfil)));
  // Counted before the snapshot, so a change made while it is being taken does not enter the
  // identity.
  const std::uint64_t mudancas = s.contar_mudancas();
  auto retrato = s.tirar_retrato();
  if (!retrato) return std::unexpected(std::move(retrato.error()));
  Baseline agora;
  agora.quando = base::agora_unix();
  agora.perfil = perfil;
  agora.identidade = coletar_identidade(mudancas);
  agora.telemetria = std::move(retrato->telemetry);
  return comparar_retratos(*guardado, agora);
}

json::JsonOrdenado comparacao_para_json(const ComparacaoComBaseline& c) {
  json::JsonOrdenado deltas = json::JsonOrdenado::array();
  for (const auto& d : c.deltas) {
    json::JsonOrdenado x = json::JsonOrdenado::object();
    x["id"] = d.id;
    x["antes"] = d.antes;
    x["depois"] = d.depois;
    // Missing values are written as null and the key stays, so each delta has the same shape.
    x["variacao_pct"] = opcional_real(d.variacao_pct);
    x["firme"] = d.firme;
    x["ressalva"] = d.ressalva ? json::JsonOrdenado(*d.ressalva) : json::JsonOrdenado(nullptr);
    x["acima_do_ruido"] = d.acima_do_ruido;
    x["criterio"] = "LimiarFixo";
    deltas.push_back(std::move(x));
  }
  json::JsonOrdenado nc = json::JsonOrdenado::array();
  for (const auto& n : c.nao_comparaveis) nc.push_back(json::JsonOrdenado{{"id", n.id}, {"motivo", n.motivo}});
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["perfil"] = std::string(nome_do_perfil(c.perfil));
  j["deltas"] = std::move(deltas);
  j["nao_comparaveis"] = std::move(nc);
  j["firmes"] = c.firmes;
  return j;
}

}  // namespace quelmo::monitor
