// A batch cut short: the page's description of the journal, finishing it, setting it aside with
// consent, and a batch still running in this process never taken for an interrupted one.
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "ajustes/comandos_de_mudancas.hpp"
#include "base/textos.hpp"
#include "comum/filho_de_teste.hpp"
#include "simulado/maquina/plataforma_simulada.hpp"
#include "so/pastas.hpp"

namespace quelmo::teste {
namespace {

namespace fs = std::filesystem;

// Leaves journals behind as a cut-short batch would and checks what recuperacao_pendente,
// concluir_recuperacao and descartar_pendencia make of them. Most tests write the journal by hand:
// through escrever_diario it counts as interrupted, through gravar_diario as a batch still running
// in this process. The last test gets a real interruption, running this test program as a child on
// a machine kept in a folder, letting it die at a chosen point and recovering in the parent. A
// finished recovery must leave machine, history and journal in agreement, and a failed one must
// keep the entry and the journal.
bool diario_presente() { return static_cast<bool>(so::arquivos().metadados(mudancas::caminho_do_diario())); }

// Writes the file directly, so this process isn't registered as the batch's owner. The assertions
// return from this helper alone: after a failed write the calling test goes on, already marked as
// failed.
void escrever_diario(const std::string& texto) {
  ASSERT_TRUE(so::arquivos().criar_pastas(base::obter_pasta_de_dados()));
  ASSERT_TRUE(so::arquivos().escrever(mudancas::caminho_do_diario(), texto));
}

// The changes get distinct names, v0, v1 and so on, so journals with different n also differ in
// text. The id is that of a real tweak, which lets a recovery match it with an entry made by
// aplicar.
mudancas::Pendencia pendencia(mudancas::Intencao i, std::size_t n) {
  mudancas::Pendencia p;
  p.id = "mouse_precision_off";
  p.nome = "Precisão do mouse";
  p.intencao = i;
  p.quando = 1765000000;
  for (std::size_t k = 0; k < n; ++k)
    p.mudancas.push_back(mudancas::RegistryValue{"HKCU", "Software\\QuelmoTeste", "v" + std::to_string(k), {}});
  return p;
}

class Recuperacao : public ComandosDeMudancas {};

TEST_F(Recuperacao, ExplicacaoPorIntencaoEContagem) {
  struct Caso {
    mudancas::Intencao intencao;
    std::size_t n;
    std::string texto;
  };
  const std::vector<Caso> casos = {
      {mudancas::Intencao::Aplicar, 2,
       "O QUELMO foi interrompido enquanto aplicava Precisão do mouse. 2 mudança(s) podem ter ficado pela metade, e os "
       "valores anteriores estão guardados."},
      {mudancas::Intencao::Reverter, 2,
       "O QUELMO foi interrompido enquanto desfazia Precisão do mouse. 2 mudança(s) podem ter ficado pela metade, e os "
       "valores anteriores estão guardados."},
      {mudancas::Intencao::Aplicar, 0,
       "O QUELMO foi interrompido enquanto aplicava Precisão do mouse. 0 mudança(s) podem ter ficado pela metade, e os "
       "valores anteriores estão guardados."},
  };
  for (const auto& c : casos) {
    const auto p = pendencia(c.intencao, c.n);
    // Each round replaces the previous journal, so the command has to read the file again and
    // can't answer from an earlier call. A count of 0 is still reported as a pending operation.
    escrever_diario(*mudancas::serializar_pendencia(p));
    auto r = chamar("recuperacao_pendente");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ((*r)["explicacao"], c.texto);
    EXPECT_EQ((*r)["pendencia"], quelmo::json::escrever(p));
  }
}

TEST_F(Recuperacao, SemDiario) {
  auto p = chamar("recuperacao_pendente");
  ASSERT_TRUE(p) << p.error();
  EXPECT_TRUE(p->is_null());
  auto c = chamar("concluir_recuperacao");
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error(), "Não há operação pela metade para terminar.");
  // With no journal, discarding succeeds with null even without the confirmation; finishing is the
  // one of the three that fails.
  auto d = chamar("descartar_pendencia");
  ASSERT_TRUE(d) << d.error();
  EXPECT_TRUE(d->is_null());
}

TEST_F(Recuperacao, DiarioSemMudancasTiraAEntradaEResponde0UmaVezSo) {
  // Applying first gives the history an entry with the journal's id. The journal lists no changes,
  // so nothing is restored and the answer is 0, but the entry still has to go.
  aplicar("mouse_precision_off");
  escrever_diario(*mudancas::serializar_pendencia(pendencia(mudancas::Intencao::Aplicar, 0)));
  auto c = chamar("concluir_recuperacao");
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(*c, 0);
  EXPECT_TRUE(ids_no_historico().empty());
  EXPECT_FALSE(diario_presente());
  // A second call finds no journal and must fail: a repeated 0 would look like another recovery
  // done.
  auto de_novo = chamar("concluir_recuperacao");
  ASSERT_FALSE(de_novo);
  EXPECT_EQ(de_novo.error(), "Não há operação pela metade para terminar.");
}

TEST_F(Recuperacao, DiarioDeOutraVersaoSoSaiDescartadoComConsentimentoEGuardado) {
  // The text is well formed and has an ordinary set of fields, so the refusal has to come from
  // schema_version alone, with the number 2 repeated in the message.
  const std::string texto = R"({"schema_version":2,"id":"x","nome":"x","intencao":"Aplicar","quando":1,"mudancas":[]})";
  escrever_diario(texto);
  for (const char* comando : {"recuperacao_pendente", "concluir_recuperacao"}) {
    auto r = chamar(comando);
    ASSERT_FALSE(r) << comando;
    EXPECT_EQ(r.error(), "há um diário interrompido no formato 2, que esta versão não sabe ler") << comando;
  }
  // Without consent the answer begins with CONFIRMAR: and the file stays where it was.
  auto sem_sim = chamar("descartar_pendencia", {{"confirmado", false}});
  ASSERT_FALSE(sem_sim);
  EXPECT_TRUE(sem_sim.error().starts_with("CONFIRMAR:")) << sem_sim.error();
  EXPECT_TRUE(diario_presente());

  auto d = chamar("descartar_pendencia", {{"confirmado", true}});
  ASSERT_TRUE(d) << d.error();
  EXPECT_TRUE(d->is_null());
  EXPECT_FALSE(diario_presente());
  // The only copy of the previous values is kept beside, not deleted.
  auto lista = so::arquivos().listar(base::obter_pasta_de_dados());
  ASSERT_TRUE(lista);
  std::vector<std::string> guardados;
  for (const auto& e : *lista)
    if (e.nome.starts_with("operacao-pendente.json.descartado-")) guardados.push_back(e.nome);
  ASSERT_EQ(guardados.size(), 1u);
  // The kept copy must match the journal byte for byte, including the format this program can't
  // read.
  EXPECT_EQ(so::arquivos().ler(base::juntar_caminho(base::obter_pasta_de_dados(), guardados[0])).value_or(""), texto);
}

// Two journals cut short and discarded within one second: the second copy takes a name of its own
// instead of replacing the first, which holds other values from before.
TEST_F(Recuperacao, DoisDescartesNoMesmoSegundoGuardamOsDois) {
  // Sets of contents are compared, so neither the names of the copies nor their listing order
  // matters. The two texts differ because they hold 1 and 2 changes; had the second copy replaced
  // the first, one text would be missing.
  std::set<std::string> textos;
  for (std::size_t n : {1u, 2u}) {
    const std::string texto = *mudancas::serializar_pendencia(pendencia(mudancas::Intencao::Aplicar, n));
    escrever_diario(texto);
    textos.insert(texto);
    auto d = chamar("descartar_pendencia", {{"confirmado", true}});
    ASSERT_TRUE(d) << d.error();
  }
  std::set<std::string> guardados;
  const auto nomes = so::arquivos().listar(base::obter_pasta_de_dados()).value();
  for (const auto& e : nomes)
    if (e.nome.starts_with("operacao-pendente.json.descartado-"))
      guardados.insert(so::arquivos().ler(base::juntar_caminho(base::obter_pasta_de_dados(), e.nome)).value_or(""));
  EXPECT_EQ(guardados, textos);
}

TEST_F(Recuperacao, LoteVivoDesteProcessoNaoEInterrompido) {
  // gravar_diario, unlike escrever_diario, marks the batch as running here. Recovering it now
  // would undo changes while they are still being made.
  auto caminho = mudancas::gravar_diario(pendencia(mudancas::Intencao::Aplicar, 1));
  ASSERT_TRUE(caminho) << caminho.error();
  auto p = chamar("recuperacao_pendente");
  ASSERT_TRUE(p) << p.error();
  EXPECT_TRUE(p->is_null());
  // Consent doesn't help either: descartar_pendencia is refused with confirmado true.
  for (auto [comando, args] : {std::pair{"concluir_recuperacao", nlohmann::json::object()},
                               std::pair{"descartar_pendencia", nlohmann::json{{"confirmado", true}}}}) {
    auto r = chamar(comando, args);
    ASSERT_FALSE(r) << comando;
    EXPECT_EQ(r.error(), "A mudança Precisão do mouse ainda está em andamento, não ficou pela metade: espere ela terminar.");
  }
  EXPECT_TRUE(diario_presente());
  // The batch is closed with the path gravar_diario returned, so it doesn't remain open after this
  // test.
  ASSERT_TRUE(mudancas::fechar_diario(*caminho));
}

TEST_F(Recuperacao, FalhaAoReverterDeixaEntradaEDiario) {
  aplicar("disable_gamedvr");
  auto p = pendencia(mudancas::Intencao::Aplicar, 0);
  p.id = "disable_gamedvr";
  // The journal takes over the changes the engine really recorded, so the recovery has registry
  // values to put back, some of them under GameConfigStore.
  p.mudancas = estado_.historico.valor.entradas[0].changes;
  escrever_diario(*mudancas::serializar_pendencia(p));
  // The failure is set after aplicar, which would otherwise run into it itself.
  falhar(sim::RegraDeFalha{"registro.*", "*GameConfigStore*", {}, 0});
  auto c = chamar("concluir_recuperacao");
  ASSERT_FALSE(c);
  EXPECT_TRUE(c.error().starts_with("não consegui terminar o serviço: ")) << c.error();
  // Entry and journal both stay, since they hold the previous values a later attempt needs.
  EXPECT_EQ(ids_no_historico(), std::vector<std::string>{"disable_gamedvr"});
  EXPECT_TRUE(diario_presente());
}

// ---- Killed inside the k-th tweak of a batch ----

constexpr const char* kVarPastaDoLote = "QUELMO_TESTE_LOTE_PASTA";
// The order matters: index k names the tweak to be cut and is also the number of tweaks finished
// before it.
const std::vector<std::string> LOTE = {"disable_gamedvr", "mouse_precision_off", "system_responsiveness_gaming"};

// The DISABLED_ prefix keeps this out of ordinary runs, and without the folder variable it skips
// itself. It leaves through _Exit, so no destructor tidies up what the parent is to find. Codes 10
// (machine not opened) and 0 (batch finished) both differ from the code the parent expects.
TEST(LoteInterrompido, DISABLED_Filho) {
  const char* pasta = std::getenv(kVarPastaDoLote);
  if (!pasta) GTEST_SKIP();
  auto m = sim::abrir_maquina(pasta);
  if (!m) std::_Exit(10);
  so::GuardaDePlataforma guarda(sim::plataforma_simulada(*m));
  auto h = mudancas::ler_historico_de_mudancas();
  for (const auto& id : LOTE) (void)ajustes::aplicar_ajuste_por_id(h, id);
  std::_Exit(0);
}

// Removes the folder however the scope ends, by a failed assertion or by continue. It is declared
// before the machine and the guard, so it is destroyed after them.
struct ApagarPastaDoLote {
  std::string pasta;
  ~ApagarPastaDoLote() { fs::remove_all(pasta); }
};

TEST(LoteInterrompido, RecuperacaoVoltaAoAntesDoAjusteCortadoEGuardaOsAnteriores) {
  for (std::size_t k : {1u, 2u}) {
    SCOPED_TRACE("cortado no ajuste " + LOTE[k]);
    // The process id and k keep runs going on at the same time, and the two rounds, out of each
    // other's folders.
    const std::string base_da_pasta =
        sim::pasta_temporaria_de_teste() + "/quelmo-lote-" + std::to_string(::getpid()) + "-" + std::to_string(k);
    // The machine as tweaks 0..k-1 leave it.
    std::string esperado;
    {
      const std::string pasta = base_da_pasta + "-referencia";
      fs::remove_all(pasta);
      const ApagarPastaDoLote apagar{pasta};
      auto pc = MaquinaDeTeste("windows11-de-fabrica").na_pasta(pasta).criar();
      so::GuardaDePlataforma guarda(pc.plataforma);
      // What the apply side remembers in this process belongs to one machine, so it is dropped
      // before and after the reference run.
      esquecer_o_lado_de_aplicar();
      auto h = mudancas::ler_historico_de_mudancas();
      for (std::size_t i = 0; i < k; ++i) ASSERT_TRUE(ajustes::aplicar_ajuste_por_id(h, LOTE[i]));
      esperado = retrato(*pc.maquina);
      esquecer_o_lado_de_aplicar();
    }
    bool achou = false;
    // n picks the point where the child dies and grows until a fall lands inside tweak k. For k =
    // 1, falls that leave no journal, one for disable_gamedvr, or one for mouse_precision_off
    // without changes are passed over.
    for (int n = 1; n < 400 && !achou; ++n) {
      const std::string pasta = base_da_pasta + "-" + std::to_string(n);
      fs::remove_all(pasta);
      const ApagarPastaDoLote apagar{pasta};
      { auto pc = MaquinaDeTeste("windows11-de-fabrica").na_pasta(pasta).criar(); }
      const pid_t pid = iniciar_este_teste_como_filho("LoteInterrompido.DISABLED_Filho",
                                                      {"QUELMO_PC_QUEDA=", "QUELMO_TESTE_LOTE_"},
                                                      {std::string(kVarPastaDoLote) + "=" + pasta,
                                                       "QUELMO_PC_QUEDA=" + std::to_string(n)});
      const int saida = esperar_filho(pid);
      // A child that ends normally has got past the whole batch, so larger values of n couldn't
      // cut it either and the search stops as a failure.
      ASSERT_EQ(saida, sim::CODIGO_DA_QUEDA) << "o lote terminou sem cair no ajuste " << LOTE[k];
      auto m = sim::abrir_maquina(pasta);
      ASSERT_TRUE(m) << m.error();
      so::GuardaDePlataforma guarda(sim::plataforma_simulada(*m));
      esquecer_o_lado_de_aplicar();
      auto diario = mudancas::ler_diario();
      ASSERT_TRUE(diario) << diario.error();
      if (!*diario || (*diario)->id != LOTE[k] || (*diario)->mudancas.empty()) continue;
      achou = true;

      app::AppState estado;
      estado.historico.valor = mudancas::ler_historico_de_mudancas();
      // The hooks are filled after the assignment, which replaces the whole history object and
      // would wipe hooks set earlier.
      ajustes::preencher_ganchos_da_tabela(estado.historico.valor.ganchos);
      auto chamar = [&](const std::string& comando) {
        nlohmann::json vazio = nlohmann::json::object();
        app::ArgumentosDoComando a(comando, vazio);
        app::ContextoDoComando c{estado, nullptr, a, *estado.execucao};
        return tabela_de_mudancas().achar(comando)->tratador(c);
      };
      auto p = chamar("recuperacao_pendente");
      ASSERT_TRUE(p) << p.error();
      EXPECT_EQ((*p)["pendencia"]["id"], LOTE[k]);
      EXPECT_TRUE((*p)["explicacao"].get<std::string>().starts_with("O QUELMO foi interrompido enquanto aplicava " +
                                                                   std::string(ajustes::achar_ajuste(LOTE[k])->name) + "."));
      auto c = chamar("concluir_recuperacao");
      ASSERT_TRUE(c) << c.error();
      // The answer is the number of changes in the journal, compared with the copy read before the
      // recovery because the file is gone afterwards.
      EXPECT_EQ(*c, (*diario)->mudancas.size());
      EXPECT_EQ(retrato(**m), esperado);
      std::vector<std::string> ids;
      for (const auto& e : estado.historico.valor.entradas) ids.push_back(e.optimization_id);
      // For k = 2 the history must hold the first two tweaks and not the cut one.
      EXPECT_EQ(ids, std::vector<std::string>(LOTE.begin(), LOTE.begin() + static_cast<std::ptrdiff_t>(k)));
      EXPECT_EQ(mudancas::ler_historico_de_mudancas().entradas.size(), k) << "changes.json guarda os anteriores";
      EXPECT_FALSE(diario_presente());
    }
    EXPECT_TRUE(achou) << "nenhuma queda caiu dentro de " << LOTE[k];
  }
}

}  // namespace
}  // namespace quelmo::teste
