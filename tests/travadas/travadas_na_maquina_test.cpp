// The stutter investigation and the cause test end to end over the simulated PC's stutter model: the
// real PresentMon stand-in and counters, cs2.exe hitching while updater.exe runs uncalmed. The
// investigation's figures are recomputed from the frames and samples it was served.
#include <gtest/gtest.h>

#include <mutex>

#include "app/registro_de_comandos.hpp"
#include "mudancas/pendencia.hpp"
#include "partida/pc_da_partida.hpp"
#include "so/controle.hpp"
#include "so/simulado/modelo_de_quadros.hpp"
#include "travadas/hipoteses.hpp"
#include "travadas/julgamento.hpp"
#include "travadas/memoria.hpp"
#include "travadas/rodadas.hpp"
#include "travadas/teste_da_travada.hpp"

namespace quelmo::teste {
namespace {

constexpr std::string_view CS2 =
    R"(C:\Program Files (x86)\Steam\steamapps\common\Counter-Strike Global Offensive\game\bin\win64\cs2.exe)";

// At ×10 the capture runner's headroom stays two real seconds on a loaded host.
MaquinaDeTeste travadas_com_cs2(double fator_acalmado) {
  MaquinaDeTeste m("travadas");
  m.fator_do_relogio(10).processo("cs2.exe", std::string(CS2));
  return m.com([fator_acalmado](sim::EstadoDaMaquina& e) {
    for (auto& j : e.quadros.jogos)
      if (j.ligadas) j.ligadas->fator_acalmado = fator_acalmado;
  });
}

// Hands the real counters through and keeps each sample with the instant the investigation stamps
// it with.
class FonteQueGuarda final : public travadas::FonteDeAmostras {
 public:
  FonteQueGuarda(std::unique_ptr<travadas::FonteDeAmostras> real, std::vector<travadas::AmostraNoInstante>& guardadas)
      : real_(std::move(real)), guardadas_(guardadas) {}
  medicao::AmostraDeContadores amostrar() override {
    auto a = real_->amostrar();
    guardadas_.push_back({real_->instante_da_amostra(), a});
    return a;
  }
  std::int64_t instante_da_amostra() override { return guardadas_.back().qpc; }
  bool achou_placa() const override { return real_->achou_placa(); }
  double vram_dedicada_mb() const override { return real_->vram_dedicada_mb(); }

 private:
  std::unique_ptr<travadas::FonteDeAmostras> real_;
  std::vector<travadas::AmostraNoInstante>& guardadas_;
};

class TravadasNaMaquina : public PcDaPartida {
 public:
  explicit TravadasNaMaquina(double fator_acalmado = 0.3) : PcDaPartida(travadas_com_cs2(fator_acalmado)) {
    // The shell's own environment, the counters' process table among it; only what the test watches
    // is wrapped.
    app::ligar_travadas();
    travadas::teste::esquecer_ultima_investigacao();
    const auto real = travadas::ambiente_da_travada();
    auto a = real;
    a.achar_jogo_rodando = [this]() -> std::optional<jogos::JogoRodando> {
      return jogos::JogoRodando{"cs2.exe", pid_de("cs2.exe")};
    };
    a.capturar = [this, capturar = real.capturar](std::uint32_t pid, std::uint32_t segundos) {
      auto r = capturar(pid, segundos);
      std::lock_guard l(trava_);
      if (r) quadros_ = *r;
      return r;
    };
    a.abrir_contadores = [this, abrir = real.abrir_contadores](
                             std::uint32_t pid_do_jogo) -> Resultado<std::unique_ptr<travadas::FonteDeAmostras>> {
      auto f = abrir(pid_do_jogo);
      if (!f) return f;
      std::lock_guard l(trava_);
      amostras_.clear();
      auto g = std::make_unique<FonteQueGuarda>(std::move(*f), amostras_);
      achou_placa_ = g->achou_placa();
      vram_ = g->vram_dedicada_mb();
      return std::unique_ptr<travadas::FonteDeAmostras>(std::move(g));
    };
    a.emitir = [this](std::string_view, const json::JsonOrdenado& c) {
      std::lock_guard l(trava_);
      progresso_.push_back(c.get<std::string>());
    };
    a.vigiar_jogo = [this](std::uint32_t pid) { vigiado_ = pid; };
    travadas::definir_ambiente_da_travada(std::move(a));
  }
  ~TravadasNaMaquina() override {
    travadas::definir_ambiente_da_travada({});
    travadas::teste::esquecer_ultima_investigacao();
  }

  std::uint32_t pid_de(const std::string& nome) {
    for (const auto& p : so::informacao().processos().value_or(std::vector<so::InformacaoDeProcesso>{}))
      if (p.nome == nome) return p.pid;
    return 0;
  }
  bool acalmado(const std::string& nome) {
    return so::controle().prioridade(pid_de(nome)).value_or(0) == so::PRIORIDADE_ABAIXO_DO_NORMAL;
  }

  std::mutex trava_;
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
  auto r = travadas::investigar_travadas_do_jogo(120);
  ASSERT_TRUE(r) << r.error();
  const auto* a = avaliacao_do(*r, "updater.exe");
  ASSERT_TRUE(a) << r->dump();
  EXPECT_TRUE((*a)["confianca"] == "Forte" || (*a)["confianca"] == "Moderada") << a->dump();
  EXPECT_EQ((*a)["teste"], (nlohmann::ordered_json{{"tipo", "AcalmarProcesso"}, {"processo", "updater.exe"}}));
  EXPECT_EQ((*r)["teste_possivel"], "updater.exe") << (*r)["motivo_sem_teste"];

  std::lock_guard l(trava_);
  ASSERT_FALSE(quadros_.empty());
  const auto refeita =
      travadas::avaliar_hipoteses(quadros_, amostras_, so::relogio().qpc_frequencia(), achou_placa_, vram_);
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
  auto inv = travadas::investigar_travadas_do_jogo(120);
  ASSERT_TRUE(inv) << inv.error();
  ASSERT_EQ((*inv)["teste_possivel"], "updater.exe") << inv->dump();

  auto r = travadas::rodar_teste_da_travada("updater.exe");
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

}  // namespace
}  // namespace quelmo::teste
