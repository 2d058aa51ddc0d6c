// The simulated games' frames: one model behind the capture sidecar's rows and the event-tracing
// session's Present events; the sidecar's argument vectors, CSV, fault rules and trace sessions.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>

#include "base/textos.hpp"
#include "so/plataforma.hpp"
#include "simulado/hardware/drivers_simulados.hpp"
#include "simulado/telas/estado_janelas.hpp"
#include "simulado/maquina/estado_json.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/quadros/modelo_de_quadros.hpp"
#include "simulado/rastreamento/rastreamento_simulado.hpp"
#include "simulado_comum.hpp"

namespace quelmo::testes {
namespace {

using namespace std::chrono_literals;
namespace sim = so::simulado;

// Started through so::processos(), so a test must have installed its platform with usar before it
// runs the tool.
const std::string kPresentMon = R"(C:\Program Files\QUELMO\PresentMon.exe)";
// The tests read cells by position in these 25 columns: 2 is the swap chain, 7 the present mode, 8
// the frame type, 9 the start in ticks, 10 the frame time, 15 GPUBusy, 18 and 19 the display
// latency and time, 23 the click latency. A column added or moved here shifts those numbers.
constexpr std::string_view kCabecalho =
    "Application,ProcessID,SwapChainAddress,PresentRuntime,SyncInterval,PresentFlags,AllowsTearing,PresentMode,"
    "FrameType,CPUStartQPC,FrameTime,CPUBusy,CPUWait,GPULatency,GPUTime,GPUBusy,GPUWait,VideoBusy,DisplayLatency,"
    "DisplayedTime,AnimationError,AnimationTime,AllInputToPhotonLatency,ClickToPhotonLatency,InstrumentedLatency";

// Just the process name is set. Rates expected further down, such as 200 frames a second for an
// unadjusted game, rest on the defaults of ModeloDeQuadros and move with them.
sim::ModeloDeQuadros jogo(std::string processo = "Jogo.exe") {
  sim::ModeloDeQuadros m;
  m.processo = std::move(processo);
  return m;
}

// A model counts as a game only while a process of the same name runs, so both are added here.
// Passing an earlier result as base puts several games on one machine.
sim::MaquinaDeTeste com_jogo(sim::ModeloDeQuadros m, sim::MaquinaDeTeste base = sim::MaquinaDeTeste()) {
  base.processo(m.processo, R"(D:\Jogos\)" + m.processo);
  return base.com([m](sim::EstadoDaMaquina& e) { e.quadros.jogos.push_back(m); });
}

// Makes a running game without a machine, for calling the model directly. The name is copied
// before the model is moved from; the other way round it could read an emptied string.
sim::JogoEmExecucao em_execucao(sim::ModeloDeQuadros m, std::uint32_t pid = 7000) {
  sim::JogoEmExecucao j;
  j.pid = pid;
  j.nome = m.processo;
  j.modelo = std::move(m);
  return j;
}

// Ticks per second of the counter: one tick is 100 ns, 1 ms is 10,000 ticks and 123 * kFreq is
// second 123.
constexpr std::int64_t kFreq = 10'000'000;

// ---- The model ----

TEST(ModeloDeQuadros, QuemPerguntaPeloMesmoTrechoVeOsMesmosQuadrosSemBuracos) {
  auto m = jogo();
  // The second chain and the stutters are turned on so that the cut at b is also tested with their
  // frames.
  m.fps_da_segunda_cadeia = 30;
  m.engasgos_por_minuto = 30;
  const auto j = em_execucao(m);
  // The odd offsets keep the bounds off whole seconds. The stretches are 2 seconds and a little,
  // then 3 seconds.
  const std::int64_t a = 123 * kFreq + 4567, b = a + 2 * kFreq + 333, c = b + 3 * kFreq;
  // The whole stretch is compared with its two parts joined. A frame may depend on the game and
  // the time but not on where a question begins, and one near b must appear once, neither lost nor
  // doubled.
  auto tudo = sim::quadros_do_jogo(j, a, c, kFreq);
  auto primeiro = sim::quadros_do_jogo(j, a, b, kFreq);
  const auto segundo = sim::quadros_do_jogo(j, b, c, kFreq);
  primeiro.insert(primeiro.end(), segundo.begin(), segundo.end());
  ASSERT_EQ(tudo.size(), primeiro.size());
  for (std::size_t i = 0; i < tudo.size(); ++i) {
    EXPECT_EQ(tudo[i].inicio_qpc, primeiro[i].inicio_qpc);
    EXPECT_EQ(tudo[i].tempo_ms, primeiro[i].tempo_ms);
  }
  // The main chain's frames follow one another: each one's time reaches the next one's start.
  std::vector<const sim::QuadroSimulado*> principais;
  for (const auto& q : tudo)
    if (q.cadeia_principal) principais.push_back(&q);
  // Without a good number of main frames the check for gaps below would pass over next to nothing.
  ASSERT_GT(principais.size(), 500u);
  std::sort(principais.begin(), principais.end(), [](auto* x, auto* y) { return x->inicio_qpc < y->inicio_qpc; });
  // tempo_ms * kFreq / 1000 turns milliseconds into ticks, so 5 ms is 50,000. The tolerance of one
  // tick leaves room for starts kept as whole ticks.
  for (std::size_t i = 1; i < principais.size(); ++i)
    EXPECT_NEAR(principais[i - 1]->inicio_qpc + principais[i - 1]->tempo_ms * kFreq / 1000.0,
                static_cast<double>(principais[i]->inicio_qpc), 1.0);
  // Another run of the game (another pid) plays differently.
  EXPECT_NE(sim::quadros_do_jogo(em_execucao(m, 7004), a, c, kFreq).front().tempo_ms, tudo.front().tempo_ms);
}

// ajuste receives the whole run and not just its model, because some cases change the display
// period or the processor factor, which belong to the run.
struct CasoDeRitmo {
  const char* nome;
  std::function<void(sim::JogoEmExecucao&)> ajuste;
  double fps;  // the game's own frames per second
  double gpu_pct;
};

TEST(ModeloDeQuadros, RitmoSegueCustosResolucaoLimitesEGerador) {
  // The first case needs 5 ms of card work per frame: 200 a second. With 10 ms of processor work
  // the card is busy 5 ms in 10, so 100 and 50 %. 3840 x 2160 has four times the pixels of 1920 x
  // 1080, so 20 ms and 50. A limit of 60 leaves 16.7 ms per frame, of which 5 are work: 30 %. A
  // processor cost of 8 ms times 1.25 is again 10 ms.
  const CasoDeRitmo casos[] = {
      {"placa de vídeo manda", [](auto&) {}, 200, 100},
      {"processador manda", [](auto& j) { j.modelo.cpu_ms = 10; }, 100, 50},
      {"4K quadruplica o custo da placa", [](auto& j) { j.modelo.largura = 3840, j.modelo.altura = 2160; }, 50, 100},
      {"limite de 60", [](auto& j) { j.modelo.limite_fps = 60; }, 60, 30},
      {"vsync a 144 Hz", [](auto& j) { j.modelo.vsync = true, j.periodo_da_tela_ms = 1000.0 / 144; }, 144, 72},
      {"carga de fundo atrasa o processador", [](auto& j) { j.modelo.cpu_ms = 8, j.fator_de_cpu = 1.25; }, 100, 50},
      {"gerador custa um pouco de placa", [](auto& j) { j.modelo.gerador = "AMD AFMF"; }, 185, 100},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto j = em_execucao(jogo());
    // Stutters would pull the ten-second average below the rate the costs give.
    j.modelo.engasgos_por_minuto = 0;
    c.ajuste(j);
    const auto quadros = sim::quadros_do_jogo(j, 50 * kFreq, 60 * kFreq, kFreq);
    std::size_t proprios = 0, gerados = 0;
    for (const auto& q : quadros) (q.tipo == sim::TipoDoQuadroSimulado::Aplicacao ? proprios : gerados)++;
    EXPECT_NEAR(proprios / 10.0, c.fps, c.fps * 0.05);
    // A generator adds one frame for each of the game's own; without one there are none.
    EXPECT_EQ(gerados, j.modelo.gerador.empty() ? 0 : proprios);
    const auto carga = sim::carga_do_jogo(j, 20);
    EXPECT_NEAR(carga.fps, c.fps, c.fps * 0.06);
    EXPECT_NEAR(carga.gpu_pct, c.gpu_pct, 6);
    EXPECT_LE(carga.cpu_pct, carga.cpu_thread_principal_pct);
  }
}

TEST(ModeloDeQuadros, EngasgosEDescartesAparecemNaTaxaDoModelo) {
  auto m = jogo();
  m.engasgos_por_minuto = 120;
  m.descartados_pct = 10;
  const auto quadros = sim::quadros_do_jogo(em_execucao(m), 0, 60 * kFreq, kFreq);
  std::size_t engasgos = 0, descartados = 0;
  for (const auto& q : quadros) {
    // An ordinary frame of this model takes about 5 ms, so 40 ms separates the stutters from the
    // noise.
    if (q.tempo_ms > 40) ++engasgos;
    if (!q.exibido_ms) ++descartados;
  }
  // 120 a minute over 60 seconds is 120. The wide margin is there because the moments of the
  // stutters vary.
  EXPECT_NEAR(static_cast<double>(engasgos), 120, 40);
  EXPECT_NEAR(static_cast<double>(descartados) / static_cast<double>(quadros.size()), 0.10, 0.02);
}

TEST(ModeloDeQuadros, MinimizadoNaoApresentaNadaENaoPesa) {
  auto m = jogo();
  m.minimizado = true;
  EXPECT_TRUE(sim::quadros_do_jogo(em_execucao(m), 0, 10 * kFreq, kFreq).empty());
  EXPECT_EQ(sim::carga_do_jogo(em_execucao(m), 8).fps, 0);
}

TEST(ModeloDeQuadros, SoProcessosQueRodamComModeloSaoJogos) {
  // cs2.exe has both a process and a model, while ausente.exe has a model but no process and must
  // be left out.
  auto pc = com_jogo(jogo("cs2.exe")).com([](sim::EstadoDaMaquina& e) { e.quadros.jogos.push_back(jogo("ausente.exe")); })
                .criar();
  const auto jogos = sim::jogos_em_execucao(*pc.maquina);
  ASSERT_EQ(jogos.size(), 1u);
  EXPECT_EQ(jogos[0].nome, "cs2.exe");
  EXPECT_EQ(sim::carga_dos_jogos(*pc.maquina).size(), 1u);
}

// An external generator presents its factor times the game it follows, capped by the display; with
// that game gone or showing nothing it presents nothing.
TEST(ModeloDeQuadros, GeradorExternoSegueOJogoAteOLimiteDaTela) {
  // The expected rate is the game's times the factor: 40 x 2 is 80 and 30 x 3 is 90. 58 x 4 would
  // be 232, so the display's rate is expected instead, marked -1 because it is known only once the
  // machine exists.
  struct Caso {
    const char* nome;
    double fps_do_jogo;
    std::uint32_t fator;
    bool jogo_rodando, jogo_minimizado;
    double esperado;  // the generator's frames per second, 0: none
  } casos[] = {
      {"dobra o jogo", 40, 2, true, false, 80},
      {"triplica", 30, 3, true, false, 90},
      {"para no limite da tela", 58, 4, true, false, -1},
      {"jogo fechado", 40, 2, false, false, 0},
      {"jogo minimizado", 40, 2, true, true, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto g = jogo("LosslessScaling.exe");
    g.multiplica = "Jogo.exe";
    g.fator_externo = c.fator;
    // Noise, stutters and drops are all off, so the generator's count follows the factor closely
    // enough for a margin of 3 %.
    g.ruido = 0;
    g.engasgos_por_minuto = 0;
    g.descartados_pct = 0;
    auto pc = com_jogo(g);
    if (c.jogo_rodando) {
      auto j = jogo();
      // The default costs would allow 200 frames a second, so the limit is what fixes the rate
      // that the generator multiplies.
      j.limite_fps = c.fps_do_jogo;
      j.minimizado = c.jogo_minimizado;
      pc = com_jogo(j, pc);
    }
    auto m = pc.criar();
    const auto jogos = sim::jogos_em_execucao(*m.maquina);
    const auto it = std::find_if(jogos.begin(), jogos.end(), [](const auto& j) { return j.nome == "LosslessScaling.exe"; });
    ASSERT_NE(it, jogos.end());
    const double hz = 1000.0 / it->periodo_da_tela_ms;
    const double esperado = c.esperado < 0 ? hz : c.esperado;
    const auto quadros = sim::quadros_do_jogo(*it, 0, 10 * kFreq, kFreq);
    // The extra 0.1 keeps a margin when nothing is expected: over ten seconds it allows a single
    // frame.
    EXPECT_NEAR(static_cast<double>(quadros.size()) / 10, esperado, esperado * 0.03 + 0.1);
    // The pid filter sees the same rate.
    const auto so_ele = sim::jogos_em_execucao(*m.maquina, it->pid);
    // Filtering by the generator's pid must not hide the game it follows. If it did, the generator
    // would look as if its game were closed and get another limit.
    ASSERT_EQ(so_ele.size(), 1u);
    EXPECT_EQ(so_ele[0].modelo.minimizado, it->modelo.minimizado);
    EXPECT_EQ(so_ele[0].modelo.limite_fps, it->modelo.limite_fps);
  }
}

// While the generator's window shows, the game loses the share set then; hidden, or once the program
// that owns the window is gone, it runs at its own rate.
TEST(ModeloDeQuadros, JanelaDoGeradorTiraSuaParteSoEnquantoAparece) {
  auto g = jogo();
  g.limite_fps = 60;
  g.engasgos_por_minuto = 0;
  auto pc = com_jogo(g).processo("quelmo.exe", R"(C:\Program Files\QUELMO\quelmo.exe)").criar();
  const auto pid_do_programa = pc.maquina->consultar([](const sim::EstadoDaMaquina& e) {
    for (const auto& p : e.processos)
      if (p.nome == "quelmo.exe") return p.pid;
    // 0u has the same type as the pid returned in the loop; a lambda without a declared return
    // type needs both returns to agree. Zero means the program was not found.
    return 0u;
  });
  ASSERT_NE(pid_do_programa, 0u);
  ASSERT_TRUE(pc.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    const std::int64_t boot = e.inicializado_utc_ns, s = 1'000'000'000;
    // The general cost is 20, yet the first entry carries 8. The seconds after that entry must
    // lose 8 %, so the share recorded with each showing is the one that counts.
    e.quadros.custo_do_gerador_pct = 20;
    e.quadros.janela_do_gerador = {{pid_do_programa, boot + 10 * s, true, 8},
                                   {pid_do_programa, boot + 20 * s, true, 20},
                                   {pid_do_programa, boot + 30 * s, false, 20}};
    return {};
  }));
  // de and ate are seconds since the machine's boot, the same origin as the entries above, so a
  // past stretch can be asked for at once. A missing game gives 0, which none of the cases
  // expects.
  const auto taxa = [&](int de, int ate) {
    const auto jogos = sim::jogos_em_execucao(*pc.maquina);
    const auto it = std::find_if(jogos.begin(), jogos.end(), [](const auto& j) { return j.nome == "Jogo.exe"; });
    if (it == jogos.end()) return 0.0;
    return static_cast<double>(sim::quadros_do_jogo(*it, de * kFreq, ate * kFreq, kFreq).size()) / (ate - de);
  };
  struct Caso {
    int de, ate;
    double fps;
  } casos[] = {{2, 10, 60}, {11, 20, 60 * 0.92}, {21, 30, 60 * 0.8}, {31, 40, 60}};
  // The stretches after a change begin a second late to stay clear of it. 60 less 8 % is 55.2 and
  // less 20 % is 48; before the first showing and after the hiding the game runs at 60.
  for (const auto& c : casos) EXPECT_NEAR(taxa(c.de, c.ate), c.fps, 1.0) << c.de << " a " << c.ate;
  ASSERT_TRUE(pc.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    std::erase_if(e.processos, [&](const sim::ProcessoSimulado& p) { return p.pid == pid_do_programa; });
    return {};
  }));
  // The window's entries are still in the state; only the process that owns them was removed. The
  // same seconds that gave 48 must now give 60.
  EXPECT_NEAR(taxa(21, 30), 60, 1.0);
}

TEST(ModeloDeQuadros, EfeitoDaReceitaValeEnquantoAMaquinaMostraAReceita) {
  auto g = jogo();
  // The card's 10 ms outweigh the processor's 1 ms, so the game runs at 100 and the effect's 10 %
  // makes 110.
  g.cpu_ms = 1;
  g.gpu_ms = 10;
  g.ruido = 0.01;
  g.engasgos_por_minuto = 0;
  g.efeito_da_receita = sim::EfeitoDaReceita{10, 0, 0};
  auto pc = com_jogo(g).processo("quelmo.exe", R"(C:\Program Files\QUELMO\quelmo.exe)").criar();
  const auto pid_do_programa = pc.maquina->consultar([](const sim::EstadoDaMaquina& e) {
    for (const auto& p : e.processos)
      if (p.nome == "quelmo.exe") return p.pid;
    return 0u;
  });
  ASSERT_TRUE(pc.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    const std::int64_t boot = e.inicializado_utc_ns, s = 1'000'000'000;
    const std::string plano = "381b4222-f694-41f0-9685-ff5bb260df2e";
    // Game power's value held, given back, one switch Windows did not keep, the minimum state at 100 %.
    e.quadros.ativacoes_de_plano = {{plano, boot + 10 * s, true, {{"PERFEPP", 0}}},
                                    {plano, boot + 20 * s, true, {{"PERFEPP", 33}}},
                                    {plano, boot + 25 * s, false, {{"PROCTHROTTLEMIN", 100}}},
                                    {plano, boot + 50 * s, true, {{"PROCTHROTTLEMIN", 100}}}};
    // The generator's window shown (the scale, the generation) and hidden.
    e.quadros.janela_do_gerador = {{pid_do_programa, boot + 30 * s, true, 0}, {pid_do_programa, boot + 40 * s, false, 0}};
    return {};
  }));
  const auto taxa = [&](int de, int ate) {
    const auto j = sim::jogos_em_execucao(*pc.maquina);
    const auto it = std::find_if(j.begin(), j.end(), [](const auto& x) { return x.nome == "Jogo.exe"; });
    if (it == j.end()) return 0.0;
    return static_cast<double>(sim::quadros_do_jogo(*it, de * kFreq, ate * kFreq, kFreq).size()) / (ate - de);
  };
  struct Caso {
    int de, ate;
    double fps;
  } casos[] = {{2, 10, 100}, {11, 20, 110}, {21, 30, 100}, {31, 40, 110}, {41, 50, 100}, {51, 60, 110}};
  // PERFEPP 0 at second 10 turns the effect on and 33 at 20 turns it off. The entry at 25 is
  // marked false and changes nothing, so 21 to 30 stays at 100. The window shown from 30 to 40
  // brings 110, hiding it takes that away, and the minimum state of 100 kept at second 50 brings
  // it back.
  for (const auto& c : casos) EXPECT_NEAR(taxa(c.de, c.ate), c.fps, 1.5) << c.de << " a " << c.ate;
  // Without the effect the same machine changes nothing.
  ASSERT_TRUE(pc.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.quadros.jogos.back().efeito_da_receita.reset();
    return {};
  }));
  EXPECT_NEAR(taxa(11, 20), 100, 1.5);
}

// ---- What the driver, the window and its display do to the frames ----

sim::ModeloDeQuadros jogo_liso(std::string processo = "Jogo.exe") {
  // With 1 ms of processor work gpu_ms alone sets the rate: 10 ms gives 100 and 5 ms gives 200.
  // Little noise and no stutters or drops allow narrow margins.
  auto m = jogo(std::move(processo));
  m.cpu_ms = 1;
  m.ruido = 0.01;
  m.engasgos_por_minuto = 0;
  m.descartados_pct = 0;
  return m;
}

// The game's own frames and the driver's in seconds [de, de + 10) since the boot.
std::pair<double, double> por_segundo(const sim::JogoEmExecucao& j, std::int64_t de_s = 0) {
  // Counted whole, then divided once: a thousand additions of 0.1 miss 100 by a rounding.
  std::int64_t proprios = 0, do_driver = 0;
  // Only frames of the type DoDriver are counted apart. Frames from the model's own gerador would
  // fall in with the game's, so this suits models without one.
  for (const auto& q : sim::quadros_do_jogo(j, de_s * kFreq, (de_s + 10) * kFreq, kFreq))
    ++(q.tipo == sim::TipoDoQuadroSimulado::DoDriver ? do_driver : proprios);
  return {static_cast<double>(proprios) / 10, static_cast<double>(do_driver) / 10};
}

sim::JogoEmExecucao o_jogo(sim::Maquina& m, std::string_view nome = "Jogo.exe") {
  for (auto& j : sim::jogos_em_execucao(m))
    if (j.nome == nome) return j;
  // The failure is recorded here and a default run returned, so the caller goes on and its own
  // checks may fail as well.
  ADD_FAILURE() << "sem " << nome;
  return {};
}

// A new run of the game, as the player closing and opening it again.
std::uint32_t reabrir(sim::Maquina& m, const std::string& nome, so::Retangulo onde = {0, 0, 1920, 1080}) {
  std::uint32_t pid = 0;
  // The time is read before mudar begins, so the change itself does not have to ask the machine
  // for it.
  const std::int64_t agora = m.agora_utc_ns();
  EXPECT_TRUE(m.mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // The loop walks a copy, because fechar_processo changes the state and an entry removed from
    // the list being walked would break the loop.
    for (const auto& p : std::vector(e.processos))
      if (p.nome == nome) sim::fechar_processo(e, p.pid);
    // The new run has another pid. A caller that captures it must use the returned one, since the
    // pid known before belongs to the closed run.
    pid = sim::abrir_programa_com_janela(e, nome, R"(D:\Jogos\)" + nome, agora, 0, onde, true);
    return {};
  }));
  return pid;
}

TEST(ModeloDeQuadros, PerfilDoDriverValeNaProximaAberturaDoJogo) {
  constexpr std::uint32_t LIMITE = 0x10835002, SMOOTH_MOTION = 0xB0D384C0;
  // At 5 ms of card work the game runs at 200 without a limit. Its own 50 holds it to 50, and the
  // base's 90 applies when it has no entry. A 0 of its own is still an entry: it wins over the
  // base's 90 and means no limit, hence 200 again.
  struct Caso {
    const char* nome;
    std::map<std::uint32_t, std::uint32_t> do_jogo, da_base;
    std::string modo;
    double fps;
    bool driver_gera;
  } casos[] = {
      {"limite e Smooth Motion no perfil do jogo", {{LIMITE, 50}, {SMOOTH_MOTION, 1}}, {}, "Hardware: Independent Flip", 50, true},
      {"limite da base vale para quem não tem o seu", {}, {{LIMITE, 90}}, "Hardware: Independent Flip", 90, false},
      {"limite zero no jogo solta o da base", {{LIMITE, 0}}, {{LIMITE, 90}}, "Hardware: Independent Flip", 200, false},
      {"em janela o driver não gera", {{SMOOTH_MOTION, 1}}, {}, "Composed: Flip", 200, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto modelo = jogo_liso();
    modelo.gpu_ms = 5;
    modelo.modo = c.modo;
    auto pc = com_jogo(modelo, sim::MaquinaDeTeste("desktop-nvidia")).criar();
    auto n = sim::ler_nvidia_simulada(*pc.maquina);
    n.base.ajustes = c.da_base;
    n.perfis.push_back({"QUELMO - Jogo.exe", {R"(D:\Jogos\Jogo.exe)"}, c.do_jogo, {}});
    sim::definir_nvidia_simulada(*pc.maquina, n);

    // The run that was open when the profile changed keeps what it started with.
    auto [proprios, do_driver] = por_segundo(o_jogo(*pc.maquina));
    EXPECT_NEAR(proprios, 200, 10);
    EXPECT_EQ(do_driver, 0);

    reabrir(*pc.maquina, "Jogo.exe");
    const auto j = o_jogo(*pc.maquina);
    std::tie(proprios, do_driver) = por_segundo(j);
    EXPECT_NEAR(proprios, c.fps, c.fps * 0.03);
    // Smooth Motion adds one driver frame for each of the game's own: at the limit of 50 there are
    // 50 more. In a composed window there must be none although the setting is on.
    EXPECT_NEAR(do_driver, c.driver_gera ? proprios : 0, 0.5);
    EXPECT_NEAR(sim::carga_do_jogo(j, 20).fps, c.fps, c.fps * 0.03) << "the driver's frames are not the game's work";
  }
}

TEST(ModeloDeQuadros, AfmfGeraDesdeQueLiga) {
  auto modelo = jogo_liso();
  modelo.gpu_ms = 10;
  auto pc = com_jogo(modelo, sim::MaquinaDeTeste("desktop-amd")).criar();
  pc.maquina->relogio().dormir(3s);
  // Whole seconds from the boot to just before the feature is switched on. The division drops the
  // fraction, so the switch happens during second ligado_s.
  const std::int64_t ligado_s =
      (pc.maquina->agora_utc_ns() - pc.maquina->consultar([](const sim::EstadoDaMaquina& e) { return e.inicializado_utc_ns; })) /
      1'000'000'000;
  auto a = sim::ler_amd_simulada(*pc.maquina);
  a.recursos[static_cast<std::uint32_t>(so::Recurso3dAmd::FluidMotionFrames)].ligado = true;
  sim::definir_amd_simulada(*pc.maquina, a);
  const auto j = o_jogo(*pc.maquina);
  // Asks for the ten seconds that end at ligado_s, all of them before the switch.
  EXPECT_EQ(por_segundo(j, ligado_s - 10).second, 0) << "what was shown before stays as it was";
  // On the machine's own clock the model is exact: 10 ms of GPU work is 100 frames a second.
  const auto [proprios, do_driver] = por_segundo(j, ligado_s + 1);
  EXPECT_EQ(proprios, 100);
  EXPECT_EQ(do_driver, proprios);
}

TEST(ModeloDeQuadros, ResolucaoSegueAJanelaEVsyncATelaDelaNoSegundoMonitor) {
  auto modelo = jogo_liso();
  modelo.gpu_ms = 10;  // 100 fps at 1920 x 1080
  modelo.resolucao_da_janela = true;
  auto fixo = jogo_liso("Fixo.exe");
  fixo.gpu_ms = 10;
  auto vsync = jogo_liso("Vsync.exe");
  // 2 ms of card work would allow 500 frames a second, which leaves the display's refresh as the
  // limit.
  vsync.gpu_ms = 2;
  vsync.vsync = true;
  auto pc = com_jogo(vsync, com_jogo(fixo, com_jogo(modelo, sim::MaquinaDeTeste("dois-monitores")))).criar();
  // com_jogo adds a process, while reabrir opens the game with a window of a given rectangle. The
  // first game takes its resolution from that window.
  reabrir(*pc.maquina, "Jogo.exe");
  reabrir(*pc.maquina, "Fixo.exe");
  EXPECT_NEAR(sim::carga_do_jogo(o_jogo(*pc.maquina), 20).fps, 100, 3);
  // Shrunk to 1280 x 720 (the scale), the card draws 4/9 of the pixels; a game with a fixed resolution does not care.
  reabrir(*pc.maquina, "Jogo.exe", {320, 180, 1600, 900});
  reabrir(*pc.maquina, "Fixo.exe", {320, 180, 1600, 900});
  // 1280 x 720 is 921,600 pixels against 2,073,600, which is 4/9. The cost falls from 10 ms to
  // 4.44 ms, and that is 225 frames a second.
  EXPECT_NEAR(sim::carga_do_jogo(o_jogo(*pc.maquina), 20).fps, 225, 7);
  EXPECT_NEAR(sim::carga_do_jogo(o_jogo(*pc.maquina, "Fixo.exe"), 20).fps, 100, 3);

  // Waiting for the refresh of the monitor its window is on: 144 Hz on the first, 60 Hz on the second.
  for (const auto& [onde, hz] : {std::pair{so::Retangulo{0, 0, 1920, 1080}, 144.0},
                                 std::pair{so::Retangulo{1920, 0, 3840, 1080}, 60.0},
                                 std::pair{so::Retangulo{1800, 0, 3720, 1080}, 60.0}}) {
    SCOPED_TRACE(hz);
    // The last rectangle crosses both monitors, with 120 of its columns on the first and 1,800 on
    // the second. It must follow the 60 Hz one, so the larger part decides, not the left corner.
    reabrir(*pc.maquina, "Vsync.exe", onde);
    const auto j = o_jogo(*pc.maquina, "Vsync.exe");
    EXPECT_NEAR(1000.0 / j.periodo_da_tela_ms, hz, 1e-9);
    EXPECT_NEAR(por_segundo(j).first, hz, hz * 0.02);
  }
}

TEST(ModeloDeQuadros, EstadoVaiEVoltaPeloJsonEValoresRuinsSaoRecusados) {
  sim::EstadoDaMaquina e;
  // The fields are given unusual values so that one left out when writing or reading the JSON
  // breaks the comparison of the whole block below.
  auto m = jogo("cs2.exe");
  m.gerador = "Intel XEFG";
  m.multiplica = "fivem.exe";
  m.fator_externo = 3;
  m.vsync = true;
  m.largura = 2560;
  m.semente = 99;
  m.ligadas = sim::TravadasLigadas{"", 30, 45, true, 1, 0, 40, sim::CausaDasTravadas::Paginacao, 3, 2500};
  m.pausas = {40, 5};
  m.gpubusy_perdido = sim::PerdaDoGpuBusy::Zero;
  m.gpubusy_perdido_pct = 2.5;
  m.resolucao_da_janela = true;
  m.quadros_do_driver = "AMD_AFMF";
  m.efeito_da_receita = sim::EfeitoDaReceita{8, -3, 1.5};
  e.quadros.jogos.push_back(m);
  e.quadros.sessoes_do_presentmon.push_back({"QUELMO", 40004, 3});
  e.quadros.partida_do_presentmon_ms = 1500;
  e.quadros.custo_do_gerador_pct = 8;
  e.quadros.janela_do_gerador = {{40008, 1'000'000'000, true, 8}, {40008, 2'000'000'000, false, 8}};
  e.quadros.quadros_a_gravar = 12;
  // The smallest 64-bit number must survive the text exactly; a passage through a floating type or
  // an unsigned one could alter it.
  e.quadros.drivers.push_back({std::numeric_limits<std::int64_t>::min(), "", R"({"carga":0})"});
  auto lido = sim::estado_de_texto(sim::estado_para_texto(e));
  ASSERT_TRUE(lido) << lido.error();
  EXPECT_EQ(lido->quadros, e.quadros);

  // Each row is the place of one field and a value it must refuse: out of range, of the wrong type
  // or an unknown word. The pause of 40 equals the first number of pausas, and the last row is a
  // key the effect does not have.
  const std::pair<std::string, nlohmann::json> ruins[] = {
      {"/quadros/jogos/0/cpu_ms", -1},
      {"/quadros/jogos/0/travadas_ligadas/causa", "rede"},
      {"/quadros/jogos/0/travadas_ligadas/rajada", 0},
      {"/quadros/jogos/0/pausas/duracao_s", 40},
      {"/quadros/jogos/0/gpubusy_perdido", "nada"},
      {"/quadros/partida_do_presentmon_ms", -5},
      {"/quadros/custo_do_gerador_pct", 95},
      {"/quadros/janela_do_gerador/0/custo_pct", -3},
      {"/quadros/quadros_a_gravar", "muitos"},
      {"/quadros/jogos/0/efeito_da_receita/fps_pct", -95},
      {"/quadros/jogos/0/efeito_da_receita/ruido_pct", 40},
      {"/quadros/jogos/0/efeito_da_receita/low_pct", "muito"},
      {"/quadros/jogos/0/efeito_da_receita/fps", 8},
  };
  for (const auto& [onde, valor] : ruins) {
    SCOPED_TRACE(onde);
    // The text is parsed again for each row, so a refusal comes from that row's value alone.
    auto ruim = nlohmann::json::parse(sim::estado_para_texto(e));
    // Indexing with a json_pointer creates a key that is not there, which is how the unknown fps
    // gets into the document.
    ruim[nlohmann::json::json_pointer(onde)] = valor;
    const auto r = sim::estado_de_texto(ruim.dump());
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("quadros"), std::string::npos) << r.error();
  }
  // A machine written before the recipe effect existed reads as one without it.
  auto antiga = nlohmann::json::parse(sim::estado_para_texto(e));
  antiga["quadros"]["jogos"][0].erase("efeito_da_receita");
  auto lida = sim::estado_de_texto(antiga.dump());
  ASSERT_TRUE(lida) << lida.error();
  EXPECT_FALSE(lida->quadros.jogos.at(0).efeito_da_receita);
  // Only the program cause needs a program's name.
  auto sem_nome = nlohmann::json::parse(sim::estado_para_texto(e));
  sem_nome["quadros"]["jogos"][0]["travadas_ligadas"]["causa"] = "processo";
  // The first member of ligadas is an empty program name. That was accepted with the paging cause
  // and must be refused when the cause is a program.
  EXPECT_FALSE(sim::estado_de_texto(sem_nome.dump()));
}

// ---- The sidecar stand-in ----

struct Rodada {
  std::string saida, erro;
  std::optional<std::uint32_t> codigo;
};

Rodada rodar_ferramenta(const std::vector<std::string>& argumentos, so::Duracao limite = kSemPressa) {
  so::PedidoDeProcesso p;
  p.programa = kPresentMon;
  p.argumentos = argumentos;
  auto f = so::processos().iniciar(p);
  if (!f) {
    ADD_FAILURE() << "não iniciou: " << f.error();
    return {};
  }
  Rodada r;
  // An empty read means the end of the output. Both streams are read before the wait, because the
  // tool could block on a full pipe and not reach its end.
  for (auto s = (*f)->ler_saida(); !s.empty(); s = (*f)->ler_saida()) r.saida += s;
  for (auto s = (*f)->ler_erro(); !s.empty(); s = (*f)->ler_erro()) r.erro += s;
  r.erro = base::de_cp850(r.erro);  // the stand-ins' own refusals come in the console's code page
  r.codigo = (*f)->esperar(limite);
  return r;
}

// The order of the arguments matters: the tool refuses the same ones in another order, and a test
// below removes or swaps them by index, where 9 is --qpc_time and 4 and 5 are two flags side by
// side.
std::vector<std::string> cronometrado(std::uint32_t pid, std::uint32_t segundos, std::string sessao = "QUELMO") {
  return {"--process_id",     std::to_string(pid), "--timed",           std::to_string(segundos),
          "--terminate_after_timed", "--output_stdout", "--no_console_stats", "--v2_metrics",
          "--track_frame_type", "--qpc_time",      "--session_name",    sessao,
          "--stop_existing_session"};
}

// Without --timed the capture has no end of its own: it runs until the game closes, its session is
// stopped or it is killed.
std::vector<std::string> ao_vivo(std::uint32_t pid, std::string sessao) {
  return {"--process_id", std::to_string(pid), "--output_stdout", "--no_console_stats",
          "--v2_metrics", "--track_frame_type", "--qpc_time",     "--terminate_on_proc_exit",
          "--session_name", sessao,             "--stop_existing_session"};
}

// A newline at the end adds no empty line, while blank lines inside are kept: "a\r\n\r\nb\r\n"
// gives "a", "" and "b". The last line may also lack its newline.
std::vector<std::string> linhas_de(std::string_view t) {
  std::vector<std::string> r;
  while (!t.empty()) {
    const auto nl = t.find('\n');
    std::string l(t.substr(0, nl));
    if (!l.empty() && l.back() == '\r') l.pop_back();
    r.push_back(std::move(l));
    t = nl == std::string_view::npos ? std::string_view() : t.substr(nl + 1);
  }
  return r;
}

// Empty cells are kept, so "a,,b" gives three, and the number of cells can be checked against the
// header. Quotes get no special treatment.
std::vector<std::string> celulas(const std::string& linha) {
  std::vector<std::string> r;
  std::size_t i = 0;
  for (;;) {
    const auto v = linha.find(',', i);
    r.push_back(linha.substr(i, v == std::string::npos ? std::string::npos : v - i));
    if (v == std::string::npos) return r;
    i = v + 1;
  }
}

std::vector<sim::SessaoDoPresentMon> sessoes(sim::Maquina& m) {
  return m.consultar([](const sim::EstadoDaMaquina& e) { return e.quadros.sessoes_do_presentmon; });
}

class PresentMonSimulado : public ::testing::Test {
 protected:
  void usar(sim::MaquinaDeTeste m) {
    // The old platform is uninstalled before the machine behind it is replaced. Tests that call
    // usar in a loop depend on this order, or the so:: functions would go on using a platform
    // being destroyed.
    guarda_.reset();
    pc_ = m.criar();
    guarda_ = std::make_unique<so::GuardaDePlataforma>(pc_.plataforma);
  }
  sim::Maquina& maquina() { return *pc_.maquina; }

  sim::MaquinaPronta pc_;
  // Declared after pc_ and so destroyed before it: the platform is uninstalled while its machine
  // still exists.
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
};

TEST_F(PresentMonSimulado, FicaAoLadoDoProgramaERecusaAltoOutrosArgumentos) {
  usar(com_jogo(jogo()));
  auto meta = so::arquivos().metadados(kPresentMon);
  ASSERT_TRUE(meta);
  EXPECT_FALSE(meta->pasta);
  // The pid is that of a running game, so the rows that carry it are refused for the form of their
  // arguments.
  const std::uint32_t pid = pid_de(*pc_.plataforma, "Jogo.exe");
  auto sem_qpc = cronometrado(pid, 2);
  sem_qpc.erase(sem_qpc.begin() + 9);
  auto a_mais = ao_vivo(pid, "QuelmoOverlay");
  a_mais.push_back("--delay");
  auto trocados = cronometrado(pid, 2);
  std::swap(trocados[4], trocados[5]);
  // Among the rows are an empty command, one missing --qpc_time, one with an extra flag, a zero
  // duration, a pid that is not a number and an empty session name. The last row has the right
  // words in the wrong order.
  const std::vector<std::vector<std::string>> recusados = {
      {},
      sem_qpc,
      a_mais,
      trocados,
      cronometrado(pid, 0),
      {"--process_id", "x", "--timed", "2", "--terminate_after_timed", "--output_stdout", "--no_console_stats",
       "--v2_metrics", "--track_frame_type", "--qpc_time", "--session_name", "QUELMO", "--stop_existing_session"},
      cronometrado(pid, 2, ""),
      {"--session_name", "QUELMO"},
      {"--terminate_existing_session", "--session_name", "QUELMO"},
  };
  for (const auto& a : recusados) {
    std::string texto;
    for (const auto& x : a) texto += x + " ";
    SCOPED_TRACE(texto);
    const auto r = rodar_ferramenta(a);
    EXPECT_EQ(r.codigo, 1u);
    // Nothing may reach the output, where a reader expecting CSV could take the message for data.
    EXPECT_TRUE(r.saida.empty());
    EXPECT_NE(r.erro.find("máquina simulada: PresentMon com argumentos"), std::string::npos) << r.erro;
  }
  EXPECT_TRUE(sessoes(maquina()).empty());
}

TEST_F(PresentMonSimulado, CapturaCronometradaEscreveOCsvDoJogo) {
  auto m = jogo();
  m.descartados_pct = 20;
  m.gerador = "AMD AFMF";
  m.fps_da_segunda_cadeia = 20;
  m.cliques_por_segundo = 5;
  usar(com_jogo(m));
  const std::uint32_t pid = pid_de(*pc_.plataforma, "Jogo.exe");
  // The two counter readings around the run bound the start of every captured frame.
  const std::int64_t antes = so::relogio().qpc();
  const auto r = rodar_ferramenta(cronometrado(pid, 3));
  const std::int64_t depois = so::relogio().qpc();
  EXPECT_EQ(r.codigo, 0u) << r.erro;
  ASSERT_TRUE(r.saida.ends_with("\r\n"));
  const auto linhas = linhas_de(r.saida);
  ASSERT_GT(linhas.size(), 300u);
  EXPECT_EQ(linhas[0], kCabecalho);
  std::map<std::string, std::size_t> por_tipo, por_cadeia;
  std::size_t sem_exibicao = 0, cliques = 0;
  for (std::size_t i = 1; i < linhas.size(); ++i) {
    const auto c = celulas(linhas[i]);
    ASSERT_EQ(c.size(), 25u) << linhas[i];
    EXPECT_EQ(c[0], "Jogo.exe");
    EXPECT_EQ(c[1], std::to_string(pid));
    EXPECT_TRUE(c[2].starts_with("0x"));
    EXPECT_EQ(c[3], "DXGI");
    const std::int64_t qpc = std::stoll(c[9]);
    // A frame already under way when the capture begins may have started earlier, so a second is
    // allowed before the first reading.
    EXPECT_GE(qpc, antes - kFreq);
    EXPECT_LE(qpc, depois);
    const auto ponto = c[10].find('.');
    ASSERT_NE(ponto, std::string::npos);
    // The length from the point to the end counts the point itself, so 5.0000 gives 5.
    EXPECT_EQ(c[10].size() - ponto, 5u) << c[10];  // four decimals
    ++por_tipo[c[8]];
    ++por_cadeia[c[2] + " " + c[7]];
    // A frame never shown has no display time, and its latency must be missing too and not zero.
    if (c[19] == "NA") {
      ++sem_exibicao;
      EXPECT_EQ(c[18], "NA");
    }
    if (c[23] != "NA") ++cliques;
  }
  EXPECT_EQ(por_tipo.size(), 2u);
  // The second chain's frames are also of the type Application but are not multiplied. 20 a second
  // for 3 seconds makes 60, which come off before the two counts are compared.
  EXPECT_NEAR(static_cast<double>(por_tipo["AMD AFMF"]), static_cast<double>(por_tipo["Application"]) - 60, 80);
  EXPECT_EQ(por_cadeia.size(), 2u);  // the game's chain and its overlay's
  EXPECT_GT(sem_exibicao, 0u);
  EXPECT_GT(cliques, 0u);
  EXPECT_TRUE(sessoes(maquina()).empty()) << "a clean end stops its session";
}

// PresentMon's start: no frame comes before it and the timed seconds run from then on. A model that
// loses GPUBusy writes "NA" or 0 in the cell, or leaves the column out.
TEST_F(PresentMonSimulado, PartidaAtrasaOPrimeiroQuadroEGpuBusyPerdidoSaiComoNoReal) {
  for (const auto perda : {sim::PerdaDoGpuBusy::Na, sim::PerdaDoGpuBusy::Zero, sim::PerdaDoGpuBusy::SemColuna}) {
    SCOPED_TRACE(static_cast<int>(perda));
    auto m = jogo();
    m.gpubusy_perdido = perda;
    m.gpubusy_perdido_pct = 30;
    usar(com_jogo(m).com([](sim::EstadoDaMaquina& e) { e.quadros.partida_do_presentmon_ms = 2000; }));
    const std::uint32_t pid = pid_de(*pc_.plataforma, "Jogo.exe");
    const std::int64_t antes = so::relogio().qpc();
    const auto r = rodar_ferramenta(cronometrado(pid, 2));
    const std::int64_t depois = so::relogio().qpc();
    EXPECT_EQ(r.codigo, 0u) << r.erro;
    // Two seconds of start and two of capture. Were the timed seconds counted from the launch, the
    // run would take only two.
    EXPECT_GE(depois - antes, 4 * kFreq);
    const auto linhas = linhas_de(r.saida);
    ASSERT_GT(linhas.size(), 100u);
    const bool sem_coluna = perda == sim::PerdaDoGpuBusy::SemColuna;
    EXPECT_EQ(linhas[0].find(",GPUBusy,") == std::string::npos, sem_coluna) << linhas[0];
    std::size_t perdidos = 0;
    for (std::size_t i = 1; i < linhas.size(); ++i) {
      const auto c = celulas(linhas[i]);
      ASSERT_EQ(c.size(), sem_coluna ? 24u : 25u) << linhas[i];
      // No frame may begin before the start is over; kFreq / 50 allows 20 ms of slack.
      EXPECT_GE(std::stoll(c[9]), antes + 2 * kFreq - kFreq / 50) << linhas[i];
      // Position 15 is GPUBusy only while the column is there. Without it every later cell moves
      // one to the left, and this would read GPUWait.
      if (!sem_coluna) perdidos += c[15] == (perda == sim::PerdaDoGpuBusy::Na ? "NA" : "0.0000");
    }
    if (!sem_coluna) {
      EXPECT_NEAR(static_cast<double>(perdidos) / static_cast<double>(linhas.size() - 1), 0.30, 0.08);
    }
  }
}

TEST_F(PresentMonSimulado, QuadrosDoDriverSaemComoExibidosOuGeradosConformeOModelo) {
  for (const std::string tipo : {"Repeated", "AMD_AFMF"}) {
    SCOPED_TRACE(tipo);
    auto m = jogo_liso();
    m.gpu_ms = 10;
    m.quadros_do_driver = tipo;
    usar(com_jogo(m, sim::MaquinaDeTeste("desktop-nvidia")));
    auto n = sim::ler_nvidia_simulada(maquina());
    // The profile names the file without its folder, and the setting has the number that
    // SMOOTH_MOTION has in the profile test above.
    n.perfis.push_back({"QUELMO - Jogo.exe", {"Jogo.exe"}, {{0xB0D384C0, 1}}, {}});
    sim::definir_nvidia_simulada(maquina(), n);
    // A profile takes effect at the game's next run, so the game is reopened, and the capture
    // follows the new pid.
    const std::uint32_t pid = reabrir(maquina(), "Jogo.exe");
    const auto r = rodar_ferramenta(cronometrado(pid, 3));
    EXPECT_EQ(r.codigo, 0u) << r.erro;
    std::map<std::string, std::size_t> por_tipo;
    std::size_t exibidos_do_driver = 0;
    const auto linhas = linhas_de(r.saida);
    for (std::size_t i = 1; i < linhas.size(); ++i) {
      const auto c = celulas(linhas[i]);
      ASSERT_EQ(c.size(), 25u) << linhas[i];
      ++por_tipo[c[8]];
      if (c[8] == tipo && c[19] != "NA") ++exibidos_do_driver;
    }
    EXPECT_EQ(por_tipo.size(), 2u);
    // 10 ms of card work is 100 frames a second, so about 300 in three seconds, with as many from
    // the driver.
    EXPECT_NEAR(static_cast<double>(por_tipo["Application"]), 300, 15);
    EXPECT_NEAR(static_cast<double>(por_tipo[tipo]), static_cast<double>(por_tipo["Application"]), 2);
    // The model drops no frames, so each of the driver's must have a display time whichever type
    // name it is written under.
    EXPECT_EQ(exibidos_do_driver, por_tipo[tipo]);
  }
}

TEST_F(PresentMonSimulado, ProcessoQueNaoExisteDaSoOCabecalho) {
  usar(sim::MaquinaDeTeste());
  const auto cronometrada = rodar_ferramenta(cronometrado(999996, 1));
  EXPECT_EQ(cronometrada.codigo, 0u);
  EXPECT_EQ(cronometrada.saida, std::string(kCabecalho) + "\r\n");
  // A live capture ends when its process does. With no such process it has to end by itself, or
  // the reading of its output would not finish.
  const auto viva = rodar_ferramenta(ao_vivo(999996, "QuelmoOverlay"));
  EXPECT_EQ(viva.codigo, 0u);
  EXPECT_EQ(viva.saida, std::string(kCabecalho) + "\r\n");
}

sim::RegraDeFalha regra(sim::EfeitoDeFalha efeito) {
  sim::RegraDeFalha r;
  r.operacao = "presentmon.capturar";
  // The target is the session name, the one cronometrado uses when none is given, so the rule
  // meets the timed capture of each case.
  r.alvo = "QUELMO";
  r.efeito = std::move(efeito);
  return r;
}

sim::EfeitoDeFalha codigo(so::CodigoDoSo c) {
  sim::EfeitoDeFalha e;
  e.codigo = c;
  return e;
}

// The text may hold {{cabecalho}} and {{csv}}, which the tool replaces with the header line and
// with the header and its rows. The rest is written as it stands, and cod becomes the exit code.
sim::EfeitoDeFalha saida(std::string texto, std::uint32_t cod) {
  sim::EfeitoDeFalha e;
  e.tipo = sim::EfeitoDeFalha::Tipo::Saida;
  e.saida = std::move(texto);
  e.codigo_de_saida = cod;
  return e;
}

TEST_F(PresentMonSimulado, RegrasDeFalhaMudamOQueEleEscreve) {
  const std::string cab = std::string(kCabecalho) + "\r\n";
  const struct {
    const char* nome;
    // A description and not yet a machine: usar builds it when the case's turn comes, so each rule
    // acts on a machine of its own.
    sim::MaquinaDeTeste pc;
    std::uint32_t codigo;
    std::function<void(const Rodada&)> confere;
  } casos[] = {
      {"sem permissão", com_jogo(jogo()).falha(regra(codigo(so::ERRO_ACESSO_NEGADO))), 6,
       [](const Rodada& r) {
         EXPECT_TRUE(r.saida.empty());
         EXPECT_TRUE(r.erro.starts_with("error: failed to start trace session: access denied.\r\n")) << r.erro;
         EXPECT_NE(r.erro.find("\"Performance Log Users\""), std::string::npos);
       }},
      {"sem administrador", com_jogo(jogo()).elevado(false), 6,
       [](const Rodada& r) { EXPECT_NE(r.erro.find("access denied."), std::string::npos) << r.erro; }},
      {"outro código", com_jogo(jogo()).falha(regra(codigo(1450))), 6,
       [](const Rodada& r) { EXPECT_EQ(r.erro, "error: failed to start trace session: error code 1450.\r\n"); }},
      {"só o cabeçalho", com_jogo(jogo()).falha(regra(saida("{{cabecalho}}", 0))), 0,
       [&](const Rodada& r) { EXPECT_EQ(r.saida, cab); }},
      {"saída vazia", com_jogo(jogo()).falha(regra(saida("", 0))), 0,
       [](const Rodada& r) { EXPECT_TRUE(r.saida.empty()); }},
      {"erro com saída", com_jogo(jogo()).falha(regra(saida("{{csv}}", 3))), 3,
       [&](const Rodada& r) {
         // An exit code of 3 does not empty the output: the rows come complete, so a caller has to
         // look at the code as well.
         EXPECT_TRUE(r.saida.starts_with(cab));
         EXPECT_GT(linhas_de(r.saida).size(), 100u);
       }},
      {"linhas em branco antes", com_jogo(jogo()).falha(regra(saida("\r\n  \r\n{{csv}}", 0))), 0,
       [&](const Rodada& r) {
         EXPECT_TRUE(r.saida.starts_with("\r\n  \r\n" + cab));
         EXPECT_GT(linhas_de(r.saida).size(), 100u);
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    usar(c.pc);
    const auto r = rodar_ferramenta(cronometrado(pid_de(*pc_.plataforma, "Jogo.exe"), 1));
    EXPECT_EQ(r.codigo, c.codigo) << r.erro;
    c.confere(r);
    // Whether the capture failed to start or ended with an error code, no session may remain.
    EXPECT_TRUE(sessoes(maquina()).empty());
  }
}

TEST_F(PresentMonSimulado, SessoesFicamQuandoEleEMortoETrocamDeDonoComStopExisting) {
  usar(com_jogo(jogo()));
  const std::uint32_t jogo_pid = pid_de(*pc_.plataforma, "Jogo.exe");
  so::PedidoDeProcesso p;
  p.programa = kPresentMon;
  p.argumentos = ao_vivo(jogo_pid, "QuelmoOverlay");
  auto primeiro = so::processos().iniciar(p);
  ASSERT_TRUE(primeiro);
  // The first output shows that the capture has begun, so the session can be looked up without a
  // race against the start.
  ASSERT_FALSE((*primeiro)->ler_saida().empty());
  ASSERT_EQ(sessoes(maquina()).size(), 1u);
  EXPECT_EQ(sessoes(maquina())[0].pid, (*primeiro)->pid());

  // A second start under the same name stops the first one's session, and the first one ends.
  auto segundo = so::processos().iniciar(p);
  ASSERT_TRUE(segundo);
  ASSERT_FALSE((*segundo)->ler_saida().empty());
  // Its output is read to the end, as the program does: an unread pipe fills in a few tens of real
  // milliseconds on this fast clock, and a writer blocked on it would never see it lost the session.
  while (!(*primeiro)->ler_saida().empty()) {
  }
  EXPECT_EQ((*primeiro)->esperar(kSemPressa), 0u);
  ASSERT_EQ(sessoes(maquina()).size(), 1u);
  // There is still one session and its name is unchanged; only the process that owns it is new.
  EXPECT_EQ(sessoes(maquina())[0].pid, (*segundo)->pid());

  // Killed, it leaves its session behind, as an event-tracing session outlives its consumer.
  (*segundo)->matar_arvore();
  EXPECT_TRUE((*segundo)->esperar(kSemPressa));
  ASSERT_EQ(sessoes(maquina()).size(), 1u);

  // Stopping a session that does not exist succeeds as well, and it must leave the one of another
  // name alone.
  const auto outra = rodar_ferramenta({"--session_name", "QuelmoGerador", "--terminate_existing_session"});
  EXPECT_EQ(outra.codigo, 0u);
  EXPECT_EQ(sessoes(maquina()).size(), 1u);
  const auto fim = rodar_ferramenta({"--session_name", "QuelmoOverlay", "--terminate_existing_session"});
  EXPECT_EQ(fim.codigo, 0u);
  EXPECT_TRUE(fim.saida.empty() && fim.erro.empty());
  EXPECT_TRUE(sessoes(maquina()).empty());
}

TEST_F(PresentMonSimulado, AoVivoTerminaQuandoOJogoFecha) {
  usar(com_jogo(jogo()));
  const std::uint32_t jogo_pid = pid_de(*pc_.plataforma, "Jogo.exe");
  so::PedidoDeProcesso p;
  p.programa = kPresentMon;
  p.argumentos = ao_vivo(jogo_pid, "QuelmoGerador");
  auto f = so::processos().iniciar(p);
  ASSERT_TRUE(f);
  std::string lido;
  // Fifty lines are read first, so the game closes in the middle of a capture and not before it
  // has begun.
  while (linhas_de(lido).size() < 50) {
    const auto parte = (*f)->ler_saida();
    // An empty read means that the tool ended too early. Without this check the loop would not
    // end.
    ASSERT_FALSE(parte.empty());
    lido += parte;
  }
  ASSERT_TRUE(maquina().mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // Taking the entry out of the table is all it takes to close the game here; the capture has to
    // notice it by itself.
    std::erase_if(e.processos, [&](const sim::ProcessoSimulado& x) { return x.pid == jogo_pid; });
    return {};
  }));
  for (auto parte = (*f)->ler_saida(); !parte.empty(); parte = (*f)->ler_saida()) lido += parte;
  EXPECT_EQ((*f)->esperar(kSemPressa), 0u);
  EXPECT_TRUE(sessoes(maquina()).empty());
  // The last row must be whole: an ending that cut it would leave a reader with a row short of
  // cells.
  EXPECT_TRUE(lido.ends_with("\r\n"));
}

// ---- Present events of the event-tracing session ----

std::mutex g_trava;
// Filled by the callback on the consumer's thread and read by the test, so both take g_trava. It
// lives outside the test because the callback is a plain function that gets nothing but the event.
std::vector<std::pair<std::uint32_t, std::int64_t>> g_eventos;

void anotar_evento(const so::RegistroDeEvento& r) {
  // A session may deliver other events too. Those with another id or provider are left out before
  // the lock is taken.
  if (r.id != 42 || !(r.provedor == sim::PROVEDOR_DXGI)) return;
  std::lock_guard g(g_trava);
  g_eventos.emplace_back(r.pid, r.carimbo);
}

TEST_F(PresentMonSimulado, EventosDePresentSaoOsQuadrosDoModeloNoMesmoRelogio) {
  auto m = jogo();
  m.gerador = "AMD AFMF";  // generated frames call no Present
  m.fps_da_segunda_cadeia = 10;
  // A slower clock: a consumer held up by a loaded host must not fall two machine seconds behind.
  usar(com_jogo(m).fator_do_relogio(10));
  const std::uint32_t jogo_pid = pid_de(*pc_.plataforma, "Jogo.exe");
  {
    std::lock_guard g(g_trava);
    // The list outlives the test, so events from an earlier repetition in the same process would
    // mix with these.
    g_eventos.clear();
  }
  ASSERT_TRUE(so::rastreamento().iniciar_sessao("QUELMO-Teste", {}));
  ASSERT_TRUE(so::rastreamento().habilitar_provedor("QUELMO-Teste", sim::PROVEDOR_DXGI, 4, 0));
  so::PedidoDeConsumo pedido;
  pedido.sessao = "QUELMO-Teste";
  // Raw stamps leave the event's time in counter ticks, the unit of apresentacao_qpc. Converted to
  // system time it would match no frame of the model.
  pedido.modo = so::MODO_TEMPO_REAL | so::MODO_REGISTRO_DE_EVENTO | so::MODO_CARIMBO_CRU;
  pedido.retorno = anotar_evento;
  auto trace = so::rastreamento().abrir(pedido);
  ASSERT_TRUE(trace);
  // processar returns only when the session ends, so it needs a thread of its own while the
  // machine's three seconds pass.
  std::thread consumidor([&] { (void)(*trace)->processar(); });
  so::relogio().dormir(3s);
  // Stopping the session is what lets processar return, so it must come before the join, which
  // would otherwise wait without end.
  ASSERT_TRUE(so::rastreamento().parar_sessao("QUELMO-Teste"));
  consumidor.join();

  std::vector<std::int64_t> vistos;
  {
    std::lock_guard g(g_trava);
    for (const auto& [pid, carimbo] : g_eventos) {
      EXPECT_EQ(pid, jogo_pid);
      vistos.push_back(carimbo);
    }
  }
  ASSERT_GT(vistos.size(), 300u);
  std::vector<std::int64_t> esperados;
  for (const auto& j : sim::jogos_em_execucao(maquina()))
    for (const auto& q : sim::quadros_do_jogo(j, vistos.front() - 1, vistos.back(), so::relogio().qpc_frequencia()))
      if (q.tipo == sim::TipoDoQuadroSimulado::Aplicacao) esperados.push_back(q.apresentacao_qpc);
  // Every event is one of the model's frames, stamped when it called Present, in order; the session
  // may drop a stretch a stalled consumer could not keep up with, as Windows does.
  EXPECT_TRUE(std::is_sorted(vistos.begin(), vistos.end()));
  // Membership is checked to the tick: an event may be missing, but none may carry a time the
  // model does not have.
  for (auto v : vistos) EXPECT_TRUE(std::binary_search(esperados.begin(), esperados.end(), v)) << v;
  // At least nine in ten expected frames must arrive. The products keep the comparison in whole
  // numbers: for 600 expected frames, 540 events pass and 539 do not.
  EXPECT_GE(vistos.size() * 10, esperados.size() * 9);
}

}  // namespace
}  // namespace quelmo::testes
