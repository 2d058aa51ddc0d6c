// The Turbo's proof over the simulated PC with the shell's own reach (game power through powercfg,
// PresentMon, Frame Boost): the game's frames change by the effect its recipe has while the machine
// shows it in force, and the verdict, the switch-off after a loss and the refusal afterwards follow.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/ambiente_do_app.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "app/ganchos.hpp"
#include "app/registro_de_comandos.hpp"
#include "energia/energia_de_jogo.hpp"
#include "gerador/ciclo_de_vida.hpp"
#include "gerador/controlador.hpp"
#include "gerador/estado_do_gerador.hpp"
#include "hardware/jogo_aberto.hpp"
#include "mudancas/historico.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/estado.hpp"
#include "simulado/telas/estado_janelas.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/quadros/modelo_de_quadros.hpp"
#include "turbo/jogar.hpp"
#include "turbo/prova_do_turbo.hpp"
#include "turbo/resultado_da_prova.hpp"
#include "turbo/turbo_no_jogo.hpp"
#include "comum/laco_do_gerador.hpp"

namespace quelmo::turbo {
namespace {

namespace sim = so::simulado;
constexpr std::string_view CYBERPUNK = "Cyberpunk2077.exe";

// ×50: a round's 30 s capture is 0.6 s here, with its limits in machine time to spare on a loaded host.
class ProvaNoPc : public ::quelmo::teste::ComMaquina {
 protected:
  ProvaNoPc() : ::quelmo::teste::ComMaquina(sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(50).elevado()) {
    (void)app::tabela_de_comandos();  // its registration installs the match query replaced below
    sim::HardwareSimulado h = sim::ler_hardware(*pc_.maquina);
    h.telas.resize(1);
    h.telas[0].atual = so::ModoDeTela{1920, 1080, 32, 144, 0, 0};
    h.telas[0].modos = {*h.telas[0].atual};
    EXPECT_TRUE(sim::definir_hardware(*pc_.maquina, h));
    estado_.historico.valor = mudancas::ler_historico_de_mudancas();
    // Frame Boost's generation waits here instead of drawing.
    ::quelmo::teste::usar_laco_do_gerador([](const gerador::PedidoDoGerador&, const std::atomic<bool>& parar,
                                           std::uint64_t, std::uint8_t) {
      while (!parar) so::relogio().dormir(std::chrono::milliseconds(5));
      return gerador::FimDoLaco::parar();
    });
    app::teste::preencher_turbo_do_app(*estado_.execucao, &estado_);
    // What the Turbo starts on its own runs here, on the test's thread; its events are kept.
    AmbienteDoTurbo& a = estado_.execucao->de<AmbienteDoTurbo>();
    a.lancar = [this](std::string nome, std::function<void()> corpo) { lancados_.emplace_back(nome, std::move(corpo)); };
    a.emitir = [this](std::string_view nome, const std::string& carga) {
      std::lock_guard g(trava_);
      eventos_.push_back(std::string(nome) + " " + carga);
    };
    // The game in a match, as the session watcher would have it: game power acts on it.
    estado_.execucao->de<energia::ConsultasDaEnergiaDeJogo>().jogo_em_sessao = [] {
      return std::optional<std::string>("Cyberpunk 2077");
    };
  }
  ~ProvaNoPc() override {
    gerador::parar_o_gerador();
    ::quelmo::teste::usar_laco_do_gerador({});
    gerador::escrever_estado_do_gerador([](gerador::EstadoDoGerador& e) { e = gerador::estado_padrao_do_gerador(); });
    app::teste::preencher_turbo_do_app(*estado_.execucao, nullptr);
  }

  const AmbienteDoTurbo& ambiente() { return estado_.execucao->de<AmbienteDoTurbo>(); }

  // Card-bound at 45 fps over the whole monitor, with the recipe's effect.
  void abrir_o_jogo(double fps_pct, double low_pct) {
    ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      sim::ModeloDeQuadros m;
      m.processo = std::string(CYBERPUNK);
      m.cpu_ms = 8;
      m.gpu_ms = 1000.0 / 45;
      m.ruido = 0.04;
      m.engasgos_por_minuto = 0;  // a hitch or two among the slowest 1 % would outweigh the effect
      m.descartados_pct = 0;
      m.semente = 2077;
      m.efeito_da_receita = sim::EfeitoDaReceita{fps_pct, low_pct, 1.0};
      e.quadros.jogos.push_back(m);
      return {};
    }));
    std::uint32_t pid = 0;
    const std::int64_t t = so::relogio().utc_ns();
    ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      pid = sim::abrir_programa_com_janela(e, std::string(CYBERPUNK), "D:\\Jogos\\Cyberpunk2077.exe", t, 60,
                                           {0, 0, 1920, 1080}, true);
      return {};
    }));
    hardware::JogoAberto j;
    j.pid = pid;
    j.executavel = std::string(CYBERPUNK);
    j.nome = "Cyberpunk 2077";
    hardware::guardar_jogo_aberto(j);
  }

  // Switch-on, then the automatic proof it scheduled, to its end.
  Resultado<ResultadoDaProva> ligar_e_provar() {
    auto l = turbo_ligar(ambiente(), std::nullopt);
    if (!l) return std::unexpected("turbo_ligar: " + l.error());
    if (lancados_.size() != 1 || lancados_[0].first != "prova_automatica_do_turbo")
      return std::unexpected(std::string("a prova automática não foi marcada"));
    auto prova = std::move(lancados_[0].second);
    lancados_.clear();
    prova();
    // The fast-core step the proof hands on (nothing to do for a card-bound game).
    for (auto& [nome, corpo] : std::exchange(lancados_, {})) corpo();
    auto r = ler_resultado_da_prova_turbo();
    if (!r) return std::unexpected(std::string("nenhuma prova guardada"));
    return *r;
  }

  std::vector<std::string> eventos() {
    std::lock_guard g(trava_);
    return eventos_;
  }

  app::AppState estado_;
  std::vector<std::pair<std::string, std::function<void()>>> lancados_;
  std::mutex trava_;
  std::vector<std::string> eventos_;
};

struct CasoDoEfeito {
  const char* nome;
  double fps_pct, low_pct;
  DesfechoDaProva desfecho;
  // What the rounds show, com over sem side, ±3 points.
  double razao_fps, razao_low;
};

class EfeitoDaReceitaNaProva : public ProvaNoPc, public ::testing::WithParamInterface<CasoDoEfeito> {};

TEST_P(EfeitoDaReceitaNaProva, OVereditoSegueOQueAReceitaFazNoJogo) {
  const CasoDoEfeito c = GetParam();
  abrir_o_jogo(c.fps_pct, c.low_pct);
  auto r = ligar_e_provar();
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->rodadas.size(), 8u);
  for (const auto& rodada : r->rodadas) EXPECT_TRUE(rodada.pelo_presentmon);
  ASSERT_TRUE(r->fps_sem && r->fps_com && r->low_sem && r->low_com);
  EXPECT_NEAR(r->fps_com->media / r->fps_sem->media, c.razao_fps, 0.03);
  EXPECT_NEAR(r->low_com->media / r->low_sem->media, c.razao_low, 0.03);
  EXPECT_EQ(r->desfecho, c.desfecho) << json::escrever(*r).dump();
  EXPECT_EQ(ler_perfil_turbo_do_jogo("cyberpunk")->prova, c.desfecho);
  const auto ev = eventos();
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev.back(), "turbo:prova_fim null");
  EXPECT_FALSE(so::arquivos().ler(no_turbo(MARCA_DA_PROVA_DO_TURBO)));
  if (c.desfecho == DesfechoDaProva::Piorou) {
    EXPECT_FALSE(turbo_ligado());
    EXPECT_FALSE(energia::ler_energia_de_jogo().ligado);
    EXPECT_FALSE(turbo_ligou_a_energia());
    EXPECT_EQ(turbo_ligar(ambiente(), true).error(), RECEITA_REPROVADA);
  } else {
    EXPECT_TRUE(turbo_ligado());
    EXPECT_TRUE(energia::ler_energia_de_jogo().ligado);
    EXPECT_TRUE(turbo_ligou_a_energia());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, EfeitoDaReceitaNaProva,
    ::testing::Values(CasoDoEfeito{"fps_mais_8", 8, 0, DesfechoDaProva::Ganhou, 1.08, 1.08},
                      CasoDoEfeito{"fps_menos_8", -8, 0, DesfechoDaProva::Piorou, 0.92, 0.92},
                      // The mean barely moves: the slow frames alone make it worse.
                      CasoDoEfeito{"low_menos_8", 0, -8, DesfechoDaProva::Piorou, 1.0, 0.92}),
    [](const ::testing::TestParamInfo<CasoDoEfeito>& i) { return std::string(i.param.nome); });

// The Turbo the play task switches on is this run's: the start-up undo of a killed Turbo, which would take
// its game power for the killed run's, has had its turn before it.
TEST_F(ProvaNoPc, OTurboDaPartidaNaoEDesfeitoComoSeFosseDeUmaExecucaoMorta) {
  abrir_o_jogo(8, 0);
  ASSERT_TRUE(guardar_receita_do_jogo("cyberpunk", Perfil{{Gargalo::Placa, std::nullopt, std::nullopt, true, false, "p"},
                                                           45, 5, DesfechoDaProva::Ganhou}));
  tarefa_de_jogar(ambiente(), {}, "Cyberpunk 2077", CYBERPUNK, false);
  ASSERT_TRUE(turbo_ligado());
  ASSERT_TRUE(energia::ler_energia_de_jogo().ligado);
  ASSERT_TRUE(turbo_ligou_a_energia());

  (void)app::desfazer_prova_do_turbo_interrompida(*estado_.execucao);
  EXPECT_TRUE(energia::ler_energia_de_jogo().ligado);
  EXPECT_TRUE(turbo_ligou_a_energia());
  EXPECT_TRUE(turbo_ligado());
}

}  // namespace
}  // namespace quelmo::turbo
