// The measured round: what each technology makes of the same presents, the readiness of a base,
// the fit with the monitor, and the round's order of checks over stand-in sources.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "frame_boost/medicao_de_geracao.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::testes {
namespace {

using namespace frame_boost;
using enum TecnologiaDeGeracao;
using B = BaseDaEstimativa;

// Each interval is exactly 1000 / fps, which gives perfectly even pacing. The 5.0 seconds are
// fixed and do not follow from n: 400 frames at 60 fps would last about 6.7 s.
QuadrosDoProcesso quadros_a(double fps, std::size_t n = 400) {
  return {fps, 5.0, std::vector<double>(n, 1000.0 / fps)};
}

QuadrosDaRodada so_do_jogo(QuadrosDoProcesso jogo) { return {std::move(jogo), std::nullopt}; }

// The load figures keep their defaults, because the readiness cases depend on the limit alone.
GargaloDaRodada gargalo_de(LimiteDeDesempenho l) {
  GargaloDaRodada g;
  g.limite = l;
  return g;
}

// Worked figures: the base's 58.34 rounds to 58.3 and 1000 / 58.3 gives 17.2 ms. DLSS presents
// already include generated frames, so 120 measured with factor 2 means 60 rendered. Smooth Motion
// shows 40.04 times 3, which is 120.1; starting from the rounded 40 would give 120.0.
TEST(MontarRodada, CadaTecnologiaDizDeOndeVemCadaNumero) {
  struct Caso {
    const char* nome;
    std::optional<TecnologiaDeGeracao> tecnologia;
    // The factor asked for, against the one the round ends up with in multiplicador: a base round
    // gives 1 whatever was asked, AFMF raises 1 to 2, and Lossless Scaling brings 6 down to 4.
    std::uint8_t pedido;
    QuadrosDaRodada q;
    std::uint8_t multiplicador;
    Valor renderizado, exibido;
    // The shown pacing can be the rendered one, when both come from the same presents, a separate
    // one, when a second process was measured, or absent, when the shown rate is just an estimate
    // or unknown.
    bool ritmo_exibido_igual, ritmo_exibido_presente;
    // Set when both processes gave a usable rate: 118.5 / 60 is 1.975, kept as 1.98. With the game
    // at zero there is nothing to divide by, so it stays empty.
    std::optional<double> medido;
    // The added delay is one held rendered frame, so it equals the render interval, 16.7 ms at 60
    // fps. A base round adds an estimated 0, and keeps that 0 even when its own interval is
    // unknown.
    Valor render_ms, acrescimo_ms;
  } casos[] = {
      {"base", std::nullopt, 3, so_do_jogo(quadros_a(58.34)), 1, Valor::medido(58.3), Valor::medido(58.3), true, true, std::nullopt,
       Valor::estimado(17.2, B::IntervaloDoQuadro), Valor::estimado(0, B::SemGeracao)},
      {"DLSS conta os gerados nos presents", DlssFg, 2, so_do_jogo(quadros_a(120)), 2,
       Valor::estimado(60, B::MedidoDivididoPeloMultiplicador), Valor::medido(120), true, true, std::nullopt,
       Valor::estimado(16.7, B::IntervaloDoQuadro), Valor::estimado(16.7, B::UmQuadroRetido)},
      // The factor is applied to the unrounded rate, then rounded.
      {"Smooth Motion estima o exibido", SmoothMotion, 3, so_do_jogo(quadros_a(40.04)), 3, Valor::medido(40),
       Valor::estimado(120.1, B::MedidoVezesMultiplicador), false, false, std::nullopt,
       Valor::estimado(25, B::IntervaloDoQuadro), Valor::estimado(25, B::UmQuadroRetido)},
      {"AFMF com fator 1 vira 2", Afmf, 1, so_do_jogo(quadros_a(50)), 2, Valor::medido(50),
       Valor::estimado(100, B::MedidoVezesMultiplicador), false, false, std::nullopt,
       Valor::estimado(20, B::IntervaloDoQuadro), Valor::estimado(20, B::UmQuadroRetido)},
      {"Lossless medido no seu processo", LosslessScaling, 6, {quadros_a(60), quadros_a(118.5)}, 4, Valor::medido(60),
       Valor::medido(118.5), false, true, 1.98, Valor::estimado(16.7, B::IntervaloDoQuadro),
       Valor::estimado(16.7, B::UmQuadroRetido)},
      {"gerador próprio que não apresentou nada", QUELMO, 2, so_do_jogo(quadros_a(60)), 2, Valor::medido(60),
       Valor::desconhecido(MotivoDoDesconhecido::GeradorSemQuadros), false, false, std::nullopt,
       Valor::estimado(16.7, B::IntervaloDoQuadro), Valor::estimado(16.7, B::UmQuadroRetido)},
      // A rate under 0.05 rounds to 0: no interval can be derived, and nothing measured over it.
      {"gerador sobre um jogo a zero", QUELMO, 2, {quadros_a(0.04, 1), quadros_a(60)}, 2, Valor::medido(0),
       Valor::medido(60), false, true, std::nullopt, Valor::desconhecido(MotivoDoDesconhecido::ExigeSensor),
       Valor::desconhecido(MotivoDoDesconhecido::ExigeSensor)},
      {"base a zero guarda o acréscimo nulo", std::nullopt, 0, so_do_jogo(quadros_a(0.04, 1)), 1, Valor::medido(0), Valor::medido(0),
       true, true, std::nullopt, Valor::desconhecido(MotivoDoDesconhecido::ExigeSensor), Valor::estimado(0, B::SemGeracao)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto r = montar_rodada(c.tecnologia, c.pedido, c.q);
    EXPECT_EQ(r.tecnologia, c.tecnologia);
    EXPECT_EQ(r.multiplicador, c.multiplicador);
    EXPECT_EQ(r.fps_renderizado, c.renderizado);
    EXPECT_EQ(r.fps_exibido, c.exibido);
    EXPECT_EQ(r.ritmo_exibido.has_value(), c.ritmo_exibido_presente);
    // A false flag skips the comparison; it does not claim that the two pacings differ.
    if (c.ritmo_exibido_igual) {
      EXPECT_EQ(r.ritmo_exibido, r.ritmo_renderizado);
    }
    EXPECT_EQ(r.multiplicador_medido, c.medido);
    EXPECT_EQ(r.latencia.renderizacao_ms, c.render_ms);
    EXPECT_EQ(r.latencia.acrescimo_da_geracao_ms, c.acrescimo_ms);
    // No technology changes these two: without a sensor the game's and the screen's share of the
    // latency stay unknown in every row.
    EXPECT_EQ(r.latencia.jogo_ms, Valor::desconhecido(MotivoDoDesconhecido::ExigeSensor));
    EXPECT_EQ(r.latencia.tela_ms, Valor::desconhecido(MotivoDoDesconhecido::ExigeSensor));
  }
}

TEST(MontarRodada, AmostraDosPrimeiros240EmDuasCasas) {
  QuadrosDaRodada q;
  q.jogo.fps = 60;
  q.jogo.segundos = 5.04;
  // Times rise by 1 ms per frame, so the two ends of the sample tell which slice was kept. Index
  // 239 holds 255.666, rounded to 255.67; a sample taken from the end of the list would start far
  // higher.
  for (int i = 0; i < 1000; ++i) q.jogo.tempos_ms.push_back(16.666 + i);
  const auto r = montar_rodada(std::nullopt, 0, q);
  ASSERT_EQ(r.amostra_ms.size(), 240u);
  EXPECT_DOUBLE_EQ(r.amostra_ms.front(), 16.67);
  EXPECT_DOUBLE_EQ(r.amostra_ms.back(), 255.67);
  EXPECT_DOUBLE_EQ(r.segundos, 5);
  // With fewer than 240 frames the sample is the whole list, without padding.
  q.jogo.tempos_ms.resize(10);
  EXPECT_EQ(montar_rodada(std::nullopt, 0, q).amostra_ms.size(), 10u);
}

// tecnologia is left unset, which makes this a base round, the kind avaliar_prontidao gives an
// answer for.
RodadaDeGeracao base_a(double fps, double consistencia, double picos, bool confiavel) {
  RodadaDeGeracao r;
  r.fps_renderizado = r.fps_exibido = Valor::medido(fps);
  r.ritmo_renderizado.consistencia = consistencia;
  r.ritmo_renderizado.picos_por_minuto = picos;
  r.ritmo_renderizado.confiavel = confiavel;
  return r;
}

// Irregular pacing lowers the level by one step and stops at NaoRecomendada. It takes a
// consistency below the limit or too many spikes: 65 counts and 70 does not, 10.1 spikes count and
// 10 do not. Reasons come in a fixed order: the base, then the pacing or the short sample, then
// the processor.
TEST(Prontidao, NivelEMotivosNaOrdem) {
  using enum NivelDeProntidao;
  using enum MotivoDeProntidao;
  // CpuUmNucleo and CpuTodos both add the processor reason, while a Gpu limit adds none.
  const GargaloDaRodada cpu = gargalo_de(LimiteDeDesempenho::CpuUmNucleo);
  const GargaloDaRodada gpu = gargalo_de(LimiteDeDesempenho::Gpu);
  struct Caso {
    const char* nome;
    RodadaDeGeracao r;
    // Zero stands for an unknown monitor. A base of 58 on 60 Hz needs no generation, and that
    // single reason replaces all the others; with 0 there is no ceiling, so 240 fps is still
    // judged by its base.
    std::uint32_t hz;
    std::optional<GargaloDaRodada> gargalo;
    ProntidaoDaGeracao esperada;
  } casos[] = {
      {"já no limite, mesmo irregular e preso ao processador", base_a(58, 40, 30, true), 60, cpu,
       {Desnecessaria, {JaNoLimiteDoMonitor}}},
      {"ideal e irregular cai para boa", base_a(72, 65, 0, true), 144, gpu, {Boa, {BaseIdeal, RitmoIrregular}}},
      {"picos demais também são irregulares", base_a(50, 95, 10.1, true), 144, std::nullopt, {Marginal, {BaseAceitavel, RitmoIrregular}}},
      {"dez picos ainda não", base_a(50, 70, 10, true), 144, std::nullopt, {Boa, {BaseAceitavel}}},
      {"baixa e irregular", base_a(40, 50, 0, true), 144, std::nullopt, {NaoRecomendada, {BaseBaixa, RitmoIrregular}}},
      {"muito baixa não desce mais", base_a(20, 50, 0, true), 144, std::nullopt, {NaoRecomendada, {BaseMuitoBaixa, RitmoIrregular}}},
      {"amostra curta mantém o nível", base_a(45, 10, 50, false), 144, cpu, {Boa, {BaseAceitavel, AmostraCurta, LimitadoPeloProcessador}}},
      {"sem monitor não há teto", base_a(240, 95, 0, true), 0, gargalo_de(LimiteDeDesempenho::CpuTodos),
       {Excelente, {BaseIdeal, LimitadoPeloProcessador}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The comparison covers the reasons and their order as well as the level. In the short sample
    // row, consistency 10 and 50 spikes are ignored because the sample is not reliable.
    EXPECT_EQ(avaliar_prontidao(c.r, c.hz, c.gargalo), c.esperada);
  }
  auto com_geracao = base_a(60, 95, 0, true);
  // Readiness is about a base without generation, so a round that already has a technology gets no
  // answer, even with good figures.
  com_geracao.tecnologia = DlssFg;
  EXPECT_FALSE(avaliar_prontidao(com_geracao, 144, cpu));
}

// The suggested cap leaves a margin of 3 % of the refresh rate, at least 3 Hz, then divides by the
// factor and rounds down. For 144 Hz that is 139.68, so 139 alone and 69 with factor 2; for 60 Hz
// it is 57. With factor 3 that leaves 19, under the minimum of 20, so nothing is suggested.
TEST(CasarComATela, CasamentoELimiteSugerido) {
  using enum CasamentoComOMonitor;
  const auto rodada = [](Valor exibido, std::uint8_t m) {
    RodadaDeGeracao r;
    r.fps_exibido = exibido;
    r.multiplicador = m;
    return r;
  };
  // With no shown rate there is nothing to match against the monitor, yet the cap still comes out,
  // since it needs just the refresh rate and the factor: 69 for 144 Hz and 2.
  const Valor sem_quadros = Valor::desconhecido(MotivoDoDesconhecido::GeradorSemQuadros);
  struct Caso {
    const char* nome;
    RodadaDeGeracao r;
    std::uint32_t hz;
    TelaDaRodada esperada;
  } casos[] = {
      {"acima", rodada(Valor::medido(150), 1), 144, {AcimaDoMonitor, 139}},
      {"no limite", rodada(Valor::medido(140), 2), 144, {NoLimite, 69}},
      {"abaixo", rodada(Valor::estimado(120, BaseDaEstimativa::MedidoVezesMultiplicador), 2), 144, {AbaixoDoMonitor, 69}},
      {"240 com 4", rodada(Valor::medido(200), 4), 240, {AbaixoDoMonitor, 58}},
      {"60 na base", rodada(Valor::medido(57), 1), 60, {NoLimite, 57}},
      {"60 com 3 fica abaixo de 20", rodada(Valor::medido(57), 3), 60, {NoLimite, std::nullopt}},
      {"60 com 4", rodada(Valor::medido(57), 4), 60, {NoLimite, std::nullopt}},
      // 3 % of 100 is exactly 3.
      {"100 Hz", rodada(Valor::medido(90), 1), 100, {AbaixoDoMonitor, 97}},
      {"gerador sem quadros ainda sugere", rodada(sem_quadros, 2), 144, {MonitorDesconhecido, 69}},
      {"monitor desconhecido", rodada(Valor::medido(90), 1), 0, {MonitorDesconhecido, std::nullopt}},
      {"monitor minúsculo", rodada(Valor::medido(2), 1), 2, {NoLimite, std::nullopt}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(casar_com_a_tela(c.r, c.hz), c.esperada);
  }
}

// Stand-in sources that record what the round asked.
struct Fontes {
  std::vector<std::string> procurados;
  // Empty both before any capture and when the round asked for no second process, so read it
  // together with segundos_pedidos.
  std::optional<medicao::SegundoProcesso> segundo_pedido;
  // Zero means medir_quadros was not called: a round that does measure asks for at least 5
  // seconds.
  std::uint64_t segundos_pedidos = 0;
  // Atomic because the load sampler can still be running on another thread while the test reads
  // it.
  std::atomic<bool> carga_terminou{false};
  std::optional<std::uint32_t> pid_do_gerador;
  bool lossless_aberto = true;
  // The default load is limited by the processor, so a successful round carries that reason unless
  // a test clears this.
  std::optional<GargaloDaRodada> carga = GargaloDaRodada{LimiteDeDesempenho::CpuTodos, 90, 100, 40, 3000, 8192};
  std::chrono::milliseconds demora_da_carga{0};
  Resultado<medicao::QuadrosDetalhados> quadros = medicao::QuadrosDetalhados{};

  // The closures hold this, so the Fontes object must outlive every call made through them,
  // including a sampler still running after the round has answered.
  FontesDaRodada ligar() {
    FontesDaRodada f;
    f.achar_processo = [this](std::string_view t) -> std::optional<ProcessoDaRodada> {
      procurados.emplace_back(t);
      // The round looks for Lossless Scaling through the same lookup as the game, and
      // lossless_aberto decides whether it is found.
      if (t == "losslessscaling") return lossless_aberto ? std::optional(ProcessoDaRodada{77, "losslessscaling.exe"}) : std::nullopt;
      if (t == "cyber") return ProcessoDaRodada{42, "cyberpunk2077.exe"};
      // Any other text, such as "valorant", finds nothing, which gives the missing game case.
      return std::nullopt;
    };
    f.pid_do_gerador_gerando = [this] { return pid_do_gerador; };
    f.amostrar_carga = [this](std::uint64_t) {
      // The sleep uses the platform's clock, which the simulated machine supplies. With the
      // default of zero no clock is touched, so most tests here need no machine.
      if (demora_da_carga.count()) so::relogio().dormir(demora_da_carga);
      // Set after the sleep, so false means that the sampler has not finished its wait.
      carga_terminou = true;
      return carga;
    };
    f.medir_quadros = [this](std::uint32_t, std::string, std::optional<medicao::SegundoProcesso> s, std::uint64_t seg) {
      // The request is recorded before the configured result is returned, so it can be inspected
      // even when that result is a failure.
      segundo_pedido = s;
      segundos_pedidos = seg;
      return quadros;
    };
    return f;
  }
};

// 400 even frames are enough for the pacing to count as reliable, so the short sample reason does
// not appear in the rounds built from this.
medicao::QuadrosDetalhados capturados(double fps, std::optional<double> do_segundo) {
  medicao::QuadrosDetalhados q;
  q.medido.fps = fps;
  q.medido.segundos = 5;
  q.medido.tempos_ms.assign(400, 1000 / fps);
  if (do_segundo) {
    q.segundo.emplace();
    q.segundo->fps = *do_segundo;
    q.segundo->tempos_ms.assign(800, 1000 / *do_segundo);
  }
  return q;
}

// Each row leaves a later check failing or irrelevant: in the first, both the game and the
// generator are missing and the game's message must win. In the last, a generator pid of 9 is
// present and must not stand in for a closed Lossless Scaling.
TEST(MedirRodada, FalhasNaOrdemDasVerificacoes) {
  struct Caso {
    const char* nome;
    std::string processo;
    std::optional<TecnologiaDeGeracao> tecnologia;
    std::optional<std::uint32_t> pid_do_gerador;
    bool lossless_aberto;
    std::string erro;
  } casos[] = {
      {"o jogo é procurado antes do gerador", "valorant", QUELMO, std::nullopt, true,
       "Não encontrei nenhum processo com valorant no nome. Abra o jogo antes de medir."},
      {"gerador parado", "cyber", QUELMO, std::nullopt, true, std::string(GERADOR_DO_QUELMO_DESLIGADO)},
      {"Lossless fechado", "cyber", LosslessScaling, 9, false, std::string(LOSSLESS_FECHADO)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Fontes f;
    f.pid_do_gerador = c.pid_do_gerador;
    f.lossless_aberto = c.lossless_aberto;
    // The request holds the search text, the seconds, the refresh rate, the technology and the
    // factor, in that order.
    const auto r = medir_rodada_de_geracao({c.processo, 10, 144, c.tecnologia, 2}, f.ligar());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.erro);
    EXPECT_EQ(f.segundos_pedidos, 0u) << "nothing was measured";
  }
}

// The requested seconds are held between 5 and 60: 2 becomes 5, 600 becomes 60, and 6 and 10 pass
// unchanged.
TEST(MedirRodada, SegundoProcessoESegundosPorTecnologia) {
  struct Caso {
    const char* nome;
    std::optional<TecnologiaDeGeracao> tecnologia;
    std::uint64_t segundos, medidos;
    std::optional<std::uint32_t> segundo_pid;
    std::string segundo_nome;
  } casos[] = {
      {"base curta", std::nullopt, 2, 5, std::nullopt, ""},
      {"DLSS longa", DlssFg, 600, 60, std::nullopt, ""},
      {"gerador próprio sob o nome do programa", QUELMO, 10, 10, 4242, "quelmo"},
      {"Lossless pelo processo achado", LosslessScaling, 6, 6, 77, "losslessscaling.exe"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Fontes f;
    f.pid_do_gerador = 4242;
    f.quadros = capturados(60, 120);
    const auto r = medir_rodada_de_geracao({"cyber", c.segundos, 144, c.tecnologia, 2}, f.ligar());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(f.segundos_pedidos, c.medidos);
    EXPECT_EQ(f.segundo_pedido.has_value(), c.segundo_pid.has_value());
    // The program's own generator is identified by the pid its query gives, under a fixed name,
    // while Lossless Scaling takes both pid and name from the lookup. In both cases the shown rate
    // is the second process's 120, measured and not multiplied.
    if (c.segundo_pid) {
      EXPECT_EQ(f.segundo_pedido->pid, *c.segundo_pid);
      EXPECT_EQ(f.segundo_pedido->nome, c.segundo_nome);
      EXPECT_EQ(r->rodada.fps_exibido, Valor::medido(120));
    } else {
      // A second process the round did not ask for is not the generator.
      EXPECT_FALSE(r->rodada.multiplicador_medido);
    }
  }
}

TEST(MedirRodada, CargaDuranteOsMesmosSegundos) {
  Fontes f;
  f.quadros = capturados(72, std::nullopt);
  auto r = medir_rodada_de_geracao({"cyber", 5, 144, std::nullopt, 0}, f.ligar());
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(r->gargalo);
  EXPECT_TRUE(r->gargalo->cpu_limitada);
  // The processor reason is appended last, so back() finds it whatever the base gave.
  EXPECT_EQ(r->prontidao->motivos.back(), MotivoDeProntidao::LimitadoPeloProcessador);

  // An empty reading takes away the bottleneck and the reason that came from it. The frames are
  // the same, so BaseIdeal is all that remains.
  f.carga.reset();
  r = medir_rodada_de_geracao({"cyber", 5, 144, std::nullopt, 0}, f.ligar());
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->gargalo) << "a failed load reading leaves the round standing";
  EXPECT_EQ(r->prontidao->motivos, (std::vector{MotivoDeProntidao::BaseIdeal}));
}

// The sampler and the wait for it both run on the machine's clock: 200 s of load outlast a 5 s wait
// however fast that clock runs against the host's.
TEST(MedirRodada, CapturaQueFalhaNaoEsperaACarga) {
  auto pc = so::simulado::MaquinaDeTeste().criar();
  // The sampler sleeps on this machine's clock and may outlive the round, so the guard has to stay
  // in place until the last wait below.
  so::GuardaDePlataforma guarda(pc.plataforma);
  auto f = std::make_unique<Fontes>();
  // The capture fails at once while the load would take 200 s, so a round that joined its sampler
  // before answering would find carga_terminou already true.
  f->quadros = falha("Já existe uma medição de quadros em andamento.");
  f->demora_da_carga = std::chrono::seconds(200);
  const auto r = medir_rodada_de_geracao({"cyber", 5, 144, std::nullopt, 0}, f->ligar());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Já existe uma medição de quadros em andamento.");
  EXPECT_FALSE(f->carga_terminou) << "the round answered while the sampler still ran";
  // False means that a sampler is still running when the wait ends. A wait of zero just asks,
  // without waiting.
  EXPECT_FALSE(esperar_amostradores_soltos(std::chrono::milliseconds(0)));
  EXPECT_FALSE(esperar_amostradores_soltos(std::chrono::seconds(5)));
  // Once this returns true the sampler is done with f, which is destroyed at the end of the test.
  ASSERT_TRUE(esperar_amostradores_soltos(std::chrono::seconds(1000)));
  EXPECT_TRUE(f->carga_terminou);
}

TEST(MedicaoDeGeracao, EscritaComAsQuatroChaves) {
  Fontes f;
  f.quadros = capturados(72, std::nullopt);
  const auto r = medir_rodada_de_geracao({"cyber", 5, 144, std::nullopt, 0}, f.ligar());
  ASSERT_TRUE(r) << r.error();
  // The load figures were given as whole numbers and are written as decimals, 90 as 90.0, because
  // the fields are floating point.
  const auto j = json::escrever(*r);
  EXPECT_EQ(json::escrever_json_compacto(j["prontidao"]), R"({"nivel":"Excelente","motivos":["BaseIdeal","LimitadoPeloProcessador"]})");
  EXPECT_EQ(json::escrever_json_compacto(j["gargalo"]),
            R"({"limite":"CpuTodos","cpu_total":90.0,"cpu_max_core":100.0,"gpu_percent":40.0,"vram_used_mb":3000.0,)"
            R"("vram_total_mb":8192.0,"cpu_limitada":true})");
  // 72 fps on 144 Hz is below the monitor, and a base round has factor 1, so the suggestion is the
  // undivided 139.
  EXPECT_EQ(json::escrever_json_compacto(j["tela"]), R"({"casamento":"AbaixoDoMonitor","limite_sugerido":139})");
  std::vector<std::string> chaves;
  for (const auto& [k, v] : j.items()) chaves.push_back(k);
  // Comparing vectors pins the order of the keys as well as their names.
  EXPECT_EQ(chaves, (std::vector<std::string>{"rodada", "prontidao", "gargalo", "tela"}));
}

}  // namespace
}  // namespace quelmo::testes
