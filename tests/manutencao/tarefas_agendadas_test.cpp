// Other vendors' scheduled tasks: the query's answer read and sorted, Microsoft's left out, and the
// switch-off recorded with the state the task had, so undo and undo-everything put back exactly that.
#include <gtest/gtest.h>

#include "manutencao/mudanca_anotada.hpp"
#include "manutencao/tarefas_agendadas.hpp"
#include "pc_de_manutencao.hpp"

namespace quelmo::teste {
namespace {

// Keeps the list's own order, so a single comparison checks both which tasks survived and how they
// were sorted.
std::vector<std::string> nomes(const std::vector<manutencao::ScheduledTaskInfo>& l) {
  std::vector<std::string> r;
  for (const auto& t : l) r.push_back(t.name);
  return r;
}

TEST(ListaDeTarefas, OrdenaLigadasPrimeiroETiraAsDaMicrosoft) {
  // Two entries must vanish: Limpeza, whose folder matches Microsoft's despite the lower case, and
  // the one with a null name. alpha2 stays, because MicrosoftEdgeUpdate only begins with the same
  // letters and is a different folder.
  auto r = manutencao::ler_lista_de_tarefas(
      R"([{"TaskName":"beta","TaskPath":"\\V\\","Author":"V","State":"Ready"},)"
      R"({"TaskName":"Alpha","TaskPath":"\\V\\","Author":null,"State":"Disabled"},)"
      R"({"TaskName":"alpha2","TaskPath":"\\MicrosoftEdgeUpdate\\","State":"Running"},)"
      R"({"TaskName":"Limpeza","TaskPath":"\\microsoft\\windows\\","State":"Ready"},)"
      R"({"TaskName":null,"TaskPath":"\\V\\","State":"Ready"},)"
      R"({"TaskName":"raiz","State":"disabled"}])");
  ASSERT_TRUE(r) << r.error();
  // Switched-on tasks come first and names are ordered inside each group, so Alpha, the one
  // disabled task, ends up after raiz.
  EXPECT_EQ(nomes(*r), (std::vector<std::string>{"alpha2", "beta", "raiz", "Alpha"}));
  // raiz came without a TaskPath, which is read as the root folder. A null Author likewise becomes
  // an empty text instead of failing the whole list.
  EXPECT_EQ((*r)[2].path, "\\");
  EXPECT_TRUE((*r)[2].enabled);  // only "Disabled" exactly is off
  EXPECT_EQ((*r)[3].author, "");
  EXPECT_FALSE((*r)[3].enabled);
}

TEST(ListaDeTarefas, RespostaForaDoFormatoDizOQueVeio) {
  const std::string prefixo = "Não consegui ler as tarefas agendadas: ";
  struct Caso {
    std::string saida, comeco;
  };
  // The cases are a blank answer, a lone object instead of a list, a repeated field, text after
  // the end of the list and a number where a name belongs. Each is refused whole, with no partial
  // list returned.
  const Caso casos[] = {
      {"  \r\n", prefixo + "a consulta não devolveu resposta"},
      {R"({"TaskName":"x"})", prefixo + "a resposta veio num formato inesperado ("},
      {R"([{"TaskName":"x","TaskName":"y"}])", prefixo + "a resposta veio num formato inesperado (duplicate field"},
      {R"([] [])", prefixo + "a resposta veio num formato inesperado ("},
      {R"([{"TaskName":5}])", prefixo + "a resposta veio num formato inesperado (o campo TaskName"},
  };
  for (const auto& c : casos) {
    auto r = manutencao::ler_lista_de_tarefas(c.saida);
    ASSERT_FALSE(r) << c.saida;
    // Only the beginning is compared, since what follows the parenthesis is the parser's own
    // detail about the failure.
    EXPECT_TRUE(r.error().starts_with(c.comeco)) << r.error();
  }
}

// The simulated PC keeps its tasks in the registry under this key: the subkeys spell the task's
// folder and name, and State and Author are values inside.
const std::string kTarefas = R"(SIMULADO\Tarefas)";

// Covers one task of each kind the tests need: on, already off, with an apostrophe in the name, in
// a folder that merely starts like Microsoft's, in Windows' own folder, and directly in the root.
MaquinaDeTeste maquina_com_tarefas() {
  return MaquinaDeTeste("windows11-de-fabrica")
      .valor(so::Raiz::HKLM, kTarefas + R"(\Vendor\Update)", "State", sim::valor_sz("Ready"))
      .valor(so::Raiz::HKLM, kTarefas + R"(\Vendor\Update)", "Author", sim::valor_sz("Vendor Inc."))
      .valor(so::Raiz::HKLM, kTarefas + R"(\Vendor\Parada)", "State", sim::valor_sz("Disabled"))
      .valor(so::Raiz::HKLM, kTarefas + R"(\Vendor\D'Or)", "State", sim::valor_sz("Ready"))
      .valor(so::Raiz::HKLM, kTarefas + R"(\MicrosoftEdgeUpdate\EdgeUA)", "State", sim::valor_sz("Ready"))
      .valor(so::Raiz::HKLM, kTarefas + R"(\Microsoft\Windows\Defrag\Agendada)", "State", sim::valor_sz("Ready"))
      .valor(so::Raiz::HKLM, kTarefas + R"(\Solta)", "State", sim::valor_sz("Ready"))
      .valor(so::Raiz::HKLM, kTarefas + R"(\Solta)", "SemCaminho", sim::valor_dword(1));
}

class TarefasNoPc : public PcDeManutencao {
 protected:
  TarefasNoPc() : PcDeManutencao(maquina_com_tarefas()) {}
  // Reads the simulated machine directly instead of asking the command under test. A missing value
  // and one that is not text both give "?", so a task that disappeared fails the comparison
  // instead of crashing the test.
  std::string estado(const std::string& tarefa) {
    return ler([&](const sim::EstadoDaMaquina& e) {
      const so::ValorDoRegistro* v = valor_na(e, so::Raiz::HKLM, kTarefas + tarefa, "State");
      return v ? sim::texto_do_valor(*v).value_or("?") : std::string("?");
    });
  }
};

// Agendada, under \Microsoft\Windows\, is absent from the expected list while EdgeUA is present.
// Parada closes the list because it is the only one switched off.
TEST_F(TarefasNoPc, ListaAsDeOutrosFabricantes) {
  auto r = chamar("list_scheduled_tasks");
  ASSERT_TRUE(r) << r.error();
  const auto esperado = nlohmann::ordered_json::parse(R"([
    {"name":"D'Or","path":"\\Vendor\\","author":"","enabled":true,"microsoft":false},
    {"name":"EdgeUA","path":"\\MicrosoftEdgeUpdate\\","author":"","enabled":true,"microsoft":false},
    {"name":"Solta","path":"\\","author":"","enabled":true,"microsoft":false},
    {"name":"Update","path":"\\Vendor\\","author":"Vendor Inc.","enabled":true,"microsoft":false},
    {"name":"Parada","path":"\\Vendor\\","author":"","enabled":false,"microsoft":false}
  ])");
  EXPECT_EQ(*r, esperado);
}

TEST_F(TarefasNoPc, DesligadaAquiVoltaComORestaurarTudo) {
  auto r = chamar("set_scheduled_task", {{"path", "\\Vendor\\"}, {"name", "Update"}, {"enabled", false}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["id"], "task:\\Vendor\\Update");
  EXPECT_EQ((*r)["changes"], nlohmann::json::array({"tarefa agendada · Update (antes: ligada)"}));
  EXPECT_EQ(estado(R"(\Vendor\Update)"), "Disabled");
  // Once the change is complete and in the history, no journal may be left on disk.
  EXPECT_FALSE(diario_no_disco());

  auto t = chamar("restaurar_tudo");
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ((*t)["tudo_voltou"], true) << t->dump();
  EXPECT_EQ(estado(R"(\Vendor\Update)"), "Ready");
  EXPECT_TRUE(ids_no_historico().empty());
}

// Switching on a task that has a history entry means undoing that entry, not forcing the task on.
// Parada was off before, so enabled=true leaves it Disabled and uses up the entry.
TEST_F(TarefasNoPc, JaDesligadaContinuaDesligadaDepoisDoDesfazer) {
  ASSERT_TRUE(chamar("set_scheduled_task", {{"path", "\\Vendor\\"}, {"name", "Parada"}, {"enabled", false}}));
  ASSERT_EQ(ids_no_historico(), (std::vector<std::string>{"task:\\Vendor\\Parada"}));
  auto volta = chamar("set_scheduled_task", {{"path", "\\Vendor\\"}, {"name", "Parada"}, {"enabled", true}});
  ASSERT_TRUE(volta) << volta.error();
  EXPECT_EQ(estado(R"(\Vendor\Parada)"), "Disabled");
  EXPECT_TRUE(ids_no_historico().empty());

  // Without an entry, switching on is a plain switch with nothing recorded.
  auto liga = chamar("set_scheduled_task", {{"path", "\\"}, {"name", "Solta"}, {"enabled", true}});
  ASSERT_TRUE(liga) << liga.error();
  EXPECT_EQ((*liga)["applied"], false);
  EXPECT_TRUE(ids_no_historico().empty());
}

// A switch-off that cannot be recorded could never be undone, so the command has to end with the
// task back at Ready, no entry, no journal and an error that says nothing changed.
TEST_F(TarefasNoPc, HistoricoQueNaoGravaReligaATarefa) {
  historico_nao_grava();
  auto r = chamar("set_scheduled_task", {{"path", "\\Vendor\\"}, {"name", "Update"}, {"enabled", false}});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().ends_with(" Nada foi alterado.")) << r.error();
  EXPECT_EQ(estado(R"(\Vendor\Update)"), "Ready");
  EXPECT_TRUE(ids_no_historico().empty());
  EXPECT_FALSE(diario_no_disco());
}

TEST_F(TarefasNoPc, RecusasNaoMexemEmNada) {
  // The picture of the whole machine is taken before the first refusal and compared after the last
  // one, so a side effect of any case shows up, not just a change to the named task.
  const std::string antes = retrato(*pc_.maquina);
  struct Caso {
    std::string caminho, nome, erro;
  };
  // D'Or can be listed but not switched, and its refusal has a text of its own. Up* is refused as
  // a name because, read as a pattern, it would also reach Update.
  const Caso casos[] = {
      {"\\Vendor\\", "D'Or", manutencao::texto_de_nome_sem_volta("D'Or")},
      {"\\Microsoft\\Windows\\Defrag\\", "Agendada",
       "Agendada é uma tarefa do próprio Windows e não é mexida pelo QUELMO."},
      {"\\Vendor\\", "Up*", "O nome da tarefa agendada Up* não é válido."},
  };
  for (const auto& c : casos) {
    auto r = chamar("set_scheduled_task", {{"path", c.caminho}, {"name", c.nome}, {"enabled", false}});
    ASSERT_FALSE(r) << c.nome;
    EXPECT_EQ(r.error(), c.erro);
  }
  EXPECT_EQ(retrato(*pc_.maquina), antes);
  EXPECT_TRUE(ids_no_historico().empty());
}

}  // namespace
}  // namespace quelmo::teste
