// A whole calibration on the simulated PC: the probe, the synthetic load and the game's frames follow
// the processor settings each candidate writes, so the run must find the candidate the machine rewards
// and put the person's plan back afterwards.
#include <gtest/gtest.h>

#include <mutex>

#include <nlohmann/json.hpp>

#include "ambiente_do_app.hpp"
#include "app/comandos.hpp"
#include "app/despacho.hpp"
#include "app/inicio.hpp"
#include "app/registro_de_comandos.hpp"
#include "casca/casca.hpp"
#include "energia/pasta_de_energia.hpp"
#include "energia/powercfg.hpp"
#include "motor_de_energia/torneio.hpp"
#include "so/simulado/estado.hpp"

namespace quelmo::app {
namespace {

using so::simulado::MaquinaDeTeste;
using ::quelmo::teste::RespostaDoApp;

class AplicacaoQueGuardaEventos : public casca::Aplicacao {
 public:
  std::mutex m;
  std::vector<std::pair<std::string, nlohmann::json>> eventos;

  std::shared_ptr<casca::Janela> janela(std::string_view) override { return nullptr; }
  std::function<void(const nlohmann::json&)> ao_passo;  // runs on the calibration's worker

  void emitir(std::string_view nome, std::string carga) override {
    auto j = nlohmann::json::parse(carga);
    {
      std::lock_guard g(m);
      eventos.emplace_back(std::string(nome), j);
    }
    if (nome == "energia:calibracao" && ao_passo) ao_passo(j);
  }
  Resultado<void> criar_bandeja(const casca::DefinicaoDaBandeja&) override { return {}; }
  Resultado<void> bandeja_figura(const std::vector<std::uint8_t>&, std::uint32_t, std::uint32_t) override { return {}; }
  Resultado<void> bandeja_dica(std::string_view) override { return {}; }
  Resultado<void> pedir_saida(std::optional<std::int32_t>) override { return {}; }
  [[noreturn]] void sair_direto(std::int32_t) override { std::abort(); }
  Resultado<void> reiniciar() override { return {}; }
  void postar(std::function<void()> f) override { f(); }
  Resultado<void> abrir_externo(std::string_view) override { return {}; }

  std::vector<nlohmann::json> passos() {
    std::lock_guard g(m);
    std::vector<nlohmann::json> r;
    for (const auto& [nome, carga] : eventos)
      if (nome == "energia:calibracao") r.push_back(carga);
    return r;
  }
};

RespostaDoApp chamar_no_pc(std::string_view nome, std::string argumentos = "{}") {
  static const TabelaDeComandos tabela = [] {
    TabelaDeComandos t;
    registrar_comandos_de_calibracao(t);
    return t;
  }();
  return ::quelmo::teste::chamar_na_tabela(tabela, nome, std::move(argumentos));
}

// cs2 rewards a low energy preference with the quick rise together: only candidate "b" holds both,
// about 6% over the plan in use (the others 3% at most).
MaquinaDeTeste pc_com_cs2() {
  // A slower clock than usual: on a loaded host the capture's real-time hiccups would read as frames.
  return MaquinaDeTeste("desktop-gamer").elevado(true).fator_do_relogio(50).processo("cs2.exe").com(
      [](so::simulado::EstadoDaMaquina& e) {
        for (auto& j : e.quadros.jogos)
          if (j.processo == "cs2.exe") {
            // The performance cores' own settings: on a hybrid Intel processor the candidates write those.
            j.efeito_por_ajuste = {{"PERFEPP1", 13, 1.03}, {"PERFINCTHRESHOLD1", 30, 1.03}};
            j.ruido_do_plano = 0.002;
            // One random hitch inside a 15 s window moves that window's 1% low by far more than the
            // reward, and where the windows fall depends on the host's timing.
            j.engasgos_por_minuto = 0;
          }
      });
}

class CalibracaoNoPc : public ::quelmo::teste::ComMaquina {
 protected:
  CalibracaoNoPc() : ComMaquina(pc_com_cs2()) {
    motor_de_energia::gravar_ultima_calibracao(std::nullopt);
    motor_de_energia::calibracao_cancelada() = false;
    EXPECT_TRUE(publicar_app_global(app_));
  }

  std::shared_ptr<AplicacaoQueGuardaEventos> app_ = std::make_shared<AplicacaoQueGuardaEventos>();
};

TEST_F(CalibracaoNoPc, ComOJogoAchaOCandidatoQueOJogoPremiaEDevolveOPlano) {
  const auto r = chamar_no_pc("energia_calibrar", R"({"processo":"cs2"})");
  ASSERT_TRUE(r.ok) << r.texto;
  const auto resposta = nlohmann::ordered_json::parse(r.texto);
  std::vector<std::string> chaves;
  for (const auto& [k, v] : resposta.items()) chaves.push_back(k);
  const std::vector<std::string> esperadas = {"vencedor", "fica_o_atual", "pode_aplicar", "confianca_pct",
                                              "fps_pct",  "low_1_pct",    "p99_pct",      "temperatura_delta_c",
                                              "candidatos", "achados",    "mediu_com_jogo", "aviso"};
  EXPECT_EQ(chaves, esperadas);
  EXPECT_TRUE(resposta["mediu_com_jogo"].get<bool>());
  ASSERT_TRUE(resposta["vencedor"].is_string()) << r.texto;
  // Candidate "b" ("Adaptativo" on a desktop), or a refinement of it that keeps both rewarded settings
  // (all cores awake changes nothing cs2 rewards, so it may tie "b").
  const std::string vencedor = resposta["vencedor"];
  if (vencedor != "Adaptativo") {
    EXPECT_TRUE(vencedor.starts_with("Ajuste fino ")) << r.texto;
    const auto refino = motor_de_energia::ler_ultima_calibracao();
    ASSERT_TRUE(refino) << r.texto;
    EXPECT_EQ(refino->epp_bruto, 32u) << r.texto;
    EXPECT_EQ(refino->resposta, motor_de_energia::Resposta::Rapida) << r.texto;
  }
  EXPECT_TRUE(resposta["pode_aplicar"].get<bool>());
  ASSERT_TRUE(resposta["fps_pct"].is_number());
  EXPECT_GT(resposta["fps_pct"].get<double>(), 3.0) << r.texto;
  // The candidates come best first, and the one marked winner is the answer's.
  ASSERT_FALSE(resposta["candidatos"].empty());
  EXPECT_EQ(resposta["candidatos"][0]["rotulo"], resposta["vencedor"]);
  EXPECT_TRUE(resposta["candidatos"][0]["vencedor"].get<bool>());

  const auto passos = app_->passos();
  ASSERT_GE(passos.size(), 8u);
  EXPECT_EQ(passos[0]["passo"], 1);
  EXPECT_EQ(passos[0]["frase"],
            "Medindo o plano que você usa hoje (Equilibrado) antes de mudar qualquer coisa. Continue jogando na mesma cena.");
  EXPECT_EQ(passos[4]["frase"], "Conferindo o padrão de novo (2ª vez) para descontar o aquecimento…");
  EXPECT_EQ(passos[7]["frase"], "Conferindo o padrão uma última vez…");
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(passos[i]["passo"], i + 1);

  // The person's plan is back in force; the winner goes into the product plan only when asked.
  EXPECT_EQ(energia::ler_plano_ativo().value_or(""), energia::GUID_EQUILIBRADO);
  EXPECT_FALSE(energia::teste_em_andamento_existe());
  const auto quelmo = energia::achar_plano_quelmo();
  ASSERT_TRUE(quelmo);
  EXPECT_FALSE(*quelmo) << "the product plan was made for the run and must go with it";
  const auto a = chamar_no_pc("energia_aplicar_calibrado");
  ASSERT_TRUE(a.ok) << a.texto;
  EXPECT_EQ(nlohmann::json::parse(a.texto), "Pronto: o vencedor está no plano QUELMO, conferido relendo do Windows.");
}

TEST_F(CalibracaoNoPc, SemJogoMedeACargaSinteticaEOPcParado) {
  const auto r = chamar_no_pc("energia_calibrar", R"({"processo":"   "})");
  ASSERT_TRUE(r.ok) << r.texto;
  const auto resposta = nlohmann::ordered_json::parse(r.texto);
  EXPECT_FALSE(resposta["mediu_com_jogo"].get<bool>());
  const auto passos = app_->passos();
  ASSERT_FALSE(passos.empty());
  EXPECT_NE(passos[0]["frase"].get<std::string>().find("Deixe o PC parado."), std::string::npos) << passos[0];
  EXPECT_EQ(energia::ler_plano_ativo().value_or(""), energia::GUID_EQUILIBRADO);
}

TEST_F(CalibracaoNoPc, CanceladaDepoisDoTerceiroPassoDevolveOPlano) {
  app_->ao_passo = [](const nlohmann::json& passo) {
    if (passo["passo"] == 3) EXPECT_TRUE(chamar_no_pc("energia_calibrar_cancelar").ok);
  };
  const auto r = chamar_no_pc("energia_calibrar", R"({"processo":"   "})");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.texto, "Calibração cancelada.");
  // The candidate under way finished first; nothing after it was measured.
  EXPECT_LE(app_->passos().size(), 4u);
  EXPECT_EQ(energia::ler_plano_ativo().value_or(""), energia::GUID_EQUILIBRADO);
  EXPECT_FALSE(energia::teste_em_andamento_existe());
  EXPECT_EQ(energia::achar_plano_quelmo().value_or("?"), std::nullopt);
  const auto a = chamar_no_pc("energia_aplicar_calibrado");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.texto, "Não há vencedor para aplicar: calibre de novo.");
}

}  // namespace
}  // namespace quelmo::app
