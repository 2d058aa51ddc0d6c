// The recipe's game keys, memories and offers, and the report of the last match, over hand-built
// windows and gate states.
#include <gtest/gtest.h>

#include "janelas_de_teste.hpp"
#include "prova/receita_da_partida.hpp"
#include "prova/relatorio_da_partida.hpp"
#include "partida/vigia_de_sessoes.hpp"

namespace quelmo::prova {
namespace {

using medicao::Gargalo;
using quelmo::teste::Janela;
using quelmo::teste::T;

// The key ignores case and strips a trailing "exe" with or without its dot, as often as it
// repeats, so a name that is just "exe" ends up empty. FiveM builds and the two GTA V names each
// fold into one key, and accented letters come through intact.
TEST(ChaveDaReceita, UmaChavePorJogo) {
  const std::vector<std::pair<std::string, std::string>> casos{
      {"Cs2.exe", "cs2"}, {"CS2", "cs2"}, {"cs2exeexe", "cs2"}, {"FiveM_b2944_GTAProcess.exe", "fivem"},
      {"GTA5.exe", "gta5"}, {"GTAV", "gta5"}, {"Ação.exe", "ação"}, {"exe", ""},
  };
  for (const auto& [nome, chave] : casos) EXPECT_EQ(chave_da_receita(nome), chave) << nome;
}

// Fills in the parts of a decision these tests vary: the id, the process, the verdict and the
// time. The other two vigiado values are fillers that no check reads.
partida::Decidido decisao(std::string id, std::string processo, partida::Veredito::Tipo v, std::uint64_t quando) {
  partida::Decidido d;
  d.vigiado = {std::move(id), "x", std::move(processo), 0};
  d.veredito.tipo = v;
  d.quando = quando;
  return d;
}

TEST(LembrancasDaReceita, DoPortaoEDaProvaNovasPrimeiro) {
  using V = partida::Veredito::Tipo;
  partida::Estado e;
  // Two of these four become memories. The "governador:" entry is remembered as the Modo Jogo
  // strategy, with Desfazer read as Piorou. The one still Aguardando has no result to remember,
  // and "outra" matches no strategy although its verdict is final.
  e.decididos = {decisao("config_jogo_equilibrado", "cs2.exe", V::Melhorou, T),
                 decisao("governador:cs2.exe", "cs2.exe", V::Desfazer, T + 5),
                 decisao("config_jogo_sem_teto", "cs2.exe", V::Aguardando, T + 9),
                 decisao("outra", "cs2.exe", V::Desfazer, T + 9)};
  turbo::ResultadoDaProva prova;
  prova.jogo = "CS2.exe";
  // One second after the first decision and four before the governador one, so the proof's memory
  // has to land between them: the expected order is T + 5, T + 1, T.
  prova.quando = T + 1;
  prova.desfecho = turbo::DesfechoDaProva::Indistinguivel;
  Janela depois;
  depois.quando = T + 100;
  // A driver used nowhere else in the test, so finding it in a memory proves that the ambiente
  // came from this window.
  depois.driver = "1.2.3.4";
  const auto js = quelmo::teste::janelas({depois});
  const auto l = lembrancas_do_portao(e, prova, js);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<EstrategiaModoJogo>(l[0].estrategia));
  EXPECT_EQ(l[0].resultado, ResultadoLembrado::Piorou);
  EXPECT_TRUE(std::holds_alternative<EstrategiaPlanoQuelmo>(l[1].estrategia));
  EXPECT_EQ(l[1].resultado, ResultadoLembrado::SemDiferenca);
  EXPECT_EQ(l[2].estrategia, EstrategiaDeJogo(EstrategiaPerfilGrafico{PerfilGrafico::Equilibrado}));
  // No window at or before: the first one after.
  ASSERT_TRUE(l[2].ambiente);
  EXPECT_EQ(l[2].ambiente->driver, "1.2.3.4");

  // A proof without a fair comparison teaches nothing about the plan, so its memory goes away and
  // the two from the decisions remain.
  prova.desfecho = turbo::DesfechoDaProva::SemComparacaoJusta;
  EXPECT_EQ(lembrancas_do_portao(e, prova, js).size(), 2u);
}

TEST(OfertasDaReceita, PiorouSoVoltaComOutroDriverMenosOModoJogo) {
  const partida::Ambiente velho{"31.0.15.5222", "26100.2605", {}, {}, {}};
  // The Windows revision differs too, but the build, 26100, is the same as in velho, so the driver
  // is the change that matters here.
  const partida::Ambiente outro_driver{"32.0.15.6094", "26100.4000", {}, {}, {}};
  const partida::Ambiente outro_build{"31.0.15.5222", "26200.1", {}, {}, {}};
  const partida::Ambiente sem_driver{std::nullopt, "26100.2605", {}, {}, {}};
  CausaDaPartida cpu{TipoDeCausa::Processador, ConfiancaDaCausa::Alta, "", {Ajuda::MenosCargaNoProcessador,
                     Ajuda::PlanoDeEnergiaQuelmo, Ajuda::FecharProgramasPesados}, {}, 3};
  // A hypothesis with a help attached: that help must not turn into an offer. Three causes go in
  // and two entries come out, the second of them without offers.
  CausaDaPartida hipotese{TipoDeCausa::LimiteDeFps, ConfiancaDaCausa::Hipotese, "", {Ajuda::TirarLimiteDeFps}, {}, 3};
  CausaDaPartida tela{TipoDeCausa::PresoNaTaxaDoMonitor, ConfiancaDaCausa::Alta, "", {}, {}, 3};
  struct Caso {
    std::string nome;
    std::optional<partida::Ambiente> da_lembranca, atual;
    // Both strategies get the same bad memory, yet their offers differ. A new driver or Windows
    // build lets the plan be tried again, while the Modo Jogo stays withheld and just changes its
    // stated context from Igual to NaoLido.
    OfertaDeProva plano, modo;
  };
  // Windows versions are compared by the part before the dot: 26100.2605 and 26100.9999 count as
  // equal, 26200.1 as a new build. A driver that was not read, or a memory with no ambiente, is
  // not taken as a change, so the plan stays withheld.
  const std::vector<Caso> casos{
      {"igual", velho, velho, NaoOferecer{T, ContextoNaoOferecido::Igual}, NaoOferecer{T, ContextoNaoOferecido::Igual}},
      {"driver novo", velho, outro_driver, ProvarDeNovo{T}, NaoOferecer{T, ContextoNaoOferecido::NaoLido}},
      {"só a revisão do Windows: mesmo build", velho, partida::Ambiente{"31.0.15.5222", "26100.9999", {}, {}, {}},
       NaoOferecer{T, ContextoNaoOferecido::Igual}, NaoOferecer{T, ContextoNaoOferecido::Igual}},
      {"build novo", velho, outro_build, ProvarDeNovo{T}, NaoOferecer{T, ContextoNaoOferecido::NaoLido}},
      {"driver não lido", velho, sem_driver, NaoOferecer{T, ContextoNaoOferecido::NaoLido},
       NaoOferecer{T, ContextoNaoOferecido::NaoLido}},
      {"antes dos ambientes", std::nullopt, velho, NaoOferecer{T, ContextoNaoOferecido::NaoLido},
       NaoOferecer{T, ContextoNaoOferecido::NaoLido}},
  };
  for (const auto& c : casos) {
    std::vector<LembrancaDeProva> l{
        {EstrategiaPlanoQuelmo{}, "cs2", ResultadoLembrado::Piorou, T, c.da_lembranca},
        {EstrategiaModoJogo{}, "cs2", ResultadoLembrado::Piorou, T, c.da_lembranca},
        // Older and of another game: they decide nothing.
        {EstrategiaPlanoQuelmo{}, "cs2", ResultadoLembrado::Ganhou, T - 1, c.da_lembranca},
        {EstrategiaModoJogo{}, "valorant", ResultadoLembrado::Ganhou, T + 1, c.da_lembranca},
    };
    EntradasDasOfertas e;
    e.chave = "cs2";
    e.ambiente_atual = c.atual;
    e.lembrancas = l;
    const std::vector<CausaDaPartida> causas{cpu, hipotese, tela};
    const auto r = ofertas_por_causa(causas, e);
    ASSERT_EQ(r.size(), 2u) << c.nome;
    ASSERT_EQ(r[0].second.size(), 3u);
    EXPECT_TRUE(r[1].second.empty());
    // For this game the help maps to no strategy, so there is no memory that could hold it back:
    // it is offered plainly, to be proved by the client.
    const auto& menos = r[0].second[0];
    EXPECT_FALSE(menos.estrategia) << "cs2 não é GTA";
    EXPECT_EQ(menos.como_provar, ComoProvar::PeloCliente);
    EXPECT_EQ(menos.oferta, OfertaDeProva(Oferecer{}));
    EXPECT_EQ(r[0].second[1].oferta, c.plano) << c.nome;
    EXPECT_EQ(r[0].second[2].oferta, c.modo) << c.nome;
  }
}

// ---- The report ----

std::optional<RelatorioDaPartida> relatar(const std::vector<Janela>& js, const std::vector<rede::JanelaDeRede>& rede = {}) {
  return relatar_partida(quelmo::teste::janelas(js), rede);
}

TEST(RelatorioDaPartida, GargaloTrancosComDiscoEAnteriores) {
  std::vector<Janela> js;
  for (Gargalo g : {Gargalo::Gpu, Gargalo::Cpu, Gargalo::Gpu, Gargalo::Cpu}) {
    Janela j;
    j.gargalo = g;
    // The size is read before the push, so the windows fall at T, T + 60, T + 120 and T + 180,
    // close enough to be one match.
    j.quando = T + js.size() * 60;
    js.push_back(j);
  }
  // Half of 7 stutters is 3.5, which the report rounds to 4.
  js[0].eventos = partida::EventosDaPartida{{}, false, false, 7};
  js[0].trancos_medidos = 7;
  js[0].trancos_com_disco_pct = 50;
  // Events that were read with zero stutters still count as a window with a reading, hence the 2
  // in janelas_com_trancos. The last two windows have no events and are left out.
  js[1].eventos = partida::EventosDaPartida{{}, false, false, 0};
  auto r = relatar(js);
  ASSERT_TRUE(r);
  // Two windows say Gpu and two say Cpu, and a tie names no bottleneck. Turning the fourth to Gpu
  // further down makes it three to one.
  EXPECT_EQ(r->gargalo, Gargalo::NaoDeuParaSaber);
  EXPECT_EQ(r->trancos, 7u);
  EXPECT_EQ(r->trancos_com_disco, 4u);
  EXPECT_EQ(r->janelas_com_trancos, 2u);
  // These five stutters have no disk measurement. The report then gives no disk count at all,
  // since the 4 known from the first window would be passed off as the total.
  js[1].eventos->trancos_com_instante = 5;
  EXPECT_EQ(relatar(js)->trancos_com_disco, std::nullopt);
  js[3].gargalo = Gargalo::Gpu;
  EXPECT_EQ(relatar(js)->gargalo, Gargalo::Gpu);

  // Earlier matches of PresentMon windows, an hour apart each; the old channel's are skipped.
  struct Caso {
    std::vector<double> anteriores;
    std::optional<AnterioresDaPartida> esperado;
  };
  // One earlier match is too few to compare with, and at most the five newest are used: in the
  // last row the oldest, 10, is left out, so the minimum is 60 and the centre 80.
  const std::vector<Caso> casos{
      {{90}, std::nullopt},
      {{90, 80}, AnterioresDaPartida{2, 85, 80, 90}},
      {{70, 90, 100, 80}, AnterioresDaPartida{4, 85, 70, 100}},
      {{10, 90, 100, 80, 60, 70}, AnterioresDaPartida{5, 80, 60, 100}},
  };
  for (const auto& c : casos) {
    std::vector<Janela> h;
    std::uint64_t quando = T;
    for (double f : c.anteriores) {
      Janela j;
      j.gargalo = Gargalo::Gpu;
      j.fps = f;
      j.quando = quando;
      h.push_back(j);
      Janela antigo = j;
      antigo.gargalo = std::nullopt;
      // Far above the other values, so a single one let into the comparison would show up in its
      // maximum.
      antigo.fps = 1000;
      // Moves the shared clock an hour and stamps this record with it; the line after the push
      // moves it another hour. Counted matches therefore start two hours apart, with a skipped one
      // between them.
      antigo.quando = quando += 3600;
      h.push_back(antigo);
      quando += 3600;
    }
    // The match being reported. It isn't one of its own earlier matches, which is why the row with
    // just {90} expects none.
    Janela ultima;
    ultima.gargalo = Gargalo::Gpu;
    ultima.quando = quando;
    h.push_back(ultima);
    EXPECT_EQ(relatar(h)->anteriores, c.esperado) << c.anteriores.size();
  }
}

// The page ties the report to the match-end event by this key: a title and an executable name never
// compare equal, whatever each side shows.
TEST(RelatorioDaPartida, ChaveDoJogoIgualADoFimDaPartida) {
  struct Caso {
    const char* gravado;     // the executable the windows were recorded under
    const char* titulo;      // the event's display name
    const char* executavel;  // the event's executable
  };
  const Caso casos[] = {
      {"cs2.exe", "Counter-Strike 2", "cs2.exe"},
      {"cs2.exe", "Counter-Strike 2", "CS2.EXE"},
      {"FiveM_b2944_GTAProcess.exe", "FiveM", "FiveM_b2944_GTAProcess.exe"},
      {"r5apex.exe", "Apex Legends", "r5apex.exe"},
  };
  for (const auto& c : casos) {
    Janela j;
    j.jogo = c.gravado;
    const auto r = relatar({j});
    ASSERT_TRUE(r) << c.gravado;
    // The event receives both the title and the executable. Its key has to come from the
    // executable, since a title such as "Counter-Strike 2" would lead to another key.
    const auto fim = partida::carga_da_partida_terminada({c.titulo, c.executavel, std::nullopt, so::Duracao{}, false},
                                                         so::Duracao{});
    EXPECT_EQ(relatorio_para_json(*r)["chave"], fim["chave"]) << c.gravado;
    // Two empty keys would also compare equal, so the equality above proves little without this.
    EXPECT_NE(relatorio_para_json(*r)["chave"], "") << c.gravado;
  }
}

TEST(RelatorioDaPartida, RedeDaPartida) {
  Janela a;
  a.quando = T;
  Janela b;
  b.quando = T + 600;
  auto rede = [](double ping, double variacao, double perda, std::uint64_t quando) {
    return rede::JanelaDeRede{"CS2.exe", quando, ping, variacao, perda};
  };
  // The match runs from T to T + 600 with both ends included, so the readings at T − 1 and T + 601
  // fall out. The remaining pings are 10, 20, 30 and 40: with an even count the upper middle one,
  // 30, is reported, not the mean of 25.
  auto r = relatar({a, b}, {rede(40, 1, 0, T), rede(10, 1, 0, T + 600), rede(30, 1, 0, T + 1), rede(20, 1, 0, T + 2),
                            rede(5, 1, 0, T + 601), rede(5, 1, 0, T - 1)});
  ASSERT_TRUE(r && r->rede);
  EXPECT_EQ(r->rede->janelas, 4u);
  EXPECT_EQ(r->rede->ping_ms, 30);
  EXPECT_EQ(r->rede->firmeza, Firmeza::Firme);
  EXPECT_EQ(r->rede->frase, "Rede firme: 30 ms até a internet, sem perda. Se travou, não foi a rede.");

  // Both the loss and the variation are bad here, and the loss decides the verdict. With a single
  // window the match starts and ends at T, and a reading at exactly T still belongs to it.
  r = relatar({a}, {rede(30, 40, 2, T)});
  EXPECT_EQ(r->rede->firmeza, Firmeza::Perdeu);
  EXPECT_EQ(r->rede->frase,
            "A rede perdeu 2,0% dos pacotes até a internet. Tiro que não registra e teleporte podem ter sido dela.");
  // A loss of 1.9% isn't enough for Perdeu, so the 15 ms variation gets to decide.
  r = relatar({a}, {rede(30, 15, 1.9, T)});
  EXPECT_EQ(r->rede->firmeza, Firmeza::Oscilou);
  EXPECT_EQ(r->rede->frase,
            "A rede oscilou: o ping pulava 15 ms entre um pacote e outro. Teleporte e atraso podem ter sido dela.");
  EXPECT_FALSE(relatar({a})->rede);
}

// Two runs 27 minutes apart (a short one between them left no window): the report is of the last one.
TEST(RelatorioDaPartida, DuasPartidasSeguidasNaoViramUma) {
  Janela a;
  a.pid = 10;
  a.fps = 300;
  Janela b;
  b.pid = 12;
  // 1620 seconds later and under another process id. Merging the two would show as two windows and
  // an average of 250.
  b.quando = T + 27 * 60;
  b.fps = 200;
  const auto r = relatar({a, b});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->janelas, 1u);
  EXPECT_EQ(r->inicio, b.quando);
  EXPECT_EQ(r->fim, b.quando);
  EXPECT_EQ(r->fps_medio, 200.0);
  EXPECT_EQ(r->pontos.size(), 1u);
}

TEST(RelatorioDaPartida, PartidaSemComparaveisEPontos) {
  Janela g;
  // Frames generated by QuelmoFg, in a window also marked unreliable, can't enter the averages.
  // The window still counts towards the match and stays in its points, with its FPS, a null low
  // and comparavel false.
  g.geracao = partida::GeracaoVista::QuelmoFg;
  g.confiavel = false;
  const auto r = relatar({g});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->janelas, 1u);
  EXPECT_EQ(r->inicio, r->fim);
  EXPECT_EQ(r->fps_medio, std::nullopt);
  EXPECT_EQ(r->pior_low_1pct, std::nullopt);
  EXPECT_EQ(relatorio_para_json(*r)["pontos"].dump(), R"([{"quando":1750000000,"fps":100.0,"low_1pct":null,"comparavel":false}])");
  EXPECT_FALSE(relatar({}));
}

}  // namespace
}  // namespace quelmo::prova
