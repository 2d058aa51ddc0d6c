/*
 * Follows the QUELMO power plan from the decision on a single row to its place in the change
 * history. Building finds the plan or creates it, compares the rows with their targets, writes and
 * reads back what differs, activates the plan and sums the rows up into one outcome. Inspection
 * and repair work on the plan that building leaves, and applying wraps building with a journal and
 * a record of the plan active before. The tests address rows by position, so reordering the twelve
 * settings breaks them. Command counts show where nothing may run or be written.
 */
#include "energia/plano_quelmo.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "acesso/programas.hpp"
#include "comum/na_maquina_de_teste.hpp"
#include "energia/trava_do_plano.hpp"
#include "mudancas/pendencia.hpp"
#include "so/plataforma.hpp"
#include "simulado/processos/contagem_de_execucoes.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::energia {
namespace {

using so::simulado::EfeitoDeFalha;
using so::simulado::MaquinaDeTeste;
using so::simulado::RegraDeFalha;
using S = StatusDoAjusteDoPlano;
using std::nullopt;

constexpr std::string_view MENSAGEM_HIBRIDO =
    "Processador com núcleos P e E: este ajuste decide qual núcleo trabalha, e a escolha fica com o Windows.";
constexpr std::string_view MENSAGEM_NOTEBOOK =
    "Notebook: fica com o motor de energia (aba Energia), que mede antes de mudar. Fixo, ele esquentava notebook e "
    "tirava desempenho no calor.";

// The rules are tried in order: no support, no target, already right, preview, and last an empty
// result, which means the row must be written. Targets 100 and 100 against 100 and 5 give Mudaria
// in a preview and an empty result otherwise.
TEST(DecisaoDaLinha, PrimeiraRegraQueCasaVence) {
  struct Caso {
    bool suportado;
    // An empty target means leave that side alone; an empty value before means it could not be
    // read.
    std::optional<std::uint32_t> ac_alvo, dc_alvo, ac_antes, dc_antes;
    bool simulacao;
    std::optional<S> esperado;
  };
  const Caso casos[] = {
      {false, 0, 0, 0, 0, false, S::NaoSuportado},    // a missing key wins over values already right
      {true, nullopt, nullopt, 5, 5, false, S::Pulado},
      {true, 100, 100, 100, 100, false, S::JaEstavaBom},
      {true, 0, nullopt, 0, 7, false, S::JaEstavaBom},  // the battery side without a target is not compared
      {true, 100, 100, 100, 5, true, S::Mudaria},       // AC right, DC not: both would be written
      {true, 100, 100, 100, 5, false, nullopt},
      {true, 0, nullopt, nullopt, 0, false, nullopt},   // a value before that cannot be read is never right
      {true, 0, nullopt, nullopt, 0, true, S::Mudaria},
  };
  for (const auto& c : casos)
    EXPECT_EQ(decidir_linha(c.suportado, c.ac_alvo, c.dc_alvo, c.ac_antes, c.dc_antes, c.simulacao), c.esperado)
        << &c - casos;
}

// Activation outweighs the counts: ten rows written on a plan that is not active is a failure. One
// unsupported or failed row lowers four applied ones to EmParte, ten rows already right are a
// success, and no rows at all is a failure. The preview gives EmParte although its plan is not
// active.
TEST(DesfechoDoPlano, PelaContagemEPelaAtivacao) {
  struct Caso {
    bool simulacao, ativo;
    std::uint32_t aplicados, bons, sem_suporte, falhas;
    DesfechoDoPlano esperado;
  };
  const Caso casos[] = {
      {true, false, 5, 0, 0, 0, DesfechoDoPlano::EmParte},
      {false, false, 10, 0, 0, 0, DesfechoDoPlano::Falhou},  // every row written, the plan not active
      {false, true, 4, 0, 1, 0, DesfechoDoPlano::EmParte},
      {false, true, 4, 0, 0, 1, DesfechoDoPlano::EmParte},
      {false, true, 0, 0, 0, 0, DesfechoDoPlano::Falhou},
      {false, true, 0, 10, 0, 0, DesfechoDoPlano::Sucesso},
  };
  for (const auto& c : casos) {
    RelatorioDoPlano r;
    r.simulacao = c.simulacao;
    r.plano_ativo = c.ativo;
    r.aplicados = c.aplicados;
    r.ja_estavam_bons = c.bons;
    r.nao_suportados = c.sem_suporte;
    r.falhas = c.falhas;
    EXPECT_EQ(desfecho_do_plano(r), c.esperado) << &c - casos;
  }
}

class PlanoQuelmo : public quelmo::teste::NaMaquinaDeTeste {
 protected:
  std::vector<PlanoDaLista> planos() {
    auto s = acesso::rodar_comando("powercfg", {"/list"}, 60);
    return s ? interpretar_lista_de_planos(*s) : std::vector<PlanoDaLista>{};
  }
  std::size_t quantos_quelmo() {
    std::size_t n = 0;
    for (const auto& p : planos()) n += p.nome == "QUELMO";
    return n;
  }
};

TEST_F(PlanoQuelmo, SimulacaoSemPlanoComparaComOAtivoENaoMudaNada) {
  usar(MaquinaDeTeste("desktop-gamer"));
  // Taken before the counter is cleared, because listing the plans runs powercfg itself; the
  // second list at the end likewise comes after the count is checked.
  const auto lista_antes = planos();
  so::simulado::zerar_contagem_de_execucoes();
  auto r = montar_plano_quelmo(true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->plano_existia);
  // With no QUELMO plan to read, the preview compares with the active scheme and reports that
  // one's identifier.
  EXPECT_EQ(r->guid_do_plano, GUID_EQUILIBRADO);
  EXPECT_EQ(r->guid_anterior, std::string(GUID_EQUILIBRADO));
  EXPECT_FALSE(r->plano_ativo);
  EXPECT_EQ(r->desfecho, DesfechoDoPlano::EmParte);
  ASSERT_EQ(r->ajustes.size(), 12u);
  EXPECT_EQ(r->ajustes[0].status, S::Pulado);
  EXPECT_EQ(r->ajustes[0].mensagem,
            "Fica com o motor de energia (aba Energia): é o ajuste que mais esquenta, e o número certo sai de medir "
            "esta máquina.");
  EXPECT_EQ(r->ajustes[11].status, S::Pulado);
  EXPECT_EQ(r->ajustes[11].mensagem, "Fora do conjunto padrão: muda comportamento que a pessoa escolheu.");
  for (std::size_t i : {3u, 4u}) {
    EXPECT_EQ(r->ajustes[i].status, S::Pulado) << i;
    EXPECT_EQ(r->ajustes[i].mensagem, MENSAGEM_HIBRIDO) << i;
    EXPECT_EQ(r->ajustes[i].ac_antes, nullopt) << i;  // a skipped row reads nothing
  }
  EXPECT_EQ(r->ajustes[2].status, S::JaEstavaBom);  // Balanced's maximum state is 100/100
  EXPECT_EQ(r->ajustes[6].status, S::Mudaria);
  EXPECT_EQ(r->ajustes[6].ac_antes, 1200u);
  EXPECT_EQ(r->ajustes[6].ac_depois, 1200u);
  // Only the active-scheme read and the list ran; nothing was created or written.
  EXPECT_EQ(so::simulado::contagem_de_execucoes().por_nome["powercfg.exe"], 2u);
  EXPECT_EQ(planos(), lista_antes);
  EXPECT_EQ(json::escrever(*r)["desfecho"], "EmParte");
}

TEST_F(PlanoQuelmo, SimulacaoSemPlanoESemAtivoLegivelFalha) {
  // No plan and no readable active scheme leaves nothing to compare with, so the preview is an
  // error rather than a report of empty rows.
  usar(MaquinaDeTeste("desktop-gamer").falha("processo.iniciar", "powercfg.exe /getactivescheme", so::ERRO_ACESSO_NEGADO));
  EXPECT_EQ(montar_plano_quelmo(true).error(), "Não foi possível ler o plano de energia ativo.");
}

TEST_F(PlanoQuelmo, AplicarCriaLeDeVoltaEAtivaEDeNovoNaoEscreveNada) {
  usar(MaquinaDeTeste("desktop-gamer"));
  auto r = montar_plano_quelmo(false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->plano_existia);
  EXPECT_NE(r->guid_do_plano, GUID_EQUILIBRADO);
  EXPECT_TRUE(r->plano_ativo);
  EXPECT_EQ(r->desfecho, DesfechoDoPlano::Sucesso);
  EXPECT_EQ(ler_plano_ativo().value(), r->guid_do_plano);
  EXPECT_EQ(quantos_quelmo(), 1u);
  // Rows skipped or already right prove no write, so only applied ones are checked. The last
  // comparison reads the scheme again instead of relying on the report.
  for (const auto& a : r->ajustes) {
    if (a.status != S::Aplicado) continue;
    EXPECT_EQ(a.ac_depois, a.ac_alvo) << a.nome;
    if (a.dc_alvo) { EXPECT_EQ(a.dc_depois, a.dc_alvo) << a.nome; }
    EXPECT_EQ(ler_indice_do_plano(r->guid_do_plano, a.subgrupo, a.ajuste, false), a.ac_alvo) << a.nome;
  }
  // Guards the loop above, which would also pass with no applied row at all.
  EXPECT_GT(r->aplicados, 0u);
  const auto descricao = so::registro().ler(
      so::Raiz::HKLM, R"(SYSTEM\CurrentControlSet\Control\Power\User\PowerSchemes\)" + r->guid_do_plano, "Description");
  ASSERT_TRUE(descricao);

  so::simulado::zerar_contagem_de_execucoes();
  auto de_novo = montar_plano_quelmo(false);
  ASSERT_TRUE(de_novo) << de_novo.error();
  EXPECT_TRUE(de_novo->plano_existia);
  EXPECT_EQ(de_novo->guid_do_plano, r->guid_do_plano);
  // Values are compared before writing, so a second run on an intact plan writes none of them, yet
  // still activates it.
  EXPECT_EQ(de_novo->aplicados, 0u);
  EXPECT_EQ(de_novo->desfecho, DesfechoDoPlano::Sucesso);
  // The active scheme before and after, the list and the activation.
  EXPECT_EQ(so::simulado::contagem_de_execucoes().por_nome["powercfg.exe"], 4u);
}

TEST_F(PlanoQuelmo, NotebookDeixaOProcessadorComOMotorESoATomadaNosDispositivos) {
  usar(MaquinaDeTeste("notebook"));
  auto r = montar_plano_quelmo(false);
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(r->maquina.notebook);
  for (std::size_t i : {1u, 3u, 4u}) {
    EXPECT_EQ(r->ajustes[i].status, S::Pulado) << i;
    EXPECT_EQ(r->ajustes[i].mensagem, MENSAGEM_NOTEBOOK) << i;
  }
  // The two device rows aim at 0 when plugged in and have no battery target, so the battery value
  // must come out as it went in.
  for (std::size_t i : {5u, 6u}) {
    EXPECT_EQ(r->ajustes[i].ac_alvo, 0u) << i;
    EXPECT_EQ(r->ajustes[i].dc_alvo, nullopt) << i;
    EXPECT_EQ(r->ajustes[i].dc_depois, r->ajustes[i].dc_antes) << i;
  }
}

TEST_F(PlanoQuelmo, DesktopSemNucleosPeEProcessaEstacionamentoEBoost) {
  usar(MaquinaDeTeste("desktop-amd"));
  auto r = montar_plano_quelmo(true);
  ASSERT_TRUE(r) << r.error();
  for (std::size_t i : {1u, 3u, 4u}) EXPECT_NE(r->ajustes[i].status, S::Pulado) << i;
  EXPECT_EQ(r->ajustes[3].status, S::Mudaria);  // Balanced parks down to 10%
}

TEST_F(PlanoQuelmo, UmWindowsSemOAjusteSegueSemEle) {
  // Without hardware control Windows shows no energy preference.
  usar(MaquinaDeTeste("desktop-amd").com([](auto& e) { e.cpu.cppc = false; }));
  auto r = montar_plano_quelmo(false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->ajustes[1].status, S::NaoSuportado);
  EXPECT_FALSE(r->ajustes[1].suportado);
  EXPECT_EQ(r->ajustes[1].mensagem, "Este Windows não tem este ajuste. O plano segue sem ele.");
  EXPECT_EQ(r->nao_suportados, 1u);
  EXPECT_EQ(r->desfecho, DesfechoDoPlano::EmParte);
}

TEST_F(PlanoQuelmo, SemAdministradorNadaMuda) {
  usar(MaquinaDeTeste("desktop-gamer").elevado(false));
  so::simulado::zerar_contagem_de_execucoes();
  EXPECT_EQ(montar_plano_quelmo(false).error(), "Criar um plano de energia exige executar o QUELMO como administrador.");
  // The rights are checked before the first command, so not even the active scheme is read.
  EXPECT_EQ(so::simulado::contagem_de_execucoes().por_nome["powercfg.exe"], 0u);
  EXPECT_TRUE(montar_plano_quelmo(true));  // the preview needs no rights
}

// Makes a rule for starting a process whose command line matches alvo. The effect type decides
// what the command appears to do, and saida is the text it prints when the effect uses one.
RegraDeFalha regra(std::string alvo, EfeitoDeFalha::Tipo tipo, std::string saida = {}) {
  RegraDeFalha r{"processo.iniciar", std::move(alvo), {}, 0};
  r.efeito.tipo = tipo;
  r.efeito.saida = std::move(saida);
  return r;
}

TEST_F(PlanoQuelmo, FalhasDaCriacaoTerminamAntesDasLinhas) {
  usar(MaquinaDeTeste().falha(regra("powercfg.exe -changename *", EfeitoDeFalha::Tipo::Codigo)));
  auto r = montar_plano_quelmo(false);
  ASSERT_FALSE(r);
  // The plan exists by now but has no name, so building stops with an error before the settings
  // are written.
  EXPECT_TRUE(r.error().starts_with("O plano foi criado mas não pôde ser nomeado: ")) << r.error();

  // The duplicate command answers with the source plan's own identifier. Accepting it would rename
  // and rewrite Balanced itself, so building has to refuse.
  usar(MaquinaDeTeste().falha(regra("powercfg.exe -duplicatescheme *", EfeitoDeFalha::Tipo::Saida,
                                    "Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)\r\n")));
  EXPECT_EQ(montar_plano_quelmo(false).error(),
            "O Windows devolveu o GUID do plano de origem em vez de um plano novo. Nada foi alterado.");
  EXPECT_EQ(ler_plano_ativo().value(), std::string(GUID_EQUILIBRADO));
}

TEST_F(PlanoQuelmo, EscritaAceitaENaoGuardadaEAtivacaoQueNaoFica) {
  // Only the plugged-in write of one setting is swallowed. The battery write goes through, so the
  // reread gives 1200 and 0 and the row fails at verification, while the rest of the plan still
  // counts.
  usar(MaquinaDeTeste().falha(regra("powercfg.exe -setacvalueindex * 6738e2c4-e8a5-4a42-b16a-e040e769756e *",
                                    EfeitoDeFalha::Tipo::AceitoSemGuardar)));
  auto r = montar_plano_quelmo(false);
  ASSERT_TRUE(r) << r.error();
  const auto& disco = r->ajustes[6];
  EXPECT_EQ(disco.status, S::FalhouNaVerificacao);
  EXPECT_EQ(disco.mensagem, "O comando foi aceito, mas o valor relido não é o pedido (tomada: 1200, bateria: 0).");
  EXPECT_EQ(r->falhas, 1u);
  EXPECT_EQ(r->desfecho, DesfechoDoPlano::EmParte);

  // The rows can be right here and the outcome is still Falhou, because an accepted activation
  // that did not take leaves plano_ativo false. The reference disco points into the earlier report
  // and must not be used once r is assigned again.
  usar(MaquinaDeTeste().falha(regra("powercfg.exe /setactive *", EfeitoDeFalha::Tipo::AceitoSemGuardar)));
  r = montar_plano_quelmo(false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->plano_ativo);
  EXPECT_EQ(r->desfecho, DesfechoDoPlano::Falhou);
}

TEST_F(PlanoQuelmo, EscritaRecusadaNaTomadaNaoTentaABateria) {
  // Written out because the regra helper sets no exit code, and here the command must print its
  // text and also end with 1.
  usar(MaquinaDeTeste().com([](auto& e) {
    RegraDeFalha f{"processo.iniciar", "powercfg.exe -setacvalueindex * 6738e2c4-e8a5-4a42-b16a-e040e769756e *", {}, 0};
    f.efeito.tipo = EfeitoDeFalha::Tipo::Saida;
    f.efeito.saida = "Acesso negado.";
    f.efeito.codigo_de_saida = 1;
    e.falhas.push_back(f);
  }));
  auto r = montar_plano_quelmo(false);
  ASSERT_TRUE(r) << r.error();
  const auto& disco = r->ajustes[6];
  EXPECT_EQ(disco.status, S::FalhouAoAplicar);
  EXPECT_EQ(disco.mensagem, "o Windows recusou o comando: Acesso negado.");
  // One trace means one command: after the plugged-in write was refused the battery write was not
  // attempted, so its value stays.
  ASSERT_EQ(disco.rastros.size(), 1u);
  EXPECT_EQ(disco.dc_depois, disco.dc_antes);
}

TEST_F(PlanoQuelmo, DuasCriacoesAoMesmoTempoDeixamUmSoPlano) {
  usar(MaquinaDeTeste());
  std::vector<std::thread> fios;
  for (int i = 0; i < 2; ++i) fios.emplace_back(so::na_plataforma_atual([] { EXPECT_TRUE(montar_plano_quelmo(false)); }));
  for (auto& f : fios) f.join();
  // Searching for the plan and creating it have to act as one step; otherwise both threads could
  // find none and create two.
  EXPECT_EQ(quantos_quelmo(), 1u);
}

TEST_F(PlanoQuelmo, QuemJaTemATravaMontaSemTravarDeNovo) {
  usar(MaquinaDeTeste());
  // The lock is passed as an argument to show that it is already held, and it lasts until the end
  // of the test.
  const Trava trava(trava_do_plano_quelmo());
  auto r = montar_plano_quelmo(false, trava);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->plano_ativo);
}

TEST_F(PlanoQuelmo, VistoriaAcompanhaOQueAconteceuComOPlano) {
  usar(MaquinaDeTeste());
  EXPECT_EQ(vistoriar_plano_quelmo().dump(), R"({"estado":"NaoExiste"})");
  EXPECT_EQ(reparar_plano_quelmo().error(), "Não há plano QUELMO nesta máquina para reparar. Use \"Criar e ativar\".");
  EXPECT_EQ(quantos_quelmo(), 0u);

  auto r = montar_plano_quelmo(false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(vistoriar_plano_quelmo().dump(), R"({"estado":"Integro"})");
  ASSERT_TRUE(ativar_plano(GUID_EQUILIBRADO));
  EXPECT_EQ(vistoriar_plano_quelmo().dump(), R"({"estado":"DesativadoPorFora"})");
  {
    // The braces release the lock before the inspection and the repair below. The write of 80 goes
    // straight to the plan, past the builder, so the inspection sees it as a drift from the
    // target.
    const Trava trava(trava_do_plano_quelmo());
    ASSERT_TRUE(ativar_plano(r->guid_do_plano, trava));
    ASSERT_FALSE(gravar_indice_com_rastro("-setacvalueindex", r->guid_do_plano, "54533251-82be-4824-96c1-47b60b740d00",
                                          "bc5038f7-23e0-4960-96da-33abaf5935ec", 80, trava)
                     .erro);
  }
  EXPECT_EQ(vistoriar_plano_quelmo().dump(),
            R"({"estado":"Desviado","ativo":true,"ajustes":["Estado máximo do processador"]})");
  auto reparo = reparar_plano_quelmo();
  ASSERT_TRUE(reparo) << reparo.error();
  EXPECT_EQ(reparo->aplicados, 1u);
  EXPECT_EQ(vistoriar_plano_quelmo().dump(), R"({"estado":"Integro"})");
}

TEST_F(PlanoQuelmo, VistoriaQueNaoLeNadaNaoConsegueEReparoPedeAdministrador) {
  usar(MaquinaDeTeste().falha("processo.iniciar", "powercfg.exe /list", so::ERRO_ACESSO_NEGADO));
  // A list that cannot be read is kept apart from a plan that does not exist; NaoExiste here would
  // claim more than was learned.
  EXPECT_EQ(vistoriar_plano_quelmo().dump(), R"({"estado":"NaoConsegui"})");
  usar(MaquinaDeTeste().elevado(false));
  so::simulado::zerar_contagem_de_execucoes();
  EXPECT_EQ(reparar_plano_quelmo().error(), "Reparar o plano de energia exige executar o QUELMO como administrador.");
  EXPECT_EQ(so::simulado::contagem_de_execucoes().por_nome["powercfg.exe"], 0u);
}

class AplicarPlano : public PlanoQuelmo {
 protected:
  // Runs the flow with a callback that counts its calls and writes the record. The journal must
  // still be open inside it: if the program stopped before the record was saved, the journal would
  // be what is left to tell of the change.
  Resultado<RelatorioDoPlano> aplicar() {
    return aplicar_plano_quelmo([this](const mudancas::AppliedOptimization& e) {
      ++chamadas_;
      EXPECT_TRUE(mudancas::ler_diario().value().has_value());  // the journal is still there
      return registrar_plano_quelmo(historico_, e);
    });
  }
  // Flattens the history into texts of entry id and previous plan, leaving out changes that are
  // not a power plan, so a duplicate shows as an extra item.
  std::vector<std::string> anteriores() {
    std::vector<std::string> r;
    for (const auto& e : historico_.entradas)
      for (const auto& m : e.changes)
        if (auto* p = std::get_if<mudancas::PowerPlan>(&m)) r.push_back(e.optimization_id + " " + p->previous_guid);
    return r;
  }
  void SetUp() override {
    usar(MaquinaDeTeste());
    historico_ = mudancas::ler_historico_de_mudancas();
  }
  mudancas::HistoricoCarregado historico_;
  // GoogleTest builds a new fixture for each test, so the count starts at 0 and adds up over the
  // calls of aplicar in that test.
  int chamadas_ = 0;
};

TEST_F(AplicarPlano, GuardaOPlanoDeAntesUmaVezEFechaODiario) {
  auto r = aplicar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->plano_ativo);
  const std::vector<std::string> esperado = {"plano_quelmo " + std::string(GUID_EQUILIBRADO)};
  EXPECT_EQ(anteriores(), esperado);
  EXPECT_EQ(mudancas::ler_diario().value(), std::nullopt);
  // The active plan is now QUELMO itself. Recording it would make an undo return to the product's
  // own plan, so the list keeps its single Balanced entry.
  r = aplicar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->plano_existia);
  EXPECT_EQ(anteriores(), esperado);
  EXPECT_EQ(chamadas_, 1);  // the product plan active before is never recorded, without an engine backup
}

TEST_F(AplicarPlano, NadaSeGuardaSemAdministradorOuSemOPlanoAtivo) {
  usar(MaquinaDeTeste().elevado(false));
  EXPECT_EQ(aplicar().error(), "Criar um plano de energia exige executar o QUELMO como administrador.");
  EXPECT_EQ(mudancas::ler_diario().value(), std::nullopt);
  usar(MaquinaDeTeste().falha(regra("powercfg.exe /setactive *", EfeitoDeFalha::Tipo::AceitoSemGuardar)));
  auto r = aplicar();
  // The call succeeds as a report, but the previous plan is still the active one, so there is no
  // switch to record and the journal is closed. The 0 below covers the refused run above as well.
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->desfecho, DesfechoDoPlano::Falhou);
  EXPECT_EQ(chamadas_, 0);
  EXPECT_EQ(mudancas::ler_diario().value(), std::nullopt);
}

}  // namespace
}  // namespace quelmo::energia
