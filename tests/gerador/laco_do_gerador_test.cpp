// The main loop over a simulated game that presents 60 frames a second in a borderless window on a 144 Hz display.
#include <gtest/gtest.h>

#include <chrono>

#include "gerador/ciclo_de_vida.hpp"
#include "gerador/controlador.hpp"
#include "gerador/laco_do_gerador.hpp"
#include "so/plataforma.hpp"
#include "so/simulado/estado_janelas.hpp"
#include "so/simulado/hardware_simulado.hpp"
#include "so/simulado/janela_do_gerador_simulada.hpp"
#include "so/simulado/maquina.hpp"
#include "so/simulado/maquina_de_teste.hpp"

namespace quelmo::gerador {
namespace {

namespace sim = so::simulado;
using namespace std::chrono_literals;

TEST(ParteVisivel, CortaPeloMonitor) {
  const so::Retangulo monitor{0, 0, 1920, 1080};
  struct Caso {
    AreaDoGerador cliente;
    std::optional<AreaDoGerador> esperado;
  };
  for (const Caso& c : {Caso{{0, 0, 1920, 1080}, AreaDoGerador{0, 0, 1920, 1080}},
                        Caso{{1600, 900, 1280, 720}, std::nullopt},            // 320 × 180 visible
                        Caso{{1500, -100, 1280, 720}, AreaDoGerador{1500, 0, 420, 620}},
                        Caso{{1600, 880, 1280, 720}, AreaDoGerador{1600, 880, 320, 200}},
                        Caso{{-2000, 0, 1280, 720}, std::nullopt}})
    EXPECT_EQ(parte_visivel(c.cliente, monitor), c.esperado) << c.cliente.x << "," << c.cliente.y;
}

TEST(RetanguloDaCaptura, SegueOGiroDaSaida) {
  const AreaDoGerador v{100, 50, 800, 600};
  struct Caso {
    so::GiroDaSaida giro;
    AreaDoGerador esperado;
  };
  for (const Caso& c : {Caso{so::GiroDaSaida::Nenhum, {100, 50, 800, 600}},
                        Caso{so::GiroDaSaida::G90, {50, 1920 - 100 - 800, 600, 800}},
                        Caso{so::GiroDaSaida::G180, {1920 - 100 - 800, 1080 - 50 - 600, 800, 600}},
                        Caso{so::GiroDaSaida::G270, {1080 - 50 - 600, 100, 600, 800}}})
    EXPECT_EQ(retangulo_da_captura(v, 1920, 1080, c.giro), c.esperado) << static_cast<int>(c.giro);
}

// The machine's clock runs at twice real time only: the loop has 8 ms of real time per game frame, room
// enough on a loaded 2-core machine for it to take every frame the game presents.
class LacoSobreUmJogo : public ::testing::Test {
 protected:
  void SetUp() override {
    definir_laco_do_gerador({});
    pc_ = sim::MaquinaDeTeste().fator_do_relogio(fator_do_relogio_).criar();
    guarda_.emplace(pc_.plataforma);
    sim::HardwareSimulado h = sim::ler_hardware(*pc_.maquina);
    h.telas.resize(1);
    h.telas[0].atual = so::ModoDeTela{1920, 1080, 32, 144, 0, 0};
    h.telas[0].modos = {*h.telas[0].atual};
    ASSERT_TRUE(sim::definir_hardware(*pc_.maquina, h));
    dispositivo_ = h.telas[0].dispositivo;
    const std::int64_t t = so::relogio().utc_ns();
    ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      pid_ = sim::abrir_programa_com_janela(e, "fivem.exe", "C:\\FiveM\\FiveM.exe", t, 60, {0, 0, 1920, 1080}, true);
      sim::ModeloDeQuadros m;
      m.processo = "fivem.exe";
      m.limite_fps = 60;
      m.engasgos_por_minuto = 0;
      e.quadros.jogos.push_back(m);
      return {};
    }));
  }
  void TearDown() override { parar_o_gerador(); }

  // The set-up (the card, its textures, the measurement sessions) takes its own time before the loop runs.
  static void esperar_gerando() {
    for (int i = 0; i < 80 && estado_do_gerador().situacao != SituacaoDoGerador::Gerando; ++i)
      so::relogio().dormir(100ms);
  }

  std::vector<sim::EventoDaJanelaDoGerador> eventos() {
    return dynamic_cast<sim::JanelasDoGeradorSimuladas&>(*so::plataforma().janela_do_gerador).eventos();
  }

  double fator_do_relogio_ = 2;
  sim::MaquinaPronta pc_;
  std::optional<so::GuardaDePlataforma> guarda_;
  std::uint32_t pid_ = 0;
  std::string dispositivo_;
};

TEST_F(LacoSobreUmJogo, GeraSobreAJanelaEParaQuandoOJogoFecha) {
  PedidoDoGerador p;
  p.jogo = "fivem";
  p.multiplicador = 3;
  ASSERT_TRUE(ligar_o_gerador(p));
  esperar_gerando();
  so::relogio().dormir(3s);
  const auto e = estado_do_gerador();
  EXPECT_EQ(e.situacao, SituacaoDoGerador::Gerando);
  EXPECT_EQ(e.area, (AreaDoGerador{0, 0, 1920, 1080}));
  EXPECT_EQ(e.hz, 144u);
  EXPECT_GT(e.contadores.reais, 100u);
  EXPECT_GT(e.fps_reais, 40.0);
  EXPECT_LE(e.fps_reais, 70.0);
  EXPECT_GT(e.sessao.segundos, 1.0);
  // floor(1.03 × 144 / r) = 2 under the ceiling of 3 for any r from 50 to 74.
  EXPECT_EQ(e.multiplicador, 2) << e.fps_reais << " " << e.contadores.reais;
  EXPECT_TRUE(gerador_gerando_agora());

  ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& m) -> so::ResultadoDoSo<void> {
    sim::fechar_processo(m, pid_);
    return {};
  }));
  so::relogio().dormir(3s);
  const auto fim = estado_do_gerador();
  EXPECT_EQ(fim.situacao, SituacaoDoGerador::Erro);
  EXPECT_EQ(fim.erro, ERRO_O_JOGO_FECHOU);
  EXPECT_FALSE(gerador_gerando_agora());

  // The output window opened over the game, showed, presented real and generated frames and closed.
  using Tipo = sim::EventoDaJanelaDoGerador::Tipo;
  const auto ev = eventos();
  ASSERT_GE(ev.size(), 3u);
  EXPECT_EQ(ev.front().tipo, Tipo::Abriu);
  EXPECT_EQ(ev.front().area, (so::Retangulo{0, 0, 1920, 1080}));
  EXPECT_EQ(ev.back().tipo, Tipo::Fechou);
  std::uint64_t gerados = 0, reais = 0;
  bool mostrou = false;
  for (const auto& x : ev) {
    mostrou = mostrou || x.tipo == Tipo::Mostrou;
    if (x.tipo != Tipo::Apresentou) continue;
    if (!x.gerado) {
      ++reais;
      continue;
    }
    ++gerados;
    // Multiplier 3 at first (t 1/3 and 2/3), then 2 (t 1/2).
    EXPECT_TRUE(x.t == 1.0f / 3 || x.t == 0.5f || x.t == 2.0f / 3) << x.t;
  }
  EXPECT_TRUE(mostrou);
  EXPECT_GT(gerados, 0u);
  EXPECT_GT(reais, 0u);
  // Every generated frame the status counted reached the window.
  EXPECT_LE(fim.contadores.gerados, gerados);
  EXPECT_GT(fim.contadores.gerados, 0u);
  EXPECT_LE(fim.contadores.gerados, 2 * fim.contadores.reais);
}

// The program's own PresentMon session sees the output window's presents: what reached the screen two
// seconds long, five seconds ago, is what the window presented then.
TEST_F(LacoSobreUmJogo, ExibidosSaoAsApresentacoesDaJanela) {
  PedidoDoGerador p;
  p.jogo = "fivem";
  p.multiplicador = 2;
  ASSERT_TRUE(ligar_o_gerador(p));
  esperar_gerando();
  for (int i = 0; i < 300 && !estado_do_gerador().fps_exibidos; ++i) so::relogio().dormir(100ms);
  so::relogio().dormir(4s);
  const auto e = estado_do_gerador();
  ASSERT_EQ(e.situacao, SituacaoDoGerador::Gerando);
  ASSERT_TRUE(e.fps_exibidos);
  EXPECT_GT(e.sessao.segundos_exibidos, 0.0);
  // The window's presents over the seconds the figure may have looked at.
  const auto ev = eventos();
  ASSERT_FALSE(ev.empty());
  const double fim = ev.back().quando;
  const auto apresentadas = std::count_if(ev.begin(), ev.end(), [&](const sim::EventoDaJanelaDoGerador& x) {
    return x.tipo == sim::EventoDaJanelaDoGerador::Tipo::Apresentou && x.quando >= fim - 9 && x.quando < fim - 4;
  });
  const double taxa = static_cast<double>(apresentadas) / 5;
  EXPECT_GT(taxa, 60.0);
  EXPECT_NEAR(*e.fps_exibidos, taxa, 0.3 * taxa);
}

// Scaling draws the generator's own cursor: the system one is hidden exactly while the window shows,
// and given back with the Magnification API when the session ends.
TEST_F(LacoSobreUmJogo, EscalaEscondeOCursorDoSistemaSoEnquantoAJanelaAparece) {
  const auto janelas = [&] { return pc_.maquina->consultar([](const sim::EstadoDaMaquina& e) { return e.janelas; }); };
  PedidoDoGerador p;
  p.jogo = "fivem";
  p.multiplicador = 2;
  p.escala = NivelDeEscala::Desempenho;
  ASSERT_TRUE(ligar_o_gerador(p));
  esperar_gerando();
  ASSERT_EQ(estado_do_gerador().situacao, SituacaoDoGerador::Gerando) << estado_do_gerador().erro.value_or("");
  ASSERT_TRUE(estado_do_gerador().ampliada);
  for (int i = 0; i < 50 && !janelas().cursor_escondido; ++i) so::relogio().dormir(100ms);
  EXPECT_TRUE(janelas().lupa);
  EXPECT_TRUE(janelas().cursor_escondido);
  // Another window in front: the generator's window hides, the system cursor comes back.
  ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    (void)sim::abrir_programa_com_janela(e, "notepad.exe", "C:\\Windows\\notepad.exe", so::relogio().utc_ns(), 60,
                                         {10, 10, 400, 300}, true);
    return {};
  }));
  for (int i = 0; i < 50 && janelas().cursor_escondido; ++i) so::relogio().dormir(100ms);
  EXPECT_FALSE(janelas().cursor_escondido);
  parar_o_gerador();
  EXPECT_FALSE(janelas().lupa);
  EXPECT_FALSE(janelas().cursor_escondido);
}

TEST_F(LacoSobreUmJogo, MinimizadoRefazOLaco) {
  PedidoDoGerador p;
  p.jogo = "fivem";
  ASSERT_TRUE(ligar_o_gerador(p));
  esperar_gerando();
  ASSERT_EQ(estado_do_gerador().situacao, SituacaoDoGerador::Gerando);
  const std::uint64_t janela = so::janelas()->em_primeiro_plano();
  so::janelas()->mostrar(janela, so::Janelas::Mostrar::Minimizar);
  so::relogio().dormir(2s);
  const auto e = estado_do_gerador();
  EXPECT_EQ(e.situacao, SituacaoDoGerador::ProcurandoJanela);
  EXPECT_EQ(e.refeitas, 1u);
}

// Each mode change loses the duplication; the third within 90 s is the old exclusive full screen.
TEST_F(LacoSobreUmJogo, TrocasDeModoRefazemEATerceiraEncerra) {
  PedidoDoGerador p;
  p.jogo = "fivem";
  ASSERT_TRUE(ligar_o_gerador(p));
  for (std::uint32_t hz : {60u, 144u, 60u}) {
    for (int i = 0; i < 40 && estado_do_gerador().situacao != SituacaoDoGerador::Gerando; ++i)
      so::relogio().dormir(250ms);
    ASSERT_EQ(estado_do_gerador().situacao, SituacaoDoGerador::Gerando) << hz;
    sim::HardwareSimulado h = sim::ler_hardware(*pc_.maquina);
    h.telas[0].atual->hz = hz;
    ASSERT_TRUE(sim::definir_hardware(*pc_.maquina, h));
    so::relogio().dormir(1s);
  }
  so::relogio().dormir(1s);
  const auto e = estado_do_gerador();
  EXPECT_EQ(e.situacao, SituacaoDoGerador::Erro);
  EXPECT_EQ(e.erro, ERRO_TELA_CHEIA_EXCLUSIVA);
  EXPECT_EQ(e.refeitas, 2u);
}

TEST_F(LacoSobreUmJogo, CapturaRecusadaEncerraComOTextoDaCaptura) {
  ASSERT_TRUE(pc_.maquina->anotar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    sim::RegraDeFalha r;
    r.operacao = "captura.duplicar";
    r.efeito.tipo = sim::EfeitoDeFalha::Tipo::Codigo;
    r.efeito.codigo = so::ERRO_DXGI_INDISPONIVEL;
    e.falhas.push_back(r);
    return {};
  }));
  PedidoDoGerador p;
  p.jogo = "fivem";
  ASSERT_TRUE(ligar_o_gerador(p));
  so::relogio().dormir(2s);
  EXPECT_EQ(estado_do_gerador().erro,
            "Outros programas já capturam esta tela no limite do Windows (OBS, Discord, gravadores). Feche um deles e "
            "ligue de novo.");
}

// The generator's window costs the game 8 % of its rate while it shows (the operator's `gerador custo 8`):
// the guard's three comparisons put it in light mode, three more turn it off. The clock runs at four
// times real time, as the guard's rounds take about 80 s of the machine's.
class GuardaSobreUmJogo : public LacoSobreUmJogo {
 protected:
  GuardaSobreUmJogo() { fator_do_relogio_ = 4; }
};

TEST_F(GuardaSobreUmJogo, CustoDaJanelaLevaAoModoLeveEDepoisDesliga) {
  ASSERT_TRUE(pc_.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.quadros.custo_do_gerador_pct = 8;
    return {};
  }));
  PedidoDoGerador p;
  p.jogo = "fivem";
  p.multiplicador = 2;
  ASSERT_TRUE(ligar_o_gerador(p));
  bool leve = false;
  for (int i = 0; i < 2400; ++i) {
    const auto e = estado_do_gerador();
    leve = leve || e.leve;
    if (e.situacao == SituacaoDoGerador::DesligadoPorPerdaDeFps || e.situacao == SituacaoDoGerador::Erro) break;
    so::relogio().dormir(100ms);
  }
  const auto e = estado_do_gerador();
  EXPECT_TRUE(leve);
  ASSERT_EQ(e.situacao, SituacaoDoGerador::DesligadoPorPerdaDeFps) << e.erro.value_or("");
  ASSERT_TRUE(e.razao_fps);
  EXPECT_NEAR(*e.razao_fps, 0.92, 0.03);
}

}  // namespace
}  // namespace quelmo::gerador
