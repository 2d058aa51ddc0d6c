// The task runtime (workers, timers on the seam clock, the blocking pool), plain threads and the
// roster of background pieces, over a simulated PC whose clock runs fast.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ambiente_do_app.hpp"
#include "casca/casca.hpp"
#include "comandos/execucao.hpp"
#include "comandos/tarefas.hpp"
#include "falhas_gravadas.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/falhas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {
namespace {

using namespace std::chrono_literals;

// Generous bounds in the simulated clock's time, only so a broken case ends instead of hanging.
constexpr so::Duracao MUITO = std::chrono::hours(2);

using quelmo::teste::Trinco;

class ComRelogio : public quelmo::teste::ComPc {
 protected:
  so::Duracao agora() { return so::relogio().monotonico(); }
};

using Runtime = ComRelogio;

TEST_F(Runtime, UmaTarefaPresaNaoSeguraAsOutras) {
  RuntimeDeTarefas rt;
  Trinco trinco;
  auto presa = rt.lancar("presa", [&] { trinco.esperar(); });
  for (int i = 0; i < 20; ++i) {
    auto a = rt.lancar("rapida", [] {});
    ASSERT_TRUE(a.esperar(MUITO)) << i;
  }
  EXPECT_FALSE(presa.terminou());
  trinco.abrir();
  EXPECT_TRUE(presa.esperar(MUITO));
}

TEST_F(Runtime, PeriodicaPausaAntesDeCadaRodadaESemSobreposicao) {
  RuntimeDeTarefas rt;
  const so::Duracao pausa = 4s;
  const so::Duracao duracao_da_rodada = 10s;  // longer than the pause
  std::mutex trava;
  std::vector<std::pair<so::Duracao, so::Duracao>> rodadas;  // start, end
  std::atomic<int> ao_mesmo_tempo{0}, pior{0};
  Trinco tres;
  const auto inicio = agora();
  rt.lancar_periodica("ritmo", pausa, [&] {
    const int n = ++ao_mesmo_tempo;
    pior = std::max(pior.load(), n);
    const auto comeco = agora();
    so::relogio().dormir(duracao_da_rodada);
    --ao_mesmo_tempo;
    std::lock_guard g(trava);
    rodadas.emplace_back(comeco, agora());
    if (rodadas.size() == 3) tres.abrir();
  });
  ASSERT_TRUE(tres.esperar());
  std::lock_guard g(trava);
  EXPECT_EQ(pior.load(), 1);
  EXPECT_GE(rodadas[0].first - inicio, pausa);
  for (std::size_t i = 1; i < 3; ++i) EXPECT_GE(rodadas[i].first - rodadas[i - 1].second, pausa) << i;
}

TEST_F(Runtime, UmaFalhaEncerraSoAQueleLacoEFicaGravadaComONomeDaTarefa) {
  RuntimeDeTarefas rt;
  std::atomic<int> rodadas{0};
  auto laco = rt.lancar_periodica("nucleos_automaticos", 1s, [&] {
    ++rodadas;
    throw std::runtime_error("conjunto de núcleos inválido");
  });
  ASSERT_TRUE(laco.esperar(MUITO));
  EXPECT_TRUE(laco.falhou());
  // Had the loop gone on, a few more pauses would show more rounds.
  auto depois = rt.lancar_depois(10s, "depois", [] {});
  ASSERT_TRUE(depois.esperar(MUITO));
  EXPECT_EQ(rodadas.load(), 1);
  EXPECT_FALSE(depois.falhou());

  auto falhas = quelmo::teste::falhas_gravadas();
  ASSERT_EQ(falhas.size(), 1u);
  EXPECT_NE(falhas[0].find("thread: nucleos_automaticos"), std::string::npos) << falhas[0];
  EXPECT_NE(falhas[0].find("conjunto de núcleos inválido"), std::string::npos) << falhas[0];
}

TEST_F(Runtime, DepoisEsperaOAtrasoNoRelogioDaSemente) {
  RuntimeDeTarefas rt;
  const auto inicio = agora();
  std::atomic<so::Duracao::rep> quando{0};
  auto a = rt.lancar_depois(20s, "vigiar_estabilidade", [&] { quando = agora().count(); });
  ASSERT_TRUE(a.esperar(MUITO));
  EXPECT_GE(so::Duracao(quando.load()) - inicio, 20s);
}

TEST_F(Runtime, BloqueanteComLimite) {
  RuntimeDeTarefas rt;
  EXPECT_EQ(rodar_bloqueante(rt, "ler_arquivo", MUITO, [] { return 42; }), Resultado<int>(42));

  Trinco solto;
  auto passou = rodar_bloqueante(rt, "powercfg", 5s, [&] {
    solto.esperar();
    return 1;
  });
  EXPECT_EQ(passou, Resultado<int>(falha("powercfg não terminou em 5 s")));
  solto.abrir();  // the abandoned work still ends on its own

  // Recording the crash takes a while of the fast clock: the limit must not be what answers.
  auto lancou = rodar_bloqueante(rt, "driver", MUITO, []() -> int { throw std::runtime_error("x"); });
  EXPECT_EQ(lancou, Resultado<int>(falha("driver parou por um erro interno")));
}

// What a body captured is gone before its end is heard: whoever waits may free what the captures reach
// (a guard, a page, the case's own locals) the moment it hears the end.
TEST_F(Runtime, OQueOCorpoGuardouVaiAntesDeOFimSerOuvido) {
  // Counts a capture that went only after its task's handle already told the end.
  struct Marca {
    std::shared_ptr<AlcaDaTarefa> alca;
    std::atomic<int>* tarde = nullptr;
    ~Marca() {
      if (alca->terminou()) ++*tarde;
    }
  };
  RuntimeDeTarefas rt;
  std::atomic<int> tarde{0};
  struct Caso {
    const char* nome;
    std::function<AlcaDaTarefa(std::function<void()>)> lancar;
  };
  const Caso casos[] = {
      {"tarefa", [&](std::function<void()> c) { return rt.lancar("tarefa", std::move(c)); }},
      {"depois de um atraso", [&](std::function<void()> c) { return rt.lancar_depois(1s, "depois", std::move(c)); }},
      {"laço que falha", [&](std::function<void()> c) {
         return rt.lancar_periodica("laco", 1s, [c = std::move(c)] {
           c();
           throw std::runtime_error("fim do laço");
         });
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto alca = std::make_shared<AlcaDaTarefa>();
    auto marca = std::make_shared<Marca>();
    marca->alca = alca;
    marca->tarde = &tarde;
    Trinco com_a_alca;  // the body waits until the handle it checks is in place
    *alca = c.lancar([marca = std::move(marca), &com_a_alca] { com_a_alca.esperar(); });
    com_a_alca.abrir();
    ASSERT_TRUE(alca->esperar(MUITO));
    EXPECT_EQ(tarde.load(), 0);
  }
  // The blocking pool: its caller goes on only once the work's captures are gone.
  auto capturado = std::make_shared<int>(0);
  const std::weak_ptr<int> visto = capturado;
  ASSERT_TRUE(rt.bloquear("bloqueante", MUITO, [capturado = std::move(capturado)] {}));
  EXPECT_TRUE(visto.expired());
}

TEST_F(Runtime, OLacoDeUmaExecucaoSoVeAPlataformaDelaEParaQuandoElaVai) {
  const auto vivas_antes = so::plataformas_vivas();
  auto outra = so::simulado::MaquinaDeTeste().criar();
  const so::Plataforma* dela = outra.plataforma.get();
  std::mutex trava;
  std::set<const so::Plataforma*> vistas;
  Trinco duas;
  int rodadas = 0;
  {
    so::GuardaDePlataforma guarda(outra.plataforma);
    lancar_tarefa_periodica("vigiar_sessoes_de_jogo", 1s, [&] {
      std::lock_guard g(trava);
      vistas.insert(&so::plataforma());
      if (++rodadas == 2) duas.abrir();
    });
    ASSERT_TRUE(duas.esperar());
  }
  // The fixture's machine is installed again, as the next test's would be: the loop must not meet it.
  outra = {};
  ASSERT_TRUE(so::esperar_plataformas_vivas(vivas_antes, std::chrono::seconds(10)));
  std::lock_guard g(trava);
  EXPECT_EQ(vistas, std::set<const so::Plataforma*>{dela});
}

// ---- Plain threads and the roster ----

class AplicacaoVazia : public casca::Aplicacao {
 public:
  std::shared_ptr<casca::Janela> janela(std::string_view) override { return nullptr; }
  void emitir(std::string_view, std::string) override {}
  Resultado<void> criar_bandeja(const casca::DefinicaoDaBandeja&) override { return {}; }
  Resultado<void> bandeja_figura(const std::vector<std::uint8_t>&, std::uint32_t, std::uint32_t) override {
    return {};
  }
  Resultado<void> bandeja_dica(std::string_view) override { return {}; }
  Resultado<void> pedir_saida(std::optional<std::int32_t>) override { return {}; }
  [[noreturn]] void sair_direto(std::int32_t) override { std::abort(); }
  Resultado<void> reiniciar() override { return {}; }
  void postar(std::function<void()> f) override { f(); }
  Resultado<void> abrir_externo(std::string_view) override { return {}; }
};

// What each piece saw when it ran.
struct Visto {
  std::string nome;
  bool com_aplicacao;
  std::string thread;
};

class Roteiro : public ComRelogio {
 protected:
  Roteiro() {
    execucao_->instalar_modo_seguro([this] { return modo_seguro_.load(); });
  }

  CorpoDaPeca anotar(std::string nome) {
    return [this, nome](Execucao&, const std::shared_ptr<casca::Aplicacao>& a) {
      std::lock_guard g(trava_);
      vistos_.push_back({nome, a != nullptr, base::nome_da_thread_atual()});
      cv_.notify_all();
    };
  }
  // Until n different pieces have run (a periodic one may run more than once meanwhile).
  bool esperar_vistos(std::size_t n) {
    std::unique_lock l(trava_);
    return cv_.wait_for(l, std::chrono::seconds(10), [&] {
      std::set<std::string> nomes;
      for (const auto& v : vistos_) nomes.insert(v.nome);
      return nomes.size() >= n;
    });
  }
  std::vector<Visto> vistos() {
    std::lock_guard g(trava_);
    return vistos_;
  }

  std::atomic<bool> modo_seguro_{false};
  std::shared_ptr<Execucao> execucao_ = std::make_shared<Execucao>();
  RuntimeDeTarefas rt_;
  RoteiroDeFundo roteiro_;
  std::shared_ptr<casca::Aplicacao> app_ = std::make_shared<AplicacaoVazia>();
  std::mutex trava_;
  std::condition_variable cv_;
  std::vector<Visto> vistos_;
};

TEST_F(Roteiro, SoNomesDoRoteiroEUmCorpoPorPeca) {
  EXPECT_TRUE(roteiro_.registrar("aplicar_cores_na_abertura", anotar("cores")));
  EXPECT_FALSE(roteiro_.registrar("aplicar_cores_na_abertura", anotar("de novo")));
  EXPECT_FALSE(roteiro_.registrar("tarefa_que_nao_existe", anotar("x")));
  EXPECT_FALSE(roteiro_.registrar("Aplicar_cores_na_abertura", anotar("x")));
}

TEST_F(Roteiro, CadaEtapaIniciaSuasPecasNaOrdemUmaVezSoEComOQueCadaUmaRecebe) {
  for (auto n : {"tarefa_do_modo_jogo", "aplicar_cores_na_abertura", "devolver_acalmados_na_abertura",
                 "rodar_guarda_termica", "relatar_sistema_na_abertura"})
    ASSERT_TRUE(roteiro_.registrar(n, anotar(n)));

  // Step 14 holds three tasks; one (the game-mode task) is periodic and comes after its pause.
  EXPECT_EQ(roteiro_.iniciar_etapa(14, app_, rt_, execucao_),
            (std::vector<std::string>{"tarefa_do_modo_jogo", "aplicar_cores_na_abertura",
                                      "devolver_acalmados_na_abertura"}));
  EXPECT_TRUE(roteiro_.iniciar_etapa(14, app_, rt_, execucao_).empty());
  // A step whose pieces belong to areas not built yet starts nothing.
  EXPECT_TRUE(roteiro_.iniciar_etapa(18, app_, rt_, execucao_).empty());
  EXPECT_EQ(roteiro_.iniciar_etapa(3, app_, rt_, execucao_), (std::vector<std::string>{"rodar_guarda_termica"}));
  EXPECT_EQ(roteiro_.iniciar_etapa(2, app_, rt_, execucao_), (std::vector<std::string>{"relatar_sistema_na_abertura"}));
  ASSERT_TRUE(esperar_vistos(5));

  std::map<std::string, Visto> por_nome;
  for (const auto& v : vistos()) por_nome.emplace(v.nome, v);
  EXPECT_TRUE(por_nome.at("tarefa_do_modo_jogo").com_aplicacao);
  EXPECT_FALSE(por_nome.at("aplicar_cores_na_abertura").com_aplicacao);
  EXPECT_TRUE(por_nome.at("rodar_guarda_termica").com_aplicacao);
  EXPECT_FALSE(por_nome.at("relatar_sistema_na_abertura").com_aplicacao);
  // The thermal guard is the one named thread; the report runs on a thread without a name.
  EXPECT_EQ(por_nome.at("rodar_guarda_termica").thread, "guarda-termica");
  EXPECT_EQ(por_nome.at("relatar_sistema_na_abertura").thread, "sem nome");
}

TEST_F(Roteiro, ModoSeguroRodadasVaziasAteDesligarEVigiaDeEstabilidadeQueNaoVolta) {
  modo_seguro_ = true;
  std::atomic<int> rodadas_dos_nucleos{0}, estabilidade{0};
  Trinco agiu;
  ASSERT_TRUE(roteiro_.registrar("nucleos_automaticos", [&](Execucao&, const std::shared_ptr<casca::Aplicacao>&) {
    ++rodadas_dos_nucleos;
    agiu.abrir();
  }));
  ASSERT_TRUE(roteiro_.registrar("vigiar_estabilidade",
                                 [&](Execucao&, const std::shared_ptr<casca::Aplicacao>&) { ++estabilidade; }));
  ASSERT_TRUE(roteiro_.registrar("recuperar_trabalho_interrompido", anotar("recuperar")));
  roteiro_.iniciar_etapa(16, app_, rt_, execucao_);
  roteiro_.iniciar_etapa(18, app_, rt_, execucao_);

  // The recovery is not held back by safe mode.
  ASSERT_TRUE(esperar_vistos(1));
  // Well past the watch's 20 s and several 5 s pauses, still in safe mode: nothing acted.
  auto marca = rt_.lancar_depois(60s, "marca", [] {});
  ASSERT_TRUE(marca.esperar(MUITO));
  EXPECT_EQ(rodadas_dos_nucleos.load(), 0);
  EXPECT_EQ(estabilidade.load(), 0);

  // Leaving safe mode: the periodic piece acts from its next round, the watch does not come back.
  modo_seguro_ = false;
  ASSERT_TRUE(agiu.esperar());
  auto outra = rt_.lancar_depois(60s, "marca", [] {});
  ASSERT_TRUE(outra.esperar(MUITO));
  EXPECT_EQ(estabilidade.load(), 0);
}

}  // namespace
}  // namespace quelmo::app

namespace quelmo::app {
namespace {

// A periodic piece with a start-up step: the step runs as the piece starts, before its first pause,
// and the first round follows it by a whole pause.
TEST_F(Roteiro, AberturaDeUmaPecaPeriodicaRodaNaHoraEAntesDaPrimeiraRodada) {
  // Shared with the rounds, which go on until the runtime stops after this body.
  struct Registro {
    std::mutex m;
    std::vector<std::pair<std::string, so::Duracao>> quando;
    Trinco rodou;
  };
  auto visto = std::make_shared<Registro>();
  auto anotar_em = [visto](std::string o_que) {
    return [visto, o_que](Execucao&, const std::shared_ptr<casca::Aplicacao>&) {
      std::lock_guard g(visto->m);
      visto->quando.emplace_back(o_que, so::relogio().monotonico());
      if (o_que == "rodada") visto->rodou.abrir();
    };
  };
  const so::Duracao inicio = agora();
  ASSERT_TRUE(roteiro_.registrar("acompanhar_energia_de_jogo", anotar_em("rodada"), anotar_em("abertura")));
  EXPECT_EQ(roteiro_.iniciar_etapa(18, app_, rt_, execucao_), std::vector<std::string>{"acompanhar_energia_de_jogo"});
  ASSERT_TRUE(visto->rodou.esperar());
  std::lock_guard g(visto->m);
  const auto& quando = visto->quando;
  ASSERT_GE(quando.size(), 2u);
  EXPECT_EQ(quando[0].first, "abertura");
  EXPECT_LT(quando[0].second - inicio, 4s);
  EXPECT_EQ(quando[1].first, "rodada");
  EXPECT_GE(quando[1].second - quando[0].second, 4s);
  EXPECT_EQ(std::count_if(quando.begin(), quando.end(), [](const auto& q) { return q.first == "abertura"; }), 1);
}

}  // namespace
}  // namespace quelmo::app
