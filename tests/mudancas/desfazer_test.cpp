// Undoing one history entry: journal first, the entry leaves the history only once everything is
// back, and a kill at any point leaves something the recovery can finish.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "comum/filho_de_teste.hpp"
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "acesso/registro.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/pendencia.hpp"
#include "mudancas/validacao.hpp"
#include "simulado/maquina/estado_json.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/maquina/plataforma_simulada.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

extern char** environ;

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;
namespace fs = std::filesystem;
using namespace mudancas;

const std::string kPrioridade = R"(SYSTEM\CurrentControlSet\Control\PriorityControl)";
const std::string kGameDvr = R"(System\GameConfigStore)";
const std::string kPerfil = R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion\Multimedia\SystemProfile)";
// The simulated user's documents folder. The tests that undo aplicar_entrada's entry write
// settings.xml here first, because the recorded GameConfig change has to carry the earlier text of
// that file.
const std::string kPastaDoGta = R"(C:\Users\jogador\Documents\Rockstar Games\GTA V)";
const std::string kArquivoDoJogo = kPastaDoGta + R"(\settings.xml)";
// diario_presente looks for the journal at this exact path, so it has to match the place where
// gravar_diario writes it. If the two drift apart, each check that the journal is gone would pass
// without testing anything.
const std::string kDiario = R"(C:\Users\jogador\AppData\Roaming\brevane\operacao-pendente.json)";
const std::string kId = "ajuste_de_teste";
const std::string kNome = "Ajuste de teste";

const std::string kPlanoEquilibrado = "381b4222-f694-41f0-9685-ff5bb260df2e";
const std::string kPlanoAlto = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
const std::string kQuelmo = "6f1c0e2a-9d3b-4c55-a1e2-0b7d5c3e9f10";

// What the undo must give back: the registry and the game's file.
std::string retrato_da_maquina(sim::Maquina& m) {
  // Only the two registry sections and the game's file are compared, so writes to changes.json or
  // to the journal don't count as a difference. A missing file yields "<sem arquivo>", which keeps
  // it distinct from an empty one.
  const auto j = nlohmann::json::parse(sim::estado_para_texto(m.copia()));
  std::string s = j.value("registro", nlohmann::json()).dump() + j.value("registro_volatil", nlohmann::json()).dump();
  return s + "|" + so::arquivos().ler(kArquivoDoJogo).value_or("<sem arquivo>");
}

// A failed ASSERT leaves only this helper. The test that called it is marked as failed but keeps
// running.
void gravar_jogo(std::string_view texto) {
  ASSERT_TRUE(so::arquivos().criar_pastas(kPastaDoGta));
  ASSERT_TRUE(so::arquivos().escrever(kArquivoDoJogo, texto));
}

// Makes the entry's changes the way a feature does (earlier values read by the writes) and records it.
AppliedOptimization aplicar_entrada(HistoricoCarregado& h, const std::string& id = kId) {
  AppliedOptimization e{id, kNome, base::agora_unix(), {}};
  // Each successful write hands back the value it replaced. That value goes into the RegistryValue
  // records below, so the writes have to come before the records are built.
  auto a = acesso::gravar_dword_no_registro("HKLM", kPrioridade, "Win32PrioritySeparation", 38);
  auto b = acesso::gravar_dword_no_registro("HKCU", kGameDvr, "GameDVR_Enabled", 0);
  auto c = acesso::gravar_dword_no_registro("HKLM", kPerfil, "SystemResponsiveness", 0);
  EXPECT_TRUE(a && b && c);
  // Read before gravar_jogo overwrites the file. Swapping these two lines would record "<depois/>"
  // as the earlier text, and the undo would restore the changed file.
  const auto antes = so::arquivos().ler(kArquivoDoJogo);
  gravar_jogo("<depois/>");
  // The order matters to the tests: GameDVR_Enabled is second, with one change before it and two
  // after. The partial failure test breaks exactly that one and expects its neighbours to go back.
  e.changes = {RegistryValue{"HKLM", kPrioridade, "Win32PrioritySeparation", *a},
               RegistryValue{"HKCU", kGameDvr, "GameDVR_Enabled", *b},
               GameConfig{kArquivoDoJogo, antes ? std::optional<std::string>(*antes) : std::nullopt, "GTA V"},
               RegistryValue{"HKLM", kPerfil, "SystemResponsiveness", *c}};
  // Each record must pass the same validation that guards the history, so a badly built fixture
  // shows up here and not as a puzzling undo error later.
  for (const auto& m : e.changes) EXPECT_TRUE(validar_registro(m)) << validar_registro(m).error();
  EXPECT_TRUE(registrar_no_historico(h, e));
  return e;
}

// Asks the platform that is current at the time of the call, so a GuardaDePlataforma for the
// simulated machine has to be in scope.
bool diario_presente() { return static_cast<bool>(so::arquivos().metadados(kDiario)); }

struct Desfazer : ::testing::Test {
  // Declared before guarda, which is built from pc.plataforma. Members are destroyed in reverse
  // order, so the guard goes away before the machine it points to.
  sim::MaquinaPronta pc = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda{pc.plataforma};
  void SetUp() override { gravar_jogo("<antes/>"); }
};

// Builds the expected result through the product's own factory, so fields that a test doesn't name
// keep the factory's values. Tests then override only what they care about.
OptimizationResult resultado(std::string id, std::string nome, std::string mensagem, bool sucesso) {
  auto r = novo_resultado_de_ajuste(std::move(id), std::move(nome), std::move(mensagem));
  r.success = sucesso;
  return r;
}

TEST_F(Desfazer, ChaveQueNaoEstaNoHistoricoNaoEErroENaoEscreveDiario) {
  auto h = ler_historico_de_mudancas();
  const auto e = aplicar_entrada(h);
  // This id is neither in the history nor in an adjustment table, so the result falls back to
  // using the id as the display name too.
  auto r = desfazer_do_historico("service:SysMain", h);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, resultado("service:SysMain", "service:SysMain", "Não estava aplicada.", true));
  EXPECT_FALSE(diario_presente());
  ASSERT_EQ(h.entradas.size(), 1u);
}

TEST_F(Desfazer, DesfazUmaEntradaETiraDoHistorico) {
  auto h = ler_historico_de_mudancas();
  const std::string antes = retrato_da_maquina(*pc.maquina);
  const auto e = aplicar_entrada(h);
  // Shows that applying the entry really changed the machine. Without this, the later comparison
  // with antes could pass even if the undo did nothing.
  ASSERT_NE(retrato_da_maquina(*pc.maquina), antes);

  auto r = desfazer_do_historico(kId, h);
  ASSERT_TRUE(r) << r.error();
  auto esperado = resultado(kId, kNome, "Ajuste de teste foi desfeita.", true);
  // One for each record in aplicar_entrada. The descriptions are expected in recorded order,
  // whatever order the undo works in.
  esperado.changes_count = 4;
  for (const auto& m : e.changes) esperado.changes.push_back(descrever_mudanca(m));
  EXPECT_EQ(*r, esperado);
  EXPECT_EQ(retrato_da_maquina(*pc.maquina), antes);
  EXPECT_TRUE(h.entradas.empty());
  EXPECT_TRUE(ler_historico_de_mudancas().entradas.empty()) << "changes.json também";
  EXPECT_FALSE(diario_presente());

  // Undoing the same id again is a success with a different message, so a repeated request does no
  // harm.
  auto de_novo = desfazer_do_historico(kId, h);
  ASSERT_TRUE(de_novo);
  EXPECT_EQ(de_novo->message, "Não estava aplicada.");
}

// The middle change fails: the others still go back, and the entry stays where it was, whole, so a
// retry tries everything again.
TEST(DesfazerComFalha, FalhaParcialDeixaAEntradaInteiraNoLugar) {
  auto pc = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  gravar_jogo("<antes/>");
  auto h = ler_historico_de_mudancas();
  const std::string antes = retrato_da_maquina(*pc.maquina);
  const auto e = aplicar_entrada(h);
  // A second entry after the failing one lets the test see that the failed entry keeps its
  // position, and that its neighbour is untouched.
  ASSERT_TRUE(registrar_no_historico(h, AppliedOptimization{"depois", "Depois", base::agora_unix(), {}}));
  ASSERT_TRUE(pc.maquina->mudar([&](sim::EstadoDaMaquina& est) -> so::ResultadoDoSo<void> {
    // The rule hits the write of this single value, and the final 1 limits it to one hit. That is
    // why the retry further down succeeds without the rule being removed.
    est.falhas.push_back({"registro.gravar", "HKCU\\" + kGameDvr + "\\GameDVR_Enabled",
                          sim::EfeitoDeFalha{}, 1});
    return {};
  }));

  auto r = desfazer_do_historico(kId, h);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Falha ao reverter Ajuste de teste: ")) << r.error();
  EXPECT_EQ(r.error().find("; "), std::string::npos) << "uma falha só";
  ASSERT_EQ(h.entradas.size(), 2u);
  EXPECT_EQ(h.entradas[0], e);
  // The copy on disk has to agree with the one in memory, so a restart after the failure still
  // offers the whole entry for a retry.
  EXPECT_EQ(ler_historico_de_mudancas().entradas, h.entradas);
  EXPECT_FALSE(diario_presente());
  EXPECT_EQ(so::arquivos().ler(kArquivoDoJogo).value_or(""), "<antes/>") << "as outras mudanças voltaram";

  // The retry also repeats the changes that already went back the first time, so putting a value
  // back twice must give the same result as once.
  auto de_novo = desfazer_do_historico(kId, h);
  ASSERT_TRUE(de_novo) << de_novo.error();
  EXPECT_EQ(retrato_da_maquina(*pc.maquina), antes);
}

TEST_F(Desfazer, SemDiarioNadaEDesfeito) {
  auto h = ler_historico_de_mudancas();
  const auto e = aplicar_entrada(h);
  const std::string depois = retrato_da_maquina(*pc.maquina);
  Pendencia tela;
  tela.id = "tela:DISPLAY1";
  tela.nome = "DISPLAY1 em 144 Hz";
  // Holds a journal for an unrelated screen change, owned by this live process. The undo can't
  // write its own journal while this one is open, so it must refuse before touching the machine.
  auto vivo = gravar_diario(tela);
  ASSERT_TRUE(vivo);

  auto r = desfazer_do_historico(kId, h);
  // Closed only after the undo attempt, since the open journal is what causes the refusal, and
  // before the remaining checks, so that a failed assertion there doesn't leave it open.
  ASSERT_TRUE(fechar_diario(*vivo));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Outra mudança está em andamento (DISPLAY1 em 144 Hz): espere ela terminar e tente de novo.");
  // Compared with the state after applying, not before it: a refused undo leaves every applied
  // change in place.
  EXPECT_EQ(retrato_da_maquina(*pc.maquina), depois);
  ASSERT_EQ(ler_historico_de_mudancas().entradas.size(), 1u);
  EXPECT_EQ(h.entradas.at(0), e);
}

TEST_F(Desfazer, OQueATabelaDeAjustesDiz) {
  auto h = ler_historico_de_mudancas();
  // Stands in for the adjustment table. With both flags true, kId can be undone and asks for a
  // restart; with both false, "limpeza" is refused. Other ids have no table entry.
  h.ganchos.consulta_de_ajuste = [](std::string_view id) -> std::optional<InfoDoAjuste> {
    if (id == kId) return InfoDoAjuste{"Título da tabela", true, true};
    if (id == "limpeza") return InfoDoAjuste{"Limpeza", false, false};
    return std::nullopt;
  };
  aplicar_entrada(h, "limpeza");
  auto recusa = desfazer_do_historico("limpeza", h);
  ASSERT_FALSE(recusa);
  EXPECT_EQ(recusa.error(), "Limpeza não pode ser desfeita — os arquivos foram apagados de verdade.");
  EXPECT_EQ(h.entradas.size(), 1u);
  // Clears the refused entry from memory and from disk so the next part starts with an empty
  // history. The machine itself still holds the changes, which is fine because this test never
  // compares machine snapshots.
  h.entradas.clear();
  ASSERT_TRUE(gravar_historico(h));

  aplicar_entrada(h);
  auto r = desfazer_do_historico(kId, h);
  ASSERT_TRUE(r) << r.error();
  // The table's title wins over the name stored in the entry, which was kNome. The absent case
  // below gets the same title although no entry is left to supply a name.
  EXPECT_EQ(r->name, "Título da tabela");
  EXPECT_EQ(r->message, "Título da tabela foi desfeita.");
  EXPECT_TRUE(r->requires_restart);
  auto ausente = desfazer_do_historico(kId, h);
  ASSERT_TRUE(ausente);
  EXPECT_EQ(ausente->name, "Título da tabela");
}

// ---- The plan fix-up ----

TEST(PassarTrocaDePlano, LevaAPrimeiraTrocaDeUmaEntradaParaAOutra) {
  const ChangeRecord reg = RegistryValue{"HKLM", kPrioridade, "Win32PrioritySeparation", PreviousValue::de_dword(2)};
  struct Caso {
    const char* nome;
    std::vector<ChangeRecord> da, para, da_depois, para_depois;
  };
  // A PowerPlan record holds the plan that was active before a switch. In the first case the entry
  // went from A to B and onward, so A is the oldest: it replaces Q in the other entry, while B
  // stays behind. With no PowerPlan to replace, the record is appended.
  const Caso casos[] = {
      {"sobre a troca da outra", {reg, PowerPlan{"A"}, PowerPlan{"B"}}, {Hibernation{true}, PowerPlan{"Q"}},
       {reg, PowerPlan{"B"}}, {Hibernation{true}, PowerPlan{"A"}}},
      {"no fim da outra", {PowerPlan{"A"}, reg}, {reg}, {reg}, {reg, PowerPlan{"A"}}},
      {"sem troca não mexe", {reg}, {PowerPlan{"Q"}}, {reg}, {PowerPlan{"Q"}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    AppliedOptimization da{"x", "X", 1, c.da}, para{"plano_quelmo", "P", 2, c.para};
    // Both entries are changed in place, and nothing here touches the history file or calls
    // powercfg.
    passar_troca_de_plano(da, para);
    EXPECT_EQ(da.changes, c.da_depois);
    EXPECT_EQ(para.changes, c.para_depois);
  }
}

// Imitates the Portuguese output of powercfg /list. The balanced plan is listed in every case, and
// the flags decide whether the other two appear.
std::string lista_de_planos(bool com_quelmo, bool com_alto) {
  std::string s = "\r\nEsquemas de Energia Existentes (* Ativo)\r\n-----------------------------------\r\n";
  s += "GUID do Esquema de Energia: " + kPlanoEquilibrado + "  (Equilibrado)\r\n";
  if (com_alto) s += "GUID do Esquema de Energia: " + kPlanoAlto + "  (Alto desempenho)\r\n";
  if (com_quelmo) s += "GUID do Esquema de Energia: " + kQuelmo + "  (QUELMO) *\r\n";
  return s;
}

// E switched from plan A (Alto desempenho) to B before the product plan's entry P recorded B.
TEST(RevisarPlano, SoPassaATrocaQuandoOsPlanosEstaoNaLista) {
  struct Caso {
    const char* nome;
    std::optional<std::string> lista;  // none: powercfg /list fails
    std::string anterior_de_e = kPlanoAlto;
    bool p_antes_de_e = false;
    bool passa = false;
  };
  // The first case meets every condition, and each of the others breaks one of them. The second
  // writes the QUELMO GUID in capitals while the list has it in lower case, so the match must
  // ignore case.
  const Caso casos[] = {
      {"passa", lista_de_planos(true, true), kPlanoAlto, false, true},
      {"já volta ao plano QUELMO", lista_de_planos(true, true), "6F1C0E2A-9D3B-4C55-A1E2-0B7D5C3E9F10", false, false},
      {"lista falhou", std::nullopt, kPlanoAlto, false, false},
      {"sem plano QUELMO", lista_de_planos(false, true), kPlanoAlto, false, false},
      {"plano de antes sumiu", lista_de_planos(true, false), kPlanoAlto, false, false},
      {"E gravada depois de P, mesmo segundo", lista_de_planos(true, true), kPlanoAlto, true, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    sim::EfeitoDeFalha efeito;
    efeito.tipo = sim::EfeitoDeFalha::Tipo::Saida;
    efeito.saida = c.lista.value_or("Erro: acesso negado.\r\n");
    // A missing list becomes exit code 1 with an error text, so the review sees a command that ran
    // and failed, not one that couldn't start.
    efeito.codigo_de_saida = c.lista ? 0 : 1;
    auto pc = sim::MaquinaDeTeste().falha(sim::RegraDeFalha{"processo.iniciar", "powercfg.exe", efeito, 0}).criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    auto h = ler_historico_de_mudancas();
    const ChangeRecord reg = RegistryValue{"HKLM", kPrioridade, "Win32PrioritySeparation", PreviousValue::de_dword(2)};
    AppliedOptimization e{kId, kNome, 100, {reg, PowerPlan{c.anterior_de_e}}};
    AppliedOptimization p{"plano_quelmo", "Plano de energia QUELMO", 100, {PowerPlan{kPlanoEquilibrado}}};
    if (c.p_antes_de_e) e.timestamp = 99;  // older by the clock, yet recorded after P
    // The position in the history tells which entry came later, not the timestamp. Here e has 99
    // and p has 100, yet e sits after p, so no switch may be handed over.
    h.entradas = c.p_antes_de_e ? std::vector{p, e} : std::vector{e, p};
    ASSERT_TRUE(gravar_historico(h));
    const auto antes = h.entradas;

    // Having nothing to hand over, or no usable plan list, is still a success. The undo that
    // follows must not be blocked by it.
    ASSERT_TRUE(revisar_plano_antes_de_desfazer(kId, h));
    if (!c.passa) {
      EXPECT_EQ(h.entradas, antes);
      continue;
    }
    // The entry loses its plan record and keeps the registry one, while the product plan's entry
    // now goes back to kPlanoAlto instead of kPlanoEquilibrado.
    EXPECT_EQ(h.entradas[0].changes, std::vector<ChangeRecord>{reg});
    EXPECT_EQ(h.entradas[1].changes, std::vector<ChangeRecord>{PowerPlan{kPlanoAlto}});
    EXPECT_EQ(ler_historico_de_mudancas().entradas, h.entradas) << "gravado";
  }
}

// ---- Killed at every change of the machine ----
//
// A child (this binary again) undoes the entry and is ended right after its N-th change to the
// machine, for every N. The machine left behind must hold, in changes.json or in a readable journal,
// whatever is still changed; the recovery (itself killed once midway) must converge; and undoing
// what remains must give the starting machine back.

constexpr const char* kVarPasta = "QUELMO_TESTE_DESFAZER_PASTA";
constexpr const char* kVarModo = "QUELMO_TESTE_DESFAZER_MODO";

// The DISABLED_ prefix keeps gtest from running this in a normal pass. The parent starts it by
// name in a new process, and without the folder variable it skips itself.
TEST(QuedaAoDesfazer, DISABLED_Filho) {
  const char* pasta = std::getenv(kVarPasta);
  if (!pasta) GTEST_SKIP();
  auto m = sim::abrir_maquina(pasta);
  if (!m) std::_Exit(10);
  so::GuardaDePlataforma guarda(sim::plataforma_simulada(*m));
  auto h = ler_historico_de_mudancas();
  if (std::string_view(std::getenv(kVarModo)) == "recuperar")
    (void)terminar_pendencia(h);
  else
    (void)desfazer_do_historico(kId, h);
  // Leaves without running destructors or exit handlers. Zero means only that the process wasn't
  // killed: the result of the operation is dropped above, and the parent judges it by the machine
  // left in the folder.
  std::_Exit(0);
}

// Parent and child share nothing but the folder. The child gets the folder, the mode and the
// number of the change after which it dies through environment variables, and its exit status
// comes back as the return value.
int rodar_filho(const std::string& pasta, int queda, const std::string& modo) {
  const pid_t pid = teste::iniciar_este_teste_como_filho(
      "QuedaAoDesfazer.DISABLED_Filho", {"QUELMO_PC_QUEDA=", "QUELMO_TESTE_DESFAZER_"},
      {std::string(kVarPasta) + "=" + pasta, std::string(kVarModo) + "=" + modo,
       "QUELMO_PC_QUEDA=" + std::to_string(queda)});
  return teste::esperar_filho(pid);
}

// Removes the folder even when a failed ASSERT leaves the loop body early.
struct Apagar {
  std::string pasta;
  ~Apagar() { fs::remove_all(pasta); }
};

// Where the plan change of the entry (or of the product plan's entry it was handed to) stands.
bool plano_descrito(const std::vector<ChangeRecord>& mudancas, const std::string& guid) {
  for (const auto& m : mudancas)
    if (const auto* p = std::get_if<PowerPlan>(&m); p && p->previous_guid == guid) return true;
  return false;
}

void matriz_de_quedas(bool com_plano) {
  int n = 1;
  // The number of changes an undo makes isn't written down anywhere. The loop raises n until a
  // child finishes by itself, which means every earlier change has had its own kill.
  for (bool terminou = false; !terminou; ++n) {
    // Stops the loop if the child never finishes by itself, for example because each run keeps
    // finding more to change.
    ASSERT_LT(n, 400) << "o desfazer nunca terminou sem queda";
    SCOPED_TRACE("queda depois da mudança " + std::to_string(n));
    // The process id, the variant and n make the folder unique, so runs in parallel don't share a
    // machine.
    const std::string pasta = sim::pasta_temporaria_de_teste() + "/quelmo-desfazer-" + std::to_string(::getpid()) +
                              (com_plano ? "-plano-" : "-") + std::to_string(n);
    fs::remove_all(pasta);
    const Apagar apagar{pasta};
    std::string antes;
    AppliedOptimization e;
    {
      // This machine and its guard live only in this inner block, so they are released before the
      // child opens the same folder. Only antes and e are kept for the checks.
      auto construtor = sim::MaquinaDeTeste().na_pasta(pasta);
      if (com_plano) {
        sim::EfeitoDeFalha lista;
        lista.tipo = sim::EfeitoDeFalha::Tipo::Saida;
        lista.saida = lista_de_planos(true, true);
        construtor.falha(sim::RegraDeFalha{"processo.iniciar", "powercfg.exe", lista, 0});
      }
      auto pc = construtor.criar();
      so::GuardaDePlataforma guarda(pc.plataforma);
      gravar_jogo("<antes/>");
      antes = retrato_da_maquina(*pc.maquina);
      auto h = ler_historico_de_mudancas();
      e = aplicar_entrada(h);
      if (com_plano) {
        // Only the record is added; no plan is switched on the machine. The snapshot therefore
        // can't reveal a lost plan record, which is why plano_descrito checks for it separately.
        h.entradas[0].changes.insert(h.entradas[0].changes.begin() + 1, PowerPlan{kPlanoAlto});
        e = h.entradas[0];
        h.entradas.push_back({"plano_quelmo", "Plano de energia QUELMO", e.timestamp, {PowerPlan{kPlanoEquilibrado}}});
        ASSERT_TRUE(gravar_historico(h));
      }
    }

    const int saida = rodar_filho(pasta, n, "desfazer");
    ASSERT_TRUE(saida == 0 || saida == sim::CODIGO_DA_QUEDA) << saida;
    // Any exit status other than 0 or the kill code has already failed the assertion above, so a
    // nonzero value here means the child was killed as intended.
    terminou = saida == 0;

    auto m = sim::abrir_maquina(pasta);
    ASSERT_TRUE(m) << m.error();
    so::GuardaDePlataforma guarda(sim::plataforma_simulada(*m));
    {
      auto h = ler_historico_de_mudancas();
      ASSERT_EQ(h.estado.tipo, EstadoDoHistorico::Tipo::Ok) << h.estado.motivo;  // old or new, whole
      auto diario = ler_diario();
      ASSERT_TRUE(diario) << diario.error();  // never torn
      EXPECT_FALSE(recusa_por_lote_em_andamento()) << "o lote de um processo morto não está vivo";
      // The check made before a restore must report something pending exactly when a journal
      // exists, neither missing one nor inventing one.
      EXPECT_EQ(checar_pendencias_antes_de_restaurar().has_value(), diario->has_value());
      const AppliedOptimization* no_historico = nullptr;
      for (const auto& x : h.entradas)
        if (x.optimization_id == kId) no_historico = &x;
      // With a plan, the review may already have moved the plan record out of this entry before
      // the kill, so the entry only has to be identical in the variant without one.
      if (no_historico && !com_plano) { EXPECT_EQ(*no_historico, e) << "a entrada fica inteira"; }
      if (*diario) { EXPECT_EQ((*diario)->id, kId); }
      if (*diario && !com_plano) { EXPECT_EQ((*diario)->mudancas, e.changes); }
      // With neither an entry nor a journal left, nothing could finish the work, so the machine
      // must already be back at its start.
      if (!no_historico && !*diario) { EXPECT_EQ(retrato_da_maquina(**m), antes) << "mudança órfã"; }
      if (com_plano) {
        // At every kill point the earlier plan has to be named in the journal or in some history
        // entry. The handover must never remove it from one place before it is stored in the
        // other.
        bool descrito = *diario && plano_descrito((*diario)->mudancas, kPlanoAlto);
        for (const auto& x : h.entradas) descrito = descrito || plano_descrito(x.changes, kPlanoAlto);
        EXPECT_TRUE(descrito) << "o plano de antes se perdeu";
      }
    }

    if (ler_diario().value_or(std::nullopt)) {
      // Kills the recovery after its third change. If it needs fewer than that it ends normally,
      // so both exit codes are accepted.
      const int recuperacao = rodar_filho(pasta, 3, "recuperar");
      ASSERT_TRUE(recuperacao == 0 || recuperacao == sim::CODIGO_DA_QUEDA) << recuperacao;
      auto h = ler_historico_de_mudancas();
      auto r = terminar_pendencia(h);
      // The killed recovery may already have removed the journal as its last step, so finding
      // nothing to finish is as good as success here.
      if (!r) { EXPECT_EQ(r.error(), "Não há operação pela metade para terminar."); }
      auto outra_vez = terminar_pendencia(h);
      ASSERT_FALSE(outra_vez);
      EXPECT_EQ(outra_vez.error(), "Não há operação pela metade para terminar.");
    }
    // Read again because the child and the recovery may have rewritten changes.json since the
    // earlier copies were loaded.
    auto h = ler_historico_de_mudancas();
    // Succeeds whether the entry is still there or already gone, so one call covers every kill
    // point.
    auto r = desfazer_do_historico(kId, h);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(retrato_da_maquina(**m), antes);
    EXPECT_FALSE(diario_presente());
    for (const auto& x : h.entradas) EXPECT_NE(x.optimization_id, kId);
    if (com_plano) {
      ASSERT_EQ(h.entradas.size(), 1u);
      EXPECT_EQ(h.entradas[0].changes, std::vector<ChangeRecord>{PowerPlan{kPlanoAlto}})
          << "desfazer o plano QUELMO volta ao plano de antes da entrada";
    }
  }
  // If an undo makes k changes, the child with n = k + 1 finishes and the loop leaves n at k + 2.
  // Requiring n above 5 therefore asks for at least four changes, the number of records in the
  // entry.
  EXPECT_GT(n, 5) << "o desfazer mudou a máquina poucas vezes: as quedas não foram exercitadas";
}

TEST(QuedaAoDesfazer, MortoEmCadaMudancaARecuperacaoDevolveAMaquina) { matriz_de_quedas(false); }

TEST(QuedaAoDesfazer, MortoEmCadaMudancaDaRevisaoDoPlanoNadaSePerde) { matriz_de_quedas(true); }

}  // namespace
}  // namespace quelmo::testes
