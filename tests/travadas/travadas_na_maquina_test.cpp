// The stutter investigation and the cause test end to end over the simulated PC's stutter model: the
// real PresentMon stand-in and counters, cs2.exe hitching while updater.exe runs uncalmed. The
// investigation's figures are recomputed from the frames and samples it was served.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "app/registro_de_comandos.hpp"
#include "mudancas/pendencia.hpp"
#include "partida/pc_da_partida.hpp"
#include "so/controle.hpp"
#include "simulado/quadros/modelo_de_quadros.hpp"
#include "travadas/hipoteses.hpp"
#include "travadas/julgamento.hpp"
#include "travadas/memoria.hpp"
#include "travadas/rodadas.hpp"
#include "travadas/teste_da_travada.hpp"

namespace quelmo::teste {
namespace {

constexpr std::string_view CS2 =
    R"(C:\Program Files (x86)\Steam\steamapps\common\Counter-Strike Global Offensive\game\bin\win64\cs2.exe)";

using MudancaDoCs2 = std::function<void(sim::ModeloDeQuadros&)>;

// At ×10 the capture runner's headroom stays two real seconds on a loaded host.
MaquinaDeTeste travadas_com_cs2(double fator_acalmado, MudancaDoCs2 mudanca, double relogio) {
  MaquinaDeTeste m("travadas");
  m.fator_do_relogio(relogio).processo("cs2.exe", std::string(CS2));
  return m.com([fator_acalmado, mudanca](sim::EstadoDaMaquina& e) {
    for (auto& j : e.quadros.jogos) {
      if (j.ligadas) j.ligadas->fator_acalmado = fator_acalmado;
      if (j.processo == "cs2.exe" && mudanca) mudanca(j);
    }
  });
}

// Hands the real counters through and keeps each sample with the instant the investigation stamps
// it with.
class FonteQueGuarda final : public travadas::FonteDeAmostras {
 public:
  FonteQueGuarda(std::unique_ptr<travadas::FonteDeAmostras> real, std::vector<travadas::AmostraNoInstante>& guardadas,
                 std::size_t& servidas)
      : real_(std::move(real)), guardadas_(guardadas), servidas_(servidas) {}
  medicao::AmostraDeContadores amostrar() override {
    auto a = real_->amostrar();
    instante_ = real_->instante_da_amostra();
    ++servidas_;
    if (instante_) guardadas_.push_back({*instante_, a});
    return a;
  }
  std::optional<std::int64_t> instante_da_amostra() override { return instante_; }
  bool achou_placa() const override { return real_->achou_placa(); }
  double vram_dedicada_mb() const override { return real_->vram_dedicada_mb(); }

 private:
  std::unique_ptr<travadas::FonteDeAmostras> real_;
  std::vector<travadas::AmostraNoInstante>& guardadas_;
  std::optional<std::int64_t> instante_;
  std::size_t& servidas_;
};

class TravadasNaMaquina : public PcDaPartida {
 public:
  explicit TravadasNaMaquina(double fator_acalmado = 0.3, MudancaDoCs2 mudanca = {}, double relogio = 10)
      : PcDaPartida(travadas_com_cs2(fator_acalmado, std::move(mudanca), relogio)) {
    // The shell's own environment, the counters' process table among it; only what the test watches
    // is wrapped.
    app::preencher_travadas(*estado_.execucao);
    auto& a = estado_.execucao->de<travadas::AmbienteDaTravada>();
    const auto real = travadas::com_os_padroes(a);
    a = real;
    a.achar_jogo_rodando = [this]() -> std::optional<jogos::JogoRodando> {
      return jogos::JogoRodando{"cs2.exe", pid_de("cs2.exe")};
    };
    a.capturar = [this, capturar = real.capturar](std::uint32_t pid, std::uint32_t segundos) {
      ++capturas_em_curso_;
      {
        std::lock_guard l(trava_);
        qpc_ao_capturar_ = so::relogio().qpc();
      }
      auto r = capturar(pid, segundos);
      if (fim_atrasado_.count() > 0) so::relogio().dormir(fim_atrasado_);
      std::lock_guard l(trava_);
      if (r) quadros_ = *r;
      --capturas_em_curso_;
      capturas_acabaram_.notify_all();
      return r;
    };
    a.abrir_contadores = [this, abrir = real.abrir_contadores](
                             std::uint32_t pid_do_jogo) -> Resultado<std::unique_ptr<travadas::FonteDeAmostras>> {
      auto f = abrir(pid_do_jogo);
      if (!f) return f;
      std::lock_guard l(trava_);
      amostras_.clear();
      servidas_ = 0;
      auto g = std::make_unique<FonteQueGuarda>(std::move(*f), amostras_, servidas_);
      achou_placa_ = g->achou_placa();
      vram_ = g->vram_dedicada_mb();
      return std::unique_ptr<travadas::FonteDeAmostras>(std::move(g));
    };
    a.emitir = [this](std::string_view, const std::string& c) {
      const auto passo = json::JsonOrdenado::parse(c).get<std::string>();
      std::function<void(const std::string&)> ao_progresso;
      {
        std::lock_guard l(trava_);
        progresso_.push_back(passo);
        ao_progresso = ao_progresso_;
      }
      if (ao_progresso) ao_progresso(passo);
    };
    a.vigiar_jogo = [this](std::uint32_t pid) { vigiado_ = pid; };
  }
  const travadas::AmbienteDaTravada& ambiente() { return estado_.execucao->de<travadas::AmbienteDaTravada>(); }
  ~TravadasNaMaquina() override {
    // A capture left to end by itself still reports here.
    esperar_capturas();
  }

  std::uint32_t pid_de(const std::string& nome) {
    for (const auto& p : so::informacao().processos().value_or(std::vector<so::InformacaoDeProcesso>{}))
      if (p.nome == nome) return p.pid;
    return 0;
  }
  bool acalmado(const std::string& nome) {
    return so::controle().prioridade(pid_de(nome)).value_or(0) == so::PRIORIDADE_ABAIXO_DO_NORMAL;
  }

  void esperar_capturas() {
    // A capture left behind runs its whole length: minutes of the machine's clock, slept through.
    std::unique_lock l(trava_);
    so::relogio().esperar(capturas_acabaram_, l, std::chrono::minutes(10), [&] { return capturas_em_curso_.load() == 0; });
  }
  // The samples the investigation judges by: those served up to the first one at or past the last
  // frame's end (the capture ends a host-dependent moment later). Lock held.
  std::vector<travadas::AmostraNoInstante> amostras_usadas() const {
    std::int64_t fim = 0;
    const auto f = static_cast<double>(so::relogio().qpc_frequencia());
    for (const auto& q : quadros_) fim = std::max(fim, travadas::fim_do_quadro(q, f));
    std::vector<travadas::AmostraNoInstante> usadas;
    for (const auto& a : amostras_) {
      usadas.push_back(a);
      if (a.qpc >= fim) break;
    }
    return usadas;
  }
  void acrescentar_falha(sim::RegraDeFalha r) {
    ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.falhas.push_back(r);
      return {};
    }));
  }
  // Each hypothesis of a kind (any program's for Processo) as the answer lists it.
  static const nlohmann::ordered_json* avaliacao_de_tipo(const nlohmann::ordered_json& r, std::string_view tipo) {
    for (const auto& a : r["investigacao"]["avaliacoes"])
      if (a["hipotese"]["tipo"] == tipo) return &a;
    return nullptr;
  }

  std::mutex trava_;
  std::atomic<int> capturas_em_curso_{0};
  std::condition_variable capturas_acabaram_;
  std::int64_t qpc_ao_capturar_ = 0;
  std::size_t servidas_ = 0;  // samples taken, stamped or not
  so::Duracao fim_atrasado_{0};  // how long the capture takes to end after its frames are in
  std::function<void(const std::string&)> ao_progresso_;
  std::vector<medicao::QuadroDoJogo> quadros_;
  std::vector<travadas::AmostraNoInstante> amostras_;
  bool achou_placa_ = false;
  double vram_ = 0;
  std::vector<std::string> progresso_;
  std::optional<std::uint32_t> vigiado_;
};

const nlohmann::ordered_json* avaliacao_do(const nlohmann::ordered_json& r, const std::string& nome) {
  for (const auto& a : r["investigacao"]["avaliacoes"])
    if (a["hipotese"]["tipo"] == "Processo" && a["hipotese"].value("nome", "") == nome) return &a;
  return nullptr;
}

// The longest investigation: with hitches drawn at 12 a minute, 30 s could see too few of them for a
// test (fewer than 6 a minute) now and then.
TEST_F(TravadasNaMaquina, InvestigacaoAcusaOAtualizadorComNumerosRefeitosDosDadosServidos) {
  auto r = travadas::investigar_travadas_do_jogo(ambiente(), 120);
  ASSERT_TRUE(r) << r.error();
  const auto* a = avaliacao_do(*r, "updater.exe");
  ASSERT_TRUE(a) << r->dump();
  EXPECT_TRUE((*a)["confianca"] == "Forte" || (*a)["confianca"] == "Moderada") << a->dump();
  EXPECT_EQ((*a)["teste"], (nlohmann::ordered_json{{"tipo", "AcalmarProcesso"}, {"processo", "updater.exe"}}));
  EXPECT_EQ((*r)["teste_possivel"], "updater.exe") << (*r)["motivo_sem_teste"];

  std::lock_guard l(trava_);
  ASSERT_FALSE(quadros_.empty());
  const auto refeita =
      travadas::avaliar_hipoteses(quadros_, amostras_usadas(), so::relogio().qpc_frequencia(), achou_placa_, vram_);
  const auto mesma = std::find_if(refeita.avaliacoes.begin(), refeita.avaliacoes.end(), [](const auto& x) {
    return x.hipotese == travadas::HipoteseDeTravada{travadas::TipoDeHipotese::Processo, "updater.exe"};
  });
  ASSERT_NE(mesma, refeita.avaliacoes.end());
  EXPECT_EQ((*a)["episodios_com_sinal"].get<std::uint64_t>(), mesma->episodios_com_sinal);
  EXPECT_EQ((*a)["episodios_cobertos"].get<std::uint64_t>(), mesma->episodios_cobertos);
  EXPECT_NEAR((*a)["taxa_de_base"].get<double>(), mesma->taxa_de_base, 1e-12);
  ASSERT_TRUE(mesma->lift && mesma->p_corrigido);
  EXPECT_NEAR((*a)["lift"].get<double>(), *mesma->lift, 1e-12);
  EXPECT_NEAR((*a)["p_corrigido"].get<double>(), *mesma->p_corrigido, 1e-12);
  // The model's 12 linked hitches a minute: the episodes the investigation cut come near it.
  EXPECT_GE((*r)["investigacao"]["por_minuto"].get<double>(), 6.0);
}

// The test needs an investigation that named updater.exe.
TEST_F(TravadasNaMaquina, AcalmarOAtualizadorCortaAsTravadasEFicaAteDevolver) {
  auto inv = travadas::investigar_travadas_do_jogo(ambiente(), 120);
  ASSERT_TRUE(inv) << inv.error();
  ASSERT_EQ((*inv)["teste_possivel"], "updater.exe") << inv->dump();

  auto r = travadas::rodar_teste_da_travada(ambiente(), "updater.exe");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->julgamento.decisao, travadas::DecisaoDoTeste::Manter) << r->julgamento.frase;
  EXPECT_TRUE(r->mantido);
  EXPECT_TRUE(acalmado("updater.exe"));
  EXPECT_EQ(vigiado_, pid_de("cs2.exe"));
  const auto estagio = r->julgamento.janelas.size() / 8;
  EXPECT_EQ(travadas::julgar_teste_da_travada(r->julgamento.janelas, "updater.exe", static_cast<unsigned>(estagio)).decisao,
            r->julgamento.decisao);
  {
    std::lock_guard l(trava_);
    ASSERT_GE(progresso_.size(), 2u);
    EXPECT_EQ(progresso_[0], "Janela 1 de até 24: tudo normal.");
    EXPECT_EQ(progresso_[1], "Janela 2 de até 24: updater.exe acalmado.");
  }
  const auto memoria = travadas::ler_memoria_dos_testes(caminho("travadas_testadas.json"));
  ASSERT_TRUE(memoria) << memoria.error();
  ASSERT_EQ(memoria->size(), 1u);
  EXPECT_EQ(memoria->front().versao_do_quelmo, "4.0.1");

  EXPECT_EQ(travadas::devolver_anotacao_da_travada().value(), "Prioridade devolvida a 1 processo(s).");
  EXPECT_FALSE(acalmado("updater.exe"));
  EXPECT_EQ(travadas::devolver_anotacao_da_travada().value(), std::nullopt);
}

// The model itself: calming the suspect thins its hitches by the factor from the instant it is
// calmed, and its processor time grows around each one.
TEST(ModeloDeTravadas, CalmaDoSuspeitoEOTempoDeProcessadorSeguemAsTravadas) {
  sim::JogoEmExecucao j;
  j.pid = 1200;
  j.pid_do_suspeito = 1300;
  j.modelo.processo = "cs2.exe";
  j.modelo.ligadas = sim::TravadasLigadas{"updater.exe", 12, 40, false, 0.3, 0.01, 40};
  std::size_t normais = 0, calmas = 0;
  for (std::int64_t b = 0; b < 3000; ++b) normais += sim::travadas_ligadas_do_bloco(j, b).size();
  j.calma_do_suspeito = {{0, true}};
  for (std::int64_t b = 0; b < 3000; ++b) {
    const auto calmo = sim::travadas_ligadas_do_bloco(j, b);
    calmas += calmo.size();
    for (auto ns : calmo) EXPECT_TRUE(ns >= b * 1'000'000'000 && ns < (b + 1) * 1'000'000'000);
  }
  // 50 minutes at 12 a minute: about 600 normal; the calmed ones are drawn among them.
  EXPECT_NEAR(static_cast<double>(normais), 600, 75);
  EXPECT_NEAR(static_cast<double>(calmas), 0.3 * static_cast<double>(normais), 40);
  // Given back at 1500 s: the later blocks are the normal ones again, the earlier stay thinned.
  const auto antes = sim::travadas_ligadas_do_bloco(j, 1400);
  j.calma_do_suspeito.push_back({1'500'000'000'000, false});
  EXPECT_EQ(sim::travadas_ligadas_do_bloco(j, 1400), antes);
  j.calma_do_suspeito.clear();
  const auto normal_depois = sim::travadas_ligadas_do_bloco(j, 1600);
  j.calma_do_suspeito = {{0, true}, {1'500'000'000'000, false}};
  EXPECT_EQ(sim::travadas_ligadas_do_bloco(j, 1600), normal_depois);
}

// Bursts repeat each drawn hitch 0.2 s apart, across block edges; a hitch tied to a resource needs no
// running program.
TEST(ModeloDeTravadas, RajadasRepetemCadaSorteioEUmRecursoNaoPrecisaDePrograma) {
  sim::JogoEmExecucao j;
  j.pid = 1200;
  j.pid_do_suspeito = 1300;
  j.modelo.processo = "cs2.exe";
  j.modelo.ligadas = sim::TravadasLigadas{"updater.exe", 30, 40, false, 1, 0, 40};
  std::vector<std::int64_t> sorteados;
  for (std::int64_t b = 0; b < 600; ++b)
    for (auto ns : sim::travadas_ligadas_do_bloco(j, b)) sorteados.push_back(ns);
  j.modelo.ligadas->rajada = 3;
  std::vector<std::int64_t> em_rajada, esperados;
  for (std::int64_t b = 1; b < 600; ++b)
    for (auto ns : sim::travadas_ligadas_do_bloco(j, b)) {
      EXPECT_TRUE(ns >= b * 1'000'000'000 && ns < (b + 1) * 1'000'000'000);
      em_rajada.push_back(ns);
    }
  for (auto ns : sorteados)
    for (std::int64_t k = 0; k < 3; ++k) {
      const std::int64_t x = ns + k * 200'000'000;
      if (x >= 1'000'000'000 && x < 600'000'000'000) esperados.push_back(x);
    }
  std::sort(esperados.begin(), esperados.end());
  EXPECT_GT(sorteados.size(), 200u);
  EXPECT_EQ(em_rajada, esperados);

  j.pid_do_suspeito = 0;
  std::size_t sem_programa = 0;
  for (std::int64_t b = 0; b < 100; ++b) sem_programa += sim::travadas_ligadas_do_bloco(j, b).size();
  EXPECT_EQ(sem_programa, 0u);
  j.modelo.ligadas->causa = sim::CausaDasTravadas::Disco;
  for (std::int64_t b = 0; b < 100; ++b) sem_programa += sim::travadas_ligadas_do_bloco(j, b).size();
  EXPECT_GT(sem_programa, 100u);
}

// A paused stretch presents nothing; the frame before it lasts until the first after it, so the
// frames still tile the time. A lost GPUBusy is marked on its own stream: the frames stay the same.
TEST(ModeloDeTravadas, PausaSemQuadrosEGpuBusyPerdidoSemMudarOsQuadros) {
  constexpr std::int64_t F = 10'000'000;
  sim::JogoEmExecucao j;
  j.pid = 1200;
  j.modelo.processo = "cs2.exe";
  j.modelo.cpu_ms = 4.6;
  j.modelo.gpu_ms = 4.2;
  j.modelo.pausas = {10, 3};  // blocks 7, 8, 9 of every 10
  const auto q = sim::quadros_do_jogo(j, 0, 20 * F, F);
  ASSERT_FALSE(q.empty());
  std::size_t longos = 0;
  for (std::size_t i = 0; i < q.size(); ++i) {
    const std::int64_t bloco = q[i].inicio_qpc / F;
    EXPECT_FALSE(bloco % 10 >= 7) << q[i].inicio_qpc;
    if (i + 1 < q.size()) {
      EXPECT_NEAR(q[i].inicio_qpc + q[i].tempo_ms / 1000.0 * F, static_cast<double>(q[i + 1].inicio_qpc), 2.0);
    }
    if (q[i].tempo_ms > 3000) {
      ++longos;
      EXPECT_LT(q[i].tempo_ms, 3100);
      EXPECT_LT(q[i].cpu_ocupada_ms, 20);
    }
  }
  EXPECT_EQ(longos, 2u);  // before blocks 7 and 17

  j.modelo.pausas = {};
  const auto inteiros = sim::quadros_do_jogo(j, 0, 5 * F, F);
  j.modelo.gpubusy_perdido = sim::PerdaDoGpuBusy::Na;
  j.modelo.gpubusy_perdido_pct = 10;
  const auto perdidos = sim::quadros_do_jogo(j, 0, 5 * F, F);
  ASSERT_EQ(perdidos.size(), inteiros.size());
  std::size_t sem = 0;
  for (std::size_t i = 0; i < perdidos.size(); ++i) {
    EXPECT_EQ(perdidos[i].inicio_qpc, inteiros[i].inicio_qpc);
    EXPECT_EQ(perdidos[i].gpu_ocupada_ms, inteiros[i].gpu_ocupada_ms);
    EXPECT_FALSE(inteiros[i].gpu_ocupada_perdida);
    sem += perdidos[i].gpu_ocupada_perdida;
  }
  EXPECT_NEAR(static_cast<double>(sem) / static_cast<double>(perdidos.size()), 0.10, 0.03);
}

// The game pauses for 4 s of every 15. The episode rule has no ceiling, so the frame that spans each
// pause is one extreme episode of its own (the pause is never merged into a neighbour's episode), and
// updater.exe is still the suspect. 12 hitches a minute: at 24, on this model, its busy stretches (a
// second before and 0.6 s after each) cover most samples and its signal flattens.
class TravadasComPausas : public TravadasNaMaquina {
 public:
  TravadasComPausas()
      : TravadasNaMaquina(0.3, [](sim::ModeloDeQuadros& m) {
          m.pausas = {15, 4};
          m.ligadas->por_minuto = 12;
        }) {}
};

TEST_F(TravadasComPausas, CadaPausaEUmEpisodioExtremoSoDela) {
  auto r = travadas::investigar_travadas_do_jogo(ambiente(), 60);
  ASSERT_TRUE(r) << r.error();
  std::size_t pausas = 0;
  {
    std::lock_guard l(trava_);
    for (const auto& q : quadros_) pausas += q.tempo_ms > 3000;
  }
  EXPECT_GE(pausas, 3u);
  std::size_t longos = 0;
  for (const auto& e : (*r)["investigacao"]["episodios"])
    if (e["pior_ms"].get<double>() > 3000) {
      ++longos;
      EXPECT_EQ(e["severidade"], "Extrema") << e.dump();
    }
  EXPECT_EQ(longos, pausas) << (*r)["investigacao"].dump();
  const auto* a = avaliacao_do(*r, "updater.exe");
  ASSERT_TRUE(a) << r->dump();
  EXPECT_TRUE((*a)["confianca"] == "Forte" || (*a)["confianca"] == "Moderada") << a->dump();
}

// Bursts of three hitches 0.2 s apart: each burst is one episode of three hitch frames, so the rate
// stays the model's bursts a minute, and updater.exe (busy 2 s around each burst, so fewer bursts a
// minute keep it off most of the time) is still the suspect.
class TravadasEmRajada : public TravadasNaMaquina {
 public:
  TravadasEmRajada()
      : TravadasNaMaquina(0.3, [](sim::ModeloDeQuadros& m) {
          m.ligadas->rajada = 3;
          m.ligadas->por_minuto = 10;
        }) {}
};

TEST_F(TravadasEmRajada, CadaRajadaEUmEpisodio) {
  auto r = travadas::investigar_travadas_do_jogo(ambiente(), 120);
  ASSERT_TRUE(r) << r.error();
  const auto& eps = (*r)["investigacao"]["episodios"];
  ASSERT_GE(eps.size(), 8u) << r->dump();
  std::size_t de_tres = 0;
  for (const auto& e : eps) de_tres += e["quadros"].get<std::uint64_t>() >= 3;
  EXPECT_GE(static_cast<double>(de_tres), 0.8 * static_cast<double>(eps.size())) << r->dump();
  EXPECT_LT((*r)["investigacao"]["por_minuto"].get<double>(), 40.0);
  const auto* a = avaliacao_do(*r, "updater.exe");
  ASSERT_TRUE(a) << r->dump();
  EXPECT_TRUE((*a)["confianca"] == "Forte" || (*a)["confianca"] == "Moderada") << a->dump();
}

// Hitches tied to the disk, paging or video memory: that counter rises around each one, the
// investigation names the resource with its recommendation, and no program is offered for a test.
struct CausaDeRecurso {
  sim::CausaDasTravadas causa;
  std::string_view tipo;
  std::string_view comeco_da_recomendacao;
};

class TravadasDeRecurso : public TravadasNaMaquina, public ::testing::WithParamInterface<CausaDeRecurso> {
 public:
  TravadasDeRecurso()
      : TravadasNaMaquina(0.3, [](sim::ModeloDeQuadros& m) {
          m.ligadas->causa = GetParam().causa;
        }) {}
};

// At the template's 12 a minute the counter is up a third of the time: its median stays the quiet
// reading the rise is measured against.
TEST_P(TravadasDeRecurso, InvestigacaoApontaORecursoENaoOPrograma) {
  auto r = travadas::investigar_travadas_do_jogo(ambiente(), 120);
  ASSERT_TRUE(r) << r.error();
  const auto* a = avaliacao_de_tipo(*r, GetParam().tipo);
  ASSERT_TRUE(a) << r->dump();
  EXPECT_TRUE((*a)["confianca"] == "Forte" || (*a)["confianca"] == "Moderada") << a->dump();
  EXPECT_EQ((*a)["teste"]["tipo"], "Recomendacao");
  EXPECT_TRUE((*a)["teste"].value("texto", std::string()).starts_with(GetParam().comeco_da_recomendacao)) << a->dump();
  EXPECT_EQ((*r)["investigacao"]["avaliacoes"][0]["hipotese"]["tipo"], GetParam().tipo) << r->dump();
  EXPECT_TRUE((*r)["teste_possivel"].is_null()) << r->dump();
  if (const auto* u = avaliacao_do(*r, "updater.exe")) {
    EXPECT_FALSE((*u)["confianca"] == "Forte" || (*u)["confianca"] == "Moderada") << u->dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Causas, TravadasDeRecurso,
                         ::testing::Values(CausaDeRecurso{sim::CausaDasTravadas::Disco, "Disco", "Travadas junto de disco"},
                                           CausaDeRecurso{sim::CausaDasTravadas::Paginacao, "Paginacao", "Faltou memória"},
                                           CausaDeRecurso{sim::CausaDasTravadas::Vram, "Vram", "A memória de vídeo encheu"}));

// GPUBusy missing in some frames ("NA"), zero in some, or no column at all: the sides need both busy
// times of every frame, and a zero never makes a hitch the card's; updater.exe stays the suspect.
struct PerdaDeGpuBusy {
  sim::PerdaDoGpuBusy perda;
  bool com_lados;
};

class TravadasSemGpuBusy : public TravadasNaMaquina, public ::testing::WithParamInterface<PerdaDeGpuBusy> {
 public:
  TravadasSemGpuBusy()
      : TravadasNaMaquina(0.3, [](sim::ModeloDeQuadros& m) {
          m.gpubusy_perdido = GetParam().perda;
          m.gpubusy_perdido_pct = 5;
          m.ligadas->por_minuto = 12;
        }) {}
};

TEST_P(TravadasSemGpuBusy, LadosSoComOsDoisTemposEAindaAchaOPrograma) {
  auto r = travadas::investigar_travadas_do_jogo(ambiente(), 60);
  ASSERT_TRUE(r) << r.error();
  std::size_t sem = 0, zero = 0, todos = 0;
  {
    std::lock_guard l(trava_);
    todos = quadros_.size();
    for (const auto& q : quadros_) {
      sem += !q.gpu_ocupada_ms.has_value();
      zero += q.gpu_ocupada_ms == 0.0;
    }
  }
  ASSERT_GT(todos, 0u);
  const auto& inv = (*r)["investigacao"];
  ASSERT_GT(inv["episodios"].size(), 0u);
  switch (GetParam().perda) {
    case sim::PerdaDoGpuBusy::Na: EXPECT_TRUE(sem > 0 && sem < todos) << sem; break;
    case sim::PerdaDoGpuBusy::Zero: EXPECT_TRUE(zero > 0 && sem == 0) << zero; break;
    case sim::PerdaDoGpuBusy::SemColuna: EXPECT_EQ(sem, todos); break;
    case sim::PerdaDoGpuBusy::Nenhuma: break;
  }
  EXPECT_EQ(inv["lado_placa"], 0) << inv.dump();
  if (GetParam().com_lados) EXPECT_GT(inv["lado_processador"].get<std::uint64_t>(), 0u) << inv.dump();
  else EXPECT_EQ(inv["lado_processador"], 0) << inv.dump();
  const auto* a = avaliacao_do(*r, "updater.exe");
  ASSERT_TRUE(a) << r->dump();
  EXPECT_TRUE((*a)["confianca"] == "Forte" || (*a)["confianca"] == "Moderada") << a->dump();
}

INSTANTIATE_TEST_SUITE_P(Perdas, TravadasSemGpuBusy,
                         ::testing::Values(PerdaDeGpuBusy{sim::PerdaDoGpuBusy::Na, false},
                                           PerdaDeGpuBusy{sim::PerdaDoGpuBusy::Zero, true},
                                           PerdaDeGpuBusy{sim::PerdaDoGpuBusy::SemColuna, false}));

// PresentMon's start (1.5 s in the template) delays the first frame; the capture still gives its
// seconds, and the sampling, which runs until the capture ends, covers every episode.
TEST_F(TravadasNaMaquina, PartidaDoPresentMonAtrasaOPrimeiroQuadroSemDescobrirTravadas) {
  auto r = travadas::investigar_travadas_do_jogo(ambiente(), 30);
  ASSERT_TRUE(r) << r.error();
  {
    std::lock_guard l(trava_);
    ASSERT_FALSE(quadros_.empty());
    // The first frame ends after the start; it began one frame time before that.
    const auto& primeiro = quadros_.front();
    const auto fim_do_primeiro =
        primeiro.inicio_qpc + static_cast<std::int64_t>(primeiro.tempo_ms * 1e-3 * static_cast<double>(so::relogio().qpc_frequencia()));
    EXPECT_GE(fim_do_primeiro, qpc_ao_capturar_ + so::relogio().qpc_frequencia() * 3 / 2);
    ASSERT_FALSE(amostras_.empty());
    EXPECT_LT(amostras_.front().qpc, quadros_.front().inicio_qpc);
  }
  const auto& inv = (*r)["investigacao"];
  EXPECT_GE(inv["segundos"].get<double>(), 29.0);
  const auto* cheio = avaliacao_de_tipo(*r, "ProcessadorCheio");
  ASSERT_TRUE(cheio) << r->dump();
  EXPECT_EQ((*cheio)["episodios_cobertos"], inv["episodios"].size()) << r->dump();
}

// However late the capture ends after its last frame, the samples taken meanwhile are not judged:
// the count and the figures come out the same on a busy host as on an idle one.
TEST_F(TravadasNaMaquina, AmostrasDepoisDoUltimoQuadroNaoContam) {
  fim_atrasado_ = std::chrono::seconds(5);
  auto r = travadas::investigar_travadas_do_jogo(ambiente(), 30);
  ASSERT_TRUE(r) << r.error();
  std::lock_guard l(trava_);
  const auto usadas = amostras_usadas();
  EXPECT_GE(amostras_.size(), usadas.size() + 9);
  EXPECT_EQ((*r)["custo"]["amostras"].get<std::size_t>(), usadas.size());
}

// The high-resolution clock's fault rule: an unreadable frequency ends the investigation with its
// text and frees the flag at once; unreadable counter readings drop their samples and nothing else.
TEST_F(TravadasNaMaquina, RelogioQueFalhaParaAInvestigacaoOuDescartaAmostras) {
  acrescentar_falha({"relogio.qpc", "frequencia", {}, 1});
  auto r = travadas::investigar_travadas_do_jogo(ambiente(), 30);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "o relógio de alta precisão do Windows não respondeu");

  acrescentar_falha({"relogio.qpc", "contador", {}, 4});
  r = travadas::investigar_travadas_do_jogo(ambiente(), 30);
  ASSERT_TRUE(r) << r.error();
  std::lock_guard l(trava_);
  EXPECT_EQ((*r)["custo"]["amostras"].get<std::size_t>(), amostras_usadas().size());
  EXPECT_EQ(amostras_.size() + 4, servidas_);
  EXPECT_TRUE(std::is_sorted(amostras_.begin(), amostras_.end(),
                             [](const auto& x, const auto& y) { return x.qpc < y.qpc; }));
}

// A clock read that fails in the third window ends the stages there: that stage is not judged, so
// with no judgement the test fails with its text; the calming is given back and nothing is
// recorded; the stage's capture ends by itself. ×100: this run never needs whole windows.
class TravadasComRelogioRapido : public TravadasNaMaquina {
 public:
  TravadasComRelogioRapido() : TravadasNaMaquina(0.3, {}, 100) {}
};

TEST_F(TravadasComRelogioRapido, RelogioQueFalhaNoMeioDoTesteDevolveTudoSemJulgar) {
  {
    // The investigation that named updater.exe, as the test needs it.
    travadas::AvaliacaoDeHipotese a;
    a.hipotese = {travadas::TipoDeHipotese::Processo, "updater.exe"};
    a.confianca = travadas::ConfiancaDaHipotese::Forte;
    a.teste = {travadas::TesteProposto::Tipo::AcalmarProcesso, "updater.exe"};
    travadas::InvestigacaoDeTravadas i;
    i.por_minuto = 12;
    i.avaliacoes.push_back(a);
    std::lock_guard l(travadas::trava_da_ultima_investigacao());
    travadas::ultima_investigacao() = travadas::UltimaInvestigacao{"cs2", so::relogio().monotonico(), i};
  }
  {
    std::lock_guard l(trava_);
    ao_progresso_ = [this](const std::string& texto) {
      if (texto.starts_with("Janela 2 ")) acrescentar_falha({"relogio.qpc", "contador", {}, 0});
    };
  }
  auto r = travadas::rodar_teste_da_travada(ambiente(), "updater.exe");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "O teste não chegou a medir nenhuma janela.");
  {
    std::lock_guard l(trava_);
    EXPECT_EQ(progresso_.size(), 2u);
  }
  EXPECT_FALSE(acalmado("updater.exe"));
  EXPECT_FALSE(ler_arquivo("teste_da_travada.json"));
  EXPECT_FALSE(ler_arquivo("travadas_testadas.json"));
  EXPECT_FALSE(travadas::investigacao_ou_teste_em_andamento());
  esperar_capturas();
  EXPECT_EQ(capturas_em_curso_.load(), 0);
}

}  // namespace
}  // namespace quelmo::teste
