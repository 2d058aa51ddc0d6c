// The adapter power-saving test over the simulated PC: what stays, goes back or is refused, the
// record that makes a kept change undoable, the journal that survives a kill, and the refusals that
// touch nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>

#include "app/ambiente_do_app.hpp"
#include "app/recuperacao.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "hardware/jogo_aberto.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/pendencia.hpp"
#include "relatorios/comandos/provar_placa.hpp"
#include "simulado/maquina/estado.hpp"
#include "simulado/maquina/estado_json.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "simulado/telas/estado_janelas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::teste {
namespace {

namespace sim = so::simulado;
using JsonDaPlaca = nlohmann::ordered_json;

// Root of the simulated adapter's keys. `Efeito`, `Recusa` and `Ausente` script the driver's
// behaviour, and `Propriedades` holds the values currently set. In each subkey the value name is
// the driver keyword, asterisk included.
const std::string PLACAS = R"(SIMULADO\Placas\Ethernet\)";

// "Ethernet" on the default route: moderation off halves the spread and shortens the trip, EEE off
// widens the spread, flow control refused by the driver, no green Ethernet at all.
sim::MaquinaDeTeste placa_de_casa() {
  return sim::MaquinaDeTeste()
      .elevado()
      .com([](sim::EstadoDaMaquina& e) {
        // Adds the interface just when the base machine lacks it, so the name stays unique.
        if (std::none_of(e.interfaces.begin(), e.interfaces.end(), [](const auto& i) { return i.nome == "Ethernet"; }))
          e.interfaces.push_back({"Ethernet", 1000, 1000});
        // Baseline spread that the factors below multiply. Moderation off gives about 6 × 0.5 = 3
        // ms and is kept; EEE off gives about 6 × 1.4 = 8.4 ms and is put back.
        e.rede.ping.espalho_ms = 6;
        // An effect reads as setting, spread factor, trip factor: `0|0.5|0.8` applies while the
        // property is "0". The text under `Recusa` is the driver's own message, which the command
        // quotes in its answer.
        auto valor = [&](const std::string& pasta, std::string_view nome, std::string_view texto) {
          sim::definir_valor(e.registro, so::Raiz::HKLM, PLACAS + pasta, nome, sim::valor_sz(texto));
        };
        valor("Efeito", "*InterruptModeration", "0|0.5|0.8");
        valor("Efeito", "*EEE", "0|1.4|1");
        valor("Recusa", "*FlowControl", "Valor inválido");
        valor("Ausente", "EnableGreenEthernet", "1");
      });
}

class ProvaDaPlaca : public ComMaquina {
 protected:
  explicit ProvaDaPlaca(sim::MaquinaDeTeste modelo = placa_de_casa()) : ComMaquina(std::move(modelo)) {
    // Loads the history from the simulated disk into the state, as the commands work on the copy
    // in memory and the tests check both.
    estado_.historico.valor = mudancas::ler_historico_de_mudancas();
  }
  // The flag is global and outlives the fixture. Left set, it would make the next test's run be
  // refused as already in progress.
  ~ProvaDaPlaca() override { app::PROVANDO_A_PLACA = false; }

  // Goes through the real command table with serialized arguments. The default is an explicit
  // empty object because a default-constructed JSON value would be dumped as `null`.
  RespostaDoApp chamar(std::string_view nome, const JsonDaPlaca& argumentos = JsonDaPlaca::object()) {
    return chamar_na_tabela(app::tabela_de_comandos(), nome, argumentos.dump(), &estado_);
  }
  // Reads the stored property directly from the simulated registry. An option put back to its
  // default has no stored value, so tests expect an empty optional there and not "1".
  std::optional<std::string> propriedade(std::string_view palavra) {
    return pc_.maquina->consultar([&](const sim::EstadoDaMaquina& e) -> std::optional<std::string> {
      const auto* v = sim::ler_valor(e.registro, so::Raiz::HKLM, PLACAS + "Propriedades", palavra);
      return v ? sim::texto_do_valor(*v) : std::nullopt;  // none: the driver's default
    });
  }
  // Copies just the registry into a blank state before serializing. Changes to ping, processes or
  // elevation made while preparing a case therefore do not disturb a before-and-after comparison.
  std::string registro() {
    return pc_.maquina->consultar([](const sim::EstadoDaMaquina& e) {
      sim::EstadoDaMaquina so_o_registro;
      so_o_registro.registro = e.registro;
      return sim::estado_para_texto(so_o_registro);
    });
  }
  void mudar(const std::function<void(sim::EstadoDaMaquina&)>& f) {
    // The assertion returns from this helper only; the calling test goes on after a failure here.
    ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      f(e);
      return {};
    }));
  }
  bool diario_aberto() { return existe(mudancas::caminho_do_diario()); }

  app::AppState estado_;
};

// One run covers the three outcomes: moderation is kept, EEE goes back and flow control is
// refused. The green Ethernet option is marked absent, so it is not counted as an attempt, which
// is why the summary says 1 of 3 and not 1 of 4.
TEST_F(ProvaDaPlaca, FicaSoOQueMelhorouERegistraComDesfazer) {
  const auto r = chamar("rede_provar_placa");
  ASSERT_TRUE(r.ok) << r.texto;
  const JsonDaPlaca j = JsonDaPlaca::parse(r.texto);
  EXPECT_EQ(j["placa"], "Ethernet");
  ASSERT_EQ(j["tentativas"].size(), 3u) << r.texto;
  EXPECT_EQ(j["tentativas"][0]["nome"], "Moderação de interrupção");
  EXPECT_EQ(j["tentativas"][0]["desfecho"], "Ficou") << r.texto;
  EXPECT_TRUE(j["tentativas"][0]["frase"].get<std::string>().starts_with("Ficou: a variação do ping caiu de "));
  EXPECT_EQ(j["tentativas"][1]["nome"], "Ethernet de economia (EEE)");
  EXPECT_EQ(j["tentativas"][1]["desfecho"], "Voltou");
  EXPECT_EQ(j["tentativas"][2]["desfecho"], "Recusado");
  EXPECT_EQ(j["tentativas"][2]["frase"], "O driver da placa recusou: Valor inválido");
  // A refused change was never in effect, so there is no second measurement, and the field is null
  // instead of zero.
  EXPECT_TRUE(j["tentativas"][2]["variacao_depois_ms"].is_null());
  EXPECT_EQ(j["frase"], "1 de 3 mudanças melhoraram o ping nesta placa e ficaram (no histórico, com desfazer).");

  EXPECT_EQ(propriedade("*InterruptModeration"), "0");
  EXPECT_EQ(propriedade("*EEE"), std::nullopt);
  // The journal covers only the time between a change and its record. Once the run ends with
  // everything recorded or put back, it must be closed, or the next start would find work to undo.
  EXPECT_FALSE(diario_aberto());
  const auto& entradas = estado_.historico.valor.entradas;
  ASSERT_EQ(entradas.size(), 1u);
  // The id is the prefix `placa_prova:` plus the keyword without its asterisk. Undo looks the
  // entry up by this text, so changing the form would orphan entries already saved.
  EXPECT_EQ(entradas[0].optimization_id, "placa_prova:InterruptModeration");
  EXPECT_EQ(entradas[0].name, "Moderação de interrupção desligada na placa Ethernet (provado no ping)");
  // The record holds the value from before the change, "1", and not the "0" now in force, because
  // undo writes back what is stored here.
  EXPECT_EQ(entradas[0].changes, (std::vector<mudancas::ChangeRecord>{
                                     mudancas::PropriedadeDaPlaca{"Ethernet", "*InterruptModeration", "1"}}));
  // Read again from disk: an entry living just in memory could not be undone after a restart.
  EXPECT_EQ(mudancas::ler_historico_de_mudancas().entradas.size(), 1u);
  const auto log = textos_do_log();
  // EEE was put back and left no history entry, so the log is where its attempt can still be seen.
  EXPECT_NE(std::find(log.begin(), log.end(), "placa com prova: Ethernet *EEE → 0"), log.end());

  // Kept changes are read as the adapter's own next time: nothing more to try on moderation.
  const auto desfeito = chamar("revert_optimization", {{"id", "placa_prova:InterruptModeration"}});
  ASSERT_TRUE(desfeito.ok) << desfeito.texto;
  EXPECT_EQ(propriedade("*InterruptModeration"), std::nullopt);
  EXPECT_TRUE(estado_.historico.valor.entradas.empty());
}

// The cases run in sequence on one machine. By the last one the ping loss is still 100% and the
// adapter still looks like a VPN, yet the answer concerns administrator rights, which shows that
// this check comes before the other two.
TEST_F(ProvaDaPlaca, RecusasNaoTocamEmNada) {
  const std::string antes = registro();
  struct Caso {
    std::string nome;
    std::function<void()> preparar;
    std::string erro;
    // The empty default lets the loop call `desfazer` for all cases without testing whether one
    // was given.
    std::function<void()> desfazer = [] {};
  };
  // Written by one case's `preparar` and read by its `desfazer`. Both lambdas hold it by
  // reference, so it has to be declared before the table and outlive the loop.
  std::uint32_t recem_aberto = 0;
  const Caso casos[] = {
      {"jogo aberto", [] { hardware::guardar_jogo_aberto(hardware::JogoAberto{.pid = 40, .executavel = "cs2.exe"}); },
       "Feche o jogo antes: o teste reinicia a placa de rede e a internet cai alguns segundos."},
      // Opened 3 s ago: too young for the watcher's record, already a game by its window.
      {"jogo recém-aberto que a vigia ainda não viu",
       [&, this] {
         mudar([&](sim::EstadoDaMaquina& e) {
           recem_aberto = sim::abrir_programa_com_janela(e, "cs2.exe", R"(C:\Games\cs2\cs2.exe)",
                                                         pc_.maquina->agora_utc_ns(), 3, {0, 0, 1920, 1080}, true);
         });
       },
       "Feche o jogo antes: o teste reinicia a placa de rede e a internet cai alguns segundos.",
       [&, this] { mudar([&](sim::EstadoDaMaquina& e) { sim::fechar_processo(e, recem_aberto); }); }},
      {"outro teste rodando", [] { app::PROVANDO_A_PLACA = true; }, "Já estou provando a placa: espere terminar."},
      // Each condition stays for the cases below it, each refused by an earlier check.
      {"ping mudo", [this] { mudar([](sim::EstadoDaMaquina& e) { e.rede.ping.perda_pct = 100; }); },
       "O ping parou de responder antes do teste: confira a internet e tente de novo."},
      {"rota pela VPN",
       [this] {
         mudar([](sim::EstadoDaMaquina& e) { e.rede.adaptadores[0].descricao = "WireGuard Tunnel"; });
       },
       "Não achei a placa física por onde sai a internet (VPN ligada, ou sem rede). Desligue a VPN e tente de "
       "novo."},
      {"sem administrador", [this] { mudar([](sim::EstadoDaMaquina& e) { e.elevado = false; }); },
       "O teste muda a placa de rede: abra o QUELMO como administrador."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    c.preparar();
    const auto r = chamar("rede_provar_placa");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.texto, c.erro);
    EXPECT_EQ(registro(), antes);
    EXPECT_FALSE(diario_aberto());
    // Clears the recorded game and the running flag after each case. Both lead to a refusal of
    // their own and would otherwise hide the condition the next case is about.
    hardware::guardar_jogo_aberto(std::nullopt);
    app::PROVANDO_A_PLACA = false;
    c.desfazer();
  }
  // The flag does not outlive a refused run.
  EXPECT_FALSE(app::PROVANDO_A_PLACA);
  EXPECT_TRUE(estado_.historico.valor.entradas.empty());
}

// The driver takes "0" but not "1" back: the attempt says the put-back failed, the option that stays
// changed is in the history and undone from there once the driver takes it; the run goes no further.
TEST_F(ProvaDaPlaca, VoltaQueFalhouFicaNoHistoricoParaDesfazer) {
  // Turns moderation off into a change for the worse (factor 1.4), which forces the command to put
  // it back. The refusal name ends in `=1`, so it blocks only that value: setting "0" works and
  // returning to "1" fails.
  mudar([](sim::EstadoDaMaquina& e) {
    sim::definir_valor(e.registro, so::Raiz::HKLM, PLACAS + "Efeito", "*InterruptModeration", sim::valor_sz("0|1.4|1"));
    sim::definir_valor(e.registro, so::Raiz::HKLM, PLACAS + "Recusa", "*InterruptModeration=1",
                       sim::valor_sz("Valor inválido"));
  });
  const auto r = chamar("rede_provar_placa");
  ASSERT_TRUE(r.ok) << r.texto;
  const JsonDaPlaca j = JsonDaPlaca::parse(r.texto);
  // One attempt instead of three: the run stops as soon as an option cannot be restored, before
  // EEE is touched.
  ASSERT_EQ(j["tentativas"].size(), 1u) << r.texto;
  EXPECT_EQ(j["tentativas"][0]["desfecho"], "VoltaFalhou");
  const std::string frase =
      "Não consegui voltar a opção como estava (Valor inválido): ela continua mudada e está no histórico, para desfazer.";
  EXPECT_EQ(j["tentativas"][0]["frase"], frase);
  EXPECT_EQ(j["frase"], frase) << "nothing in the summary says it all went back";
  EXPECT_EQ(propriedade("*InterruptModeration"), "0");
  EXPECT_EQ(propriedade("*EEE"), std::nullopt);
  EXPECT_FALSE(diario_aberto());
  const auto log = textos_do_log();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "placa com prova: não voltei Ethernet *InterruptModeration para 1: Valor inválido"),
            log.end());

  const auto& entradas = estado_.historico.valor.entradas;
  ASSERT_EQ(entradas.size(), 1u);
  // Same id and old value as a change kept on merit, so the ordinary undo handles it. Only the
  // display name tells that the option failed to go back.
  EXPECT_EQ(entradas[0].optimization_id, "placa_prova:InterruptModeration");
  EXPECT_EQ(entradas[0].name, "Moderação de interrupção desligada na placa Ethernet (não voltou no teste)");
  EXPECT_EQ(entradas[0].changes, (std::vector<mudancas::ChangeRecord>{
                                     mudancas::PropriedadeDaPlaca{"Ethernet", "*InterruptModeration", "1"}}));
  EXPECT_EQ(mudancas::ler_historico_de_mudancas().entradas.size(), 1u);
  // The history now owns the change. A journal still open would make the next start try the same
  // restoration a second time.
  EXPECT_EQ(app::devolver_prova_da_placa_interrompida(), app::DesfechoDaEtapa::nada());

  // Deletes the whole refusal key, so the driver accepts "1" again and the undo that follows can
  // succeed.
  mudar([](sim::EstadoDaMaquina& e) { sim::apagar_chave(e.registro, so::Raiz::HKLM, PLACAS + "Recusa"); });
  const auto desfeito = chamar("revert_optimization", {{"id", "placa_prova:InterruptModeration"}});
  ASSERT_TRUE(desfeito.ok) << desfeito.texto;
  EXPECT_EQ(propriedade("*InterruptModeration"), std::nullopt);
  EXPECT_TRUE(estado_.historico.valor.entradas.empty());
}

// A kill between the set and the record leaves the journal; the next start puts the value back, or
// only closes the journal when the record had been saved.
TEST_F(ProvaDaPlaca, DiarioDeixadoPorUmaQuedaVoltaNaAbertura) {
  mudancas::Pendencia p;
  p.id = "placa_prova:EEE";
  p.nome = "Ethernet de economia (EEE) desligada na placa Ethernet (provado no ping)";
  p.mudancas = {mudancas::PropriedadeDaPlaca{"Ethernet", "*EEE", "1"}};
  auto diario = mudancas::gravar_diario(p);
  ASSERT_TRUE(diario);
  // Lets go of the journal without closing it, as a process that dies would. The file stays on
  // disk for the startup step to find.
  mudancas::largar_diario(*diario);
  // Plays the change that had already reached the driver when the process died. Without it there
  // would be no value to put back.
  mudar([](sim::EstadoDaMaquina& e) {
    sim::definir_valor(e.registro, so::Raiz::HKLM, PLACAS + "Propriedades", "*EEE", sim::valor_sz("0"));
  });
  EXPECT_EQ(app::devolver_prova_da_placa_interrompida(), app::DesfechoDaEtapa::feito("Ethernet *EEE de volta para 1"));
  EXPECT_EQ(propriedade("*EEE"), std::nullopt);
  EXPECT_FALSE(diario_aberto());

  // Recorded already: kept as recorded.
  auto h = mudancas::ler_historico_de_mudancas();
  // Saves the entry under the same id as the journal. That match is how the startup step learns
  // that the change was meant to stay, so it leaves "0" in place and removes only the journal.
  ASSERT_TRUE(mudancas::registrar_no_historico(h, {p.id, p.nome, 1, p.mudancas}));
  diario = mudancas::gravar_diario(p);
  ASSERT_TRUE(diario);
  mudancas::largar_diario(*diario);
  mudar([](sim::EstadoDaMaquina& e) {
    sim::definir_valor(e.registro, so::Raiz::HKLM, PLACAS + "Propriedades", "*EEE", sim::valor_sz("0"));
  });
  EXPECT_EQ(app::devolver_prova_da_placa_interrompida().tipo, app::DesfechoDaEtapa::Tipo::Feito);
  EXPECT_EQ(propriedade("*EEE"), "0");
  EXPECT_FALSE(diario_aberto());

  // Another feature's journal is not this step's.
  p.id = "startup:HKCU:OneDrive";
  diario = mudancas::gravar_diario(p);
  ASSERT_TRUE(diario);
  mudancas::largar_diario(*diario);
  EXPECT_EQ(app::devolver_prova_da_placa_interrompida(), app::DesfechoDaEtapa::nada());
  EXPECT_TRUE(diario_aberto());
}

}  // namespace
}  // namespace quelmo::teste
