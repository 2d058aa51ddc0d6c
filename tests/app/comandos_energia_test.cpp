/*
 * Runs the commands of the QUELMO power plan on a simulated PC: preview, inspection, repair,
 * creation and the ways back. Creating the plan records the previously active one in the change
 * history, and returning to Windows deletes both the plan and that entry. The history lives in the
 * app state and on disk, so the tests load it before the first change and then compare both.
 * Restoring asks for administrator rights and, for the previous plan, a backup.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/ambiente_do_app.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "mudancas/historico.hpp"

namespace quelmo::teste {
namespace {

// Preview, inspection and repair are called without an app state. Commands that write to the
// history, and both restores, get one.
RespostaDoApp chamar_plano(std::string_view nome, app::AppState* estado = nullptr) {
  return chamar_na_tabela(app::tabela_de_comandos(), nome, "{}", estado);
}

class ComandosDoPlano : public ComMaquina {};

TEST_F(ComandosDoPlano, PreviaVistoriaEReparoNumaMaquinaSemOPlano) {
  const auto previa = chamar_plano("simular_plano_quelmo");
  ASSERT_TRUE(previa.ok) << previa.texto;
  const auto j = nlohmann::ordered_json::parse(previa.texto);
  EXPECT_EQ(j["plano_existia"], false);
  EXPECT_EQ(j["guid_do_plano"], "381b4222-f694-41f0-9685-ff5bb260df2e");
  EXPECT_EQ(j["desfecho"], "EmParte");
  EXPECT_EQ(j["ajustes"].size(), 12u);
  EXPECT_EQ(j["maquina"].begin().key(), "notebook");

  // Inspecting right after the preview proves that the preview created nothing, even though it
  // reported 12 settings and an outcome.
  const auto vistoria = chamar_plano("vistoriar_plano_quelmo");
  EXPECT_TRUE(vistoria.ok);
  EXPECT_EQ(vistoria.texto, R"({"estado":"NaoExiste"})");

  const auto reparo = chamar_plano("reparar_plano_quelmo");
  EXPECT_FALSE(reparo.ok);
  EXPECT_EQ(reparo.texto, "Não há plano QUELMO nesta máquina para reparar. Use \"Criar e ativar\".");

  bool comecou = false;
  // The log must show that the run began as a simulation and that this PC was taken for a desktop.
  // Matching the start of the line leaves the rest of it free to change.
  for (const auto& l : textos_do_log()) comecou |= l.starts_with("plano QUELMO: começou (simulação=true, notebook=false");
  EXPECT_TRUE(comecou);
}

TEST_F(ComandosDoPlano, CriarEAtivarGuardaOPlanoDeAntesNoHistorico) {
  app::AppState estado;
  estado.historico.valor = mudancas::ler_historico_de_mudancas();
  const auto r = chamar_plano("aplicar_plano_quelmo", &estado);
  ASSERT_TRUE(r.ok) << r.texto;
  const auto j = nlohmann::ordered_json::parse(r.texto);
  EXPECT_EQ(j["plano_ativo"], true);
  const auto h = mudancas::ler_historico_de_mudancas();  // as saved in changes.json
  ASSERT_EQ(h.entradas.size(), 1u);
  // The command must update the history in memory and save it. If the two drifted apart, the next
  // save would write the stale one over the other.
  EXPECT_EQ(estado.historico.valor.entradas, h.entradas);
  EXPECT_EQ(h.entradas[0].optimization_id, "plano_quelmo");
  EXPECT_EQ(h.entradas[0].name, "Plano de energia QUELMO");
  ASSERT_EQ(h.entradas[0].changes.size(), 1u);
  EXPECT_EQ(std::get<mudancas::PowerPlan>(h.entradas[0].changes[0]).previous_guid,
            "381b4222-f694-41f0-9685-ff5bb260df2e");
  EXPECT_EQ(chamar_plano("vistoriar_plano_quelmo").texto, R"({"estado":"Integro"})");
}

TEST_F(ComandosDoPlano, VoltarAoWindowsApagaOPlanoESuaEntradaEOAnteriorSemBackupRecusa) {
  app::AppState estado;
  estado.historico.valor = mudancas::ler_historico_de_mudancas();
  // Asked before any plan was applied, so there is no backup to return to. The same state is then
  // used to create the plan and undo it.
  const auto anterior = chamar_plano("energia_restaurar_anterior", &estado);
  EXPECT_FALSE(anterior.ok);
  EXPECT_EQ(anterior.texto, "Não há backup do plano anterior: o motor nunca mudou o plano nesta máquina.");

  ASSERT_TRUE(chamar_plano("aplicar_plano_quelmo", &estado).ok);
  const auto r = chamar_plano("energia_restaurar_windows", &estado);
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto,
            R"({"plano_ativo":"381b4222-f694-41f0-9685-ff5bb260df2e","divergentes":[],"plano_quelmo_apagado":true,)"
            R"("quelmo_refeito":false})");
  EXPECT_TRUE(estado.historico.valor.entradas.empty());
  EXPECT_TRUE(mudancas::ler_historico_de_mudancas().entradas.empty());
  EXPECT_EQ(chamar_plano("vistoriar_plano_quelmo").texto, R"({"estado":"NaoExiste"})");
}

TEST_F(ComandosDoPlano, RestauracoesPedemAdministrador) {
  // The fixture's PC is replaced by one without elevation, and the guard makes its platform the
  // current one until the test ends. The guard must come after the new PC exists.
  ComPc::pc_ = so::simulado::MaquinaDeTeste().elevado(false).criar();
  so::GuardaDePlataforma guarda(ComPc::pc_.plataforma);
  app::AppState estado;
  for (const char* nome : {"energia_restaurar_windows", "energia_restaurar_anterior"}) {
    const auto r = chamar_plano(nome, &estado);
    EXPECT_FALSE(r.ok) << nome;
    EXPECT_EQ(r.texto, "Mudar o plano de energia exige abrir o QUELMO como administrador.") << nome;
  }
}

}  // namespace
}  // namespace quelmo::teste
