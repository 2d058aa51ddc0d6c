// Windows' essential services: reading how each starts, the check the console shows, and turning the
// disabled ones back on as one recorded, undoable entry.
#include "ajustes/servicos_essenciais.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ajustes/aplicar.hpp"
#include "ajustes/pc_de_aplicacao.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "app/registro_de_comandos.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/pendencia.hpp"

namespace quelmo::teste {
namespace {

using ajustes::EstadoDoServicoEssencial;
using so::Raiz;

// Ends in a backslash because chave_de appends the service name directly: "ClipSVC" gives
// SYSTEM\CurrentControlSet\Services\ClipSVC.
constexpr std::string_view CHAVE_DOS_SERVICOS = "SYSTEM\\CurrentControlSet\\Services\\";
constexpr std::string_view OEM = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\OEMInformation";

std::string chave_de(std::string_view servico) { return std::string(CHAVE_DOS_SERVICOS) + std::string(servico); }

// Built once, on first use, by the lambda called in the initialiser, then shared by every test in
// this program. Handlers are found through the registration function, so a command that is not
// registered there fails the tests too.
const app::TabelaDeComandos& tabela_de_otimizacao() {
  static const app::TabelaDeComandos t = [] {
    app::TabelaDeComandos x;
    app::registrar_comandos_de_otimizacao(x);
    return x;
  }();
  return t;
}

// The UTC clock held at one instant; everything else from the machine's clock.
class UtcParado : public so::Relogio {
 public:
  // Shares ownership of the wrapped clock, so the forwarded calls stay valid after this object
  // takes that clock's place in a copied platform. Sleeps and waits still go to the wrapped clock;
  // only the UTC reading stands still.
  UtcParado(std::shared_ptr<so::Relogio> real, std::int64_t utc_ns) : real_(std::move(real)), utc_(utc_ns) {}
  so::Duracao monotonico() override { return real_->monotonico(); }
  std::int64_t utc_ns() override { return utc_; }
  std::int32_t deslocamento_local_s(std::int64_t t) override { return real_->deslocamento_local_s(t); }
  void dormir(so::Duracao d) override { real_->dormir(d); }
  void esperar_ate(std::condition_variable& cv, std::unique_lock<std::mutex>& trava, so::Duracao fim) override {
    real_->esperar_ate(cv, trava, fim);
  }
  std::chrono::nanoseconds em_tempo_real(so::Duracao d) override { return real_->em_tempo_real(d); }
  std::int64_t qpc() override { return real_->qpc(); }
  std::int64_t qpc_frequencia() override { return real_->qpc_frequencia(); }
  void periodo_de_1ms(bool l) override { real_->periodo_de_1ms(l); }

 private:
  std::shared_ptr<so::Relogio> real_;
  std::int64_t utc_;
};

// Ties a simulated machine to an application state: tests prepare the registry with mudar, start
// or desativar, run a command by name through chamar, then compare its JSON with the machine, the
// history in estado_ and the journal on disk. Everything persists between calls within one test,
// and several tests rely on that for their second run.
class ServicosEssenciais : public PcDeAplicacao {
 protected:
  explicit ServicosEssenciais(MaquinaDeTeste m = MaquinaDeTeste("windows11-de-fabrica")) : PcDeAplicacao(std::move(m)) {
    // The history is assigned first because the hooks are a member of that same value; filled
    // earlier, they would be replaced by the assignment.
    estado_.historico.valor = mudancas::ler_historico_de_mudancas();
    ajustes::preencher_ganchos_da_tabela(estado_.historico.valor.ganchos);
  }

  // Runs a handler with an empty argument object, on the state shared by the whole test. An
  // unknown name comes back as a failure, which the caller's ASSERT reports, instead of a null
  // dereference.
  Resultado<nlohmann::ordered_json> chamar(const std::string& comando) {
    const app::LinhaDeComando* linha = tabela_de_otimizacao().achar(comando);
    if (!linha) return falha("sem a linha " + comando);
    const nlohmann::json vazio = nlohmann::json::object();
    app::ArgumentosDoComando a(comando, vazio);
    app::ContextoDoComando c{estado_, nullptr, a, *estado_.execucao};
    return linha->tratador(c);
  }

  // Edits the simulated machine directly, without going through a command, so it also works in the
  // fixture without administrator rights. A failed ASSERT here leaves only this helper: the
  // failure is recorded, but the calling test carries on.
  void mudar(std::function<void(sim::EstadoDaMaquina&)> f) {
    ASSERT_TRUE(pc_.maquina->anotar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      f(e);
      return {};
    }));
  }
  // Takes a registry value of any type, so tests can also store Start as text, which the reader
  // must not take for a number.
  void start(std::string_view servico, so::ValorDoRegistro v) {
    mudar([&](sim::EstadoDaMaquina& e) { sim::definir_valor(e.registro, Raiz::HKLM, chave_de(servico), "Start", v); });
  }
  void desativar(std::string_view servico) { start(servico, sim::valor_dword(4)); }
  // A missing value gives nullopt, which keeps "no Start at all" distinct from a start type of 0.
  std::optional<std::uint32_t> start_de(std::string_view servico) {
    return ler([&](const sim::EstadoDaMaquina& e) -> std::optional<std::uint32_t> {
      const auto* v = valor_na(e, Raiz::HKLM, chave_de(servico), "Start");
      return v ? sim::dword_do_valor(*v) : std::nullopt;
    });
  }
  bool diario_no_disco() { return so::arquivos().metadados(mudancas::caminho_do_diario()).has_value(); }

  app::AppState estado_;
};

// The cases share one machine and are not reset between runs, so their order matters: removing
// Start needs the key still present, and the case after it deletes the key whole.
TEST_F(ServicosEssenciais, ComoCadaServicoComeca) {
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    EstadoDoServicoEssencial esperado;
  };
  const std::string servico = "ClipSVC";
  // Each preparar captures by reference and runs only inside the loop, just before its reading;
  // building the array changes nothing on the machine.
  const Caso casos[] = {
      {"0 boot", [&] { start(servico, sim::valor_dword(0)); }, EstadoDoServicoEssencial::Ativo},
      {"1 sistema", [&] { start(servico, sim::valor_dword(1)); }, EstadoDoServicoEssencial::Ativo},
      {"2 automático", [&] { start(servico, sim::valor_dword(2)); }, EstadoDoServicoEssencial::Ativo},
      {"3 manual", [&] { start(servico, sim::valor_dword(3)); }, EstadoDoServicoEssencial::Ativo},
      {"4 desativado", [&] { start(servico, sim::valor_dword(4)); }, EstadoDoServicoEssencial::Desativado},
      {"Start em texto", [&] { start(servico, sim::valor_sz("4")); }, EstadoDoServicoEssencial::NaoConsegui},
      {"chave sem Start",
       [&] {
         mudar([&](sim::EstadoDaMaquina& e) {
           auto* k = sim::achar_chave(e.registro, Raiz::HKLM, chave_de(servico));
           ASSERT_NE(k, nullptr);
           sim::apagar_valor(*k, "Start");
         });
       },
       EstadoDoServicoEssencial::NaoConsegui},
      {"chave que não existe",
       [&] { mudar([&](sim::EstadoDaMaquina& e) { sim::apagar_chave(e.registro, Raiz::HKLM, chave_de(servico)); }); },
       EstadoDoServicoEssencial::NaoExiste},
      {"leitura negada",
       [&] {
         // Puts back a readable "disabled" after the previous case deleted the key. With 4 stored,
         // only the refused read can explain NaoConsegui: a successful one would give Desativado,
         // and a missing key NaoExiste.
         start(servico, sim::valor_dword(4));
         falhar(sim::RegraDeFalha{"registro.ler", "*ClipSVC*", {sim::EfeitoDeFalha::Tipo::Codigo, so::ERRO_ACESSO_NEGADO}, 1});
       },
       EstadoDoServicoEssencial::NaoConsegui},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    c.preparar();
    EXPECT_EQ(ajustes::ler_start_do_servico(servico), c.esperado);
  }
}

TEST_F(ServicosEssenciais, ChecagemDaFabricaNadaDesativado) {
  auto r = chamar("checar_essenciais");
  ASSERT_TRUE(r) << r.error();
  // Fixes the length before the loop, which would otherwise pass on an empty or shortened list.
  ASSERT_EQ((*r)["servicos"].size(), 11u);
  for (const auto& s : (*r)["servicos"]) EXPECT_EQ(s["inicio"], "Ativo") << s["servico"];
  EXPECT_EQ((*r)["desativados"], 0);
  EXPECT_TRUE((*r)["fabricante"].is_null());
  EXPECT_TRUE((*r)["modelo"].is_null());
  EXPECT_EQ(log().back(), "INFO essenciais: 0 desativado(s) — fabricante None, modelo None");
}

TEST_F(ServicosEssenciais, ChecagemMostraDesativadosAusentesEFabricante) {
  desativar("AppXSvc");
  desativar("TokenBroker");
  // Text "3" looks like a manual start but is the wrong type, so it is reported as NaoConsegui and
  // stays out of the disabled count.
  start("KeyIso", sim::valor_sz("3"));
  mudar([&](sim::EstadoDaMaquina& e) {
    sim::apagar_chave(e.registro, Raiz::HKLM, chave_de("StateRepository"));
    // A manufacturer made only of spaces is reported as null, while the model below keeps its
    // outer spaces and quotes exactly as stored.
    sim::definir_valor(e.registro, Raiz::HKLM, std::string(OEM), "Manufacturer", sim::valor_sz("   "));
    sim::definir_valor(e.registro, Raiz::HKLM, std::string(OEM), "Model", sim::valor_sz(" Lite \"X\" "));
  });
  auto r = chamar("checar_essenciais");
  ASSERT_TRUE(r) << r.error();
  // Compared as text, so the order of the fields and of the services is part of what is checked.
  // The count is 2, for AppXSvc and TokenBroker; the missing StateRepository and the unreadable
  // KeyIso keep their places in the list but are not counted.
  const std::string esperado =
      R"({"servicos":[{"servico":"PlugPlay","inicio":"Ativo"},{"servico":"AppXSvc","inicio":"Desativado"},)"
      R"({"servico":"ClipSVC","inicio":"Ativo"},{"servico":"LicenseManager","inicio":"Ativo"},)"
      R"({"servico":"StateRepository","inicio":"NaoExiste"},{"servico":"AppReadiness","inicio":"Ativo"},)"
      R"({"servico":"KeyIso","inicio":"NaoConsegui"},{"servico":"CryptSvc","inicio":"Ativo"},)"
      R"({"servico":"SamSs","inicio":"Ativo"},{"servico":"TimeBrokerSvc","inicio":"Ativo"},)"
      R"({"servico":"TokenBroker","inicio":"Desativado"}],"desativados":2,"fabricante":null,"modelo":" Lite \"X\" "})";
  EXPECT_EQ(r->dump(), esperado);
  EXPECT_EQ(log().back(),
            "INFO essenciais: 2 desativado(s): AppXSvc, TokenBroker — fabricante None, modelo Some(\" Lite \\\"X\\\" \")");
}

TEST_F(ServicosEssenciais, ReligaOsDesativadosGravaUmaEntradaEODesfazerOsDevolve) {
  desativar("ClipSVC");
  desativar("CryptSvc");
  start("KeyIso", sim::valor_sz("4"));  // unreadable: left alone
  mudar([&](sim::EstadoDaMaquina& e) { sim::apagar_chave(e.registro, Raiz::HKLM, chave_de("SamSs")); });
  // Taken after the setup, so the undo is measured against the machine with its services disabled,
  // not against the factory state.
  const std::string antes = retrato(*pc_.maquina);

  auto r = chamar("religar_essenciais");
  ASSERT_TRUE(r) << r.error();
  // The start type differs by service: ClipSVC goes back to 3 (manual) and CryptSvc to 2
  // (automatic), so a single value for all would fail here.
  EXPECT_EQ(start_de("ClipSVC"), 3u);
  EXPECT_EQ(start_de("CryptSvc"), 2u);
  // A service whose key is gone is skipped, not recreated.
  EXPECT_EQ(start_de("SamSs"), std::nullopt);
  EXPECT_TRUE((*r)["success"]);
  EXPECT_TRUE((*r)["applied"]);
  EXPECT_TRUE((*r)["requires_restart"]);
  EXPECT_FALSE((*r)["requires_logoff"]);
  EXPECT_EQ((*r)["name"], "Serviços essenciais do Windows");
  EXPECT_EQ((*r)["changes_count"], 2);
  EXPECT_EQ((*r)["changes"].size(), 2u);
  EXPECT_TRUE((*r)["actions"].empty());
  EXPECT_EQ((*r)["message"], "2 serviço(s) essencial(is) religado(s). Reinicie o PC para o Windows subir com eles.");
  // The journal exists only while a batch is in progress; once the entry is in the history, none
  // may remain.
  EXPECT_FALSE(diario_no_disco());

  const auto& entradas = estado_.historico.valor.entradas;
  ASSERT_EQ(entradas.size(), 1u);
  EXPECT_EQ(entradas[0].optimization_id, (*r)["id"].get<std::string>());
  EXPECT_TRUE(entradas[0].optimization_id.starts_with("religar_essenciais:"));
  EXPECT_EQ(entradas[0].name, "Serviços essenciais do Windows religados");
  // Each record holds the start type found before the change, which is what the undo needs to
  // write back. KeyIso and SamSs were not touched, so they have no record.
  const std::vector<mudancas::ChangeRecord> esperadas{mudancas::ServiceStartType{"ClipSVC", "disabled"},
                                                      mudancas::ServiceStartType{"CryptSvc", "disabled"}};
  EXPECT_EQ(entradas[0].changes, esperadas);
  // On disk as well: a restart finds it.
  EXPECT_EQ(mudancas::ler_historico_de_mudancas().entradas, entradas);

  const std::string id = entradas[0].optimization_id;  // the entry goes away during the undo
  auto desfeito = mudancas::desfazer_do_historico(id, estado_.historico.valor);
  ASSERT_TRUE(desfeito) << desfeito.error();
  EXPECT_TRUE(desfeito->success) << desfeito->message;
  EXPECT_EQ(retrato(*pc_.maquina), antes);
  EXPECT_TRUE(estado_.historico.valor.entradas.empty());
}

TEST_F(ServicosEssenciais, NadaDesativadoNaoGravaNada) {
  auto r = chamar("religar_essenciais");
  ASSERT_TRUE(r) << r.error();
  // Nothing to do counts as success, with applied false to tell it from a run that changed
  // something.
  EXPECT_TRUE((*r)["success"]);
  EXPECT_FALSE((*r)["applied"]);
  EXPECT_FALSE((*r)["requires_restart"]);
  EXPECT_EQ((*r)["changes_count"], 0);
  EXPECT_EQ((*r)["message"], "Nenhum serviço essencial estava desativado.");
  EXPECT_TRUE(estado_.historico.valor.entradas.empty());
  EXPECT_FALSE(diario_no_disco());
}

TEST_F(ServicosEssenciais, FalhasParciaisETotais) {
  desativar("AppReadiness");
  desativar("TimeBrokerSvc");
  // The single failure falls on the first sc.exe run. AppReadiness comes before TimeBrokerSvc in
  // the list of essential services, so it is the one that stays at 4 while the other reaches 3.
  ferramenta_falha_uma_vez("sc.exe", "[SC] OpenService FALHA 5:\r\n\r\nAcesso negado.\r\n");
  auto r = chamar("religar_essenciais");
  ASSERT_TRUE(r) << r.error();
  // A partial run reports success false and still returns a result, since one service did change
  // and needs both its history entry and the restart advice.
  EXPECT_FALSE((*r)["success"]);
  EXPECT_EQ((*r)["changes_count"], 1);
  const std::string msg = (*r)["message"].get<std::string>();
  EXPECT_TRUE(msg.starts_with("1 religado(s); 1 não: AppReadiness: ")) << msg;
  EXPECT_TRUE(msg.ends_with(". Reinicie o PC para os religados valerem.")) << msg;
  EXPECT_EQ(start_de("AppReadiness"), 4u);
  EXPECT_EQ(start_de("TimeBrokerSvc"), 3u);
  ASSERT_EQ(estado_.historico.valor.entradas.size(), 1u);
  EXPECT_EQ(estado_.historico.valor.entradas[0].changes,
            (std::vector<mudancas::ChangeRecord>{mudancas::ServiceStartType{"TimeBrokerSvc", "disabled"}}));

  // Every service failing is an error, and nothing is recorded or left journaled.
  sim::EfeitoDeFalha efeito;
  efeito.tipo = sim::EfeitoDeFalha::Tipo::Saida;
  efeito.saida = "[SC] OpenService FALHA 5:\r\n\r\nAcesso negado.\r\n";
  efeito.codigo_de_saida = 5;
  falhar(sim::RegraDeFalha{"processo.iniciar", "sc.exe", efeito, 0});
  auto todas = chamar("religar_essenciais");
  ASSERT_FALSE(todas);
  EXPECT_TRUE(todas.error().starts_with("Nenhum serviço essencial foi religado. AppReadiness: ")) << todas.error();
  // The one entry is the one from the partial run above.
  EXPECT_EQ(estado_.historico.valor.entradas.size(), 1u);
  EXPECT_FALSE(diario_no_disco());
}

TEST_F(ServicosEssenciais, DuasRodadasNoMesmoSegundoFicamAsDuasNoHistorico) {
  // Copies the platform and swaps only its clock, so both runs work on the same simulated machine.
  // The guard must live until the end of the test for both to see the same second.
  auto p = std::make_shared<so::Plataforma>(*pc_.plataforma);
  p->relogio = std::make_shared<UtcParado>(pc_.plataforma->relogio, 1'765'000'000'000'000'000);
  so::GuardaDePlataforma parado(p);

  desativar("PlugPlay");
  auto primeira = chamar("religar_essenciais");
  ASSERT_TRUE(primeira) << primeira.error();
  desativar("PlugPlay");  // another optimiser switches it off again at once
  auto segunda = chamar("religar_essenciais");
  ASSERT_TRUE(segunda) << segunda.error();

  // The id carries the UTC time in whole seconds: 1765000000000000000 ns / 1000000000 =
  // 1765000000. The second run finds that id taken and adds "-2"; undo looks entries up by id, so
  // two equal ids could not be told apart.
  EXPECT_EQ((*primeira)["id"], "religar_essenciais:1765000000");
  EXPECT_EQ((*segunda)["id"], "religar_essenciais:1765000000-2");
  const auto& entradas = estado_.historico.valor.entradas;
  ASSERT_EQ(entradas.size(), 2u);
  EXPECT_EQ(entradas[1].optimization_id, "religar_essenciais:1765000000-2");
  EXPECT_EQ(start_de("PlugPlay"), 3u);

  // Undoing the newer entry puts back what the second run found: disabled.
  auto d = mudancas::desfazer_do_historico("religar_essenciais:1765000000-2", estado_.historico.valor);
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(start_de("PlugPlay"), 4u);
}

TEST_F(ServicosEssenciais, UmDiarioPelaMetadeImpedeQualquerMudanca) {
  desativar("LicenseManager");
  mudancas::Pendencia outra;
  outra.id = "outra";
  outra.nome = "Outra";
  auto c = mudancas::gravar_diario(outra);
  ASSERT_TRUE(c) << c.error();
  mudancas::largar_diario(*c);  // left by a batch that was cut off

  auto r = chamar("religar_essenciais");
  ASSERT_FALSE(r);
  // The pending journal of another batch stops the change before the registry is touched: the
  // service keeps its 4, and the reason is reported under its name.
  EXPECT_TRUE(r.error().starts_with("Nenhum serviço essencial foi religado. LicenseManager: ")) << r.error();
  EXPECT_EQ(start_de("LicenseManager"), 4u);
  EXPECT_TRUE(estado_.historico.valor.entradas.empty());
}

class ServicosEssenciaisSemAdmin : public ServicosEssenciais {
 protected:
  ServicosEssenciaisSemAdmin() : ServicosEssenciais(MaquinaDeTeste("windows11-de-fabrica-sem-admin")) {}
};

TEST_F(ServicosEssenciaisSemAdmin, ReligarExigeAdministradorMesmoSemNadaDesativado) {
  // The round with nothing disabled comes first because the machine is not reset. It shows that
  // rights are checked before looking for work: with administrator rights, the same state gives a
  // success with nothing applied.
  for (bool com_desativado : {false, true}) {
    SCOPED_TRACE(com_desativado);
    if (com_desativado) desativar("SamSs");
    const std::string antes = retrato(*pc_.maquina);
    auto r = chamar("religar_essenciais");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Religar serviços do Windows exige executar o QUELMO como administrador.");
    EXPECT_EQ(retrato(*pc_.maquina), antes);
    EXPECT_TRUE(estado_.historico.valor.entradas.empty());
  }
  // Checking needs no rights.
  auto c = chamar("checar_essenciais");
  ASSERT_TRUE(c) << c.error();
  // SamSs, disabled in the second round, is still off because the refused command changed nothing.
  EXPECT_EQ((*c)["desativados"], 1);
}

}  // namespace
}  // namespace quelmo::teste
