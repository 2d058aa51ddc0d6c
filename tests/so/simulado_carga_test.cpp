// The simulated processor's answer to the probe and the synthetic load, and the games' frames, under
// the processor settings of the scheme in force.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "so/plataforma.hpp"
#include "simulado/hardware/carga_simulada.hpp"
#include "simulado/hardware/contadores_simulados.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/quadros/modelo_de_quadros.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;

// Turns power settings into simulated machines and checks what they do to clock, heat and frame
// rate, one table of cases per test. Settings reach a machine in two ways: as registry values
// under this scheme's key, written before criar(), or as activation records pushed into the
// machine state inside com(). The heat tests go a level lower, feeding settings to
// pedido_do_processador and sampling the resulting rhythm with em(t), where t is in nanoseconds.
// Results are mostly compared as ratios to what the default settings give, so the tables hold
// factors rather than absolute speeds.
constexpr const char* EQUILIBRADO = "381b4222-f694-41f0-9685-ff5bb260df2e";

// Path of one processor setting inside the scheme: scheme GUID, then the processor power subgroup,
// then the setting. The hive is not part of it, so the caller passes HKLM separately.
std::string chave_do_ajuste(std::string_view guid) {
  return std::string(R"(SYSTEM\CurrentControlSet\Control\Power\User\PowerSchemes\)") + EQUILIBRADO +
         R"(\54533251-82be-4824-96c1-47b60b740d00\)" + std::string(guid);
}

// Mean of the half-open range [de, ate). It needs de < ate <= v.size(): an empty range would
// divide zero by zero, and nothing checks the upper end.
double media(const std::vector<double>& v, std::size_t de, std::size_t ate) {
  return std::accumulate(v.begin() + de, v.begin() + ate, 0.0) / static_cast<double>(ate - de);
}

// Each case gets a fresh machine and is judged on its first burst alone, by how fast it starts
// against its own settled speed, and how that settled speed compares with the default's.
TEST(CargaSimulada, RajadasSeguemOPlanoAtivo) {
  struct Caso {
    const char* nome;
    std::vector<std::pair<std::string, std::uint32_t>> valores;  // (setting GUID, AC value)
    double primeira_max, primeira_min;  // first slice over the sustained speed
    double sustentado_relativo;         // against the Balanced scheme's defaults
  };
  // The case without values must stay first: it fills sustentado_padrao, which is still 0 until
  // then and divides the result of the later cases.
  const std::vector<Caso> casos = {
      {"equilibrado como vem", {}, 0.5, 0.25, 1.0},
      {"minimo 100: ja começa no alto", {{"893dee8e-2bef-41e0-89c6-b55d0929964c", 100}}, 1.05, 0.95, 1.0},
      {"sem boost: sustenta menos", {{"be337238-0d82-4146-a960-4f3749d470c7", 0}}, 0.5, 0.25, 0.82},
      {"maximo 50: metade", {{"bc5038f7-23e0-4960-96da-33abaf5935ec", 50}}, 0.65, 0.25, 0.5},
  };
  double sustentado_padrao = 0;
  for (const auto& c : casos) {
    sim::MaquinaDeTeste m;
    // The values go in before criar(), so the machine already exists with them when the burst is
    // measured.
    for (const auto& [guid, v] : c.valores) m.valor(so::Raiz::HKLM, chave_do_ajuste(guid), "ACSettingIndex", sim::valor_dword(v));
    auto pc = m.fator_do_relogio(1000).criar();
    so::GuardaDePlataforma g(pc.plataforma);
    ASSERT_NE(so::carga(), nullptr);
    const auto rajadas = so::carga()->rajadas_de_resposta();
    ASSERT_EQ(rajadas.size(), 5u) << c.nome;
    for (const auto& r : rajadas) ASSERT_EQ(r.size(), 200u) << c.nome;
    // Slices 140 to 199, the last 60 of 200, stand for the settled speed, after any climb at the
    // start of the burst.
    const double sustentado = media(rajadas[0], 140, 200);
    // Relative to this case's own settled speed, not the default's. With the maximum state at 50
    // the settled speed is halved, so the same start counts for a larger share, and that row
    // allows up to 0.65 instead of 0.5.
    const double primeira = rajadas[0][0] / sustentado;
    EXPECT_LE(primeira, c.primeira_max) << c.nome;
    EXPECT_GE(primeira, c.primeira_min) << c.nome;
    if (c.valores.empty()) sustentado_padrao = sustentado;
    // The margin is absolute: without boost, 0.79 to 0.85 of the default passes.
    EXPECT_NEAR(sustentado / sustentado_padrao, c.sustentado_relativo, 0.03) << c.nome;
  }
}

TEST(CargaSimulada, CargaSinteticaOcupaOTempoPedidoNoRelogioDaMaquina) {
  auto pc = sim::MaquinaDeTeste().fator_do_relogio(1000).criar();
  so::GuardaDePlataforma g(pc.plataforma);
  // Both readings come from the machine's clock, which the guard above makes current. Host time
  // would show only a small part of the three seconds at a factor of 1000.
  const auto antes = so::relogio().monotonico();
  const auto t = so::carga()->carga_em_tiques(3, so::carga()->unidades_em_4ms());
  const double passados = std::chrono::duration<double>(so::relogio().monotonico() - antes).count();
  EXPECT_GE(passados, 2.9);
  // The tick durations must add up to the whole request, 3 s or 3000 ms.
  const double soma = std::accumulate(t.duracoes_ms.begin(), t.duracoes_ms.end(), 0.0);
  EXPECT_GE(soma, 3000);
  // 3 ms of sleep plus 4 ms of work at full speed, a little more while the clock climbs.
  EXPECT_GT(t.por_segundo, 100);
  // A 7 ms tick gives 1000 / 7 = 142.9 per second, just under this bound; a rate above it would
  // mean that sleep or work was cut short.
  EXPECT_LT(t.por_segundo, 145);
  // A request for zero seconds yields no ticks at all, not a single short one.
  EXPECT_TRUE(so::carga()->carga_em_tiques(0, 10).duracoes_ms.empty());
}

// Checks the product of two independent factors: the one earned by activated settings and the one
// earned by the game's processor affinity.
TEST(QuadrosSobOPlano, AjustesDaAtivacaoENucleosDeDesempenhoMudamOFps) {
  struct Caso {
    const char* nome;
    std::vector<std::pair<std::string, std::uint32_t>> ajustes_ativados;
    std::uint64_t afinidade;
    double fator_esperado;  // of the frame rate
  };
  // 4095 sets bits 0 to 11, exactly the performance cores here, and earns 1.1. Adding bit 12 lets
  // in one efficiency core and the whole gain is lost. Rewards of separate settings multiply: 1.03
  // * 1.02 = 1.0506.
  const std::vector<Caso> casos = {
      {"nada ativado", {}, 0, 1.0},
      {"um ajuste que o jogo premia", {{"PERFINCTHRESHOLD", 30}}, 0, 1.03},
      {"os dois", {{"PERFINCTHRESHOLD", 30}, {"CPMINCORES", 50}}, 0, 1.03 * 1.02},
      {"outro valor nao conta", {{"PERFINCTHRESHOLD", 60}}, 0, 1.0},
      {"so nos nucleos de desempenho", {}, 4095, 1.1},
      {"desempenho mais um de eficiencia: nao", {}, 4095 | (1ull << 12), 1.0},
  };
  for (const auto& c : casos) {
    auto pc = sim::MaquinaDeTeste()
                  .processo("cs2.exe")
                  .com([&](sim::EstadoDaMaquina& e) {
                    for (auto& j : e.quadros.jogos)
                      if (j.processo == "cs2.exe") {
                        // Each entry is a setting, the one value that is rewarded and its factor.
                        // The match is on equality, not on a threshold: 30 earns 1.03 while 60
                        // earns nothing.
                        j.efeito_por_ajuste = {{"CPMINCORES", 50, 1.02}, {"PERFINCTHRESHOLD", 30, 1.03}};
                        j.fps_nos_nucleos_de_desempenho = 1.1;
                      }
                    // The first case has no activation record at all, which is different from an
                    // activation with an empty list.
                    if (!c.ajustes_ativados.empty())
                      e.quadros.ativacoes_de_plano.push_back({EQUILIBRADO, e.inicializado_utc_ns, true, c.ajustes_ativados});
                    for (auto& p : e.processos)
                      if (p.nome == "cs2.exe") p.afinidade = c.afinidade;
                  })
                  .criar();
    const auto jogos = sim::jogos_em_execucao(*pc.maquina);
    ASSERT_EQ(jogos.size(), 1u) << c.nome;
    const auto& j = jogos[0];
    // The instant is 5 s, well after the activation, which is stamped with the initialisation time
    // itself.
    EXPECT_NEAR(sim::fator_do_plano_em(j, 5'000'000'000) * j.fator_dos_nucleos, c.fator_esperado, 1e-9) << c.nome;
  }
}

// The clock ceiling a scheme leaves (boost, maximum state) slows the processor's part of a frame:
// a game the processor holds back loses frames, one the graphics card holds back does not.
TEST(QuadrosSobOPlano, TetoDoProcessadorSoFreiaOQueOProcessadorSegura) {
  struct Caso {
    const char* nome;
    std::vector<std::pair<std::string, std::uint32_t>> ajustes_ativados;
    bool mantida;
    double cpu_ms, gpu_ms;
    double fps_esperado;
  };
  // The slower of the two parts sets the pace. Without boost, 5 ms of processor work becomes 5 /
  // 0.82 = 6.1 ms, or 164 frames per second. In the last row 2 ms becomes 2.44 ms, still below the
  // card's 5 ms, so the rate stays at 200.
  const std::vector<Caso> casos = {
      {"equilibrado", {{"PERFBOOSTMODE", 2}, {"PROCTHROTTLEMAX", 100}}, true, 5, 2, 200},
      {"sem boost", {{"PERFBOOSTMODE", 0}}, true, 5, 2, 200 * 0.82},
      {"estado maximo 50", {{"PROCTHROTTLEMAX", 50}}, true, 5, 2, 100},
      {"ativacao que o Windows nao manteve", {{"PERFBOOSTMODE", 0}}, false, 5, 2, 200},
      {"a placa segura o jogo", {{"PERFBOOSTMODE", 0}}, true, 2, 5, 200},
  };
  // Counter ticks per second, so the window of 10 to 20 times this value used below lasts ten
  // seconds.
  constexpr std::int64_t frequencia = 10'000'000;
  for (const auto& c : casos) {
    auto pc = sim::MaquinaDeTeste()
                  .processo("cs2.exe")
                  .com([&](sim::EstadoDaMaquina& e) {
                    for (auto& j : e.quadros.jogos)
                      if (j.processo == "cs2.exe") {
                        // Noise is kept to 1% and stutters are off, so that the frame count
                        // depends on the ceiling and stays inside the 2% margin.
                        j.cpu_ms = c.cpu_ms, j.gpu_ms = c.gpu_ms, j.ruido = 0.01, j.engasgos_por_minuto = 0;
                        j.custo_da_disputa = 0;
                      }
                    // Background load would also slow the processor's part of a frame, and the
                    // expected rates leave no room for it.
                    e.carga_base_pct = 0;
                    e.quadros.ativacoes_de_plano.push_back(
                        {EQUILIBRADO, e.inicializado_utc_ns + 1'000'000'000, c.mantida, c.ajustes_ativados});
                  })
                  .criar();
    const auto jogos = sim::jogos_em_execucao(*pc.maquina);
    ASSERT_EQ(jogos.size(), 1u) << c.nome;
    const auto quadros = sim::quadros_do_jogo(jogos[0], 10 * frequencia, 20 * frequencia, frequencia);
    // Frames in the window over its ten seconds. At 164 expected, the margin is about 3.3 frames
    // per second.
    EXPECT_NEAR(static_cast<double>(quadros.size()) / 10.0, c.fps_esperado, c.fps_esperado * 0.02) << c.nome;
  }
}

// ---- Heat and power limits ----

using Ajustes = std::vector<std::pair<std::string, std::uint32_t>>;

// What the performance cores of a hybrid Intel processor get under candidate "b" of the power engine.
const Ajustes AJUSTES_DE_B = {{"PERFEPP", 33},        {"PERFEPP1", 13},         {"PERFINCTHRESHOLD1", 30},
                              {"PERFINCTIME1", 1},    {"PERFINCPOL1", 2},       {"PERFDECPOL1", 1},
                              {"PERFDECTIME1", 3},    {"CPMINCORES1", 50}};

TEST(CalorDoProcessador, OQueCadaAjustePedeAosNucleosDoJogo) {
  struct Caso {
    const char* nome;
    Ajustes ajustes;
    bool hibrido, hardware;
    // In these cases teto, preferencia and resposta are shares of full speed that never pass 1.0,
    // while espalho and gasto are multipliers that never fall below it.
    double teto, preferencia, resposta, espalho, gasto;
  };
  // Names ending in 1 address the class-1 cores and count only when the processor is hybrid. The
  // preference has a knee: 13 still gives 0.9954, but 19 already drops to 0.9404, practically the
  // default, and the extra spending goes with it.
  const Caso casos[] = {
      {"equilibrado como vem", {}, true, true, 1.0, 0.94, 0.965, 1.243, 1.0},
      {"candidato b nos nucleos de desempenho", AJUSTES_DE_B, true, true, 1.0, 0.9954, 0.996, 1.075, 1.0333},
      // Without efficiency classes the class-1 values are not the game's.
      {"os mesmos valores sem nucleos hibridos", AJUSTES_DE_B, false, true, 1.0, 0.94, 0.965, 1.243, 1.0},
      {"preferencia 0", {{"PERFEPP", 0}}, false, true, 1.0, 1.0, 0.965, 1.243, 1.25},
      {"preferencia logo acima do joelho", {{"PERFEPP", 19}}, false, true, 1.0, 0.9404, 0.965, 1.243, 1.0},
      {"sem boost", {{"PERFBOOSTMODE", 0}}, false, true, 0.82, 0.94, 0.965, 1.243, 1.0},
      {"estado maximo 50", {{"PROCTHROTTLEMAX", 50}}, false, true, 0.5, 0.94, 0.965, 1.243, 1.0},
      {"todos acordados", {{"CPMINCORES", 100}}, false, true, 1.0, 0.94, 0.965, 1.0, 1.0},
      // Windows steering the clock: the minimum state stands in for the preference.
      {"windows decide, minimo 5", {}, false, false, 1.0, 0.943, 0.965, 1.243, 1.0075},
      {"windows decide, minimo 100", {{"PROCTHROTTLEMIN", 100}}, false, false, 1.0, 1.0, 0.998, 1.243, 1.15},
  };
  for (const auto& c : casos) {
    const auto p = sim::pedido_do_processador(c.ajustes, c.hibrido, c.hardware);
    EXPECT_NEAR(p.teto, c.teto, 1e-3) << c.nome;
    EXPECT_NEAR(p.preferencia, c.preferencia, 1e-3) << c.nome;
    EXPECT_NEAR(p.resposta, c.resposta, 1e-3) << c.nome;
    EXPECT_NEAR(p.espalho, c.espalho, 1e-3) << c.nome;
    EXPECT_NEAR(p.gasto, c.gasto, 1e-3) << c.nome;
  }
}

// Rhythm of a game that has been running since instant zero on 20 logical processors. The settings
// hold for the whole run unless the test appends later requests to pedidos.
sim::RitmoDoProcessador ritmo_com_jogo(const Ajustes& ajustes, sim::CalorDoProcessador calor = {}) {
  sim::RitmoDoProcessador r;
  r.calor = calor;
  r.logicos = 20;
  r.jogo_desde_ns = 0;
  // Both flags are true, so the processor is hybrid and steers its own clock; callers must
  // therefore use the names ending in 1 to reach the game's cores.
  r.inicial = sim::pedido_do_processador(ajustes, true, true);
  return r;
}

// In 64 bits because em() takes nanoseconds: half an hour is 1.8e12, far beyond 32 bits.
constexpr std::int64_t SEGUNDO = 1'000'000'000;

TEST(CalorDoProcessador, AqueceComOJogoEOsLimitesFreiamOClock) {
  struct Caso {
    const char* nome;
    Ajustes ajustes;
    double graus_por_watt;
    // 1 means the temperature brakes, 2 the power limit. The comparison is exact, so the last case
    // also proves that the power flag stays off.
    std::uint32_t flags;  // settled, after half an hour
    bool clock_abaixo_do_pedido;
  };
  const Caso casos[] = {
      {"equilibrado", {}, 0.18, 0, false},
      {"candidato b cabe no limite", AJUSTES_DE_B, 0.18, 0, false},
      {"preferencia 0 passa do limite de energia", {{"PERFEPP1", 0}, {"CPMINCORES1", 100}}, 0.18, 2, true},
      // A cooler that carries too little away: the firmware brakes at its temperature.
      {"resfriamento fraco", {}, 0.8, 1, true},
      // Hot, the package holds a lower boost and draws less: the heat brakes before the power limit.
      {"resfriamento fraco e preferencia 0", {{"PERFEPP1", 0}}, 0.8, 1, true},
  };
  for (const auto& c : casos) {
    sim::CalorDoProcessador calor;
    calor.graus_por_watt = c.graus_por_watt;
    const auto r = ritmo_com_jogo(c.ajustes, calor);
    const auto frio = r.em(0), meia_hora = r.em(1800 * SEGUNDO);
    EXPECT_NEAR(frio.temperatura_c, calor.ambiente_c, 1e-9) << c.nome;
    EXPECT_EQ(meia_hora.flags, c.flags) << c.nome;
    // The small margin keeps a rounding difference between clock and request from counting as
    // braking.
    EXPECT_EQ(meia_hora.clock < meia_hora.pedido - 1e-9, c.clock_abaixo_do_pedido) << c.nome;
    EXPECT_LE(meia_hora.temperatura_c, calor.limite_c) << c.nome;
    EXPECT_LE(meia_hora.potencia_w, calor.potencia_limite_w + 1e-9) << c.nome;
    if (c.flags == 0) {
      // With no limit acting, temperature settles at ambient plus resistance times power: at 0.18
      // degrees per watt, 100 W would add 18 degrees. A braked package does not have to match it
      // as closely, so those cases are skipped.
      EXPECT_NEAR(meia_hora.temperatura_c, calor.ambiente_c + calor.graus_por_watt * meia_hora.potencia_w, 0.3)
          << c.nome;
    }
  }
}

// The package warms over minutes, never jumps, and a warmer one holds a little less boost: the drift
// a long measurement must discount. Leaving the game lets it cool again.
TEST(CalorDoProcessador, OAquecimentoTiraUmPoucoDoClockAoLongoDaPartida) {
  auto r = ritmo_com_jogo({});
  double antes = r.em(0).temperatura_c;
  for (int s = 30; s <= 900; s += 30) {
    // Thirty samples, 30 s apart: each may equal the previous one but not fall below it, and must
    // rise by less than 8 degrees.
    const double t = r.em(s * SEGUNDO).temperatura_c;
    EXPECT_GE(t, antes) << s;
    EXPECT_LT(t - antes, 8.0) << s;
    antes = t;
  }
  EXPECT_GT(r.em(900 * SEGUNDO).temperatura_c, r.em(0).temperatura_c + 15);
  EXPECT_LT(r.em(900 * SEGUNDO).pedido, r.em(0).pedido);
  // The warm package still asks for more than 98% of its cold clock, so the drift stays under 2%.
  EXPECT_GT(r.em(900 * SEGUNDO).pedido, 0.98 * r.em(0).pedido);

  // A scheme activated at 10 minutes with a preference of 0 heats it further from there on.
  r.pedidos.emplace_back(600 * SEGUNDO, sim::pedido_do_processador({{"PERFEPP1", 0}}, true, true));
  // One second before the activation the curve must match a run without it: a later request may
  // not change the past.
  EXPECT_NEAR(r.em(599 * SEGUNDO).temperatura_c, ritmo_com_jogo({}).em(599 * SEGUNDO).temperatura_c, 1e-9);
  EXPECT_GT(r.em(900 * SEGUNDO).temperatura_c, ritmo_com_jogo({}).em(900 * SEGUNDO).temperatura_c + 1);
}

// The counters on a machine with the heat model: the thermal zone reads the package's temperature
// (unless the sensor is stuck), the limit flags and % Performance Limit show the power limit, parked
// processors follow the minimum of awake cores, and the game's frames slow with the clock.
TEST(CalorDoProcessador, ContadoresEQuadrosSeguemOModelo) {
  struct Caso {
    const char* nome;
    Ajustes ativados;
    bool sensor_preso;
    std::uint32_t flags;
  };
  const Caso casos[] = {
      {"equilibrado", {}, false, 0},
      {"preferencia 0, todos acordados", {{"PERFEPP1", 0}, {"CPMINCORES1", 100}, {"CPMINCORES", 100}}, false, 2},
      {"sensor preso", {}, true, 0},
  };
  for (const auto& c : casos) {
    auto pc = sim::MaquinaDeTeste("desktop-gamer")
                  .processo("cs2.exe")
                  .com([&](sim::EstadoDaMaquina& e) {
                    sim::CalorDoProcessador calor;
                    calor.sensor_preso = c.sensor_preso;
                    // Setting this puts the heat model on the machine; ritmo_do_processador is
                    // then expected to return a rhythm rather than null.
                    e.contadores.calor = calor;
                    e.contadores.zonas_termicas_k = {301.0};
                    if (!c.ativados.empty())
                      e.quadros.ativacoes_de_plano.push_back({EQUILIBRADO, e.inicializado_utc_ns, true, c.ativados});
                  })
                  .criar();
    // Copies the whole state out, so that every figure below is computed from the same snapshot.
    const auto e = pc.maquina->consultar([](const sim::EstadoDaMaquina& x) { return x; });
    std::int64_t inicio = 0;
    for (const auto& p : e.processos)
      if (p.nome == "cs2.exe") inicio = p.inicio_utc_ns;
    // Twenty minutes after the later of game start and initialisation, long enough for the package
    // to be warm. State times are UTC, while the rhythm counts from initialisation, hence the
    // subtractions below.
    const std::int64_t agora = std::max(inicio, e.inicializado_utc_ns) + 1200 * SEGUNDO;
    const auto ritmo = sim::ritmo_do_processador(e, inicio - e.inicializado_utc_ns);
    ASSERT_NE(ritmo, nullptr) << c.nome;
    const auto esperado = ritmo->em(agora - e.inicializado_utc_ns);
    const auto carga = sim::carga_da_maquina(e, sim::hardware_padrao(e), agora);
    ASSERT_EQ(carga.zonas_k.size(), 1u) << c.nome;
    // A stuck sensor keeps returning the configured 301.0 K however hot the model gets; a working
    // one is converted from kelvin and may differ by up to 0.81 degrees.
    if (c.sensor_preso) EXPECT_EQ(carga.zonas_k[0], 301.0) << c.nome;
    else EXPECT_NEAR(carga.zonas_k[0] - 273.15, esperado.temperatura_c, 0.81) << c.nome;
    // Keeps only the heat (1) and power (2) bits; other bits are not judged here.
    EXPECT_EQ(carga.flags_de_limite & 3u, c.flags) << c.nome;
    EXPECT_EQ(carga.limite_pct < 100, c.flags != 0) << c.nome;
    EXPECT_EQ(carga.estacionados, e.processador.logicos - esperado.acordados) << c.nome;

    const auto jogos = sim::jogos_em_execucao(e, 60);
    ASSERT_EQ(jogos.size(), 1u) << c.nome;
    // The frame model must see the same braked clock as the counters, multiplied by the response
    // share.
    EXPECT_NEAR(sim::teto_do_processador_em(jogos[0], agora - e.inicializado_utc_ns),
                esperado.clock * esperado.resposta, 1e-12)
        << c.nome;
  }
}

}  // namespace
}  // namespace quelmo::testes
