// The main loop over a simulated game that presents 60 frames a second in a borderless window on a 144 Hz display.
#include <gtest/gtest.h>

#include <chrono>

#include "acesso/programas.hpp"
#include "casos_do_gerador/placa_com_papeis.hpp"
#include "gerador/ciclo_de_vida.hpp"
#include "gerador/controlador.hpp"
#include "gerador/encaixe.hpp"
#include "gerador/laco_do_gerador.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/quadros/janela_do_gerador_simulada.hpp"
#include "simulado/quadros/placa_gravadora.hpp"
#include "simulado/telas/estado_janelas.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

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
    pc_ = sim::MaquinaDeTeste().fator_do_relogio(fator_do_relogio_).opcoes(opcoes_).criar();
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

  // The generator on the game, left the time it takes to start generating.
  static void gerar(std::uint8_t multiplicador = 2, std::optional<NivelDeEscala> escala = {}) {
    PedidoDoGerador p;
    p.jogo = "fivem";
    p.multiplicador = multiplicador;
    p.escala = escala;
    ASSERT_TRUE(ligar_o_gerador(p));
    esperar_gerando();
  }

  std::vector<sim::EventoDaJanelaDoGerador> eventos() {
    return dynamic_cast<sim::JanelasDoGeradorSimuladas&>(*so::plataforma().janela_do_gerador).eventos();
  }

  // The log lines since the machine began that hold `texto`.
  static std::size_t linhas_do_log_com(std::string_view texto) {
    const auto c = base::caminho_do_log();
    const auto t = c ? so::arquivos().ler(*c) : so::ResultadoDoSo<std::string>(std::unexpected(0u));
    std::size_t n = 0;
    for (std::size_t i = t ? t->find(texto) : std::string::npos; i != std::string::npos; i = t->find(texto, i + 1)) ++n;
    return n;
  }

  double fator_do_relogio_ = 2;
  sim::OpcoesDaPlataforma opcoes_;
  sim::MaquinaPronta pc_;
  std::optional<so::GuardaDePlataforma> guarda_;
  std::uint32_t pid_ = 0;
  std::string dispositivo_;
};

TEST_F(LacoSobreUmJogo, GeraSobreAJanelaEParaQuandoOJogoFecha) {
  ASSERT_NO_FATAL_FAILURE(gerar(3));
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
  ASSERT_NO_FATAL_FAILURE(gerar());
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
  ASSERT_NO_FATAL_FAILURE(gerar(2, NivelDeEscala::Desempenho));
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
  ASSERT_NO_FATAL_FAILURE(gerar());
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

// DuplicateOutput1 goes first, with the formats the switches ask for; what it refuses either ends the
// run with the capture's text or falls back to the old duplication, which sees an HDR desktop in 8 bits.
TEST_F(LacoSobreUmJogo, DuplicacaoNovaComFormatosEAQuedaParaAAntiga) {
  const std::string queda = "gerador: DuplicateOutput1 recusou (" +
                            acesso::texto_do_erro_do_so(so::ERRO_DXGI_NAO_SUPORTADO) + "); vai pela captura antiga";
  struct Caso {
    const char* nome;
    bool hdr;
    const char* chave;  // an environment switch set to "1", or none
    std::optional<so::CodigoDoSo> recusa_da_nova;
    bool hdr_esperado;
    bool com_a_linha;
    std::optional<std::string> erro;
    bool integrada = false;  // the display on a 512 MiB card beside an 8 GiB one
  };
  const Caso casos[] = {
      {"tela HDR pela nova", true, nullptr, {}, true, false, {}},
      {"tela SDR pela nova", false, nullptr, {}, false, false, {}},
      {"FP16 pedido numa tela SDR", false, "QUELMO_FG_FP16", {}, true, false, {}},
      // Were the newer call tried, the busy display would end the run.
      {"captura antiga forçada", true, "QUELMO_FG_CAPTURA_ANTIGA", so::ERRO_DXGI_INDISPONIVEL, false, false, {}},
      {"saída sem a interface nova", true, nullptr, so::ERRO_SEM_INTERFACE, false, false, {}},
      {"recusa numa placa dedicada", true, nullptr, so::ERRO_DXGI_NAO_SUPORTADO, false, true, {}},
      {"tela ocupada", false, nullptr, so::ERRO_DXGI_INDISPONIVEL, false, false,
       mensagem_do_erro_de_captura(so::ERRO_DXGI_INDISPONIVEL, "")},
      {"recusa numa placa integrada", true, nullptr, so::ERRO_DXGI_NAO_SUPORTADO, false, false,
       mensagem_do_erro_de_captura(so::ERRO_DXGI_NAO_SUPORTADO, ""), true},
  };
  const auto placas = sim::ler_hardware(*pc_.maquina).placas;
  ASSERT_FALSE(placas.empty());
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    sim::HardwareSimulado h = sim::ler_hardware(*pc_.maquina);
    h.telas[0].hdr = c.hdr;
    h.telas[0].placa = 0;
    h.placas = placas;
    if (c.integrada) {
      h.placas.resize(1);
      sim::PlacaSimulada grande = h.placas[0];
      grande.nome += " (a outra)";
      grande.memoria_bytes = 8ull << 30;
      h.placas[0].memoria_bytes = 512ull << 20;
      h.placas.push_back(grande);
    }
    ASSERT_TRUE(sim::definir_hardware(*pc_.maquina, h));
    ASSERT_TRUE(pc_.maquina->anotar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      std::erase_if(e.falhas, [](const sim::RegraDeFalha& r) { return r.operacao == "captura.duplicar1"; });
      if (c.recusa_da_nova) {
        sim::RegraDeFalha r;
        r.operacao = "captura.duplicar1";
        r.efeito.tipo = sim::EfeitoDeFalha::Tipo::Codigo;
        r.efeito.codigo = *c.recusa_da_nova;
        e.falhas.push_back(r);
      }
      return {};
    }));
    for (const char* k : {"QUELMO_FG_FP16", "QUELMO_FG_CAPTURA_ANTIGA"})
      so::sistema().definir_ambiente(k, c.chave && std::string_view(k) == c.chave ? std::optional<std::string_view>("1")
                                                                                : std::nullopt);
    const std::size_t linhas_antes = linhas_do_log_com(queda);
    PedidoDoGerador p;
    p.jogo = "fivem";
    ASSERT_TRUE(ligar_o_gerador(p));
    for (int i = 0; i < 80; ++i) {
      const auto s = estado_do_gerador().situacao;
      if (s == SituacaoDoGerador::Gerando || s == SituacaoDoGerador::Erro) break;
      so::relogio().dormir(100ms);
    }
    const auto e = estado_do_gerador();
    parar_o_gerador();
    if (c.erro) {
      EXPECT_EQ(e.situacao, SituacaoDoGerador::Erro);
      EXPECT_EQ(e.erro, c.erro);
    } else {
      EXPECT_EQ(e.situacao, SituacaoDoGerador::Gerando) << e.erro.value_or("");
      EXPECT_EQ(e.hdr, c.hdr_esperado);
    }
    EXPECT_EQ(linhas_do_log_com(queda) - linhas_antes, c.com_a_linha ? 1u : 0u);
  }
  for (const char* k : {"QUELMO_FG_FP16", "QUELMO_FG_CAPTURA_ANTIGA"}) so::sistema().definir_ambiente(k, std::nullopt);
}

// An HDR desktop: the loop takes FP16 images in, the start line says so and the window is FP16 too.
TEST_F(LacoSobreUmJogo, AreaDeTrabalhoHdrEntraComoFp16) {
  sim::HardwareSimulado h = sim::ler_hardware(*pc_.maquina);
  h.telas[0].hdr = true;
  ASSERT_TRUE(sim::definir_hardware(*pc_.maquina, h));
  ASSERT_TRUE(pc_.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.quadros.jogos[0].cena = "panoramica";
    return {};
  }));
  ASSERT_NO_FATAL_FAILURE(gerar());
  so::relogio().dormir(2s);
  const auto e = estado_do_gerador();
  ASSERT_EQ(e.situacao, SituacaoDoGerador::Gerando) << e.erro.value_or("");
  EXPECT_TRUE(e.hdr);
  EXPECT_GT(e.contadores.reais, 30u) << "every image is of the desktop's format";
  EXPECT_EQ(linhas_do_log_com(" (144 Hz, HDR), 1920x1080"), 1u);
  EXPECT_GT(e.contadores.gerados, 0u);
}

// Scaling draws the pointer itself, enlarged like the image: the capture's position and shape become
// the cursor pass over each presented frame; a shape the driver got wrong keeps the previous one.
class CursorSobreUmJogo : public LacoSobreUmJogo {
 protected:
  CursorSobreUmJogo() {
    placa_->d = gravadora_;
    opcoes_.placa = [p = placa_](const so::IdentidadeDaPlaca&) -> so::ResultadoDaPlaca<std::shared_ptr<so::DispositivoDaPlaca>> { return p; };
  }

  void ponteiro(const std::function<void(sim::PonteiroSimulado&)>& f) {
    ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      f(e.janelas.ponteiro);
      return {};
    }));
    so::relogio().dormir(600ms);
  }

  // The cursor passes' rectangles in order, each once per run of equal ones (read once the loop is over).
  std::vector<so::Janela2d> cursores() const {
    std::vector<so::Janela2d> r;
    for (const auto& o : gravadora_->operacoes)
      if (o.entrada == "Cursor" && (r.empty() || !(r.back() == o.viewport))) r.push_back(o.viewport);
    return r;
  }

  std::shared_ptr<sim::PlacaGravadora> gravadora_ = std::make_shared<sim::PlacaGravadora>();
  std::shared_ptr<casos_do_gerador::PlacaComPapeis> placa_ = std::make_shared<casos_do_gerador::PlacaComPapeis>();
};

TEST_F(CursorSobreUmJogo, PonteiroDaCapturaViraOCursorAmpliado) {
  ponteiro([](sim::PonteiroSimulado& p) { p.x = 480 + 100, p.y = 270 + 100; });
  ASSERT_NO_FATAL_FAILURE(gerar(2, NivelDeEscala::Desempenho));
  ASSERT_EQ(estado_do_gerador().situacao, SituacaoDoGerador::Gerando) << estado_do_gerador().erro.value_or("");
  // The game shrunk to 960 × 540 in the middle, enlarged twice over the whole display.
  ASSERT_EQ(estado_do_gerador().area, (AreaDoGerador{480, 270, 960, 540}));
  so::relogio().dormir(600ms);
  ponteiro([](sim::PonteiroSimulado& p) { p.x = 480 + 200, p.y = 270 + 50; });
  sim::FormaDoPonteiroSimulada mira{
      .tipo = 2, .largura = 16, .altura = 16, .passo = 64, .quente_x = 8, .quente_y = 8, .bytes = {}};
  mira.bytes.assign(16 * 64, 0xFF);
  ponteiro([&](sim::PonteiroSimulado& p) { p.forma = mira; });
  // Twenty pixels wide on rows of sixteen: refused, the cross stays.
  sim::FormaDoPonteiroSimulada torta = mira;
  torta.largura = 20;
  ponteiro([&](sim::PonteiroSimulado& p) { p.forma = torta; });
  ponteiro([](sim::PonteiroSimulado& p) { p.visivel = false; });
  parar_o_gerador();

  const auto r = cursores();
  EXPECT_EQ(r, (std::vector<so::Janela2d>{{200, 200, 64, 64}, {400, 100, 64, 64}, {384, 84, 32, 32}}));
  ASSERT_TRUE(placa_->papeis.contains("cursor"));
  EXPECT_EQ(placa_->papeis.at("cursor").second.largura, 16u) << "the refused shape never reached the card";
  // Hidden: the frames presented at the end have no cursor.
  std::size_t sem_cursor = 0;
  for (auto it = gravadora_->operacoes.rbegin(); it != gravadora_->operacoes.rend() && it->entrada != "Cursor"; ++it)
    sem_cursor += it->entrada == "Rcas";
  EXPECT_GT(sem_cursor, 5u);
}

// A game that stops presenting (a pause menu that renders nothing): the mouse moving over it presents
// the last real frame again under the moved cursor.
TEST_F(CursorSobreUmJogo, ParadoOJogoOMouseAindaMoveOCursor) {
  ASSERT_NO_FATAL_FAILURE(gerar(2, NivelDeEscala::Desempenho));
  ASSERT_EQ(estado_do_gerador().situacao, SituacaoDoGerador::Gerando) << estado_do_gerador().erro.value_or("");
  so::relogio().dormir(500ms);
  ASSERT_TRUE(pc_.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.quadros.jogos.clear();
    return {};
  }));
  so::relogio().dormir(500ms);
  const double parado = std::chrono::duration<double>(so::relogio().monotonico()).count();
  so::relogio().dormir(500ms);
  const double movido = std::chrono::duration<double>(so::relogio().monotonico()).count();
  ponteiro([](sim::PonteiroSimulado& p) { p.x = 700, p.y = 400; });
  const auto ev = eventos();
  const auto reais_entre = [&](double de, double ate) {
    return std::count_if(ev.begin(), ev.end(), [&](const sim::EventoDaJanelaDoGerador& x) {
      return x.tipo == sim::EventoDaJanelaDoGerador::Tipo::Apresentou && !x.gerado && x.quando >= de && x.quando < ate;
    });
  };
  EXPECT_EQ(reais_entre(parado, movido), 0) << "nothing new, nothing presented";
  EXPECT_GE(reais_entre(movido, 1e300), 1);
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
