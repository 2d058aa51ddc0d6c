// The colour commands as the page calls them: the state, an apply with its argument checks, the
// restore, and the NVIDIA vibrance switch read from flags.json.
#include "estado/flags.hpp"
#include "comandos_de_mudancas.hpp"
#include "driver/aplicacao_das_cores.hpp"
#include "simulado/hardware/drivers_simulados.hpp"
#include "simulado/telas/telas_simulado.hpp"

namespace quelmo::teste {
namespace {

// Built on the first call and shared by the tests after it. It holds just what
// registrar_comandos_de_cores adds, so a colour command registered elsewhere would not be found
// here.
const app::TabelaDeComandos& tabela_de_cores() {
  static const app::TabelaDeComandos t = [] {
    app::TabelaDeComandos x;
    app::registrar_comandos_de_cores(x);
    return x;
  }();
  return t;
}

class CoresPeloComando : public ComandosDeMudancas {
 protected:
  // Real time: the driver deadline counts on the machine's clock.
  explicit CoresPeloComando(const char* modelo) : ComandosDeMudancas(MaquinaDeTeste(modelo).fator_do_relogio(1)) {}
  // Runs one command through its table row, with this fixture's state as context. Leaving out the
  // arguments sends an empty object, as for cores_estado and cores_restaurar.
  Resultado<nlohmann::ordered_json> cores(const std::string& comando, nlohmann::json argumentos = nlohmann::json::object()) {
    (void)tabela_de_cores();
    const app::LinhaDeComando* linha = tabela_de_cores().achar(comando);
    // A missing row becomes an ordinary error result that names the command, so the caller's
    // ASSERT shows it instead of a null pointer being followed.
    if (!linha) return falha("sem a linha " + comando);
    app::ArgumentosDoComando a(comando, argumentos);
    app::ContextoDoComando c{estado_, nullptr, a, *estado_.execucao};
    return linha->tratador(c);
  }
  // Looks at the metadata of the saved originals without reading them, so it tells that the file
  // is there, not that its content is good.
  bool ha_originais() { return so::arquivos().metadados(driver::caminho_das_cores_originais()).has_value(); }
};

class CoresNoPcBasico : public CoresPeloComando {
 protected:
  CoresNoPcBasico() : CoresPeloComando("desktop-video-basico") {}
};

TEST_F(CoresNoPcBasico, AplicarComArgumentoRuimNaoMudaNada) {
  // Three ways to be wrong: no "ajuste" key, an object with two of the five fields, and a
  // five-value array whose fourth number, 100.5, is not whole. Each must be refused before
  // anything is saved or drawn.
  for (const auto& argumentos : {nlohmann::json::object(), nlohmann::json{{"ajuste", {{"saturacao", 50}, {"brilho", 10}}}},
                                 nlohmann::json{{"ajuste", {50, 10, 0, 100.5, 0}}}}) {
    auto r = cores("cores_aplicar", argumentos);
    ASSERT_FALSE(r) << argumentos.dump();
    EXPECT_NE(r.error().find("cores_aplicar"), std::string::npos) << r.error();
    EXPECT_FALSE(ha_originais());
  }
  // at() throws for a display the simulated machine lacks, where operator[] could add an empty
  // ramp. The identity ramp here means that none of the three refused calls reached the screen.
  EXPECT_EQ(sim::rampas_simuladas(*pc_.maquina).at(R"(\\.\DISPLAY1)"), sim::rampa_identidade());
}

TEST_F(CoresNoPcBasico, AplicarEstadoERestaurar) {
  // The array gives the five values by position, without field names; the test on the NVIDIA
  // machine uses both forms.
  auto r = cores("cores_aplicar", {{"ajuste", {250, 10, 0, 100, 0}}});
  ASSERT_TRUE(r) << r.error();
  // A successful apply answers with the name of the route it took, which is "Gama" on this
  // machine.
  EXPECT_EQ(*r, "Gama");
  auto e = cores("cores_estado");
  ASSERT_TRUE(e);
  EXPECT_EQ((*e)["aplicado"], true);
  auto d = cores("cores_restaurar");
  ASSERT_TRUE(d) << d.error();
  // Success carries a JSON null, unlike the apply, which carries a route name.
  EXPECT_TRUE(d->is_null());
  // The saved originals must go once they are given back, and the ramp must be the one from before
  // the apply.
  EXPECT_FALSE(ha_originais());
  EXPECT_EQ(sim::rampas_simuladas(*pc_.maquina).at(R"(\\.\DISPLAY1)"), sim::rampa_identidade());
}

class CoresNaNvidia : public CoresPeloComando {
 protected:
  CoresNaNvidia() : CoresPeloComando("desktop-nvidia") {}
};

TEST_F(CoresNaNvidia, ChaveDaVibracaoDesligadaLevaARampa) {
  // The first apply runs with the switch as it comes and takes the NVIDIA route, so the driver
  // holds a changed vibrance when the flag goes off below.
  auto r = cores("cores_aplicar", {{"ajuste", {{"saturacao", 100}, {"brilho", 0}, {"contraste", 0}, {"gama", 100}, {"matiz", 0}}}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Nvidia");
  // Turning the flag off changes the route of the commands that follow; the vibrance already set
  // is not expected to move until the restore.
  ASSERT_TRUE(app::alterar_flags([](app::Flags& f) { f.vibracao_nvidia = false; }));
  auto e = cores("cores_estado");
  ASSERT_TRUE(e);
  EXPECT_EQ((*e)["caminho"], "Gama");
  EXPECT_EQ((*e)["saturacao_atual"], nullptr);
  // A second apply on top of the first, with no restore between them and now by the ramp. The
  // restore has to undo both routes, not just the last one used.
  r = cores("cores_aplicar", {{"ajuste", {100, 0, 0, 100, 0}}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Gama");
  // The restore gives back the vibrance set before the switch went off.
  ASSERT_TRUE(cores("cores_restaurar"));
  // Every simulated output must be back at its own default, whatever the flag says at the time of
  // the restore.
  for (const auto& s : sim::ler_nvidia_simulada(*pc_.maquina).saidas) EXPECT_EQ(s.atual, s.padrao);
}

}  // namespace
}  // namespace quelmo::teste
