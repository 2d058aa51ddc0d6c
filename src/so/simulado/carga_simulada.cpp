/*
 * Works out how the simulated processor performs from its power settings, without doing any real
 * work. The active scheme's values are read from the stored registry, turned into a sustained
 * speed, a starting share and a climb, and then shaped with a little noise into bursts or ticks.
 * The state is read afresh for each burst or load, so a scheme changed in between takes effect.
 * The time the work would take is spent by sleeping on the machine's clock.
 */
#include "so/simulado/carga_simulada.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <random>

#include <fmt/format.h>

#include "base/textos.hpp"
#include "so/simulado/contadores_simulados.hpp"
#include "so/simulado/cpu_simulada.hpp"
#include "so/simulado/estado.hpp"
#include "so/simulado/maquina.hpp"
#include "so/simulado/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

constexpr std::string_view CHAVE_DOS_ESQUEMAS_DA_CARGA = R"(SYSTEM\CurrentControlSet\Control\Power\User\PowerSchemes)";
constexpr std::string_view SUBGRUPO_DO_PROCESSADOR_DA_CARGA = "54533251-82be-4824-96c1-47b60b740d00";

// An empty result lets the caller choose its own default for a setting the scheme does not list.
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
  const std::string guid = base::minusculas_ascii(esquema);
  for (const auto& a : ajustes_de_energia(e)) {
    if (a.alias.empty() || !base::iguais_sem_caixa_ascii(a.subgrupo, SUBGRUPO_DO_PROCESSADOR_DA_CARGA)) continue;
    // The scheme's built-in default comes first; index 0 is the AC side, matching ACSettingIndex
    // below. It stands whenever the key or the value is absent or does not read as a DWORD.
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
  // The lower bound is 1 percent, not 0, so the sustained speed cannot fall to zero.
  const double maximo = std::clamp(valor_do_alias(ajustes, "PROCTHROTTLEMAX").value_or(100), 1u, 100u) / 100.0;
  const bool boost = valor_do_alias(ajustes, "PERFBOOSTMODE").value_or(1) != 0;
  // Without a preference setting (no hardware control) Windows' own increase policy stands in.
  const double epp = std::clamp(valor_do_alias(ajustes, "PERFEPP").value_or(50), 0u, 100u) / 100.0;
  const double limiar = std::clamp(valor_do_alias(ajustes, "PERFINCTHRESHOLD").value_or(60), 0u, 100u) / 100.0;
  const double tempo = std::min(valor_do_alias(ajustes, "PERFINCTIME").value_or(3), 20u);
  RespostaSimulada r;
  // Speed is scaled against 3000 MHz, with 400 MHz as the floor: 4500 MHz gives 1.5 and so 1350
  // units. At 3000 MHz with the maximum at 50 percent and boost off, 900 * 0.5 * 0.82 gives 369.
  const double por_mhz = std::max<std::uint32_t>(e.mhz_base, 400) / 3000.0;
  r.sustentado = 900.0 * por_mhz * maximo * (boost ? 1.0 : 0.82);
  r.fracao_inicial = std::max(0.3, std::min(1.0, minimo));
  // With the fallback values (minimum 5, preference 50, threshold 60, time 3) the climb takes 2 +
  // 12 + 6 + 3 = 23 slices and starts from 0.3, the floor for the starting share. A minimum state
  // of 100 percent skips the climb.
  r.fatias_ate_o_pico = minimo >= 0.999 ? 0 : 2 + 24 * epp + 10 * limiar + tempo;
  return r;
}

namespace {

class ProcessadorSobCarga : public CargaDoProcessador {
 public:
  explicit ProcessadorSobCarga(std::shared_ptr<Maquina> m) : m_(std::move(m)) {}

  std::vector<std::vector<double>> rajadas_de_resposta() override {
    auto& relogio = *m_->relogio_compartilhado();
    std::mt19937_64 g(semente());
    std::normal_distribution<double> d(0.0, 0.01);
    std::vector<std::vector<double>> rajadas(5);
    for (auto& rajada : rajadas) {
      // Idle time before each burst, after which the speed starts again from fracao_inicial.
      relogio.dormir(std::chrono::milliseconds(1500));
      const RespostaSimulada r = m_->consultar([](const EstadoDaMaquina& e) { return resposta_do_processador_simulado(e); });
      rajada.reserve(200);
      for (int i = 0; i < 200; ++i) {
        // The climb is linear and then stays at 1. The zero case is handled apart to avoid a
        // division by zero: with 23 slices, slice 0 runs at the starting share and slice 23 is the
        // first at full speed.
        const double subida = r.fatias_ate_o_pico <= 0 ? 1.0 : std::min(1.0, i / r.fatias_ate_o_pico);
        const double fracao = r.fracao_inicial + (1 - r.fracao_inicial) * subida;
        rajada.push_back(std::max(0.0, r.sustentado * fracao * (1 + d(g))));
      }
      // The 200 slices of 2 ms just computed, passed on the machine's clock.
      relogio.dormir(std::chrono::milliseconds(400));
    }
    return rajadas;
  }

  TiquesDaCarga carga_em_tiques(std::uint32_t segundos, std::uint64_t unidades) override {
    TiquesDaCarga t;
    // Without this, no tick would be made and the rate below would divide zero by zero.
    if (segundos == 0) return t;
    const RespostaSimulada r = m_->consultar([](const EstadoDaMaquina& e) { return resposta_do_processador_simulado(e); });
    std::mt19937_64 g(semente());
    std::normal_distribution<double> d(0.0, 0.03);
    // 3 ms of sleep do not bring the idle speed back, but a slow climb still costs part of each tick.
    const double fracao =
        1 - (1 - r.fracao_inicial) * std::min(1.0, r.fatias_ate_o_pico / 40.0) * 0.5;
    // Units over units per 2 ms slice, times 2, gives milliseconds. With 900 sustained, a start of
    // 0.3 and 23 slices, fracao is about 0.8, so 1800 units take about 5 ms and a tick about 8 ms
    // with its sleep.
    const double trabalho_ms = r.sustentado > 0 ? static_cast<double>(unidades) / (r.sustentado * fracao) * 2.0 : 0;
    const double total_ms = segundos * 1000.0;
    double passado = 0;
    t.duracoes_ms.reserve(static_cast<std::size_t>(segundos) * 200);
    // The last tick may run past the requested time, so the clock and the rate below use the time
    // really added up, not the seconds asked for.
    while (passado < total_ms) {
      // A 3 ms sleep is never shorter than 3 ms: the noise only lengthens it or changes the work.
      const double ms = std::max(3.0, (3.0 + trabalho_ms) * (1 + d(g)));
      t.duracoes_ms.push_back(ms);
      passado += ms;
    }
    m_->relogio_compartilhado()->dormir(std::chrono::microseconds(static_cast<std::int64_t>(passado * 1000)));
    t.por_segundo = static_cast<double>(t.duracoes_ms.size()) / (passado / 1000.0);
    return t;
  }

  // Two slices of 2 ms at the sustained speed, without the climb; at least 1, so the caller does
  // not get an empty load.
  std::uint64_t unidades_em_4ms() override {
    const RespostaSimulada r = m_->consultar([](const EstadoDaMaquina& e) { return resposta_do_processador_simulado(e); });
    return static_cast<std::uint64_t>(std::max(1.0, 2 * r.sustentado));
  }

 private:
  // Each call its own draw, the same run the same draws.
  std::uint64_t semente() { return 0x9E3779B97F4A7C15ull * (++chamadas_) ^ 0x2545F4914F6CDD1Dull; }

  std::shared_ptr<Maquina> m_;
  // Atomic, so calls from several threads each get their own number and with it their own seed.
  std::atomic<std::uint64_t> chamadas_{0};
};

}  // namespace

std::shared_ptr<CargaDoProcessador> criar_carga_simulada(std::shared_ptr<Maquina> maquina) {
  return std::make_shared<ProcessadorSobCarga>(std::move(maquina));
}

}  // namespace quelmo::so::simulado
