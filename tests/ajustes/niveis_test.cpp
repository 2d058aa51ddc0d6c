// Levels, classes, the retired tweaks and the published kill-list, and the levels command.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ajustes/ajuste.hpp"
#include "ajustes/niveis.hpp"
#include "ambiente_de_leitura.hpp"
#include "app/configuracao.hpp"
#include "app/construcao_do_estado.hpp"
#include "base/textos.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::ajustes {
namespace {

namespace tl = quelmo::teste;

using Ids = std::vector<std::string_view>;

// Compared with == against whole level lists, so the order counts as well as the membership: the
// ids stand as ajustes_do_nivel returns them.
const Ids SEGURO = {"plano_quelmo", "mouse_precision_off", "clear_boot_limits", "remove_forced_hpet",
                    "accessibility_keys_off"};
// Holds the five ids of SEGURO plus fifteen more, twenty in all. The command test below repeats
// those fifteen as what this level adds, so a change here must be made there too.
const Ids COMPETITIVO = {"plano_quelmo",          "system_responsiveness_gaming", "disable_startup_delay",
                         "mouse_precision_off",   "foreground_priority",          "nic_power_saving_off",
                         "start_menu_web_search_off", "clear_boot_limits",        "timer_global_win11",
                         "sem_inicializacao_rapida", "servicos_agrupados",        "remove_forced_hpet",
                         "mmcss_games",           "disable_widgets",              "telemetry_policy",
                         "maps_auto_update_off",  "remote_assistance_off",        "edge_background_off",
                         "accessibility_keys_off", "windowed_game_optimizations"};

// Derives the level from the catalogue instead of spelling it out: every row except the
// factory-retired ones and two named ids. It asks retirado_de_fabrica, not ajuste_retirado, so the
// switched-off list cannot bend the expectation.
Ids experimental_esperado() {
  Ids r;
  for (const auto& e : tabela_de_ajustes())
    if (!retirado_de_fabrica(e.id) && e.id != "disable_vbs" && e.id != "mitigacoes_spectre_fora") r.push_back(e.id);
  return r;
}

class Niveis : public ::testing::Test {
 protected:
  // The switched-off list belongs to a run: the cases run on a machine of their own.
  so::simulado::MaquinaPronta pc_ = so::simulado::MaquinaDeTeste().criar();
  // Must stay declared after pc_: it is built from pc_.plataforma, and reverse destruction order
  // ends the guard before the machine goes.
  so::GuardaDePlataforma guarda_{pc_.plataforma};
};

TEST_F(Niveis, CadaNivelTemOsMembrosDoCatalogo) {
  EXPECT_EQ(ajustes_do_nivel(NivelDeAjustes::Seguro), SEGURO);
  EXPECT_EQ(ajustes_do_nivel(NivelDeAjustes::Competitivo), COMPETITIVO);
  const Ids exp = ajustes_do_nivel(NivelDeAjustes::Experimental);
  EXPECT_EQ(exp, experimental_esperado());
  // The derived list follows any catalogue change silently; this fixed count makes a new or
  // dropped row fail until someone decides on it.
  EXPECT_EQ(exp.size(), 46u);
}

TEST_F(Niveis, RetiradoOuInseguroNaoEntraEmNivelNenhum) {
  for (const auto& e : tabela_de_ajustes()) {
    // Leaves only rows that are retired or carry a security trade-off; every level must refuse
    // those.
    if (!ajuste_retirado(e.id) && !e.security_tradeoff) continue;
    for (auto n : {NivelDeAjustes::Seguro, NivelDeAjustes::Competitivo, NivelDeAjustes::Experimental})
      EXPECT_FALSE(pertence_ao_nivel(e, n)) << e.id << " em " << nome_do_nivel(n);
  }
  // The condition rows and the rows with an FPS risk stay in Experimental only.
  for (std::string_view id : {"disable_gamedvr", "windows_game_mode_on", "disable_memory_compression", "mpo_desligado"}) {
    const auto* e = achar_ajuste(id);
    EXPECT_FALSE(pertence_ao_nivel(*e, NivelDeAjustes::Seguro)) << id;
    EXPECT_FALSE(pertence_ao_nivel(*e, NivelDeAjustes::Competitivo)) << id;
    EXPECT_TRUE(pertence_ao_nivel(*e, NivelDeAjustes::Experimental)) << id;
  }
}

TEST_F(Niveis, ClasseDeCadaId) {
  // The last two rows set the fallback: an id that is not matched exactly, by letter case or
  // because it is unknown, gets Automatico and no error.
  const std::vector<std::pair<std::string_view, ClasseDoAjuste>> casos = {
      {"disable_gamedvr", ClasseDoAjuste::CondicaoGameDvr},
      {"windows_game_mode_on", ClasseDoAjuste::CondicaoModoDeJogo},
      {"gpu_msi_mode", ClasseDoAjuste::Especialista},
      {"disable_vbs", ClasseDoAjuste::Especialista},
      {"gpu_hardware_scheduling", ClasseDoAjuste::Especialista},
      {"mitigacoes_spectre_fora", ClasseDoAjuste::Especialista},
      {"timer_global_win11", ClasseDoAjuste::SoPorNivel},
      {"tela_cheia_sem_vazezevcao", ClasseDoAjuste::SoPorNivel},
      {"accessibility_keys_off", ClasseDoAjuste::Automatico},
      {"windowed_game_optimizations", ClasseDoAjuste::Automatico},
      {"Disable_GameDVR", ClasseDoAjuste::Automatico},
      {"nao_existe", ClasseDoAjuste::Automatico},
  };
  for (const auto& [id, c] : casos) EXPECT_EQ(classe_do_ajuste(id), c) << id;
  int so_por_nivel = 0;
  // Each comparison adds 0 or 1, so the sum is the number of catalogue rows in that class.
  for (const auto& e : tabela_de_ajustes()) so_por_nivel += classe_do_ajuste(e.id) == ClasseDoAjuste::SoPorNivel;
  EXPECT_EQ(so_por_nivel, 36);
}

TEST_F(Niveis, AjusteDesligadoPelaEquipeSaiDeTodosOsNiveisEnquantoEstiverNaLista) {
  substituir_ajustes_desligados(filtrar_ajustes_desligados({"mouse_precision_off"}));
  EXPECT_TRUE(ajuste_retirado("mouse_precision_off"));
  // The two questions differ: ajuste_retirado also sees the switched-off list, while
  // retirado_de_fabrica ignores it.
  EXPECT_FALSE(retirado_de_fabrica("mouse_precision_off"));
  for (auto n : {NivelDeAjustes::Seguro, NivelDeAjustes::Competitivo, NivelDeAjustes::Experimental}) {
    const Ids ids = ajustes_do_nivel(n);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "mouse_precision_off"), 0) << nome_do_nivel(n);
  }
  for (const auto& d : descrever_niveis()) {
    EXPECT_EQ(std::count(d.itens.begin(), d.itens.end(), "mouse_precision_off"), 0);
    EXPECT_EQ(std::count(d.acrescenta.begin(), d.acrescenta.end(), "mouse_precision_off"), 0);
  }
  // Replacing the list with an empty one lifts the switch-off, and the id returns to its old place
  // in the level.
  substituir_ajustes_desligados({});
  EXPECT_FALSE(ajuste_retirado("mouse_precision_off"));
  EXPECT_EQ(ajustes_do_nivel(NivelDeAjustes::Seguro), SEGURO);
}

TEST_F(Niveis, ListaPublicadaGuardaSoIdsDoCatalogoSemRepetirEAte50) {
  std::vector<std::string> muitos;
  // Three copies of the catalogue give both repeats and more than enough ids to reach the limit.
  for (int i = 0; i < 3; ++i)
    for (const auto& e : tabela_de_ajustes()) muitos.emplace_back(e.id);
  const auto filtrados = filtrar_ajustes_desligados(muitos);
  ASSERT_EQ(filtrados.size(), 50u);
  EXPECT_EQ(filtrados.front(), "plano_quelmo");
  // The result equals the first 50 inputs, so the cut falls inside the first copy. This needs a
  // catalogue of at least 50 rows; with fewer, dropping repeats would leave less than 50.
  EXPECT_EQ(filtrados, (std::vector<std::string>(muitos.begin(), muitos.begin() + 50)));
  // Five entries come down to one: padding, upper case, an unknown id, a repeat and an empty
  // string never yield a second item or a spelling other than the catalogue's.
  EXPECT_EQ(filtrar_ajustes_desligados({"  disable_gamedvr\n", "DISABLE_GAMEDVR", "desconhecido", "disable_gamedvr", ""}),
            std::vector<std::string>{"disable_gamedvr"});
}

TEST_F(Niveis, ListaGuardadaNaPastaDeDadosVaiParaOCatalogoNoInicio) {
  tl::PcDeLeitura pc;
  const std::string caminho = base::juntar_caminho(base::obter_pasta_de_dados(), "ajustes-desligados.json");
  ASSERT_TRUE(so::arquivos().criar_pastas(*base::pasta_de(caminho)));
  // One known and one unknown id: after loading, only the known one may be in force or be read
  // back.
  ASSERT_TRUE(so::arquivos().escrever(caminho, R"(["foreground_priority", "nao_existe"])"));
  app::carregar_ajustes_desligados();
  EXPECT_TRUE(ajuste_retirado("foreground_priority"));
  EXPECT_EQ(ler_ajustes_desligados(), std::vector<std::string>{"foreground_priority"});
}

TEST_F(Niveis, NivelLidoPeloNomeExato) {
  // A level is accepted as a bare string or as an object whose single key is the name and whose
  // value is null.
  auto ler = [](std::string_view t) { return json::ler_texto<NivelDeAjustes>(t); };
  EXPECT_EQ(ler(R"("Seguro")"), NivelDeAjustes::Seguro);
  EXPECT_EQ(ler(R"({"Competitivo": null})"), NivelDeAjustes::Competitivo);
  EXPECT_EQ(ler(R"("Experimental")"), NivelDeAjustes::Experimental);
  // Names are case-sensitive, and the error lists the accepted ones in backticks.
  const auto errado = ler(R"("seguro")");
  ASSERT_FALSE(errado);
  EXPECT_NE(errado.error().find("`Seguro`, `Competitivo`"), std::string::npos) << errado.error();
}

// Runs a command's handler directly on the calling thread with no arguments and a new state.
// ASSERT macros need a void function, so failures are noted with EXPECT and a JSON null is
// returned, which stops the caller at its is_array check.
nlohmann::ordered_json chamar_sincrono(std::string_view nome) {
  const app::LinhaDeComando* linha = app::tabela_de_comandos().achar(nome);
  EXPECT_TRUE(linha) << nome;
  if (!linha) return nullptr;
  const nlohmann::json args = nlohmann::json::object();
  app::ArgumentosDoComando a(nome, args);
  auto estado = app::construir_app_state();
  app::ContextoDoComando c{*estado, nullptr, a, *estado->execucao};
  auto r = linha->tratador(c);
  EXPECT_TRUE(r) << (r ? "" : r.error());
  return r ? *r : nullptr;
}

TEST_F(Niveis, ComandoDosNiveisDescreveOsTresEmOrdem) {
  tl::PcDeLeitura pc;
  const auto j = chamar_sincrono("niveis_de_vazezevcao");
  ASSERT_TRUE(j.is_array());
  ASSERT_EQ(j.size(), 3u);
  // The handler was called directly above, so the way the command is registered to run has to be
  // read from its table row.
  EXPECT_EQ(app::tabela_de_comandos().achar("niveis_de_vazezevcao")->forma, app::Forma::AssincronoValor);
  std::vector<std::string> chaves;
  // ordered_json keeps insertion order, so this checks the order of the keys and not just their
  // presence.
  for (const auto& [k, v] : j[0].items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{"id", "nome", "promessa", "exigencia", "itens", "acrescenta",
                                              "aplica_de_uma_vez", "a_aplicar"}));
  EXPECT_EQ(j[0]["id"], "Seguro");
  EXPECT_EQ(j[1]["id"], "Competitivo");
  EXPECT_EQ(j[1]["nome"], "Completo");
  EXPECT_EQ(j[2]["id"], "Experimental");
  EXPECT_EQ(j[0]["aplica_de_uma_vez"], true);
  EXPECT_EQ(j[1]["aplica_de_uma_vez"], true);
  EXPECT_EQ(j[2]["aplica_de_uma_vez"], false);
  // The lowest level has nothing beneath it, so all its items count as added.
  EXPECT_EQ(j[0]["acrescenta"], j[0]["itens"]);
  EXPECT_EQ(j[1]["acrescenta"], nlohmann::json::parse(R"(["system_responsiveness_gaming","disable_startup_delay",
    "foreground_priority","nic_power_saving_off","start_menu_web_search_off","timer_global_win11",
    "sem_inicializacao_rapida","servicos_agrupados","mmcss_games","disable_widgets","telemetry_policy",
    "maps_auto_update_off","remote_assistance_off","edge_background_off","windowed_game_optimizations"])"));
  // What a level adds is counted against the one below: 46 items less the 20 of Competitivo leaves
  // 26.
  EXPECT_EQ(j[2]["acrescenta"].size(), 46u - 20u);
  EXPECT_NE(j[0]["promessa"].get<std::string>().find("\"Vazezevr agora\""), std::string::npos);
}

}  // namespace
}  // namespace quelmo::ajustes
