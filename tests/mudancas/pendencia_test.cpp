// The journal of a batch in flight: written whole, read strictly, one at a time.
#include <gtest/gtest.h>

#include <string>

#include <fmt/core.h>

#include "base/json.hpp"
#include "mudancas/pendencia.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;
using namespace mudancas;

// Tests plant files here directly, so this must be the folder the journal code works out for the
// simulated user; the first test compares the full path with caminho_do_diario().
const std::string kDados = R"(C:\Users\jogador\AppData\Roaming\brevane)";
const std::string kDiarioPendente = kDados + R"(\operacao-pendente.json)";

// Two changes of different types, so order and type both count when the list is compared after
// reading. The schema version is left untouched, and the written text is expected to carry 1.
Pendencia pendencia_de_exemplo() {
  Pendencia p;
  p.id = "disable_gamedvr";
  p.nome = "Desligar o Game DVR";
  p.intencao = Intencao::Reverter;
  p.quando = 1772366707;
  p.mudancas = {PowerPlan{"381b4222-f694-41f0-9685-ff5bb260df2e"}, Hibernation{true}};
  return p;
}

// Member order is part of the set-up: the guard takes the platform from `pc`, so `pc` must be
// built first and, by C++ rules, is destroyed last. A new fixture per test gives an empty disk to
// each one.
struct DiarioNaMaquina : ::testing::Test {
  sim::MaquinaPronta pc = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda{pc.plataforma};
  // Writes straight to disk, past gravar_diario, so a test can plant text the writer would not
  // produce. The ASSERTs leave only this helper when they fail, not the test that called it.
  void escrever_diario(std::string_view texto) {
    ASSERT_TRUE(so::arquivos().criar_pastas(kDados));
    ASSERT_TRUE(so::arquivos().escrever(kDiarioPendente, texto));
  }
};

TEST_F(DiarioNaMaquina, GravarLerEFecharUmDiario) {
  EXPECT_EQ(caminho_do_diario(), kDiarioPendente);
  // The result has two layers: the outer one says whether reading worked, the inner one whether a
  // journal exists. No file is therefore a success holding nothing, not an error.
  auto vazio = ler_diario();
  ASSERT_TRUE(vazio);
  EXPECT_FALSE(*vazio);

  const Pendencia p = pendencia_de_exemplo();
  auto caminho = gravar_diario(p);
  ASSERT_TRUE(caminho) << caminho.error();
  EXPECT_EQ(*caminho, kDiarioPendente);
  // The exact text is pinned, including field order and the absence of spaces, so a change in the
  // format on disk shows up here even if the reader and writer still agree with each other.
  EXPECT_EQ(so::arquivos().ler(kDiarioPendente).value_or(""),
            R"({"schema_version":1,"id":"disable_gamedvr","nome":"Desligar o Game DVR","intencao":"Reverter",)"
            R"("quando":1772366707,"mudancas":[{"type":"PowerPlan","previous_guid":"381b4222-f694-41f0-9685-ff5bb260df2e"},)"
            R"({"type":"Hibernation","previously_enabled":true}]})");
  auto lido = ler_diario();
  ASSERT_TRUE(lido && *lido);
  EXPECT_EQ((*lido)->id, p.id);
  EXPECT_EQ((*lido)->intencao, Intencao::Reverter);
  EXPECT_EQ((*lido)->mudancas, p.mudancas);

  ASSERT_TRUE(fechar_diario(*caminho));
  EXPECT_FALSE(so::arquivos().metadados(kDiarioPendente));
  EXPECT_TRUE(fechar_diario(*caminho)) << "fechar o que já sumiu é sucesso";
}

// One journal file for the process: a second batch never takes the place of the first, whether the
// first is running here (a display change waiting for confirmation) or was left by a killed run.
TEST_F(DiarioNaMaquina, UmSegundoLoteNaoApagaODiarioDoPrimeiro) {
  Pendencia tela = pendencia_de_exemplo();
  tela.id = "tela:DISPLAY1";
  tela.nome = "DISPLAY1 em 144 Hz";
  tela.intencao = Intencao::Aplicar;
  auto caminho = gravar_diario(tela);
  ASSERT_TRUE(caminho);
  // Kept to prove that the refused writes below leave the first journal's bytes untouched.
  const std::string conteudo = so::arquivos().ler(kDiarioPendente).value();

  // While the first batch is running, the refusal names it by `nome`, whereas lote_em_andamento()
  // identifies it by `id`.
  auto outro = gravar_diario(pendencia_de_exemplo());
  ASSERT_FALSE(outro);
  EXPECT_EQ(outro.error(), "Outra mudança está em andamento (DISPLAY1 em 144 Hz): espere ela terminar e tente de novo.");
  EXPECT_EQ(so::arquivos().ler(kDiarioPendente).value_or(""), conteudo);
  ASSERT_TRUE(lote_em_andamento());
  EXPECT_EQ(lote_em_andamento()->id, "tela:DISPLAY1");
  EXPECT_TRUE(recusa_por_lote_em_andamento());

  // The batch gives up without closing: its journal is now an interrupted one, and still blocks.
  largar_diario(*caminho);
  // Letting go clears the mark held in memory but leaves the file. The next write is then refused
  // because of what is on disk, with the message for an interrupted change rather than for a
  // running one.
  EXPECT_FALSE(recusa_por_lote_em_andamento());
  auto depois = gravar_diario(pendencia_de_exemplo());
  ASSERT_FALSE(depois);
  EXPECT_TRUE(depois.error().starts_with("Há uma mudança que ficou pela metade.")) << depois.error();
  EXPECT_EQ(so::arquivos().ler(kDiarioPendente).value_or(""), conteudo);

  // Closing by path works even after the batch let go of the journal. With the file gone, the next
  // write is accepted, and closing that one frees the running mark as well.
  ASSERT_TRUE(fechar_diario(*caminho));
  auto ok = gravar_diario(pendencia_de_exemplo());
  ASSERT_TRUE(ok);
  ASSERT_TRUE(fechar_diario(*ok));
  EXPECT_FALSE(lote_em_andamento());
}

// The write goes through a temporary sibling: a failed write leaves no journal and no leftover, and
// leftovers of a killed write are swept by the next one.
TEST(Diario, EscritaQueFalhaNaoDeixaDiarioNemSobra) {
  auto pc = sim::MaquinaDeTeste().falha("arquivos.renomear", "*operacao-pendente*", so::ERRO_ACESSO_NEGADO, 1).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  ASSERT_TRUE(so::arquivos().criar_pastas(kDados));
  // A half-written temporary carrying process 77, which this machine does not have. It must be
  // swept even though the write that sweeps it goes on to fail.
  ASSERT_TRUE(so::arquivos().escrever(kDados + R"(\operacao-pendente.novo-77-123)", R"({"schema_version":1,)"));

  auto r = gravar_diario(pendencia_de_exemplo());
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("não consegui confirmar o diário em disco: ")) << r.error();
  // A failed write must not keep the batch marked as running, or later batches would be refused on
  // account of a journal that does not exist.
  EXPECT_FALSE(lote_em_andamento());
  auto lista = so::arquivos().listar(kDados);
  ASSERT_TRUE(lista);
  // The shared prefix covers three things at once: the journal, the temporary of the failed write
  // and the planted leftover.
  for (const auto& e : *lista) EXPECT_FALSE(e.nome.starts_with("operacao-pendente")) << e.nome;
  auto lido = ler_diario();
  ASSERT_TRUE(lido);
  EXPECT_FALSE(*lido);
}

// The sweep takes a temporary only when the process its name carries is gone: another copy writing
// its journal right now, or this process, keeps its file.
TEST(Diario, SobraDeUmProcessoVivoFica) {
  // Putting this process on the simulated machine is what makes 4242 count as alive when the sweep
  // looks up the owner of a file.
  sim::ProcessoSimulado outra_copia;
  outra_copia.pid = 4242;
  outra_copia.nome = "quelmo.exe";
  auto pc = sim::MaquinaDeTeste().processo(outra_copia).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  ASSERT_TRUE(so::arquivos().criar_pastas(kDados));
  // The process number has to be asked for after the guard is in place, so that it comes from the
  // simulated platform, the same one the sweep will consult.
  const std::string proprio = fmt::format("operacao-pendente.novo-{}-55", so::processos().pid_proprio());
  struct Caso {
    std::string nome;
    bool fica;
  };
  // The owner is the number between `novo-` and the next dash: 4242 in `novo-4242-123`. Where no
  // number can be read, as in `novo-` or `novo-x1-2`, nobody owns the file and it goes.
  const Caso casos[] = {
      {"operacao-pendente.novo-4242-123", true},  // the other copy, alive
      {proprio, true},
      {"operacao-pendente.novo-77-123", false},  // a process that is gone
      {"operacao-pendente.novo-", false},         // no owner in the name
      {"operacao-pendente.novo-x1-2", false},
  };
  // All of them must be on disk before gravar_diario is called, since the sweep happens within
  // that call.
  for (const auto& c : casos) ASSERT_TRUE(so::arquivos().escrever(kDados + "\\" + c.nome, "{"));

  auto r = gravar_diario(pendencia_de_exemplo());
  ASSERT_TRUE(r) << r.error();
  for (const auto& c : casos)
    EXPECT_EQ(static_cast<bool>(so::arquivos().metadados(kDados + "\\" + c.nome)), c.fica) << c.nome;
  ASSERT_TRUE(fechar_diario(*r));
}

// A rewrite meets the journal held open by a reader for a moment (Windows refuses the rename over it):
// the batch's journal is still written, not given up; a rename refused for good still fails.
TEST_F(DiarioNaMaquina, RegravarEsperaPorUmLeitorDoDiario) {
  struct Caso {
    std::uint32_t recusas;  // 0: every time
    bool gravado;
  };
  // One and three refusals must both be outlasted, so the rewrite has to try the rename at least
  // four times. The endless case shows that the waiting has a limit.
  for (const Caso c : {Caso{1, true}, Caso{3, true}, Caso{0, false}}) {
    // The batch starts without a path. The first gravar, made before any failure rule is added,
    // puts a one-change journal on disk; that is the file the second gravar must rename over.
    DiarioDoLote d{pendencia_de_exemplo(), std::nullopt, {}};
    ASSERT_TRUE(d.gravar({Hibernation{true}}));
    (void)pc.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      sim::RegraDeFalha r;
      r.operacao = "arquivos.renomear";
      r.alvo = "*operacao-pendente*";
      r.efeito.tipo = sim::EfeitoDeFalha::Tipo::Codigo;
      r.efeito.codigo = so::ERRO_ACESSO_NEGADO;
      r.vezes = c.recusas;
      e.falhas.push_back(r);
      return {};
    });
    const auto r = d.gravar({Hibernation{true}, Hibernation{false}});
    EXPECT_EQ(static_cast<bool>(r), c.gravado) << c.recusas;
    auto lido = ler_diario();
    ASSERT_TRUE(lido && *lido);
    // When the rename is refused for good, the earlier journal is still whole and still holds its
    // one change. A rewrite gives either the new list or the old one, never a mixture.
    EXPECT_EQ((*lido)->mudancas.size(), c.gravado ? 2u : 1u) << c.recusas;
    (void)pc.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      // The loop's cases share one machine, so a rule left behind would also hit the first gravar
      // of the next case.
      e.falhas.clear();
      return {};
    });
    // Without closing, the next case would be refused as a second batch.
    ASSERT_TRUE(fechar_diario(*d.caminho));
  }
}

TEST_F(DiarioNaMaquina, DiarioIlegivelOuDeOutroFormato) {
  const std::string prefixo = "há um diário interrompido, mas ele está ilegível: ";
  struct Caso {
    const char* texto;
    std::string erro;  // empty: readable
    bool exato = true;
  };
  const Caso casos[] = {
      {"", prefixo + "o texto acaba antes de um valor, na linha 1, coluna 0"},
      {"  \n", prefixo + "o texto acaba antes de um valor, na linha 2, coluna 0"},
      {R"({"schema_version":1,"id":"a","nome":"b","intencao":"Reverter","quando":5,"mudancas":[{"type":"Hiber)",
       prefixo, false},
      {R"({"schema_version":1,"id":"a","nome":"b","intencao":"Reverter","mudancas":[]})", prefixo + "falta o campo `quando`", false},
      {R"({"schema_version":1,"id":"a","nome":"b","intencao":"Desfazer","quando":5,"mudancas":[]})",
       prefixo + "valor desconhecido `Desfazer`, esperava `Aplicar` ou `Reverter`", false},
      {R"({"schema_version":1,"id":"a","id":"a","nome":"b","intencao":"Aplicar","quando":5,"mudancas":[]})",
       prefixo + "o campo `id` aparece duas vezes", false},
      {R"({"schema_version":1,"id":"a","nome":"b","intencao":"Aplicar","quando":5,"mudancas":[]} x)", prefixo, false},
      {R"({"schema_version":2,"id":"a","nome":"b","intencao":"Aplicar","quando":5,"mudancas":[]})",
       "há um diário interrompido no formato 2, que esta versão não sabe ler"},
      {" {\"extra\":[1],\"schema_version\":1,\"id\":\"a\",\"nome\":\"b\",\"intencao\":\"Aplicar\",\"quando\":5,\"mudancas\":[]}\r\n ", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    escrever_diario(c.texto);
    auto r = ler_diario();
    if (c.erro.empty()) {
      ASSERT_TRUE(r) << r.error();
      ASSERT_TRUE(*r);
      EXPECT_TRUE((*r)->mudancas.empty());
      continue;
    }
    ASSERT_FALSE(r);
    if (c.exato)
      EXPECT_EQ(r.error(), c.erro);
    else
      EXPECT_TRUE(r.error().starts_with(c.erro) && r.error().find(", na linha 1, coluna ") != std::string::npos) << r.error();
  }
}

TEST_F(DiarioNaMaquina, DesfazerTudoEsperaPeloDiarioEPelasMedicoes) {
  struct Caso {
    const char* nome;
    const char* diario;  // nullptr: none
    bool prova, travada;
    std::string esperado;  // empty: may run
  };
  const std::string metade =
      "Há uma mudança que ficou pela metade. Abra o QUELMO e resolva o aviso de recuperação antes de desfazer tudo: o "
      "valor de antes dela só está guardado ali.";
  const std::string prova = "A prova do Vazezevr está rodando. Espere ela terminar e desfaça tudo depois.";
  const char* valido = R"({"schema_version":1,"id":"a","nome":"b","intencao":"Aplicar","quando":5,"mudancas":[]})";
  // The rows fix the order of the checks: journal, then `prova`, then `travada`. The second row
  // sets all three and expects the journal's message; the fourth sets both flags and expects that
  // of `prova`. An unreadable journal blocks too, since it may hold values still to be restored.
  const Caso casos[] = {
      {"nada", nullptr, false, false, ""},
      {"diário vence a prova", valido, true, true, metade},
      {"diário ilegível", "{", false, false,
       "Não consegui ler o diário de mudanças pela metade (há um diário interrompido, mas ele está ilegível: o texto "
       "acaba no meio de um objeto, na linha 1, coluna 1); nada foi desfeito."},
      {"prova antes da travada", nullptr, true, true, prova},
      {"travada", nullptr, false, true,
       "O teste da travada está rodando. Espere ele terminar (ele devolve tudo) e desfaça depois."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    (void)so::arquivos().apagar(kDiarioPendente);
    if (c.diario) escrever_diario(c.diario);
    // These flags are global to the process. They are lowered right after the call and before the
    // expectation, so no later case or test sees them raised.
    PROVA_RODANDO = c.prova;
    TRAVADA_RODANDO = c.travada;
    auto r = checar_pendencias_antes_de_restaurar();
    PROVA_RODANDO = false;
    TRAVADA_RODANDO = false;
    // An empty text means the restore may go ahead; otherwise the text is the reason shown for
    // holding it back.
    EXPECT_EQ(r.value_or(""), c.esperado);
  }
}

}  // namespace
}  // namespace quelmo::testes
