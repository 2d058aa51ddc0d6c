/*
 * Turns the processor settings of a power scheme into speed figures, by two separate routes. Both
 * begin at ajustes_do_processador_no_esquema, which lays the values stored in the simulated
 * registry over each setting's defaults. On the first route resposta_do_processador_simulado
 * condenses them into a sustained speed and a climb, which ProcessadorSobCarga reads again from
 * the machine whenever it makes up bursts or ticks. On the second, pedido_do_processador turns
 * them into shares of the best case, ritmo_do_processador gathers those with their instants, and
 * RitmoDoProcessador::em replays heat and power from the boot up to the instant asked for.
 */
#include "simulado/hardware/carga_simulada.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <random>

#include <fmt/format.h>

#include "base/textos.hpp"
#include "simulado/hardware/contadores_simulados.hpp"
#include "simulado/hardware/cpu_simulada.hpp"
#include "simulado/maquina/estado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

constexpr std::string_view CHAVE_DOS_ESQUEMAS_DA_CARGA = R"(SYSTEM\CurrentControlSet\Control\Power\User\PowerSchemes)";
constexpr std::string_view SUBGRUPO_DO_PROCESSADOR_DA_CARGA = "54533251-82be-4824-96c1-47b60b740d00";

// The first match wins and case counts. An absent alias gives nullopt, so each caller supplies its
// own default.
std::optional<std::uint32_t> valor_do_alias(const std::vector<std::pair<std::string, std::uint32_t>>& ajustes,
                                            std::string_view alias) {
  for (const auto& [a, v] : ajustes)
    if (a == alias) return v;
  return std::nullopt;
}

}  // namespace

std::vector<std::pair<std::string, std::uint32_t>> ajustes_do_processador_no_esquema(const EstadoDaMaquina& e,
                                                                                   std::string_view esquema) {
  std::vector<std::pair<std::string, std::uint32_t>> r;
  // One lowercased form serves both the choice of default column and the registry path.
  const std::string guid = base::minusculas_ascii(esquema);
  for (const auto& a : ajustes_de_energia(e)) {
    if (a.alias.empty() || !base::iguais_sem_caixa_ascii(a.subgrupo, SUBGRUPO_DO_PROCESSADOR_DA_CARGA)) continue;
    // Column 0 is the default that pairs with the ACSettingIndex read below. A missing key, a
    // missing value or one that dword_do_valor cannot read leaves this default in place.
    std::uint32_t valor = a.padrao[indice_do_padrao(guid)][0];
    const std::string chave = fmt::format("{}\\{}\\{}\\{}", CHAVE_DOS_ESQUEMAS_DA_CARGA, guid, a.subgrupo, a.guid);
    if (const ChaveGuardada* k = achar_chave(e.registro, Raiz::HKLM, chave))
      if (const ValorDoRegistro* v = achar_valor(*k, "ACSettingIndex"))
        if (auto n = dword_do_valor(*v)) valor = *n;
    r.emplace_back(std::string(a.alias), valor);
  }
  return r;
}

RespostaSimulada resposta_do_processador_simulado(const EstadoDaMaquina& e) {
  const auto ajustes = ajustes_do_processador_no_esquema(e, plano_ativo_simulado(e));
  const double minimo = std::clamp(valor_do_alias(ajustes, "PROCTHROTTLEMIN").value_or(5), 0u, 100u) / 100.0;
  // The lower bound of 1 keeps the sustained speed above zero, which the later division by it
  // relies on.
  const double maximo = std::clamp(valor_do_alias(ajustes, "PROCTHROTTLEMAX").value_or(100), 1u, 100u) / 100.0;
  const bool boost = valor_do_alias(ajustes, "PERFBOOSTMODE").value_or(1) != 0;
  // Without a preference setting (no hardware control) Windows' own increase policy stands in.
  const double epp = std::clamp(valor_do_alias(ajustes, "PERFEPP").value_or(50), 0u, 100u) / 100.0;
  const double limiar = std::clamp(valor_do_alias(ajustes, "PERFINCTHRESHOLD").value_or(60), 0u, 100u) / 100.0;
  const double tempo = std::min(valor_do_alias(ajustes, "PERFINCTIME").value_or(3), 20u);
  RespostaSimulada r;
  // A 3000 MHz base is the reference, and the floor of 400 keeps a machine that states no base
  // speed from getting zero. At 3600 MHz with boost off and a maximum of 100 the next line gives
  // 900 * 1.2 * 0.82 = 885.6 units per slice.
  const double por_mhz = std::max<std::uint32_t>(e.mhz_base, 400) / 3000.0;
  r.sustentado = 900.0 * por_mhz * maximo * (boost ? 1.0 : 0.82);
  // A low minimum state still starts at 0.3 of the sustained speed: 5 % gives 0.3, 50 % gives 0.5.
  r.fracao_inicial = std::max(0.3, std::min(1.0, minimo));
  // With the fallback values the climb takes 2 + 12 + 6 + 3 = 23 slices. A minimum state of 100 %
  // has nothing to climb and gives 0.
  r.fatias_ate_o_pico = minimo >= 0.999 ? 0 : 2 + 24 * epp + 10 * limiar + tempo;
  return r;
}

namespace {

class ProcessadorSobCarga : public CargaDoProcessador {
 public:
  explicit ProcessadorSobCarga(std::shared_ptr<Maquina> m) : m_(std::move(m)) {}

  // Five bursts of 200 slices, each after 1.5 s of simulated idling. The settings are read again
  // after that sleep, so a scheme changed between bursts shows in the next one.
  std::vector<std::vector<double>> rajadas_de_resposta() override {
    auto& relogio = *m_->relogio_compartilhado();
    std::mt19937_64 g(semente());
    std::normal_distribution<double> d(0.0, 0.01);
    std::vector<std::vector<double>> rajadas(5);
    for (auto& rajada : rajadas) {
      relogio.dormir(std::chrono::milliseconds(1500));
      const RespostaSimulada r = m_->consultar([](const EstadoDaMaquina& e) { return resposta_do_processador_simulado(e); });
      rajada.reserve(200);
      for (int i = 0; i < 200; ++i) {
        // The test for zero slices avoids 0/0 on the first slice. With 23 slices, slice 0 sits at
        // the initial share and slice 23 is the first at full speed.
        const double subida = r.fatias_ate_o_pico <= 0 ? 1.0 : std::min(1.0, i / r.fatias_ate_o_pico);
        const double fracao = r.fracao_inicial + (1 - r.fracao_inicial) * subida;
        rajada.push_back(std::max(0.0, r.sustentado * fracao * (1 + d(g))));
      }
      // Making up the slices moves no clock, so their time, 200 slices of 2 ms, is slept here.
      relogio.dormir(std::chrono::milliseconds(400));
    }
    return rajadas;
  }

  TiquesDaCarga carga_em_tiques(std::uint32_t segundos, std::uint64_t unidades) override {
    TiquesDaCarga t;
    // Returning early also avoids dividing by zero elapsed time at the end.
    if (segundos == 0) return t;
    const RespostaSimulada r = m_->consultar([](const EstadoDaMaquina& e) { return resposta_do_processador_simulado(e); });
    std::mt19937_64 g(semente());
    std::normal_distribution<double> d(0.0, 0.03);
    // 3 ms of sleep do not bring the idle speed back, but a slow climb still costs part of each tick.
    const double fracao =
        1 - (1 - r.fracao_inicial) * std::min(1.0, r.fatias_ate_o_pico / 40.0) * 0.5;
    // Units over units per 2 ms slice, times 2, gives milliseconds. An initial share of 0.3 and 23
    // slices make the share above about 0.80, so 1440 units at 900 per slice take about 4 ms.
    const double trabalho_ms = r.sustentado > 0 ? static_cast<double>(unidades) / (r.sustentado * fracao) * 2.0 : 0;
    const double total_ms = segundos * 1000.0;
    double passado = 0;
    t.duracoes_ms.reserve(static_cast<std::size_t>(segundos) * 200);
    // Ends because a tick lasts at least 3 ms. The last tick may run past the requested time.
    while (passado < total_ms) {
      // A 3 ms sleep is never shorter than 3 ms: the noise only lengthens it or changes the work.
      const double ms = std::max(3.0, (3.0 + trabalho_ms) * (1 + d(g)));
      t.duracoes_ms.push_back(ms);
      passado += ms;
    }
    // The clock moves once, by the sum of the ticks. The rate below divides by that same sum, so
    // the last tick's overrun does not skew it.
    m_->relogio_compartilhado()->dormir(std::chrono::microseconds(static_cast<std::int64_t>(passado * 1000)));
    t.por_segundo = static_cast<double>(t.duracoes_ms.size()) / (passado / 1000.0);
    return t;
  }

  void ocupar(std::chrono::nanoseconds d) override { m_->ocupar(d); }

  std::uint64_t unidades_em_4ms() override {
    const RespostaSimulada r = m_->consultar([](const EstadoDaMaquina& e) { return resposta_do_processador_simulado(e); });
    // The sustained speed is per 2 ms, hence the doubling; the floor of 1 keeps the truncated
    // result from being zero.
    return static_cast<std::uint64_t>(std::max(1.0, 2 * r.sustentado));
  }

 private:
  // Each call its own draw, the same run the same draws.
  std::uint64_t semente() { return 0x9E3779B97F4A7C15ull * (++chamadas_) ^ 0x2545F4914F6CDD1Dull; }

  std::shared_ptr<Maquina> m_;
  // Shared by both drawing methods, so the order of calls decides which seed each one gets. Being
  // atomic, it gives concurrent calls different numbers.
  std::atomic<std::uint64_t> chamadas_{0};
};

}  // namespace

std::shared_ptr<CargaDoProcessador> criar_carga_simulada(std::shared_ptr<Maquina> maquina) {
  return std::make_shared<ProcessadorSobCarga>(std::move(maquina));
}

// ---- The processor under heat and power limits ----

namespace {

constexpr std::string_view EQUILIBRADO_DO_RITMO = "381b4222-f694-41f0-9685-ff5bb260df2e";

// A game keeps its main threads and a pool of up to 14 workers awake (the frame model's threads).
std::uint32_t acordados_por_um_jogo(std::uint32_t logicos) { return std::min<std::uint32_t>(logicos, 16); }

double logistica_da_preferencia(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// What a warm package takes off its boost: a bin for every 20 °C or so past 50 °C.
double boost_que_o_calor_tira(double temperatura_c) { return 1.0 - 0.0015 * std::max(0.0, temperatura_c - 50.0); }

// Holds the state after the power limit alone; the heat limit is applied later, in em().
struct PotenciaDoPacote {
  double w = 0;
  double clock = 1;
  bool limitada = false;
};

// Power is idle draw, plus cores kept awake needlessly, plus a dynamic part that grows with the
// clock to the 2.5. When the sum passes the limit, only the dynamic part gives way.
PotenciaDoPacote potencia_do_pacote(const CalorDoProcessador& k, const PedidoDoProcessador& p, double pedido, std::uint32_t logicos,
                      bool com_jogo) {
  PotenciaDoPacote r;
  r.clock = pedido;
  const double acordados = p.acordados * logicos;
  // Charges just the cores awake beyond what the load itself wakes: 24 logical processors all kept
  // awake under a game leave 24 - 16 = 8 to pay for.
  const double extra = k.potencia_por_acordado_w *
                       std::max(0.0, acordados - (com_jogo ? acordados_por_um_jogo(logicos) : 1.0));
  const double carga = com_jogo ? 1.0 : 0.05;
  const double dinamica = k.potencia_do_jogo_w * carga * p.gasto * std::pow(pedido, 2.5);
  r.w = k.potencia_ociosa_w + extra + dinamica;
  if (r.w > k.potencia_limite_w && dinamica > 0) {
    const double sobra = std::max(0.0, k.potencia_limite_w - k.potencia_ociosa_w - extra);
    // Inverts the power law: if 80 W remain for a dynamic part of 100 W, the clock falls to
    // 0.8^0.4, about 0.915 of the request. With nothing left over it falls to 0.
    r.clock = pedido * std::pow(sobra / dinamica, 1.0 / 2.5);
    r.w = k.potencia_ociosa_w + extra + sobra;
    r.limitada = true;
  }
  return r;
}

}  // namespace

PedidoDoProcessador pedido_do_processador(const std::vector<std::pair<std::string, std::uint32_t>>& ajustes,
                                          bool hibrido, bool controle_de_hardware) {
  // A game's threads run on the performance cores: their own settings count where Windows has them.
  auto valor = [&](std::string_view alias, std::uint32_t padrao) {
    // On a hybrid processor PERFEPP is looked up as PERFEPP1 first, then as PERFEPP, then falls to
    // the default.
    if (hibrido)
      if (auto v = valor_do_alias(ajustes, std::string(alias) + "1")) return *v;
    return valor_do_alias(ajustes, alias).value_or(padrao);
  };
  PedidoDoProcessador p;
  const double maximo = std::clamp(valor("PROCTHROTTLEMAX", 100), 1u, 100u) / 100.0;
  const double minimo = std::min(valor("PROCTHROTTLEMIN", 5), 100u) / 100.0;
  const std::uint32_t boost = valor("PERFBOOSTMODE", 2);
  // Modes 2 and 4 reach the full ceiling and other nonzero modes 0.98 of it. Mode 1 with a maximum
  // of 99 gives 0.99 * 0.98 = 0.9702.
  p.teto = maximo * (boost == 0 ? 0.82 : (boost == 2 || boost == 4) ? 1.0 : 0.98);
  if (controle_de_hardware) {
    // The processor treats a preference up to about one eighth as "performance" and drops to its
    // balanced curve soon after; a low one also keeps the clock up between frames.
    const double epp = std::min(valor("PERFEPP", 33), 100u) / 100.0;
    // A steep step centred on 15 %: 10 gives almost 1.0, 15 gives 0.97 and 33 gives 0.94. The
    // extra power on the next line runs from 1.25 at 0 down to 1.0 at 15.
    p.preferencia = 1.0 - 0.06 * logistica_da_preferencia((epp - 0.15) / 0.008);
    p.gasto = 1.0 + 0.25 * std::max(0.0, 1.0 - epp / 0.15);
  } else {
    // Without hardware control PERFEPP is not consulted and the minimum state takes its place.
    p.preferencia = 0.94 + 0.06 * minimo;
    p.gasto = 1.0 + 0.15 * minimo;
  }
  // From 99 % up the clock hardly has to climb, so the increase and decrease settings are skipped
  // for a fixed 0.998.
  if (minimo < 0.99) {
    const double limiar = std::min(valor("PERFINCTHRESHOLD", 60), 100u) / 100.0;
    const double tempo = std::clamp(valor("PERFINCTIME", 3), 1u, 20u);
    // A threshold of 60 and a time of 3 give a delay of 0.035, so a response of 0.965. The square
    // root means four times the time only doubles it.
    double atraso = 0.035 * (limiar / 0.6) * std::sqrt(tempo / 3.0);
    if (valor("PERFINCPOL", 0) == 2) atraso *= 0.5;
    if (valor("PERFDECPOL", 1) == 1 && valor("PERFDECTIME", 1) >= 3) atraso *= 0.8;
    p.resposta = 1.0 - std::min(atraso, 0.2);
  } else {
    p.resposta = 0.998;
  }
  p.acordados = std::min(valor("CPMINCORES", 10), 100u) / 100.0;
  // Squared, so the spread fades quickly as cores stay awake: 10 % awake gives 1.243, 100 % gives
  // 1.
  p.espalho = 1.0 + 0.3 * (1.0 - p.acordados) * (1.0 - p.acordados);
  return p;
}

// Walks from the boot to ns on every call and keeps nothing between calls, so the same object and
// instant give the same answer.
ProcessadorSobCalor RitmoDoProcessador::em(std::int64_t ns) const {
  const CalorDoProcessador& k = calor;
  auto pedido_em = [&](std::int64_t t) {
    const PedidoDoProcessador* p = &inicial;
    // Stops at the first later entry, so pedidos must be in ascending order. Of two entries at one
    // instant the later in the list wins.
    for (const auto& [desde, q] : pedidos) {
      if (desde > t) break;
      p = &q;
    }
    return p;
  };
  // Instants where what heats the package changes: each activation and the game's start.
  std::vector<std::int64_t> marcos;
  // Activations at or before the boot make no boundary, yet pedido_em still finds them in force
  // from the first stretch.
  for (const auto& [desde, q] : pedidos)
    if (desde > 0 && desde < ns) marcos.push_back(desde);
  if (jogo_desde_ns && *jogo_desde_ns > 0 && *jogo_desde_ns < ns) marcos.push_back(*jogo_desde_ns);
  std::sort(marcos.begin(), marcos.end());
  marcos.push_back(ns);
  double t_c = k.ambiente_c;
  std::int64_t de = 0;
  for (std::int64_t ate : marcos) {
    // Skips repeated instants, and an ns at or before the boot, which leaves the package at room
    // temperature.
    if (ate <= de) continue;
    const bool com_jogo = jogo_desde_ns && *jogo_desde_ns <= de;
    const PedidoDoProcessador& p = *pedido_em(de);
    // In steps of 15 s, so the warmer package's lower clock feeds back into what it draws; a stretch
    // far longer than the cooler's settling jumps ahead first.
    double resta_s = static_cast<double>(ate - de) / 1e9;
    while (resta_s > 0) {
      // With a constant of 60 s and an hour to go, one jump covers 3000 s and the last 600 s go in
      // steps of 15 s, enough for the jump's error to fade.
      const double passo = resta_s > 10 * k.constante_s ? resta_s - 10 * k.constante_s : std::min(resta_s, 15.0);
      const double pedido = p.teto * p.preferencia * boost_que_o_calor_tira(t_c);
      const double w = potencia_do_pacote(k, p, pedido, logicos, com_jogo).w;
      // The cap sits 2 °C above the limit so that the temperature can cross the threshold tested
      // after the walk, but not run away.
      const double assentada = std::min(k.ambiente_c + k.graus_por_watt * w, k.limite_c + 2);
      // The exact first-order solution for constant power, so it stays stable for a long jump too.
      t_c = assentada + (t_c - assentada) * std::exp(-passo / k.constante_s);
      resta_s -= passo;
    }
    de = ate;
  }
  const bool com_jogo = jogo_desde_ns && *jogo_desde_ns <= ns;
  const PedidoDoProcessador& p = *pedido_em(ns);
  ProcessadorSobCalor r;
  r.resposta = p.resposta;
  r.espalho = p.espalho;
  // Rounding 10 % of 24 gives 2, but a running game raises that to 16.
  r.acordados = std::max<std::uint32_t>(
      static_cast<std::uint32_t>(std::lround(p.acordados * logicos)),
      com_jogo ? acordados_por_um_jogo(logicos) : 1);
  r.acordados = std::min(r.acordados, logicos);
  r.pedido = p.teto * p.preferencia * boost_que_o_calor_tira(t_c);
  const PotenciaDoPacote w = potencia_do_pacote(k, p, r.pedido, logicos, com_jogo);
  r.clock = w.clock;
  r.potencia_w = w.w;
  if (w.limitada) r.flags |= 2u;
  r.temperatura_c = t_c;
  if (t_c >= k.limite_c - 0.5) {
    // At the limit the firmware holds the package to the power its cooler carries away.
    r.flags |= 1u;
    r.temperatura_c = k.limite_c;
    // The power that holds the package at the limit: (95 - 25) / 0.5 = 140 W, for instance. With
    // no rise per watt the package's own power is used, so nothing is cut.
    const double cabe = k.graus_por_watt > 0 ? (k.limite_c - k.ambiente_c) / k.graus_por_watt : r.potencia_w;
    if (r.potencia_w > cabe && r.potencia_w > k.potencia_ociosa_w) {
      // Everything above idle is scaled. Cutting 160 W to 140 W with 10 W idle leaves 130/150, and
      // the clock takes that to the 1/2.5, about 0.944.
      const double fracao = std::max(0.0, cabe - k.potencia_ociosa_w) / (r.potencia_w - k.potencia_ociosa_w);
      r.clock *= std::pow(fracao, 1.0 / 2.5);
      r.potencia_w = cabe;
    }
  }
  return r;
}

// The result holds its own copies, so changes made to the machine afterwards need a new object.
std::shared_ptr<const RitmoDoProcessador> ritmo_do_processador(const EstadoDaMaquina& e,
                                                              std::optional<std::int64_t> jogo_desde_ns) {
  if (!e.contadores.calor) return nullptr;
  const CpuEfetiva c = cpu_efetiva(e);
  const bool hibrido = c.hibrido && c.fabricante == "GenuineIntel";
  const bool hardware = c.hwp || c.cppc;
  auto r = std::make_shared<RitmoDoProcessador>();
  r->calor = *e.contadores.calor;
  r->logicos = std::max<std::uint32_t>(1, e.processador.logicos);
  r->jogo_desde_ns = jogo_desde_ns;
  // Before the first activation the machine ran on the scheme it booted with: the active one when
  // nothing was activated since, else Windows' Balanced.
  const std::string de_antes = e.quadros.ativacoes_de_plano.empty() ? plano_ativo_simulado(e) : std::string(EQUILIBRADO_DO_RITMO);
  r->inicial = pedido_do_processador(ajustes_do_processador_no_esquema(e, de_antes), hibrido, hardware);
  // Instants are rebased from UTC to time since boot and keep the list's order, which em() depends
  // on. An activation that was not kept adds no entry, though its presence still makes Balanced
  // the initial scheme.
  for (const auto& a : e.quadros.ativacoes_de_plano)
    if (a.mantida)
      r->pedidos.emplace_back(a.utc_ns - e.inicializado_utc_ns, pedido_do_processador(a.ajustes, hibrido, hardware));
  return r;
}

}  // namespace quelmo::so::simulado
