// Pairs of applied tweaks that interact, judged by the ids in the change history.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ajustes/conflitos.hpp"
#include "ambiente_de_leitura.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"

namespace quelmo::ajustes {
namespace {

using Json = nlohmann::ordered_json;
using Textos = std::vector<std::string>;

// Adds one history entry per id, in the order given, then finds the command by name and calls its
// handler directly with an empty argument object. Every failure is reported and ends in a JSON
// null, so a caller that checks for an array, or for a size, stops there.
Json conflitos_com(const Textos& historico) {
  app::AppState estado;
  for (const auto& id : historico) estado.historico.valor.entradas.push_back(quelmo::teste::entrada(id));
  const app::LinhaDeComando* linha = app::tabela_de_comandos().achar("conflitos_entre_ajustes");
  EXPECT_TRUE(linha);
  // EXPECT_TRUE lets the function go on, and ASSERT_TRUE can't be used in a function that returns
  // a value, so this check is what keeps a missing row from being dereferenced below.
  if (!linha) return nullptr;
  const nlohmann::json args = nlohmann::json::object();
  app::ArgumentosDoComando a("conflitos_entre_ajustes", args);
  app::ContextoDoComando c{estado, nullptr, a, *estado.execucao};
  auto r = linha->tratador(c);
  EXPECT_TRUE(r) << (r ? "" : r.error());
  return r ? *r : nullptr;
}

// Keeps the order of the list, so a comparison with the expected ids judges their order as well as
// their presence.
Textos ids_da_lista(const Json& lista) {
  Textos r;
  for (const auto& l : lista) r.push_back(l["id"]);
  return r;
}

TEST(ConflitosEntreAjustes, ParesCompletosNaOrdemDaTabela) {
  // The two ids of a pair stand five places apart: remove_forced_hpet is last and
  // clear_boot_limits fifth. The result must still come out in table order, hpet_e_boot first.
  const Textos todos = {"disable_power_throttling", "gpu_msi_mode", "mmcss_games", "disable_sysmain",
                        "clear_boot_limits", "plano_quelmo", "gpu_hardware_scheduling", "foreground_priority",
                        "disable_memory_compression", "remove_forced_hpet"};
  struct Caso {
    const char* nome;
    Textos historico;
    Textos esperado;
  };
  // In the row on case and prefixes, three pairs have one exact id and one altered: a capital
  // letter, a suffix "_2", a trailing space. Any looser match than whole-id equality would bring
  // one of them into the list.
  const Caso casos[] = {
      {"histórico vazio", {}, {}},
      {"só um do par", {"remove_forced_hpet"}, {}},
      {"par completo", {"remove_forced_hpet", "clear_boot_limits"}, {"hpet_e_boot"}},
      {"par na ordem inversa, entre outros", {"clear_boot_limits", "driver_nvidia:latencia", "remove_forced_hpet"},
       {"hpet_e_boot"}},
      {"os dez, embaralhados", todos,
       {"hpet_e_boot", "compressao_e_sysmain", "prioridade_e_mmcss", "hags_e_msi", "plano_e_throttling"}},
      {"caixa diferente ou prefixo não contam",
       {"Remove_Forced_Hpet", "clear_boot_limits", "plano_quelmo_2", "disable_power_throttling", "gpu_msi_mode ",
        "gpu_hardware_scheduling"},
       {}},
      {"ids que nenhuma linha cita", {"service:SysMain", "disable_gamedvr", "task:x"}, {}},
  };
  for (const Caso& c : casos) {
    const Json j = conflitos_com(c.historico);
    // Stops the test on the null that conflitos_com gives on failure; iterating over null yields
    // nothing and would pass for an empty list.
    ASSERT_TRUE(j.is_array()) << c.nome;
    EXPECT_EQ(ids_da_lista(j), c.esperado) << c.nome;
  }
  // An untouched JSON value dumps as "null", so the command has to build an array even when no
  // pair matches.
  EXPECT_EQ(conflitos_com({}).dump(), "[]");
}

TEST(ConflitosEntreAjustes, LinhaInteiraComSeuTipo) {
  // The ids come in the reverse of the table's order, plan first and boot last, yet the rows must
  // come out as boot, compression, plan.
  const Json j = conflitos_com({"plano_quelmo", "disable_power_throttling", "disable_memory_compression",
                                "disable_sysmain", "remove_forced_hpet", "clear_boot_limits"});
  ASSERT_EQ(j.size(), 3u);
  // Compares the dumped text, and ordered_json keeps insertion order, so the order of the keys is
  // checked along with their values. A change to a key, its place or one character of the
  // Portuguese text fails here.
  EXPECT_EQ(
      j[0].dump(),
      R"({"id":"hpet_e_boot","um":"remove_forced_hpet","outro":"clear_boot_limits","tipo":"MesmoLugar",)"
      R"("mecanismo":"Os dois escrevem na configuração de inicialização pelo bcdedit, e os dois exigem reiniciar. )"
      R"(Aplicados na mesma sessão, o resultado final depende de qual rodou por último — e como os dois só valem )"
      R"(depois do reinício, uma medição feita antes dele mede a máquina de antes, sem nenhum dos dois.",)"
      R"("conselho":"Não é problema aplicar os dois: eles escrevem valores diferentes e não se sobrepõem. O cuidado )"
      R"(é com a MEDIÇÃO — reinicie antes de medir, senão o teste do grupo H vai comparar duas vezes a mesma )"
      R"(configuração."})");
  EXPECT_EQ(j[1]["tipo"], "JuntosCustamCaro");
  EXPECT_EQ(j[2]["id"], "plano_e_throttling");
  EXPECT_EQ(j[2]["tipo"], "DependeDoOutro");
  EXPECT_EQ(j[2]["conselho"],
            "Aplique o plano primeiro e meça. Se o grupo A já resolveu, a limitação por processo vira um ajuste sem "
            "efeito visível nesta máquina — e saber disso é melhor que aplicar e achar que ajudou.");
}

TEST(ConflitosEntreAjustes, TabelaTemCincoParesDeAjustesConhecidosESemSeAnulam) {
  const auto tabela = tabela_de_conflitos();
  ASSERT_EQ(tabela.size(), 5u);
  for (const auto& c : tabela) {
    // The type exists in the enum but no row uses it; a first row of that kind has to change this
    // test as well.
    EXPECT_NE(c.tipo, TipoDeConflito::SeAnulam) << c.id;
    // `plano_quelmo` is a table id too: every pair names rows of the tweak table.
    EXPECT_TRUE(achar_ajuste(c.um)) << c.um;
    EXPECT_TRUE(achar_ajuste(c.outro)) << c.outro;
    // The page shows both texts as they come: no programmer's backticks around a tool's name.
    for (std::string_view t : {c.mecanismo, c.conselho}) EXPECT_EQ(t.find('`'), std::string_view::npos) << c.id << ": " << t;
  }
}

}  // namespace
}  // namespace quelmo::ajustes
