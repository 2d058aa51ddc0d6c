// The keep-or-undo gate's state: its verdicts with their thresholds, the sentence for each, and the
// file's rules (what missing keys read as, an unreadable file set aside before it is replaced).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pc_da_partida.hpp"
#include "partida/portao.hpp"

namespace quelmo::teste {
namespace {

using partida::ComparacaoDoPortao;
using partida::Decidido;
using partida::MedicaoAutomatica;
using partida::Veredito;
using T = partida::Veredito::Tipo;

// Synthetic matches run through the gate's comparison, its sentences and its saved file, checked
// against expected results written out in tables. A row describes the matches before and after a
// change as two Lado values, and partidas turns them into records for the comparison functions.
// The file cases run on the simulated PC instead: they write portao.json through the gate or by
// hand, then read it back as a state or as raw text. Decisions for the sentence and file cases
// come from decidido, so those do not depend on the comparison.
struct Lado {
  std::vector<double> fps;
  std::vector<double> low = {};        // default: 80 % of each fps
  std::vector<double> trancos = {};    // default: 0
  std::vector<double> p99 = {};        // default: none
  std::vector<bool> confiavel = {};    // default: all reliable
};

// Builds one record per fps entry, timed 100, 101, 102 and so on in list order. The other lists
// are matched by index and may be shorter: an entry past their end takes its default, so a row
// names only what it tests.
std::vector<MedicaoAutomatica> partidas(const Lado& l) {
  std::vector<MedicaoAutomatica> r;
  for (std::size_t i = 0; i < l.fps.size(); ++i) {
    // The 0 passed for a missing low makes partida_de use 80 % of the fps. For the same reason a 0
    // written in a row's low list becomes 80 % too, and cannot stand for a measured zero.
    auto m = partida_de("cs2.exe", 100 + i, l.fps[i], i < l.low.size() ? l.low[i] : 0, i < l.trancos.size() ? l.trancos[i] : 0,
                        i < l.confiavel.size() ? l.confiavel[i] : true);
    // Left unset when the row gives no p99, since an absent p99 and a p99 of 0 are different
    // things to the comparison.
    if (i < l.p99.size()) m.frametime_p99_ms = l.p99[i];
    r.push_back(std::move(m));
  }
  return r;
}

// The expected counts are filled in only for Aguardando, where they are the matches on each side;
// the other verdicts expect 0 and 0.
TEST(VereditoDoPortao, PorCaso) {
  struct Caso {
    const char* nome;
    Lado antes;
    Lado depois;
    Veredito veredito;
    // True in a single row, the one where one bad match is enough to undo without waiting for
    // three.
    bool piora_forte = false;
  };
  // Neighbouring rows sit on both sides of a threshold. The lowest fps before is 100 in the 75 %
  // rows, so the limit is 75: 74.9 undoes at once, while exactly 75 still waits. A 4 % fps drop
  // with separate ranges (95 to 97 against 99 to 101) is no change, but 10 % undoes. Stutters need
  // both a relative and an absolute rise: 3 to 4.5 and 6 to 9 are both 50 % up, and only the
  // second, 3 more per minute, undoes.
  const Caso casos[] = {
      {"três antes e dois depois", {{100, 101, 99}}, {{100, 100}}, {T::Aguardando, 3, 2}},
      {"nada depois", {{100, 101, 99}}, {{}}, {T::Aguardando, 3, 0}},
      {"uma depois abaixo de 75 % da menor antes", {{100, 120, 110}}, {{74.9}}, {T::Desfazer, 0, 0}, true},
      {"uma depois em 75 % exatos", {{100, 120, 110}}, {{75}}, {T::Aguardando, 3, 1}},
      {"FPS 10 % abaixo, intervalos separados", {{100, 101, 99}}, {{90, 91, 89}}, {T::Desfazer, 0, 0}},
      {"FPS 4 % abaixo, intervalos separados", {{100, 101, 99}}, {{96, 97, 95}}, {T::SemMudanca, 0, 0}},
      {"FPS 1 % acima além do ruído", {{100, 100.1, 99.9}}, {{101, 101.1, 100.9}}, {T::Melhorou, 0, 0}},
      {"FPS acima mas dentro do ruído", {{100, 110, 90}}, {{101, 111, 91}}, {T::SemMudanca, 0, 0}},
      {"1% pior 10 % abaixo", {{100, 100, 100}, {80, 81, 79}}, {{100, 100, 100}, {72, 73, 71}}, {T::Desfazer, 0, 0}},
      {"engasgos 50 % acima, só 1,5 a mais", {{100, 100, 100}, {}, {3, 3, 3}}, {{100, 100, 100}, {}, {4.5, 4.5, 4.5}},
       {T::SemMudanca, 0, 0}},
      {"engasgos 50 % acima e 3 a mais", {{100, 100, 100}, {}, {6, 6, 6}}, {{100, 100, 100}, {}, {9, 9, 9}},
       {T::Desfazer, 0, 0}},
      {"p99 10 % acima", {{100, 100, 100}, {}, {}, {10, 10, 10}}, {{100, 100, 100}, {}, {}, {11, 11, 11}},
       {T::Desfazer, 0, 0}},
      {"p99 9 % acima", {{100, 100, 100}, {}, {}, {10, 10, 10}}, {{100, 100, 100}, {}, {}, {10.9, 10.9, 10.9}},
       {T::SemMudanca, 0, 0}},
      // Only two reliable matches a side: the 1% low and stutters have no margin and never decide.
      {"dois confiáveis por lado", {{100, 100, 100}, {80, 80, 80}, {}, {}, {true, true, false}},
       {{100, 100, 100}, {50, 50, 50}, {}, {}, {true, false, true}}, {T::SemMudanca, 0, 0}},
  };
  for (const Caso& c : casos) {
    const auto r = partida::comparar_partidas_do_portao(partidas(c.antes), partidas(c.depois));
    // The verdict's text is printed on failure, so a wrong count in Aguardando shows up with the
    // name of the row.
    EXPECT_EQ(r.veredito, c.veredito) << c.nome << ": " << partida::texto_do_veredito(r.veredito);
    EXPECT_EQ(r.piora_forte, c.piora_forte) << c.nome;
  }

  // The means of the sides are what the decision carries.
  const auto r = partida::comparar_partidas_do_portao(partidas({{100, 101, 99}}), partidas({{90, 91, 89}}));
  // Stops the case here if the pair is absent, because the next lines dereference it.
  ASSERT_TRUE(r.fps);
  EXPECT_DOUBLE_EQ(r.fps->media_antes, 100);
  EXPECT_DOUBLE_EQ(r.fps->media_depois, 90);
  ASSERT_TRUE(r.low);
  // No low was given, so the records hold 80, 80.8 and 79.2, whose mean is 80. The comparison
  // allows for floating-point rounding.
  EXPECT_DOUBLE_EQ(r.low->media_antes, 80);
  EXPECT_FALSE(r.p99);  // no record has one
}

// Checks the early alarm on its own, without the full comparison. It needs three reliable matches
// before and looks at the matches after even when there is only one.
TEST(VereditoDoPortao, PioraForte) {
  // Ordered comparisons with NaN are false, so a check written the other way round could raise the
  // alarm on a match that has no usable fps.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // With 100, 60 and 100 before, the limit is 75 % of 60, which is 45: 44 raises the alarm and 46
  // does not. Using the mean instead would flag both. For stutters, 6 to 15 is more than double
  // but only 9 more, so it stays quiet, as does 0 to 9.9, while 0 to 10 is flagged.
  const struct {
    const char* nome;
    Lado antes;
    Lado depois;
    bool piora;
  } casos[] = {
      {"dois confiáveis antes", {{100, 100, 100}, {}, {}, {}, {true, true, false}}, {{10}}, false},
      {"a menor antes conta", {{100, 60, 100}}, {{44}}, true},
      {"acima de 75 % da menor", {{100, 60, 100}}, {{46}}, false},
      {"depois não confiável", {{100, 100, 100}}, {{10}, {}, {}, {}, {false}}, false},
      {"engasgos de 0 para 10", {{100, 100, 100}}, {{100}, {}, {10}}, true},
      {"engasgos de 0 para 9,9", {{100, 100, 100}}, {{100}, {}, {9.9}}, false},
      {"engasgos acima do dobro mas menos de 10 a mais", {{100, 100, 100}, {}, {6, 6, 6}}, {{100}, {}, {15}}, false},
      {"FPS antes não numéricos: só os engasgos", {{nan, nan, nan}}, {{1}, {}, {0}}, false},
      {"FPS depois não numérico", {{100, 100, 100}}, {{nan}}, false},
  };
  for (const auto& c : casos) EXPECT_EQ(partida::detectar_piora_forte(partidas(c.antes), partidas(c.depois)), c.piora) << c.nome;
}

// The selection must ignore the case of the executable, return the newest first and stop at six,
// although nine records fit.
TEST(VereditoDoPortao, PartidasDoGovernadorPorJogoEAcao) {
  using partida::AcaoDoGovernador;
  std::vector<MedicaoAutomatica> ms;
  // Odd turns use the other spelling of the name. Times run from 10 to 17 and fps from 100 to 107,
  // so an fps value identifies its record in the expected list.
  for (int i = 0; i < 8; ++i) {
    auto m = partida_de(i % 2 ? "CS2.exe" : "cs2.exe", static_cast<std::uint64_t>(10 + i), 100 + i);
    m.governador = AcaoDoGovernador::Acalmou;
    ms.push_back(m);
  }
  // Newer than the rest, so it would come first if the name were matched by its beginning alone.
  auto outro = partida_de("cs2go.exe", 99, 1);
  outro.governador = AcaoDoGovernador::Acalmou;
  auto sem = partida_de("cs2.exe", 98, 2);  // null never matches
  // Same game with another action: it must stay out of the first query and be the only result of
  // the second.
  auto absteve = partida_de("cs2.exe", 97, 3);
  absteve.governador = AcaoDoGovernador::Absteve;
  // Has the same time as the last record of the loop, 17, and is added after it. The expected 107
  // then 200 shows that a tie keeps the order of the input.
  auto empate = partida_de("cs2.exe", 17, 200);
  empate.governador = AcaoDoGovernador::Acalmou;
  ms.insert(ms.end(), {outro, sem, absteve, empate});
  std::vector<double> fps;
  for (const auto& m : partida::ultimas_partidas_com_governador(ms, "cs2.exe", AcaoDoGovernador::Acalmou)) fps.push_back(m.fps);
  EXPECT_EQ(fps, (std::vector<double>{107, 200, 106, 105, 104, 103}));
  // The game is asked for without its extension and in capitals, and still finds cs2.exe.
  const auto a = partida::ultimas_partidas_com_governador(ms, "CS2", AcaoDoGovernador::Absteve);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].fps, 3);
}

// Builds a decision about one fixed change, varying only what the sentences use. The stutter means
// stay unset and the strong-drop flag stays false, which is how the saved form further down shows
// them.
Decidido decidido(T tipo, std::optional<double> fps_antes, std::optional<double> fps_depois, std::optional<double> low_antes,
                  std::optional<double> low_depois, std::optional<std::string> erro = std::nullopt) {
  Decidido d;
  d.vigiado = {"disable_gamedvr", "Game DVR", "cs2.exe", 1000};
  d.veredito = {tipo, 0, 0};
  d.quando = 2000;
  d.fps_antes = fps_antes;
  d.fps_depois = fps_depois;
  d.low_antes = low_antes;
  d.low_depois = low_depois;
  d.erro = std::move(erro);
  return d;
}

TEST(FraseDoVeredito, PorVeredito) {
  const auto n = std::nullopt;
  const struct {
    Decidido d;
    std::string frase;
  } casos[] = {
      {decidido(T::Desfazer, 143.6, 151.2, 90.4, 95.5),
       "O Game DVR foi desligado sozinho: nas partidas medidas o jogo rodou pior com ele (FPS médio 144 sem ele, 151 com "
       "ele; 1% pior 90 sem, 96 com). Os programas voltaram ao normal."},
      {decidido(T::Desfazer, n, n, n, n),
       "O Game DVR foi desligado sozinho: nas partidas medidas o jogo rodou pior com ele. Os programas voltaram ao normal."},
      {decidido(T::Desfazer, 142.5, 143.5, n, n, "Não estava aplicada."),
       "O Game DVR derrubou o FPS (FPS médio 142 sem ele, 144 com ele) e foi desligado, mas não consegui devolver tudo: "
       "Não estava aplicada."},
      {decidido(T::Melhorou, n, n, n, n), "O Game DVR passou na comparação: o jogo rodou melhor com ele."},
      {decidido(T::Melhorou, n, n, 80, 88), "O Game DVR passou na comparação: o jogo rodou melhor com ele (; 1% pior 80 sem, 88 com)."},
      {decidido(T::SemMudanca, 100, 100.4, n, 3),
       "O Game DVR passou na comparação: sem diferença além do ruído (FPS médio 100 sem ele, 100 com ele)."},
      {decidido(T::Aguardando, n, n, n, n), "O Game DVR passou na comparação: sem diferença além do ruído."},
      {decidido(T::SemBase, 1, 2, 3, 4),
       "Não dá mais para comparar o Game DVR com as partidas de antes: o QUELMO passou a medir pelo PresentMon, que conta "
       "os quadros de outro jeito. O ajuste continua aplicado e deixou de ser vigiado; se o jogo piorou, desfaça."},
  };
  for (const auto& c : casos) EXPECT_EQ(partida::frase_do_veredito(c.d), c.frase);
  // Only Aguardando carries its counts into the text; the zeros of SemBase are not printed.
  EXPECT_EQ(partida::texto_do_veredito({T::Aguardando, 3, 2}), "Aguardando { antes: 3, depois: 2 }");
  EXPECT_EQ(partida::texto_do_veredito({T::SemBase, 0, 0}), "SemBase");
}

class ArquivoDoPortao : public PcDaPartida {};

// Pins the exact text on disk, then what the reader accepts when keys are missing or repeated.
TEST_F(ArquivoDoPortao, FormaGuardadaEChavesAusentes) {
  partida::Estado e;
  e.vigiados.push_back({"config_jogo_competitivo", "FiveM", "fivem_", 1765000000});
  e.decididos.push_back(decidido(T::Melhorou, 100, 110, std::nullopt, std::nullopt));
  // Replaces the verdict so that the saved form with counts is covered: Aguardando becomes an
  // object, while a verdict without counts is a plain string, as in the hand-written files below.
  e.decididos.back().veredito = {T::Aguardando, 3, 2};
  e.governador.push_back({"cs2.exe", "Counter-Strike 2", 10, std::nullopt, {11, 12}});
  ASSERT_TRUE(partida::gravar_portao(e));
  // Compared as text, so key order, indentation, null for unset values and 100.0 for a whole
  // double are all part of the format.
  EXPECT_EQ(ler_arquivo("portao.json"), R"({
  "vigiados": [
    {
      "id": "config_jogo_competitivo",
      "nome": "FiveM",
      "processo": "fivem_",
      "aplicado_em": 1765000000
    }
  ],
  "decididos": [
    {
      "vigiado": {
        "id": "disable_gamedvr",
        "nome": "Game DVR",
        "processo": "cs2.exe",
        "aplicado_em": 1000
      },
      "veredito": {
        "Aguardando": {
          "antes": 3,
          "depois": 2
        }
      },
      "quando": 2000,
      "fps_antes": 100.0,
      "fps_depois": 110.0,
      "low_antes": null,
      "low_depois": null,
      "trancos_antes": null,
      "trancos_depois": null,
      "piora_forte": false,
      "erro": null
    }
  ],
  "governador": [
    {
      "processo": "cs2.exe",
      "nome": "Counter-Strike 2",
      "desde": 10,
      "decidido": null,
      "sessoes_agindo": [
        11,
        12
      ]
    }
  ]
})");
  // Reading back must give an equal state, so nothing may be lost between the fields and the text.
  EXPECT_EQ(partida::carregar_portao(), e);

  const std::string vigiado = R"({"id":"a","nome":"A","processo":"a.exe","aplicado_em":1})";
  // Only the governador list may be missing at the top level. A missing vigiados, a decision
  // without its time or a repeated key makes the whole file unreadable.
  const struct {
    const char* nome;
    std::string texto;
    partida::LeituraDoPortao::Tipo tipo;
    std::size_t vigiados;
  } casos[] = {
      {"sem governador", R"({"vigiados":[)" + vigiado + R"(],"decididos":[]})", partida::LeituraDoPortao::Tipo::Lido, 1},
      {"sem vigiados", R"({"decididos":[]})", partida::LeituraDoPortao::Tipo::Ilegivel, 0},
      {"decisão sem quando", R"({"vigiados":[)" + vigiado + R"(],"decididos":[{"vigiado":)" + vigiado + R"(,"veredito":"Desfazer"}]})",
       partida::LeituraDoPortao::Tipo::Ilegivel, 0},
      {"chave repetida", R"({"vigiados":[],"vigiados":[],"decididos":[]})", partida::LeituraDoPortao::Tipo::Ilegivel, 0},
  };
  for (const auto& c : casos) {
    gravar("portao.json", c.texto);
    const auto l = partida::ler_portao();
    EXPECT_EQ(l.tipo, c.tipo) << c.nome << ": " << l.motivo;
    // An unreadable file yields an empty state, not the part that was parsed before the problem.
    EXPECT_EQ(l.estado.vigiados.size(), c.vigiados) << c.nome;
  }
  // A decision with only its required keys: the flag reads as false and the governador list as
  // empty.
  gravar("portao.json", R"({"vigiados":[],"decididos":[{"vigiado":)" + vigiado + R"(,"veredito":"Desfazer","quando":5}]})");
  const auto l = partida::ler_portao();
  ASSERT_EQ(l.estado.decididos.size(), 1u);
  EXPECT_FALSE(l.estado.decididos[0].piora_forte);
  EXPECT_TRUE(l.estado.governador.empty());

  (void)so::arquivos().apagar(caminho("portao.json"));
  // No file is a result of its own, distinct from an unreadable one.
  EXPECT_EQ(partida::ler_portao().tipo, partida::LeituraDoPortao::Tipo::Ausente);
}

// Watching a change rewrites the file, so an unreadable one must first be kept under another name
// or its contents would be lost.
TEST_F(ArquivoDoPortao, IlegivelPostoDeLadoUmaVezAntesDeSerSubstituido) {
  gravar("portao.json", "{\"vigiados\": [");
  ASSERT_TRUE(partida::vigiar_mudanca({"disable_gamedvr", "Game DVR", "cs2.exe", 5}));
  auto lado = na_pasta_comecando("portao.json.ilegivel-");
  ASSERT_EQ(lado.size(), 1u);
  // The copy set aside must hold the broken text unchanged.
  EXPECT_EQ(so::arquivos().ler(base::juntar_caminho(base::obter_pasta_de_dados(), lado[0])).value_or(""), "{\"vigiados\": [");
  EXPECT_TRUE(no_log_comecando("WARN portao.json ilegível ("));
  // Watching the same id again changes nothing; the file, readable now, is not set aside again.
  const auto antes = ler_arquivo("portao.json");
  // Same id with a different name, process and time: the call succeeds, yet the first record stays
  // and the file's text does not change.
  ASSERT_TRUE(partida::vigiar_mudanca({"disable_gamedvr", "outro", "x.exe", 6}));
  EXPECT_EQ(ler_arquivo("portao.json"), antes);
  ASSERT_TRUE(partida::vigiar_mudanca({"outro", "Outro", "x.exe", 6}));
  EXPECT_EQ(na_pasta_comecando("portao.json.ilegivel-").size(), 1u);
  EXPECT_EQ(partida::carregar_portao().vigiados.size(), 2u);

  // When it cannot be set aside, it is not overwritten.
  gravar("portao.json", "ruim");
  // Makes renames of paths containing portao.json fail, which blocks the step that sets the file
  // aside.
  falhar(sim::RegraDeFalha{"arquivos.renomear", "*portao.json*", {}, 0});
  EXPECT_FALSE(partida::vigiar_mudanca({"terceiro", "T", "x.exe", 7}));
  EXPECT_EQ(ler_arquivo("portao.json"), "ruim");
}

// Times run from 101 to 112, and session 105 is recorded as not acting. That leaves eleven acting
// sessions, and keeping ten drops the oldest, 101.
TEST_F(ArquivoDoPortao, VigiliaDoGovernadorGuardaAsDezUltimas) {
  for (std::uint64_t i = 1; i <= 12; ++i)
    ASSERT_TRUE(partida::registrar_vigilia_do_governador("cs2.exe", "Counter-Strike 2", 100 + i, i != 5));
  ASSERT_TRUE(partida::registrar_vigilia_do_governador("r5apex.exe", "Apex", 300, false));
  const auto e = partida::carregar_portao();
  ASSERT_EQ(e.governador.size(), 2u);
  // The start stays at the first session recorded, even though that session has left the list.
  EXPECT_EQ(e.governador[0].desde, 101u);
  EXPECT_EQ(e.governador[0].sessoes_agindo, (std::vector<std::uint64_t>{102, 103, 104, 106, 107, 108, 109, 110, 111, 112}));
  // A game whose only session did not act still gets an entry, with an empty list.
  EXPECT_TRUE(e.governador[1].sessoes_agindo.empty());
}

}  // namespace
}  // namespace quelmo::teste
