// A whole calibration on the simulated PC: the probe, the synthetic load and the game's frames follow
// the processor settings each candidate writes, so the run must find the candidate the machine rewards
// and put the person's plan back afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include <nlohmann/json.hpp>

#include "../comum/filho_de_teste.hpp"
#include "ambiente_do_app.hpp"
#include "comandos/comandos.hpp"
#include "app/despacho.hpp"
#include "app/ganchos.hpp"
#include "app/inicio.hpp"
#include "app/registro_de_comandos.hpp"
#include "casca/casca.hpp"
#include "energia/pasta_de_energia.hpp"
#include "energia/powercfg.hpp"
#include "energia/processador.hpp"
#include "motor_de_energia/torneio.hpp"
#include "simulado/maquina/estado.hpp"
#include "simulado/maquina/maquina.hpp"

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

// cs2 held by the processor on a package with a 130 W limit: a preference kept low enough for full
// clocks under a game, with the quick rise, runs it fastest; a preference of 0 (candidates "a", "d")
// draws past the limit and is held below that, hotter; Windows' own preference drops the clock.
// Only candidate "b" holds both halves, some 9% over the plan in use.
MaquinaDeTeste pc_com_cs2() {
  // A slower clock than usual: on a loaded host the capture's real-time hiccups would read as frames.
  return MaquinaDeTeste("desktop-gamer").elevado(true).fator_do_relogio(50).processo("cs2.exe").com(
      [](so::simulado::EstadoDaMaquina& e) {
        e.contadores.calor = so::simulado::CalorDoProcessador{};
        for (auto& j : e.quadros.jogos)
          if (j.processo == "cs2.exe") {
            j.cpu_ms = 4.0;
            j.gpu_ms = 2.5;
            // One random hitch inside a 15 s window moves that window's 1% low by far more than the
            // reward, and where the windows fall depends on the host's timing.
            j.engasgos_por_minuto = 0;
          }
      });
}

class CalibracaoNoPc : public ::quelmo::teste::ComMaquina {
 protected:
  CalibracaoNoPc() : ComMaquina(pc_com_cs2()) {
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
  // The candidates come best note first, and exactly one row, the answer's winner, is marked. The winner
  // need not head the list: a higher note can fail a guard or lose the tie-break on temperature.
  ASSERT_FALSE(resposta["candidatos"].empty());
  int marcados = 0;
  double anterior = resposta["candidatos"][0]["nota"].get<double>();
  for (const auto& linha : resposta["candidatos"]) {
    EXPECT_LE(linha["nota"].get<double>(), anterior) << r.texto;
    anterior = linha["nota"].get<double>();
    if (linha["vencedor"].get<bool>()) {
      ++marcados;
      EXPECT_EQ(linha["rotulo"], resposta["vencedor"]) << r.texto;
    }
  }
  EXPECT_EQ(marcados, 1) << r.texto;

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
    if (passo["passo"] == 3) { EXPECT_TRUE(chamar_no_pc("energia_calibrar_cancelar").ok); }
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


// ---- Killed in the middle of a run ----
//
// A child (this binary again) calibrates with cs2 open and ends itself, as a kill would, when the
// calibration announces step N: the candidate before it is in force in the product plan, the test
// marker is there. The next start, elevated, puts the person's plan back and clears everything.

constexpr const char* PASTA_DA_CALIBRACAO_MORTA = "QUELMO_TESTE_CALIBRACAO_PASTA";
constexpr const char* PASSO_DA_CALIBRACAO_MORTA = "QUELMO_TESTE_CALIBRACAO_PASSO";
constexpr int MORTA_NO_PASSO = 77;

TEST(CalibracaoMorta, DISABLED_Filho) {
  const char* pasta = std::getenv(PASTA_DA_CALIBRACAO_MORTA);
  const char* passo = std::getenv(PASSO_DA_CALIBRACAO_MORTA);
  if (!pasta || !passo) GTEST_SKIP();
  auto m = so::simulado::abrir_maquina(pasta);
  if (!m) std::_Exit(10);
  so::GuardaDePlataforma guarda(so::simulado::plataforma_simulada(*m));
  auto app = std::make_shared<AplicacaoQueGuardaEventos>();
  app->ao_passo = [n = std::atoi(passo)](const nlohmann::json& p) {
    if (p["passo"] == n) std::_Exit(MORTA_NO_PASSO);
  };
  if (!publicar_app_global(app)) std::_Exit(11);
  (void)chamar_no_pc("energia_calibrar", R"({"processo":"cs2"})");
  std::_Exit(0);
}

TEST(CalibracaoMorta, AAberturaSeguinteComoAdministradorPoeOPlanoDeVolta) {
  namespace fs = std::filesystem;
  // 2: the marker only; 3: the Windows default in the product plan; 5: the base measured again
  // after two candidates.
  for (int passo : {2, 3, 5}) {
    SCOPED_TRACE("morta no passo " + std::to_string(passo));
    const std::string pasta = so::simulado::pasta_temporaria_de_teste() + "/quelmo-calibracao-" +
                              std::to_string(::getpid()) + "-" + std::to_string(passo);
    fs::remove_all(pasta);
    struct Apagar {
      std::string p;
      ~Apagar() { fs::remove_all(p); }
    } apagar{pasta};
    (void)pc_com_cs2().na_pasta(pasta).criar();
    const pid_t pid = ::quelmo::teste::iniciar_este_teste_como_filho(
        "CalibracaoMorta.DISABLED_Filho", {"QUELMO_PC_QUEDA=", "QUELMO_TESTE_CALIBRACAO_"},
        {std::string(PASTA_DA_CALIBRACAO_MORTA) + "=" + pasta,
         std::string(PASSO_DA_CALIBRACAO_MORTA) + "=" + std::to_string(passo)});
    ASSERT_EQ(::quelmo::teste::esperar_filho(pid), MORTA_NO_PASSO);

    auto m = so::simulado::abrir_maquina(pasta);
    ASSERT_TRUE(m) << m.error();
    so::GuardaDePlataforma guarda(so::simulado::plataforma_simulada(*m));
    ASSERT_TRUE(energia::teste_em_andamento_existe());
    const auto quelmo_antes = energia::achar_plano_quelmo();
    ASSERT_TRUE(quelmo_antes);
    if (passo >= 3) {
      ASSERT_TRUE(*quelmo_antes) << "o candidato em teste mora no plano QUELMO";
      EXPECT_EQ(energia::ler_plano_ativo().value_or(""), **quelmo_antes);
    }

    const auto d = desfazer_teste_interrompido(false);
    ASSERT_EQ(d.tipo, DesfechoDaEtapa::Tipo::Feito) << d.texto.value_or("");
    EXPECT_EQ(energia::ler_plano_ativo().value_or(""), energia::GUID_EQUILIBRADO);
    EXPECT_FALSE(energia::teste_em_andamento_existe());
    EXPECT_FALSE(so::arquivos().metadados(energia::na_pasta_de_energia("backup.json")));
    EXPECT_EQ(energia::achar_plano_quelmo().value_or("?"), std::nullopt);
  }
}

}  // namespace
}  // namespace quelmo::app
