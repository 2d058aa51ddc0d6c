// The tweak list after an undo in the same run: the conditional rows show what the machine holds then,
// as a fresh start would list them, whichever undo put the values back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "ajustes/aplicar.hpp"
#include "ajustes/condicoes.hpp"
#include "ajustes/pc_de_aplicacao.hpp"
#include "app/aplicacao_falsa.hpp"
#include "app/construcao_do_estado.hpp"
#include "app/inicio.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "estado/preferencias.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/pendencia.hpp"
#include "so/pastas.hpp"

namespace quelmo::so::simulado {
void registrar_substituto_powercfg();
}

namespace quelmo::teste {
namespace {

using Json = nlohmann::ordered_json;
using ajustes::ClasseDoAjuste;

constexpr const char* GAME_CONFIG = "System\\GameConfigStore";
constexpr const char* GAME_BAR = "Software\\Microsoft\\GameBar";

// The machine's clock as the program sees it, which a case moves forward at once to stand for a
// person looking at the screen for a while.
class RelogioComSalto : public so::Relogio {
 public:
  explicit RelogioComSalto(std::shared_ptr<so::Relogio> real) : real_(std::move(real)) {}
  void adiantar(so::Duracao d) { salto_ += d.count(); }

  so::Duracao monotonico() override { return real_->monotonico() + so::Duracao(salto_.load()); }
  std::int64_t utc_ns() override { return real_->utc_ns() + salto_.load(); }
  std::int32_t deslocamento_local_s(std::int64_t utc_ns) override { return real_->deslocamento_local_s(utc_ns); }
  void dormir(so::Duracao d) override { real_->dormir(d); }
  void esperar_ate(std::condition_variable& cv, std::unique_lock<std::mutex>& trava, so::Duracao fim) override {
    real_->esperar_ate(cv, trava, fim - so::Duracao(salto_.load()));
  }
  std::chrono::nanoseconds em_tempo_real(so::Duracao d) override { return real_->em_tempo_real(d); }
  std::int64_t qpc() override {
    return real_->qpc() + static_cast<std::int64_t>(static_cast<double>(salto_.load()) * 1e-9 *
                                                    static_cast<double>(real_->qpc_frequencia()));
  }
  std::int64_t qpc_frequencia() override { return real_->qpc_frequencia(); }
  void periodo_de_1ms(bool ligado) override { real_->periodo_de_1ms(ligado); }

 private:
  std::shared_ptr<so::Relogio> real_;
  std::atomic<std::int64_t> salto_{0};
};

std::shared_ptr<so::Plataforma> com_relogio(const std::shared_ptr<so::Plataforma>& base,
                                            std::shared_ptr<so::Relogio> relogio) {
  auto p = std::make_shared<so::Plataforma>(*base);
  p->relogio = std::move(relogio);
  return p;
}

// One run of the program over one machine: the command table as the page reaches it, an application
// handle for the batch's progress events, and the history read at its start.
class Corrida {
 public:
  explicit Corrida(MaquinaDeTeste m)
      : pc_(m.criar()),
        relogio_(std::make_shared<RelogioComSalto>(pc_.plataforma->relogio)),
        guarda_(com_relogio(pc_.plataforma, relogio_)),
        aplicacao_(std::make_shared<AplicacaoFalsa>()) {
    // At real speed the restore point's wait for a protection that is off would take most of the run.
    EXPECT_TRUE(app::alterar_preferencias([](app::Preferences& p) { p.restore_point_before_batch = false; }));
    comecar();
  }
  ~Corrida() {
    esquecer_o_lado_de_aplicar();
  }
  Corrida(const Corrida&) = delete;
  Corrida& operator=(const Corrida&) = delete;

  // What a new process finds: no reading kept, the history from its file, the start-up Game DVR reading.
  void comecar() {
    esquecer_o_lado_de_aplicar();
    app::publicar_app_global(aplicacao_);
    // Another suite of this binary may leave its own powercfg behind.
    sim::registrar_substituto_powercfg();
    estado_ = app::construir_app_state();
    ajustes::ler_e_guardar_estado_do_ajuste(ClasseDoAjuste::CondicaoGameDvr);
  }

  Resultado<Json> tentar(const std::string& comando, const nlohmann::json& argumentos = nlohmann::json::object()) {
    const app::LinhaDeComando* linha = app::tabela_de_comandos().achar(comando);
    if (!linha) return falha("sem a linha " + comando);
    app::ArgumentosDoComando a(comando, argumentos);
    app::ContextoDoComando c{*estado_, aplicacao_, a, *estado_->execucao};
    return linha->tratador(c);
  }
  // A command that must answer.
  Json chamar(const std::string& comando, const nlohmann::json& argumentos = nlohmann::json::object()) {
    auto r = tentar(comando, argumentos);
    EXPECT_TRUE(r) << comando << ": " << (r ? "" : r.error());
    return r ? *r : Json(nullptr);
  }

  Json listar() { return chamar("list_optimizations"); }

  void mudar(so::Raiz raiz, const std::string& chave, const std::string& nome, std::uint32_t valor) {
    ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      sim::definir_valor(e.registro, raiz, chave, nome, sim::valor_dword(valor));
      return {};
    }));
  }

  // Past the 30 s a condition reading is kept.
  void um_minuto_depois() { relogio_->adiantar(std::chrono::minutes(1)); }

  sim::MaquinaPronta pc_;
  std::shared_ptr<RelogioComSalto> relogio_;
  so::GuardaDePlataforma guarda_;
  std::shared_ptr<AplicacaoFalsa> aplicacao_;
  std::unique_ptr<app::AppState> estado_;
};

// "<id> <state>" per row: what differs shows at a glance before the whole answer is compared.
std::vector<std::string> linhas(const Json& lista) {
  std::vector<std::string> r;
  for (const auto& i : lista) r.push_back(i["id"].get<std::string>() + " " + i["state"].get<std::string>());
  return r;
}

const Json* item(const Json& lista, std::string_view id) {
  for (const auto& i : lista)
    if (i["id"] == id) return &i;
  return nullptr;
}

// At real speed a reading stays fresh (30 s) across the steps of a case unless the case moves the
// clock on: a reading taken before an undo would still be the one the list uses.
MaquinaDeTeste maquina(const std::string& modelo) { return std::move(MaquinaDeTeste(modelo).fator_do_relogio(1)); }

TEST(ListaDepoisDeDesfazer, VazezevrERestaurarTudoListaComoUmaAberturaNova) {
  const auto todos = sim::listar_modelos();
  ASSERT_NE(std::find(todos.begin(), todos.end(), "desktop-gamer"), todos.end()) << "pcs/ não foi achada";
  struct Pc {
    std::string nome;
    MaquinaDeTeste maquina;
  };
  std::vector<Pc> pcs;
  for (const auto& modelo : todos) pcs.push_back({modelo, maquina(modelo)});
  // No template has the automatic switch off, and there the Game Mode row is listed and applied.
  pcs.push_back({"desktop-gamer com o Modo de Jogo desligado",
                 std::move(maquina("desktop-gamer").valor(so::Raiz::HKCU, GAME_BAR, "AutoGameModeEnabled", dword(0)))});
  struct Sequencia {
    std::string nome;
    // A minute on the results, then the page lists again: the conditions are read while the batch is
    // in place.
    bool lista_no_meio;
  };
  for (const Sequencia& s : {Sequencia{"sem lista no meio", false}, Sequencia{"com lista no meio", true}}) {
    for (const auto& pc : pcs) {
      SCOPED_TRACE(pc.nome + ", " + s.nome);
      Corrida corrida(pc.maquina);
      const Json abertura = corrida.listar();
      // Game Mode on, as Windows ships it: the row that would switch it on is not offered, not even in
      // a run's first list.
      if (pc.nome == "desktop-gamer") {
        EXPECT_EQ(item(abertura, "windows_game_mode_on"), nullptr);
      }
      const Json feito = corrida.chamar("optimize_now", {{"nivel", "Competitivo"}});
      ASSERT_TRUE(feito.is_array());
      if (s.lista_no_meio) {
        corrida.um_minuto_depois();
        (void)corrida.listar();
      }
      ASSERT_TRUE(corrida.chamar("restaurar_tudo").is_object());
      const Json na_mesma_corrida = corrida.listar();
      // Past the readings' 30 s: read again, the machine gives the same rows.
      corrida.um_minuto_depois();
      const Json mais_tarde = corrida.listar();

      corrida.comecar();
      const Json nova = corrida.listar();
      EXPECT_EQ(linhas(na_mesma_corrida), linhas(nova));
      EXPECT_EQ(linhas(mais_tarde), linhas(nova));
      EXPECT_EQ(linhas(abertura), linhas(nova)) << "tudo voltou: a lista é a da abertura";
      EXPECT_EQ(na_mesma_corrida, nova);
      EXPECT_EQ(mais_tarde, nova);
      if (pc.nome.starts_with("desktop-gamer com")) {
        const Json* linha = item(nova, "windows_game_mode_on");
        ASSERT_NE(linha, nullptr);
        EXPECT_EQ((*linha)["state"], "Available");
      }
    }
  }
}

// A batch cut short: its journal names the entry and the changes to put back.
void diario_do_lote_cortado(const mudancas::AppliedOptimization& entrada) {
  mudancas::Pendencia p;
  p.id = entrada.optimization_id;
  p.nome = entrada.name;
  p.intencao = mudancas::Intencao::Aplicar;
  p.quando = 1765000000;
  p.mudancas = entrada.changes;
  ASSERT_TRUE(so::arquivos().criar_pastas(base::obter_pasta_de_dados()));
  ASSERT_TRUE(so::arquivos().escrever(mudancas::caminho_do_diario(), *mudancas::serializar_pendencia(p)));
}

TEST(ListaDepoisDeDesfazer, DesfazerUmaEntradaMostraALinhaDeNovo) {
  struct Caso {
    std::string id;
    std::function<MaquinaDeTeste()> maquina;
    bool pelo_diario;  // finished from the journal instead of undone from the page
  };
  // Game DVR recording is on in the template; Game Mode's row needs the automatic switch off.
  auto gamer = [] { return maquina("desktop-gamer"); };
  auto modo_de_jogo_desligado = [] {
    return std::move(maquina("desktop-gamer").valor(so::Raiz::HKCU, GAME_BAR, "AutoGameModeEnabled", dword(0)));
  };
  const std::vector<Caso> casos = {
      {"disable_gamedvr", gamer, false},
      {"windows_game_mode_on", modo_de_jogo_desligado, false},
      {"disable_gamedvr", gamer, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.id + (c.pelo_diario ? " pelo diário" : ""));
    Corrida corrida(c.maquina());
    const Json antes = corrida.listar();
    ASSERT_TRUE(item(antes, c.id));
    const Json aplicado = corrida.chamar("optimize_now", {{"only", {c.id}}});
    ASSERT_EQ(aplicado.size(), 1u);
    ASSERT_EQ(aplicado[0]["applied"], true);
    // Read again while applied, the condition does not hold: the row stays only because the history
    // holds it.
    corrida.um_minuto_depois();
    (void)corrida.listar();

    if (c.pelo_diario) {
      diario_do_lote_cortado(corrida.estado_->historico.valor.entradas.at(0));
      ASSERT_EQ(corrida.chamar("concluir_recuperacao"), aplicado[0]["changes_count"]);
    } else {
      ASSERT_EQ(corrida.chamar("revert_optimization", {{"id", c.id}})["success"], true);
    }
    ASSERT_TRUE(corrida.estado_->historico.valor.entradas.empty());
    const Json depois = corrida.listar();
    const Json* linha = item(depois, c.id);
    ASSERT_TRUE(linha);
    EXPECT_EQ((*linha)["state"], "Available");
    EXPECT_EQ(depois, antes);
  }
}

TEST(ListaDepoisDeDesfazer, RefazerConfereACondicaoComoAMaquinaFicou) {
  Corrida corrida(maquina("desktop-gamer"));
  ASSERT_EQ(corrida.chamar("optimize_now", {{"only", {"disable_gamedvr"}}}).size(), 1u);
  // Recording switched on again from outside: the condition holds, and the redo is worth it.
  corrida.mudar(so::Raiz::HKCU, GAME_CONFIG, "GameDVR_Enabled", 1);
  (void)corrida.listar();
  ASSERT_EQ(corrida.chamar("refazer_mudanca", {{"id", "disable_gamedvr"}})["success"], true);
  // The redo switched recording off again: a reading from before it no longer tells the machine.
  (void)corrida.listar();
  auto de_novo = corrida.tentar("refazer_mudanca", {{"id", "disable_gamedvr"}});
  ASSERT_FALSE(de_novo);
  EXPECT_EQ(de_novo.error(),
            "A condição que fazia Desativar gravação em segundo plano (Game DVR) valer neste PC não vale mais. "
            "Desfaça em vez de refazer.");
  // Undone from the page, the row is offered again at once.
  ASSERT_EQ(corrida.chamar("revert_optimization", {{"id", "disable_gamedvr"}})["success"], true);
  const Json lista = corrida.listar();
  const Json* linha = item(lista, "disable_gamedvr");
  ASSERT_TRUE(linha);
  EXPECT_EQ((*linha)["state"], "Available");
}

}  // namespace
}  // namespace quelmo::teste
