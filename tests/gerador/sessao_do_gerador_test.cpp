// The generator's session over a simulated game: the front door, the controller's rules, the window
// given back, and a thread that outlives its stop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "comum/esperar_no_relogio.hpp"
#include "gerador/ciclo_de_vida.hpp"
#include "gerador/controlador.hpp"
#include "gerador/estado_do_gerador.hpp"
#include "gerador/janela_do_processo.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/telas/estado_janelas.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "comum/laco_do_gerador.hpp"

namespace quelmo::gerador {
namespace {

namespace sim = so::simulado;
using namespace std::chrono_literals;

// Exercises the session from request to stop on a simulated PC, with time measured on the
// simulated clock. ligar_o_gerador and parar_o_gerador run the session in the background, while
// conduzir_o_gerador runs it on the caller's thread and returns when it is over. Most tests swap
// the main loop for a lambda through usar_laco_do_gerador, so that they choose how long a run
// lasts and why it ends. Outcomes are then read from the generator's shared state, the game's
// window and the scale record on disk. Because that state outlives a session, the fixture resets
// it before each test and stops the generator after it.
so::Duracao agora() { return so::relogio().monotonico(); }

// One 2560×1440 display and, when asked, a borderless game window on it.
class SessaoDoGerador : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_ = sim::MaquinaDeTeste().criar();
    // The guard installs the simulated platform, so it comes before anything that asks for the
    // clock, the windows or the generator's state.
    guarda_.emplace(pc_.plataforma);
    // A stop keeps the last request's multiplier on show; each test starts from a new run's state.
    escrever_estado_do_gerador([](EstadoDoGerador& e) { e = estado_padrao_do_gerador(); });
    sim::HardwareSimulado h = sim::ler_hardware(*pc_.maquina);
    h.telas.resize(1);
    h.telas[0].atual = so::ModoDeTela{2560, 1440, 32, 144, 0, 0};
    // The list of modes is narrowed to the current one, so the screen offers nothing but
    // 2560×1440.
    h.telas[0].modos = {*h.telas[0].atual};
    ASSERT_TRUE(sim::definir_hardware(*pc_.maquina, h));
  }
  // Runs before the members are destroyed, so a session left on by a failed test is told to stop
  // while the simulated platform is still in place.
  void TearDown() override {
    parar_o_gerador();
  }

  void abrir_jogo(so::Retangulo r = {100, 100, 1700, 1000}) {
    const std::int64_t t = so::relogio().utc_ns();
    ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      pid_ = sim::abrir_programa_com_janela(e, "jogo.exe", "C:\\Jogos\\Jogo.exe", t, 60, r, true);
      return {};
    }));
    // The window is looked up after the change to the machine has gone through, because the
    // process has to exist before its window can be found.
    janela_ = janela_do_processo(pid_).janela;
  }
  void fechar_jogo() {
    ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      sim::fechar_processo(e, pid_);
      return {};
    }));
  }

  sim::MaquinaPronta pc_;
  // Declared after pc_ and therefore destroyed before it, so the platform is taken down while its
  // machine still exists.
  std::optional<so::GuardaDePlataforma> guarda_;
  std::uint32_t pid_ = 0;
  std::uint64_t janela_ = 0;
};

PedidoDoGerador pedido(std::string jogo, std::uint8_t multiplicador = 2) {
  PedidoDoGerador p;
  p.jogo = std::move(jogo);
  p.multiplicador = multiplicador;
  return p;
}

TEST_F(SessaoDoGerador, EstadoAntesDeTudoTemAsChavesEmOrdem) {
  const auto j = estado_do_gerador_para_json(estado_do_gerador());
  std::vector<std::string> chaves;
  for (const auto& [k, v] : j.items()) chaves.push_back(k);
  // The comparison covers order as well as names, and the order is not alphabetical, so the JSON
  // type has to keep insertion order. A new key must be added here in its place.
  EXPECT_EQ(chaves, (std::vector<std::string>{
                        "situacao", "processo", "multiplicador", "automatico", "sem_limite", "area", "fps_reais",
                        "fps_apresentados", "contadores", "erro", "razao_fps", "atraso_ms", "pid_do_gerador", "hz",
                        "hdr", "placa", "integrada", "refeitas", "placa_ms_por_s", "fps_exibidos", "leve",
                        "comparacoes", "sessao", "escala", "ampliada", "aviso_da_escala"}));
  EXPECT_EQ(j["situacao"], "Parado");
  EXPECT_EQ(j["multiplicador"], 2);
  EXPECT_EQ(j["pid_do_gerador"], so::processos().pid_proprio());
  // Without a requested scale the key is still present, holding null.
  EXPECT_TRUE(j["escala"].is_null());
}

TEST_F(SessaoDoGerador, InicioMostraOMultiplicadorPedidoLimitado) {
  // No such game runs: the session keeps looking, which is all these starts need.
  struct Caso {
    std::uint8_t multiplicador;
    std::optional<NivelDeEscala> escala;
    bool automatico;
    std::uint8_t mostrado;
    std::uint8_t teto;
  };
  // Shown value and ceiling are separate limits: 9 is shown as 6 but capped at 4. Values 0 and 1
  // rise to 2, except that 1 is kept when a scale is requested, since scaling alone is already
  // work. In automatic mode the 1 shows as 2 and may climb to 6.
  for (const Caso& c : {Caso{9, {}, false, 6, 4}, Caso{0, {}, false, 2, 2}, Caso{1, {}, false, 2, 2},
                        Caso{1, NivelDeEscala::Qualidade, false, 1, 1}, Caso{1, NivelDeEscala::Qualidade, true, 2, 6},
                        Caso{3, {}, false, 3, 3}}) {
    auto p = pedido("nenhum-jogo", c.multiplicador);
    p.escala = c.escala;
    p.automatico = c.automatico;
    const so::Duracao antes = agora();
    // There is no stop between rounds: each start takes over from the session the previous round
    // left searching.
    const auto e = ligar_o_gerador(p);
    ASSERT_TRUE(e) << e.error();
    // A start does not return at once; it gives the session at least 400 ms on the simulated
    // clock, so the state returned is already the searching one.
    EXPECT_GE(agora() - antes, 400ms);
    EXPECT_EQ(e->situacao, SituacaoDoGerador::ProcurandoJanela);
    EXPECT_EQ(e->multiplicador, c.mostrado) << int(c.multiplicador);
    EXPECT_EQ(teto_do_multiplicador(p), c.teto) << int(c.multiplicador);
  }
  auto p = pedido("x", 9);
  p.sem_limite = true;
  // Lifting the limit raises the ceiling for 9 from 4 to 6, the same bound that the shown value
  // has.
  EXPECT_EQ(teto_do_multiplicador(p), 6);
}

TEST_F(SessaoDoGerador, NomeEmBrancoParaOQueRodavaERecusa) {
  ASSERT_TRUE(ligar_o_gerador(pedido("nenhum-jogo")));
  // A name made of spaces counts as empty. The running session is stopped before the refusal, and
  // the state keeps the last valid name.
  const auto r = ligar_o_gerador(pedido("   "));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ERRO_DIGA_O_JOGO);
  EXPECT_EQ(estado_do_gerador().situacao, SituacaoDoGerador::Parado);
  EXPECT_EQ(estado_do_gerador().processo, "nenhum-jogo");
}

TEST_F(SessaoDoGerador, PararSemSessaoEDepoisDaGuardaDeixaParado) {
  // Writes by hand the state a session leaves when it switches itself off, since no session runs
  // here.
  escrever_estado_do_gerador([](EstadoDoGerador& e) {
    e.situacao = SituacaoDoGerador::DesligadoPorPerdaDeFps;
    e.fps_reais = 58.5;
    e.fps_apresentados = 0;
    e.refeitas = 3;
  });
  parar_o_gerador();
  const auto e = estado_do_gerador();
  EXPECT_EQ(e.situacao, SituacaoDoGerador::Parado);
  EXPECT_EQ(e.fps_reais, 0);
  // Stopping clears the situation and the frame rates but keeps the count of restarts for whoever
  // reads the state afterwards.
  EXPECT_EQ(e.refeitas, 3u);
}

TEST_F(SessaoDoGerador, JogoQueNaoApareceEm30Segundos) {
  std::atomic<bool> parar{false};
  const so::Duracao antes = agora();
  // The flag is never raised, so it is the 30 s search limit that ends this call.
  conduzir_o_gerador(pedido("nenhum-jogo"), parar);
  EXPECT_GE(agora() - antes, 30s);
  const auto e = estado_do_gerador();
  EXPECT_EQ(e.situacao, SituacaoDoGerador::Erro);
  EXPECT_EQ(e.erro, "Não encontrei nenhum-jogo aberto.");
}

// The controller's restart rules, with a main loop that answers the same reason each run.
TEST_F(SessaoDoGerador, RegrasDeRecomeco) {
  abrir_jogo();
  struct Caso {
    const char* motivo;
    so::Duracao duracao;
    std::string erro;
    int corridas;
  };
  const std::string firmar =
      "O gerador não conseguiu se firmar na janela do jogo (a janela mudou de tamanho ou de lugar). Deixe o jogo em "
      "janela sem bordas e ligue de novo.";
  // Six runs of 1 s use up the patience for short runs. The video mode reason has its own, lower
  // limit: three runs end the session even though each lasts 20 s.
  for (const Caso& c : {Caso{"a janela mudou de tamanho ou de lugar", 1s, firmar, 6},
                        Caso{"o Windows trocou o modo de vídeo", 20s, std::string(ERRO_TELA_CHEIA_EXCLUSIVA), 3}}) {
    int corridas = 0;
    ::quelmo::teste::usar_laco_do_gerador([&](const PedidoDoGerador&, const std::atomic<bool>&, std::uint64_t janela, std::uint8_t) {
      EXPECT_EQ(janela, janela_);
      ++corridas;
      so::relogio().dormir(c.duracao);
      return FimDoLaco::motivo(c.motivo);
    });
    std::atomic<bool> parar{false};
    // The request finds jogo.exe although it is in capitals and has no extension.
    conduzir_o_gerador(pedido("JOGO"), parar);
    const auto e = estado_do_gerador();
    EXPECT_EQ(e.situacao, SituacaoDoGerador::Erro) << c.motivo;
    EXPECT_EQ(e.erro, c.erro);
    EXPECT_EQ(corridas, c.corridas) << c.motivo;
    // The first run is not a restart, so 6 runs count as 5 and 3 as 2.
    EXPECT_EQ(e.refeitas, static_cast<std::uint32_t>(c.corridas - 1)) << c.motivo;
  }
}

TEST_F(SessaoDoGerador, UmaCorridaLongaZeraAsCurtas) {
  abrir_jogo();
  int corridas = 0;
  ::quelmo::teste::usar_laco_do_gerador([&](const PedidoDoGerador&, const std::atomic<bool>&, std::uint64_t, std::uint8_t) {
    ++corridas;
    // Reaching the eighth run is the proof. Runs 1 to 3 and 5 to 7 are six short ones, which would
    // end the session earlier if the long fourth run had not cleared the count; its own error then
    // shows that the loop got this far.
    if (corridas == 8) return FimDoLaco::erro("fim");
    so::relogio().dormir(corridas == 4 ? 6s : 1s);
    return FimDoLaco::motivo("o jogo foi minimizado");
  });
  std::atomic<bool> parar{false};
  conduzir_o_gerador(pedido("jogo"), parar);
  EXPECT_EQ(estado_do_gerador().erro, "fim");
}

TEST_F(SessaoDoGerador, JanelaQueSeMexeEsperaQuatroOlhadasIguais) {
  abrir_jogo();
  so::Duracao antes_de_mover{}, movida{}, inicio_do_laco{};
  bool moveu = false;
  ::quelmo::teste::usar_laco_do_gerador([&](const PedidoDoGerador&, const std::atomic<bool>&, std::uint64_t, std::uint8_t) {
    inicio_do_laco = agora();
    return FimDoLaco::parar();
  });
  // The window moves once, early in the watch.
  std::thread mexer([&] {
    so::relogio().dormir(50ms);
    antes_de_mover = agora();
    // The size stays 1600×900 and just the position changes, so a move alone has to restart the
    // count of equal looks.
    moveu = so::janelas()->posicionar(janela_, {0, 0, 1600, 900}).has_value();
    movida = agora();
  });
  std::atomic<bool> parar{false};
  const so::Duracao antes_de_conduzir = agora();
  conduzir_o_gerador(pedido("jogo"), parar);
  // The join comes before the readings because moveu, movida and antes_de_mover are plain
  // variables written by the other thread.
  mexer.join();
  ASSERT_TRUE(moveu);
  // On this ×100 clock a thread held up for a millisecond reads 100 ms late: the move took effect
  // somewhere between the two readings around it, and the watch may even end first on a busy host.
  EXPECT_GE(inicio_do_laco - antes_de_conduzir, 450ms);
  if (movida < inicio_do_laco) { EXPECT_GE(inicio_do_laco - antes_de_mover, 450ms); }
  EXPECT_EQ(estado_do_gerador().situacao, SituacaoDoGerador::Parado);
}

TEST_F(SessaoDoGerador, JanelaMinimizadaFicaEmObservacaoEOJogoFechado) {
  abrir_jogo();
  so::janelas()->mostrar(janela_, so::Janelas::Mostrar::Minimizar);
  bool rodou = false;
  ::quelmo::teste::usar_laco_do_gerador([&](const PedidoDoGerador&, const std::atomic<bool>&, std::uint64_t, std::uint8_t) {
    rodou = true;
    return FimDoLaco::parar();
  });
  std::thread fechar([&] {
    // Twice the 30 s allowed for finding a game, which shows that a minimised window is waited for
    // and not reported as missing.
    so::relogio().dormir(60s);
    fechar_jogo();
  });
  std::atomic<bool> parar{false};
  conduzir_o_gerador(pedido("jogo"), parar);
  fechar.join();
  EXPECT_FALSE(rodou);
  // Closing the game while it is being watched ends the session with its own message, not the one
  // for a game that was never found.
  EXPECT_EQ(estado_do_gerador().erro, ERRO_O_JOGO_FECHOU);
}

TEST(ClienteDaEscala, DivideOMonitorPeloNivel) {
  struct Caso {
    std::int32_t l, a;
    NivelDeEscala n;
    std::pair<std::int32_t, std::int32_t> esperado;
  };
  // Each side is divided by the level's factor and rounded: 1920 / 1.3 ≈ 1476.9 gives 1477 and
  // 1080 / 1.7 ≈ 635.3 gives 635. In the last case 50 and 45 both rise to the minimum of 64.
  for (const Caso& c : {Caso{2560, 1440, NivelDeEscala::Desempenho, {1280, 720}},
                        Caso{1920, 1080, NivelDeEscala::UltraQualidade, {1477, 831}},
                        Caso{1920, 1080, NivelDeEscala::Equilibrado, {1129, 635}},
                        Caso{100, 90, NivelDeEscala::Desempenho, {64, 64}}})
    EXPECT_EQ(cliente_da_escala(c.l, c.a, c.n), c.esperado) << c.l << "x" << c.a;
}

TEST_F(SessaoDoGerador, EscalaEncolheCentraEDevolveAJanela) {
  for (const bool maximizada : {false, true}) {
    abrir_jogo({100, 100, 1700, 1000});
    if (maximizada) so::janelas()->mostrar(janela_, so::Janelas::Mostrar::Maximizar);
    std::optional<so::Retangulo> durante;
    bool arquivo_durante = false;
    ::quelmo::teste::usar_laco_do_gerador([&](const PedidoDoGerador&, const std::atomic<bool>&, std::uint64_t j, std::uint8_t teto) {
      EXPECT_EQ(teto, 1);
      // Measured inside the loop, because the window is already back in its old place when
      // conduzir_o_gerador returns.
      durante = *so::janelas()->retangulo(j);
      EXPECT_FALSE(so::janelas()->maximizada(j));
      // The record has to be on disk while the window is altered, so that a session cut short
      // leaves behind what is needed to restore it.
      arquivo_durante = so::arquivos().ler(caminho_da_escala_janela()).has_value();
      return FimDoLaco::parar();
    });
    auto p = pedido("jogo", 1);
    p.escala = NivelDeEscala::Desempenho;
    std::atomic<bool> parar{false};
    conduzir_o_gerador(p, parar);
    // Half of 2560×1440 is 1280×720, centred at ((2560 − 1280) / 2, (1440 − 720) / 2) = (640,
    // 360).
    EXPECT_EQ(durante, (so::Retangulo{640, 360, 1920, 1080}));
    EXPECT_TRUE(arquivo_durante);
    EXPECT_FALSE(so::arquivos().ler(caminho_da_escala_janela()).has_value());
    // The same rectangle is expected in both rounds: for the maximised window it is the normal
    // position kept underneath, which must survive together with the maximised state.
    EXPECT_EQ(*so::janelas()->retangulo(janela_), (so::Retangulo{100, 100, 1700, 1000}));
    EXPECT_EQ(so::janelas()->maximizada(janela_), maximizada);
    // Closes the game so that the second round does not find two processes with the same name.
    fechar_jogo();
  }
}

// A record of an earlier session cut short that does not read is set aside with a warning before this
// session's own, never written over.
TEST_F(SessaoDoGerador, RegistroIlegivelDaEscalaVaiParaOLadoAntesDoNovo) {
  const std::string pasta = *base::pasta_de(caminho_da_escala_janela());
  // A new machine may not have the folder yet, and the write below needs it.
  ASSERT_TRUE(so::arquivos().criar_pastas(pasta));
  // JSON broken off in the middle, as an interrupted write would leave it.
  ASSERT_TRUE(so::arquivos().escrever(caminho_da_escala_janela(), "{\"pid\":"));
  abrir_jogo({100, 100, 1700, 1000});
  ::quelmo::teste::usar_laco_do_gerador([](const PedidoDoGerador&, const std::atomic<bool>&, std::uint64_t, std::uint8_t) {
    return FimDoLaco::parar();
  });
  auto p = pedido("jogo", 1);
  p.escala = NivelDeEscala::Desempenho;
  std::atomic<bool> parar{false};
  conduzir_o_gerador(p, parar);
  std::vector<std::string> de_lado;
  const auto nomes = so::arquivos().listar(pasta).value();
  for (const auto& e : nomes)
    if (e.nome.starts_with("escala_janela.json.ilegivel-"))
      de_lado.push_back(so::arquivos().ler(base::juntar_caminho(pasta, e.nome)).value_or(""));
  // Comparing the whole list checks that there is exactly one file set aside and that its content
  // is unchanged.
  EXPECT_EQ(de_lado, std::vector<std::string>{"{\"pid\":"});
  EXPECT_FALSE(so::arquivos().ler(caminho_da_escala_janela()).has_value());
  EXPECT_EQ(*so::janelas()->retangulo(janela_), (so::Retangulo{100, 100, 1700, 1000}));
}

TEST_F(SessaoDoGerador, EscalaJaNoTamanhoNaoMexeNaJanela) {
  // The window measures 1290 − 10 = 1280 by 740 − 20 = 720, already the Desempenho size for this
  // screen, though it is not centred.
  abrir_jogo({10, 20, 1290, 740});
  ::quelmo::teste::usar_laco_do_gerador([&](const PedidoDoGerador&, const std::atomic<bool>&, std::uint64_t, std::uint8_t) {
    // With nothing changed there is nothing to give back, so no record may be written even while
    // the loop runs.
    EXPECT_FALSE(so::arquivos().ler(caminho_da_escala_janela()).has_value());
    return FimDoLaco::parar();
  });
  auto p = pedido("jogo");
  p.escala = NivelDeEscala::Desempenho;
  std::atomic<bool> parar{false};
  conduzir_o_gerador(p, parar);
  EXPECT_EQ(*so::janelas()->retangulo(janela_), (so::Retangulo{10, 20, 1290, 740}));
}

// A main loop that ignores the stop for `demora`, then ends with an error; `entrou` once it runs.
LacoDoGerador laco_teimoso(so::Duracao demora, std::shared_ptr<std::atomic<bool>> entrou) {
  // Captures by value: the loop may still be running after the caller has moved on, and the shared
  // pointer keeps the flag alive until then.
  return [demora, entrou](const PedidoDoGerador&, const std::atomic<bool>&, std::uint64_t, std::uint8_t) {
    entrou->store(true);
    so::relogio().dormir(demora);
    return FimDoLaco::erro("tarde demais");
  };
}

void esperar_entrar(const std::atomic<bool>& entrou) {
  // Without this wait, a stop could arrive while the session is still watching the window, and the
  // stubborn loop would never run.
  ASSERT_TRUE(quelmo::teste::ate_no_relogio([&] { return entrou.load(); }));
}

TEST_F(SessaoDoGerador, LinhaAbandonadaNaoEscreveNaSessaoSeguinte) {
  abrir_jogo();
  auto entrou = std::make_shared<std::atomic<bool>>(false);
  ::quelmo::teste::usar_laco_do_gerador(laco_teimoso(8s, entrou));
  ASSERT_TRUE(ligar_o_gerador(pedido("jogo")));
  esperar_entrar(*entrou);
  const so::Duracao antes = agora();
  parar_o_gerador();
  // The stop waits at least 5 s for the thread and then lets it go. The loop sleeps 8 s, so it is
  // still running when the state already says stopped.
  EXPECT_GE(agora() - antes, 5s);
  EXPECT_EQ(estado_do_gerador().situacao, SituacaoDoGerador::Parado);
  // The next start waits for the late thread, whose error never reaches the new session.
  ::quelmo::teste::usar_laco_do_gerador([](const PedidoDoGerador&, const std::atomic<bool>& parar, std::uint64_t, std::uint8_t) {
    while (!parar.load()) so::relogio().dormir(20ms);
    return FimDoLaco::parar();
  });
  const auto e = ligar_o_gerador(pedido("jogo"));
  ASSERT_TRUE(e) << e.error();
  // Long enough for the late thread to end and for its error to show up if it could still write to
  // the state.
  so::relogio().dormir(3s);
  const auto depois = estado_do_gerador();
  EXPECT_NE(depois.situacao, SituacaoDoGerador::Erro);
  EXPECT_FALSE(depois.erro);
  // The hotkey is the new session's: the late thread did not take it away.
  EXPECT_FALSE(so::janelas()->registrar_atalho(ID_DO_ATALHO_DO_GERADOR, 0, 0));
}

TEST_F(SessaoDoGerador, InicioRecusaEnquantoALinhaAbandonadaNaoTermina) {
  abrir_jogo();
  auto entrou = std::make_shared<std::atomic<bool>>(false);
  ::quelmo::teste::usar_laco_do_gerador(laco_teimoso(60s, entrou));
  ASSERT_TRUE(ligar_o_gerador(pedido("jogo")));
  esperar_entrar(*entrou);
  parar_o_gerador();
  // The refusal keeps two sessions from running at once: the new one is not started while the old
  // thread is still alive.
  const auto e = ligar_o_gerador(pedido("jogo"));
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error(), ERRO_GERADOR_ANTERIOR_TERMINANDO);
  so::relogio().dormir(60s);  // let it end before the machine goes
}

}  // namespace
}  // namespace quelmo::gerador
