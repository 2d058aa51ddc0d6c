// The before/after lab: each metric's line from the two sides, the runs kept in lab.json, the
// three commands over a simulated PC with a running game, and a proof round measured without PresentMon.
#include <gtest/gtest.h>

#include "comando_de_prova.hpp"
#include "gerador/processo_pelo_nome.hpp"
#include "mudancas/pendencia.hpp"
#include "prova/lab.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/quadros/estado_quadros.hpp"
#include "so/log.hpp"
#include "turbo/resultado_da_prova.hpp"

namespace quelmo::teste {
namespace {

using prova::ConfiancaDoLab;
namespace sim = so::simulado;

// Checks the lab from the inside out: one metric's comparison, the verdict over all the lines, the
// rules for adding runs, then the commands that measure and store them. The command tests run on a
// simulated machine whose game produces frames from a model, so changing the model's cost changes
// what is measured. A last fixture makes PresentMon fail to start and checks that a round is still
// measured another way.
TEST(LinhaDoLab, ConfiancaPorCaso) {
  struct Caso {
    const char* nome;
    std::vector<double> antes, depois;
    ConfiancaDoLab confianca;
    std::optional<double> pct;
  };
  // Each side needs three values. Around 100, a spread of one either way leaves 120 clearly apart
  // and 106 only just, hence high and medium confidence; with a spread of ten, 100 and 105 overlap
  // and no percentage is given. A before of zeros can still be told apart from 4, 5, 6, but has no
  // percentage, as that would divide by zero.
  const std::vector<Caso> casos = {
      {"dois antes: sem margem", {100, 101}, {120, 121, 119}, ConfiancaDoLab::Insuficiente, std::nullopt},
      {"separados por muito", {100, 101, 99}, {120, 121, 119}, ConfiancaDoLab::Alta, 20.0},
      {"separados por pouco", {100, 101, 99}, {106, 107, 105}, ConfiancaDoLab::Media, 6.0},
      {"cruzados", {100, 110, 90}, {105, 115, 95}, ConfiancaDoLab::SemDiferenca, std::nullopt},
      {"antes todo zero", {0, 0, 0}, {4, 5, 6}, ConfiancaDoLab::Media, std::nullopt},
      {"lado vazio", {}, {1, 2, 3}, ConfiancaDoLab::Insuficiente, std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto l = prova::comparar_linha_do_lab("FPS médio", false, c.antes, c.depois);
    EXPECT_EQ(l.confianca, c.confianca);
    ASSERT_EQ(l.diferenca_pct.has_value(), c.pct.has_value());
    if (c.pct) { EXPECT_NEAR(*l.diferenca_pct, *c.pct, 1e-9); }
    // The side is shown whenever it has a value at all, even with the two that are too few for a
    // verdict.
    EXPECT_EQ(l.antes.has_value(), !c.antes.empty());
  }
}

TEST(LinhaDoLab, IntervalosQueSeTocamNaoDiferem) {
  // Three equal values have no spread: each interval is its mean alone, and equal means touch.
  const auto l = prova::comparar_linha_do_lab("Tempo de quadro", true, {5, 5, 5}, {5, 5, 5});
  EXPECT_EQ(l.confianca, ConfiancaDoLab::SemDiferenca);
  EXPECT_FALSE(l.diferenca_pct);
}

TEST(VereditoDoLab, GeracaoDescartadaE1PorCentoSoDeQuemTem) {
  prova::Laboratorio lab{"cs2", "Counter-Strike 2", {}, {}};
  for (double f : {100.0, 101.0, 99.0}) lab.antes.push_back({1, f, std::nullopt, 10, 20, 0, false});
  // A run with frame generation. Were it kept, the before average would be 600 / 4 = 150 and the
  // gain to 120 would turn into a loss; it must only raise `descartadas`.
  lab.antes.push_back({1, 300, 200, 3, 5, 0, true});
  for (double f : {120.0, 121.0, 119.0}) lab.depois.push_back({1, f, 90, 8, 16, 0, false});
  const auto v = prova::montar_veredito_do_lab(lab);
  EXPECT_EQ(v.rodadas_antes, 3u);
  EXPECT_EQ(v.rodadas_depois, 3u);
  EXPECT_EQ(v.descartadas, 1u);
  ASSERT_EQ(v.linhas.size(), 5u);
  EXPECT_EQ(v.linhas[0].confianca, ConfiancaDoLab::Alta);
  EXPECT_EQ(v.linhas[1].metrica, "1% low");
  // No kept run before has a 1% low, and the 200 of the discarded one must not fill the gap, so
  // the line has no before side.
  EXPECT_EQ(v.linhas[1].confianca, ConfiancaDoLab::Insuficiente);
  EXPECT_FALSE(v.linhas[1].antes);
  EXPECT_TRUE(v.linhas[4].menor_e_melhor);
}

TEST(VereditoDoLab, NovoJogoOuAntesDepoisDoDepoisRecomeca) {
  prova::Laboratorio lab;
  const prova::RodadaDoLab r{1, 100, std::nullopt, 10, 20, 0, false};
  prova::acrescentar_ao_lab(lab, "cs2", "Counter-Strike 2", prova::LadoDoLab::Antes, r);
  // Same game under another display name: the run is added and the first name stays.
  prova::acrescentar_ao_lab(lab, "cs2", "outro nome", prova::LadoDoLab::Depois, r);
  EXPECT_EQ(lab.nome, "Counter-Strike 2");
  EXPECT_EQ(lab.antes.size() + lab.depois.size(), 2u);
  // A before run arriving when there are after runs opens a new comparison: both lists are emptied
  // and only this run remains.
  prova::acrescentar_ao_lab(lab, "cs2", "Counter-Strike 2", prova::LadoDoLab::Antes, r);
  EXPECT_EQ(lab.antes.size(), 1u);
  EXPECT_TRUE(lab.depois.empty());
  // Another game also starts over, whichever side the run is for, so runs of two games never share
  // a lab.
  prova::acrescentar_ao_lab(lab, "apex", "Apex Legends", prova::LadoDoLab::Depois, r);
  EXPECT_EQ(lab, (prova::Laboratorio{"apex", "Apex Legends", {}, {r}}));
  EXPECT_EQ(prova::lab_do_texto(prova::lab_no_arquivo(lab)).value(), lab);
}

// Two processes with similar names, of which only `cs2.exe` draws frames, so a search that picked
// the helper would have no frames to measure.
MaquinaDeTeste com_cs2() {
  MaquinaDeTeste m("desktop-gamer");
  m.processo("cs2.exe", R"(C:\Steam\cs2.exe)").processo("cs2helper.exe", R"(C:\Steam\cs2helper.exe)");
  return m.com([](sim::EstadoDaMaquina& e) {
    sim::ModeloDeQuadros q;
    q.processo = "cs2.exe";
    e.quadros.jogos.push_back(q);
  });
}

class Lab : public ComandoDeProva {
 protected:
  // ×20: a 120 s capture's deadline leaves its stand-in 20 s of the clock, a second of real time.
  Lab() : ComandoDeProva(com_cs2().fator_do_relogio(20)) {}
  // Runs one capture for a side. The default name has no extension, so each call also goes through
  // the search for the process by name.
  Resultado<nlohmann::ordered_json> medir(const std::string& lado, int segundos, const std::string& processo = "cs2") {
    return chamar("lab_medir", {{"processo", processo}, {"lado", lado}, {"segundos", segundos}});
  }
};

TEST_F(Lab, EstadoZerarERecusas) {
  auto estado = chamar("lab_estado");
  ASSERT_TRUE(estado) << estado.error();
  ASSERT_EQ((*estado)["linhas"].size(), 5u);
  // A lab without runs still lists its five metrics, each marked as insufficient.
  for (const auto& l : (*estado)["linhas"]) EXPECT_EQ(l["confianca"], "Insuficiente");
  EXPECT_EQ((*estado)["minimo_por_lado"], 3);
  auto zerar = chamar("lab_zerar");
  ASSERT_TRUE(zerar) << zerar.error();
  EXPECT_TRUE(zerar->is_null());

  EXPECT_EQ(medir("Antes", 10, "valorant").error(),
            "Não encontrei o jogo valorant aberto. Abra o jogo e entre na partida.");
  // Both running processes begin with `cs`, but a text this short is refused rather than guessed
  // at.
  EXPECT_EQ(medir("Antes", 10, "cs").error(), "Não encontrei o jogo cs aberto. Abra o jogo e entre na partida.");
  // The side is matched by its exact name, so the lower-case form is an argument error.
  EXPECT_TRUE(medir("antes", 10).error().starts_with("invalid args `lado` for command `lab_medir`: "));
  {
    // Holds the slot of a running proof for this block only; the end of the scope releases it.
    mudancas::GuardaDeOperacaoLonga prova_rodando(mudancas::OperacaoLonga::Prova);
    ASSERT_TRUE(prova_rodando.tomada());
    EXPECT_EQ(medir("Antes", 10).error(), "Já há uma prova rodando.");
  }
}

TEST_F(Lab, ArquivoIlegivelVaiParaOLadoUmaVez) {
  gravar("lab.json", "{feito à mão");
  auto estado = chamar("lab_estado");
  ASSERT_TRUE(estado) << estado.error();
  EXPECT_EQ((*estado)["nome"], "");
  std::size_t deixados = 0;
  const auto pasta = so::arquivos().listar(base::obter_pasta_de_dados());
  ASSERT_TRUE(pasta);
  for (const auto& e : *pasta)
    if (e.nome.starts_with("lab.json.ilegivel-")) ++deixados;
  // The unreadable file was moved aside under a new name and the lab starts empty, so whatever it
  // held is kept.
  EXPECT_EQ(deixados, 1u);
  EXPECT_TRUE(chamar("lab_estado"));
  // Asking for the state does not write lab.json. After the move there is no file left, and the
  // second call has nothing to set aside.
  EXPECT_FALSE(so::arquivos().ler(prova::caminho_do_lab()));
}

TEST_F(Lab, TresMaisTresComOCustoDoQuadroMudadoNoMeio) {
  // Asked for 5 s, the capture runs the lowest length, 10 s; 600 s is cut to 120 s.
  auto duracao_de = [&](const std::string& lado, int segundos) {
    // Timed on the simulated clock, and including the work around the capture, which is why the
    // checks use ranges.
    const auto inicio = so::relogio().monotonico();
    EXPECT_TRUE(medir(lado, segundos));
    return std::chrono::duration_cast<std::chrono::seconds>(so::relogio().monotonico() - inicio).count();
  };
  // This timed call is also the first of the three before runs; the loop adds the other two.
  const auto curta = duracao_de("Antes", 5);
  EXPECT_GE(curta, 10);
  EXPECT_LT(curta, 60);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(medir("Antes", 5)) << i;
  // Changes the cost of a frame between the two sides, standing in for a real gain.
  ASSERT_TRUE(pc_.maquina().anotar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    for (auto& q : e.quadros.jogos)
      if (q.processo == "cs2.exe") {
        q.gpu_ms = 2.5;
        q.cpu_ms = 2.0;
      }
    return {};
  }));
  Resultado<nlohmann::ordered_json> v;
  // The first of the three after runs, timed like the one before.
  const auto longa = duracao_de("Depois", 600);
  EXPECT_GE(longa, 120);
  EXPECT_LT(longa, 200);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(v = medir("Depois", 600)) << i;
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ((*v)["nome"], "Counter-Strike 2") << v->dump();
  EXPECT_EQ((*v)["rodadas_antes"], 3);
  EXPECT_EQ((*v)["rodadas_depois"], 3);
  EXPECT_EQ((*v)["linhas"][0]["confianca"], "Alta") << v->dump();
  EXPECT_GT((*v)["linhas"][0]["diferenca_pct"].get<double>(), 50);
  // The verdict is the stored lab's.
  EXPECT_EQ(chamar("lab_estado").value(), *v);
}

TEST(ProcessoPeloNome, ExatoGanhaECurtoNaoAcha) {
  // The helper is listed first, so taking the first partial match would return it for `CS2`; the
  // exact name must win, whatever the case and without the extension. `2help` shows that a part
  // from the middle of a name is enough. Empty or blank text has to be refused outright, since it
  // is contained in every name.
  PcDeLeitura pc(MaquinaDeTeste("desktop-gamer")
                     .processo("cs2helper.exe", R"(C:\a\cs2helper.exe)")
                     .processo("cs2.exe", R"(C:\a\cs2.exe)"));
  EXPECT_EQ(gerador::achar_processo_pelo_nome("CS2")->nome, "cs2.exe");
  EXPECT_EQ(gerador::achar_processo_pelo_nome("cs2helper")->nome, "cs2helper.exe");
  EXPECT_EQ(gerador::achar_processo_pelo_nome("2help")->nome, "cs2helper.exe");
  for (const char* t : {"", "   ", "cs", "e"}) EXPECT_FALSE(gerador::achar_processo_pelo_nome(t)) << t;
}

}  // namespace
}  // namespace quelmo::teste

namespace quelmo::teste {
namespace {

// The same PC with cs2, where starting presentmon.exe is refused with access denied. The game
// itself runs normally, so a failed round could only come from the way it is measured.
class RodadaSemPresentMon : public ComandoDeProva {
 protected:
  RodadaSemPresentMon() : ComandoDeProva(com_cs2_recusando_o_presentmon()) {}
  // Static because it runs in the initialiser of the base, before there is an object to call it
  // on.
  static MaquinaDeTeste com_cs2_recusando_o_presentmon() {
    auto m = com_cs2();
    sim::RegraDeFalha r;
    r.operacao = "processo.iniciar";
    r.alvo = "presentmon.exe";
    r.efeito.tipo = sim::EfeitoDeFalha::Tipo::Codigo;
    r.efeito.codigo = so::ERRO_ACESSO_NEGADO;
    m.falha(r);
    return m;
  }
  std::uint32_t pid_do_cs2() {
    // `value_or` returns the list by value, so the loop keeps it alive; a failed listing gives an
    // empty one and the pid comes out as 0.
    for (const auto& p : so::informacao().processos().value_or(std::vector<so::InformacaoDeProcesso>{}))
      if (p.nome == "cs2.exe") return p.pid;
    return 0;
  }
};

TEST_F(RodadaSemPresentMon, CanalAntigoMedeEO1PorCentoVemComMilQuadros) {
  // About 200 frames a second: 3 s give some 600 frame times, 8 s well over 1000.
  struct Caso {
    std::uint64_t segundos;
    bool com_low;
  };
  // At about 200 frames a second, 3 s stays under the thousand frame times the 1% low needs and 8
  // s gives some 1600, so the low is empty in the first round and present in the second.
  for (const Caso c : {Caso{3, false}, Caso{8, true}}) {
    SCOPED_TRACE(c.segundos);
    auto r = turbo::medir_rodada_da_prova(pid_do_cs2(), "cs2.exe", turbo::LadoDaRodada::ComQuelmo, c.segundos, {});
    ASSERT_TRUE(r) << r.error();
    // Shows that the round came from the other channel, which leaves the displayed rate and the
    // game's configuration empty rather than zero or guessed.
    EXPECT_FALSE(r->pelo_presentmon);
    EXPECT_FALSE(r->fps_exibido);
    EXPECT_FALSE(r->configuracao_do_jogo);
    EXPECT_EQ(r->lado, turbo::LadoDaRodada::ComQuelmo);
    EXPECT_GT(r->quadros, 0u);
    EXPECT_EQ(r->low_1pct.has_value(), c.com_low);
  }
  std::size_t avisos = 0;
  const auto texto = so::arquivos().ler(*base::caminho_do_log()).value_or("");
  // Advancing by one after each hit keeps the search from finding the same warning again. Two
  // rounds must leave two warnings, one for each time PresentMon did not measure.
  for (std::size_t p = 0; (p = texto.find("[WARN] prova alternada: PresentMon não mediu (", p)) != std::string::npos; ++p)
    ++avisos;
  EXPECT_EQ(avisos, 2u);
}

}  // namespace
}  // namespace quelmo::teste
