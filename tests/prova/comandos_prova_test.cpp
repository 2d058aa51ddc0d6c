// The proof commands over a fresh desktop and over seeded histories, as the terminal host answers them.
#include "comando_de_prova.hpp"
#include "prova/protocolo_de_grupos.hpp"

namespace quelmo::prova {
namespace {

using Json = nlohmann::ordered_json;
using quelmo::teste::PartidaGravada;

// Calls the proof commands by name through `chamar` and compares their JSON, most of it as exact
// text. With nothing recorded the commands still answer, apart from `protocolo_de_grupos` without
// a game, which has none to pick. The other tests first write the state with `gravar_medicoes`,
// `gravar` or `aplicar` and then call, and a later write in the same test changes the next answer.
// The class adds nothing to its base beyond the suite name.
class ComandosDeProva : public quelmo::teste::ComandoDeProva {};

TEST_F(ComandosDeProva, MaquinaNovaSemMedicoes) {
  auto nota = chamar("nota_do_jogo");
  ASSERT_TRUE(nota) << nota.error();
  EXPECT_EQ(nota->dump(), R"({"estado":"SemAmostra"})");
  auto quedas = chamar("quedas_de_desempenho");
  ASSERT_TRUE(quedas) << quedas.error();
  EXPECT_EQ(quedas->dump(), "[]");
  auto sem_jogo = chamar("protocolo_de_grupos");
  ASSERT_FALSE(sem_jogo);
  EXPECT_EQ(sem_jogo.error(), ERRO_SEM_MEDICOES);

  // Naming a game is enough to get the whole protocol, even though nothing was measured for it.
  auto p = chamar("protocolo_de_grupos", {{"jogo", "cs2.exe"}});
  ASSERT_TRUE(p) << p.error();
  ASSERT_EQ(p->size(), 6u);
  std::string letras;
  std::vector<bool> reinicio;
  // With no matches all the groups wait in the same state, so phase, decision and verdict are
  // checked inside the loop. Letter and restart flag differ by row; they are gathered in order and
  // compared once after it.
  for (const auto& l : *p) {
    letras += l["letra"].get<std::string>();
    reinicio.push_back(l["exige_reinicio"].get<bool>());
    EXPECT_EQ(l["fase"].dump(), R"({"fase":"FaltaOAntes"})");
    EXPECT_EQ(l["decisao"].dump(),
              R"({"decisao":"Esperar","falta":"Faltam 2 medições com este grupo DESLIGADO. O QUELMO mede sozinho )"
              R"(depois de alguns minutos de jogo, e repete a cada vinte — é só jogar."})");
    EXPECT_EQ(l["veredito"].dump(),
              R"({"jogo":"cs2.exe","titulo":"Counter-Strike 2","desfecho":{"desfecho":"SemAmostra"},"antes":null,"depois":null,)"
              R"("variacao_fps_pct":null,"variacao_low_pct":null})");
  }
  EXPECT_EQ(letras, "ACEFHI");
  EXPECT_EQ(reinicio, (std::vector<bool>{true, true, true, false, true, false}));

  auto receita = chamar("receita_da_partida");
  ASSERT_TRUE(receita) << receita.error();
  // Having no match is not a failure here: the answer keeps its full shape and says what is
  // lacking in `lacunas`.
  EXPECT_EQ(receita->dump(),
            R"({"diagnostico":{"jogo":null,"titulo":null,"janelas_lidas":0,"causas":[],"lacunas":["Ainda não há partida medida: )"
            R"(jogue alguns minutos com o QUELMO aberto."]},"por_causa":[],"lembrancas":[],"memoria_ilegivel":null})");
}

TEST_F(ComandosDeProva, QuedaDepoisDaTrocaDeDriver) {
  std::vector<PartidaGravada> ps;
  const double fps[] = {150, 152, 148, 151, 130, 131, 129, 132};
  for (int i = 0; i < 8; ++i)
    ps.push_back(PartidaGravada{.fps = fps[i], .driver = i < 4 ? "31.0.15.5222" : "32.0.15.6094",
                                .quando = 1000u + static_cast<unsigned>(i)});
  gravar_medicoes(ps);
  auto r = chamar("quedas_de_desempenho");
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 1u);
  const Json& q = (*r)[0];
  EXPECT_EQ(q["mudou"].dump(), R"({"tipo":"Driver","de":"31.0.15.5222","para":"32.0.15.6094"})");
  // The first four matches average 601 / 4 = 150.25 and the last four 522 / 4 = 130.5. The drop is
  // 19.75 / 150.25, or 13.1447%.
  EXPECT_EQ(q["fps_antes"], 150.25);
  EXPECT_EQ(q["fps_depois"], 130.5);
  EXPECT_NEAR(q["queda_pct"].get<double>(), 13.1447, 1e-4);
  EXPECT_EQ(q["partidas_antes"], 4);
  EXPECT_EQ(q["partidas_depois"], 4);

  // Keeps the four matches on the old driver and only one on the new. That one ran at 130, yet a
  // single match is not enough to report a drop.
  gravar_medicoes(std::vector<PartidaGravada>(ps.begin(), ps.begin() + 5));
  r = chamar("quedas_de_desempenho");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->dump(), "[]");

  // Valid JSON, but the record lacks its other keys. The command must fail with a message, since
  // an empty list would read as "no drop found".
  gravar("medicoes.json", "[{\"jogo\":\"cs2.exe\"}]");
  r = chamar("quedas_de_desempenho");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("o histórico de medições está ilegível: ")) << r.error();
}

TEST_F(ComandosDeProva, NotaDaUltimaPartidaConfiavel) {
  gravar_medicoes({PartidaGravada{.fps = 70, .low = 35}});
  auto r = chamar("nota_do_jogo");
  ASSERT_TRUE(r) << r.error();
  // The two parts add up to the grade: 30 for the 1% low plus 20 for the average make 50.
  EXPECT_EQ(r->dump(),
            R"({"estado":"Calculada","nota":50,"fps_medio":70.0,"low_1pct":35.0,"pontos_do_um_por_cento":30.0,)"
            R"("pontos_da_media":20.0})");
  // Only the low changes, from 35 to 61.25. If its points grow in proportion, 30 × 61.25 / 35 =
  // 52.5, and with the same 20 for the average the sum is 72.5, which fits the expected 73.
  gravar_medicoes({PartidaGravada{.fps = 70, .low = 61.25}});
  r = chamar("nota_do_jogo");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["nota"], 73);
}

// Every member of Higiene recorded; two matches before it and two with it, 8% fewer frames after.
TEST_F(ComandosDeProva, HigieneAplicadaEPior) {
  // The members come from the program's own table, so the test follows the group when it changes.
  // An empty group would make the before and after records below identical, hence the check.
  const auto higiene = membros_do_grupo(GrupoDeAjustes::Higiene);
  ASSERT_FALSE(higiene.empty());
  aplicar(higiene);
  gravar_medicoes({PartidaGravada{.fps = 100, .low = 60, .aplicadas = std::vector<std::string>{}},
                   PartidaGravada{.fps = 100, .low = 60, .aplicadas = std::vector<std::string>{}},
                   PartidaGravada{.fps = 92, .low = 60, .aplicadas = higiene},
                   PartidaGravada{.fps = 92, .low = 60, .aplicadas = higiene}});
  auto r = chamar("protocolo_de_grupos", {{"jogo", "cs2.exe"}});
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 6u);
  EXPECT_EQ((*r)[0]["veredito"].dump(),
            R"({"jogo":"cs2.exe","titulo":"Counter-Strike 2","desfecho":{"desfecho":"Piorou"},)"
            R"("antes":{"fps":100.0,"low_1pct":60.0,"amostras":2},)"
            R"("depois":{"fps":92.0,"low_1pct":60.0,"amostras":2},"variacao_fps_pct":-8.0,"variacao_low_pct":0.0})");
  // The phase reads the same in all six rows, while the decision is taken per group: only the one
  // that is applied can be reverted, and the rest wait to be applied.
  for (const auto& l : *r) {
    EXPECT_EQ(l["fase"].dump(), R"({"fase":"Concluido"})");
    if (l["grupo"] == "Higiene") {
      EXPECT_EQ(l["decisao"].dump(), R"({"decisao":"ReverterSozinho","queda_pct":-8.0})");
    } else {
      EXPECT_EQ(l["decisao"]["decisao"], "Esperar") << l["grupo"];
      EXPECT_EQ(l["decisao"]["falta"], "A medição de antes está pronta. Aplique este grupo e jogue de novo.");
    }
  }
  // Without a game named, the most measured one.
  auto sem_jogo = chamar("protocolo_de_grupos");
  ASSERT_TRUE(sem_jogo) << sem_jogo.error();
  EXPECT_EQ((*sem_jogo)[0]["veredito"]["jogo"], "cs2.exe");
}

TEST_F(ComandosDeProva, ReceitaComPortaoIlegivel) {
  gravar_medicoes({PartidaGravada{.jogo = "FiveM.exe"}});
  // A cut-off file. The diagnosis must still come out, with the reading problem told as text in
  // `memoria_ilegivel`, which is null when there is nothing to report.
  gravar("portao.json", "{");
  auto r = chamar("receita_da_partida");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["diagnostico"]["jogo"], "FiveM.exe");
  EXPECT_TRUE((*r)["memoria_ilegivel"].is_string());
}

}  // namespace
}  // namespace quelmo::prova
