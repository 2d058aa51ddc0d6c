// Undo everything: the parts and their outcomes, the uninstaller's start with its exit codes and
// result file, and a kill at every change point of a run followed by recovery.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "comum/danos_de_estado.hpp"
#include "comum/filho_de_teste.hpp"
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "acesso/registro.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/pendencia.hpp"
#include "mudancas/restaurar_tudo.hpp"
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
using Tipo = DesfechoDaParte::Tipo;

const std::string kChavePrioridade = R"(SYSTEM\CurrentControlSet\Control\PriorityControl)";
const std::string kChaveGameDvr = R"(System\GameConfigStore)";
// This is the folder handed to the uninstaller's start; the program's own folder lies one level
// below it. Passing kPastaDeDados instead would name a different place.
const std::string kAppData = R"(C:\Users\jogador\AppData\Roaming)";
const std::string kPastaDeDados = kAppData + R"(\brevane)";
const std::string kResultado = kPastaDeDados + R"(\restauracao-resultado.txt)";
const std::string kArquivoDoDiario = kPastaDeDados + R"(\operacao-pendente.json)";

// Serialises just the persistent and volatile registry sections, so two snapshots compare equal
// even when files, message boxes or the history differ. A section missing from the state becomes
// null, which still compares cleanly.
std::string retrato_de(sim::Maquina& m) {
  const auto j = nlohmann::json::parse(sim::estado_para_texto(m.copia()));
  return j.value("registro", nlohmann::json()).dump() + j.value("registro_volatil", nlohmann::json()).dump();
}

// Two entries made the way features make them: the earlier values read by the writes.
void aplicar_duas_entradas() {
  HistoricoCarregado h = ler_historico_de_mudancas();
  auto a = acesso::gravar_dword_no_registro("HKLM", kChavePrioridade, "Win32PrioritySeparation", 38);
  auto b = acesso::gravar_dword_no_registro("HKCU", kChaveGameDvr, "GameDVR_Enabled", 0);
  auto c = acesso::gravar_dword_no_registro("HKCU", kChaveGameDvr, "GameDVR_FSEBehavior", 2);
  // A fatal assertion here leaves this helper but not the test that called it. It also has to come
  // before the dereferences below, which need all three writes to have succeeded.
  ASSERT_TRUE(a && b && c);
  // The result is two entries holding three values: one under HKLM, then two under HKCU in a
  // single entry. Later checks count entries, so a full undo reports 2, not 3.
  ASSERT_TRUE(registrar_no_historico(
      h, {"prioridade", "Prioridade", base::agora_unix(), {RegistryValue{"HKLM", kChavePrioridade, "Win32PrioritySeparation", *a}}}));
  ASSERT_TRUE(registrar_no_historico(h, {"game_dvr", "Game DVR", base::agora_unix(),
                                         {RegistryValue{"HKCU", kChaveGameDvr, "GameDVR_Enabled", *b},
                                          RegistryValue{"HKCU", kChaveGameDvr, "GameDVR_FSEBehavior", *c}}}));
}

// The placeholder tells a file that was not written apart from one that holds a code.
std::string resultado_gravado() { return so::arquivos().ler(kResultado).value_or("<nenhum>"); }

std::vector<std::string> caixas(sim::Maquina& m) {
  return m.consultar([](const sim::EstadoDaMaquina& e) {
    std::vector<std::string> r;
    for (const auto& c : e.caixas) r.push_back(c.texto);
    return r;
  });
}

// Neighbours that answer "nothing in force" and write down every switch-off asked of them.
struct Vizinhos {
  // Calls are kept in the order they arrive, so tests can check the sequence as well as the fact
  // of a call.
  std::vector<std::string> chamadas;
  // Starts from the default neighbours, and the constructor replaces some of them. The others keep
  // their default behaviour and work against the simulated PC.
  VizinhosDoRestaurarTudo v = vizinhos_padrao();
  // The lambdas capture this, so an instance has to stay where it was built: in a copy they would
  // still append to the first object's list.
  Vizinhos() {
    v.checar_pendencias = [] { return std::optional<std::string>(); };
    v.achar_plano_quelmo = [] { return Resultado<std::optional<std::string>>(std::nullopt); };
    v.desfazer_do_historico = [this](HistoricoCarregado& h, std::string_view id) -> Resultado<OptimizationResult> {
      chamadas.push_back("desfazer " + std::string(id));
      // Mimics a successful undo by removing the entry from the list in memory, without touching
      // the registry. The list shrinks while the caller is working through the history, so the
      // caller can't hold iterators or references into it across this call.
      std::erase_if(h.entradas, [&](const AppliedOptimization& e) { return e.optimization_id == id; });
      auto r = novo_resultado_de_ajuste(std::string(id), std::string(id), "ok");
      r.success = true;
      return r;
    };
    v.definir_banda_de_fundo = [this](bool) -> Resultado<void> {
      chamadas.push_back("banda");
      return {};
    };
    v.gravar_escolha_do_wifi = [this](bool) -> Resultado<void> {
      chamadas.push_back("wifi");
      return {};
    };
    v.definir_energia_de_jogo = [this](bool) -> Resultado<void> {
      chamadas.push_back("energia");
      return {};
    };
  }
};

struct RestaurarTudo : ::testing::Test {
  // Declaration order matters. The guard is built from pc.plataforma, so pc comes first, and
  // destruction in reverse order ends the guard while the platform it refers to still exists.
  sim::MaquinaPronta pc = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda{pc.plataforma};
  Vizinhos viz;
};

TEST(PartesDoRestaurarTudo, QuaisPartesValem) {
  using P = ParteDoRestaurarTudo;
  using B = BackupDeEnergia;
  struct Caso {
    bool automaticos;
    B backup;
    bool plano_no_historico, nucleos, historico;
    std::vector<P> partes;
  };
  // The backup alone decides little: when present it brings in the energy part, unless the history
  // already holds the plan. When unreadable it keeps the energy part even with the plan in the
  // history, as the last row shows, so that the problem gets reported.
  const std::vector<Caso> casos = {
      {false, B::Ausente, false, false, false, {}},
      {true, B::Presente, false, true, true, {P::Automaticos, P::MotorDeEnergia, P::NucleosPorJogo, P::Historico}},
      // The plan comes back with the history entry instead.
      {false, B::Presente, true, false, true, {P::Historico}},
      {false, B::Ilegivel, true, false, false, {P::MotorDeEnergia}},
  };
  for (const auto& c : casos)
    EXPECT_EQ(listar_partes_do_restaurar_tudo(c.automaticos, c.backup, c.plano_no_historico, c.nucleos, c.historico),
              c.partes);
}

TEST(PartesDoRestaurarTudo, FormaDeLogENormalizacaoDePasta) {
  EXPECT_EQ(forma_de_log({Tipo::NadaAFazer, ""}), "NadaAFazer");
  EXPECT_EQ(forma_de_log({Tipo::Voltou, ""}), "Voltou");
  // The reason appears for a failure alone, in quotes, with quotes, backslashes and line breaks
  // escaped. A reason that spans lines thus stays on one line of the log.
  EXPECT_EQ(forma_de_log({Tipo::Falhou, "a \"b\" c:\\d\nfim"}), R"(Falhou("a \"b\" c:\\d\nfim"))");
  // Folding has to cover letters beyond ASCII (Ã becomes ã), and trailing separators of both kinds
  // are dropped. In the next check a byte that is not valid UTF-8 becomes the replacement
  // character, EF BF BD, instead of causing an error.
  EXPECT_EQ(normalizar_pasta(R"(C:\Users\JOÃO\AppData\Roaming\/)"), R"(c:\users\joão\appdata\roaming)");
  EXPECT_EQ(normalizar_pasta("C:\\X\xff"), "c:\\x\xEF\xBF\xBD");
}

// The message box's text: what did not come back, then what did, each under its heading only when it
// has lines.
TEST(MensagemDoRestaurarTudo, CadaTituloSoComAsSuasLinhas) {
  using T = DesfechoDaParte::Tipo;
  const auto parte = [](ParteDoRestaurarTudo p, T t, std::string motivo, std::vector<std::string> feito) {
    return ResultadoDaParte{p, {t, std::move(motivo)}, std::move(feito)};
  };
  struct Caso {
    const char* nome;
    ResultadoDoRestaurarTudo r;
    std::string esperado;
  };
  // A true tudo_voltou has two texts. When a part came back, the general sentence is followed by
  // the lines of what was done; when the parts had nothing to do, the message says that no change
  // was active.
  const Caso casos[] = {
      {"nada voltou",
       {{parte(ParteDoRestaurarTudo::Historico, T::Falhou, "o histórico de mudanças está ilegível", {}),
         parte(ParteDoRestaurarTudo::PlanoQuelmo, T::Falhou, "o plano ainda existe", {})},
        {},
        false},
       "Parte não voltou:\no histórico de mudanças está ilegível\no plano ainda existe"},
      {"uma parte voltou",
       {{parte(ParteDoRestaurarTudo::Automaticos, T::Voltou, "", {"FOV do FiveM voltou ao de antes."}),
         parte(ParteDoRestaurarTudo::PlanoQuelmo, T::Falhou, "o plano ainda existe", {})},
        {},
        false},
       "Parte não voltou:\no plano ainda existe\n\nO que voltou:\nFOV do FiveM voltou ao de antes."},
      {"tudo voltou",
       {{parte(ParteDoRestaurarTudo::Automaticos, T::Voltou, "", {"FOV do FiveM voltou ao de antes."})}, {}, true},
       "Tudo o que o QUELMO mudou voltou ao que era.\n\nFOV do FiveM voltou ao de antes."},
      {"nada a fazer", {{parte(ParteDoRestaurarTudo::Historico, T::NadaAFazer, "", {})}, {}, true},
       "O QUELMO não tinha nenhuma mudança ativa neste PC."},
  };
  for (const auto& c : casos) EXPECT_EQ(mensagem_do_restaurar_tudo(c.r), c.esperado) << c.nome;
}

TEST_F(RestaurarTudo, NadaAtivoNadaAFazerEmTodasAsPartes) {
  HistoricoCarregado h = ler_historico_de_mudancas();
  auto r = executar_restaurar_tudo(h, viz.v);
  ASSERT_TRUE(r) << r.error();
  // Each part gets a result, also when it has nothing to do, and its place equals its enum value.
  // The other tests rely on this when they index partes: 0 automatic features, 1 energy engine, 2
  // cores per game, 3 history, 4 the QUELMO plan.
  ASSERT_EQ(r->partes.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(r->partes[i].parte, static_cast<ParteDoRestaurarTudo>(i));
    EXPECT_EQ(r->partes[i].desfecho.tipo, Tipo::NadaAFazer);
  }
  // Having nothing to do counts as everything back; a failure is what turns this false.
  EXPECT_TRUE(r->tudo_voltou);
  EXPECT_TRUE(viz.chamadas.empty());
  EXPECT_EQ(mensagem_do_restaurar_tudo(*r), "O QUELMO não tinha nenhuma mudança ativa neste PC.");
}

// A limiter or a Wi-Fi hold still in force is given back even with the four switches off.
TEST_F(RestaurarTudo, BandaEWifiEmUsoVoltamMesmoSemOsOutrosAutomaticos) {
  viz.v.banda_de_fundo_em_uso = [] { return true; };
  viz.v.ler_escolha_do_wifi = [] { return true; };
  HistoricoCarregado h = ler_historico_de_mudancas();
  auto r = executar_restaurar_tudo(h, viz.v);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->partes[0].desfecho.tipo, Tipo::Voltou);
  EXPECT_EQ(r->partes[0].feito,
            (std::vector<std::string>{"Banda de fundo desligada; os programas e o Windows Update voltaram sem limite.",
                                      "Wi-Fi sem varredura desligado; a busca de redes voltou ao normal."}));
  // The recorded calls prove that the switch-offs were really asked for, which the sentences in
  // feito alone would not show.
  EXPECT_EQ(viz.chamadas, (std::vector<std::string>{"banda", "wifi"}));
}

// Display colours changed by the program go back with the automatic features, alone too; a give-back
// that fails is told, never answered as everything back.
TEST_F(RestaurarTudo, CoresDasTelasVoltamOuAFalhaEDita) {
  struct Caso {
    std::string nome;
    // A default-built Resultado<void> is a success, so the {} in the first case means the colours
    // were given back.
    Resultado<void> devolvidas;
    DesfechoDaParte desfecho;
    std::vector<std::string> feito;
  };
  const Caso casos[] = {
      {"voltaram", {}, {Tipo::Voltou, ""}, {"As cores das telas voltaram às de antes do QUELMO."}},
      {"não voltaram", falha("Não consegui devolver: rampa de \\\\.\\DISPLAY1"),
       {Tipo::Falhou, "cores das telas: Não consegui devolver: rampa de \\\\.\\DISPLAY1"}, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    int devolucoes = 0;
    viz.v.cores_mudadas = [] { return true; };
    // Captures this round's counter and case by reference, so it is valid until the round ends.
    // The next round installs a new one before it runs anything.
    viz.v.devolver_cores = [&]() -> Resultado<void> {
      ++devolucoes;
      return c.devolvidas;
    };
    HistoricoCarregado h = ler_historico_de_mudancas();
    auto r = executar_restaurar_tudo(h, viz.v);
    ASSERT_TRUE(r) << r.error();
    // The give-back is tried exactly once, also when it fails; there is no silent retry.
    EXPECT_EQ(devolucoes, 1);
    EXPECT_EQ(r->partes[0].desfecho, c.desfecho);
    EXPECT_EQ(r->partes[0].feito, c.feito);
    EXPECT_EQ(r->tudo_voltou, c.devolvidas.has_value());
  }
}

TEST_F(RestaurarTudo, RecusaNaoTocaEmNada) {
  viz.v.checar_pendencias = [] { return std::optional<std::string>("há diário"); };
  // The limiter in use and the entry added below give the run real work. The empty call list at
  // the end then shows that the pending check comes before any step, not that there was nothing to
  // undo.
  viz.v.banda_de_fundo_em_uso = [] { return true; };
  HistoricoCarregado h = ler_historico_de_mudancas();
  h.entradas.push_back({"x", "X", 0, {}});
  auto r = executar_restaurar_tudo(h, viz.v);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "há diário");
  EXPECT_TRUE(viz.chamadas.empty());
}

// Failures are collected with their prefixes and never stop the next step or part.
TEST_F(RestaurarTudo, FalhasSeJuntamESeguemAteOFim) {
  // The automatic part mixes two failures with two successes. Its outcome is a failure with both
  // reasons joined by "; ", yet feito still lists the FOV and the energy setting that came back.
  viz.v.modo_jogo_automatico_ligado = [] { return true; };
  viz.v.desligar_modo_jogo_automatico = [] { return Resultado<void>(std::unexpected("disco cheio")); };
  viz.v.ler_modo_dinamico = [] { return true; };
  viz.v.gravar_modo_dinamico = [](bool) { return Resultado<void>(std::unexpected("negado")); };
  viz.v.devolver_fov_do_fivem = [] { return Resultado<std::optional<std::string>>("FOV do FiveM voltou ao de antes."); };
  viz.v.energia_de_jogo_ligada = [] { return true; };
  // The game that fails comes first on purpose: the rule for cs2.exe can be forgotten only if the
  // loop goes on after valorant.exe.
  viz.v.ler_resultados_cpuset = [] { return std::vector<std::string>{"valorant.exe", "cs2.exe"}; };
  viz.v.esquecer_regra_de_nucleos = [](std::string_view exe) -> Resultado<void> {
    if (exe == "valorant.exe") return std::unexpected("não consegui guardar o resultado: x");
    return {};
  };
  viz.v.achar_plano_quelmo = [] { return Resultado<std::optional<std::string>>("6f1c0e2a-9d3b-4c55-a1e2-0b7d5c3e9f10"); };
  HistoricoCarregado h = ler_historico_de_mudancas();
  h.entradas.push_back({"a", "A", 0, {}});
  h.entradas.push_back({"b", "B", 0, {}});
  // Copies the recording stub before the member is replaced. Calling through viz.v inside the new
  // lambda would call the lambda itself without end.
  auto desfazer = viz.v.desfazer_do_historico;
  viz.v.desfazer_do_historico = [&](HistoricoCarregado& hh, std::string_view id) -> Resultado<OptimizationResult> {
    if (id == "a") return std::unexpected("não deu");
    return desfazer(hh, id);
  };
  auto r = executar_restaurar_tudo(h, viz.v);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->tudo_voltou);
  EXPECT_EQ(r->partes[0].desfecho, (DesfechoDaParte{Tipo::Falhou, "modo jogo automático: disco cheio; modo dinâmico: negado"}));
  EXPECT_EQ(r->partes[0].feito,
            (std::vector<std::string>{"FOV do FiveM voltou ao de antes.",
                                      "Energia de jogo desligada; o processador voltou ao ajuste de antes."}));
  // No energy backup exists on this PC, so the part has nothing to do; failures in the parts
  // around it don't leak into it.
  EXPECT_EQ(r->partes[1].desfecho.tipo, Tipo::NadaAFazer);
  EXPECT_EQ(r->partes[2].desfecho, (DesfechoDaParte{Tipo::Falhou, "valorant.exe: não consegui guardar o resultado: x"}));
  EXPECT_EQ(r->partes[2].feito, std::vector<std::string>{"Regra de núcleos de cs2.exe esquecida."});
  // Entry "a" fails and "b" is undone, so the same part reports one in its reason and one in
  // feito.
  EXPECT_EQ(r->partes[3].desfecho, (DesfechoDaParte{Tipo::Falhou, "1 item(ns) do histórico não voltaram"}));
  EXPECT_EQ(r->partes[3].feito, std::vector<std::string>{"1 item(ns) do histórico desfeito(s)."});
  // Both entries produce an item, the failed one included. An error returned by the neighbour
  // becomes an item with success false and the error as its message, which the message box shows
  // after the entry's title, as in "A: não deu".
  ASSERT_EQ(r->itens.size(), 2u);
  EXPECT_EQ(r->itens[0].id, "a");
  EXPECT_FALSE(r->itens[0].success);
  EXPECT_EQ(r->itens[0].message, "não deu");
  EXPECT_EQ(r->partes[4].desfecho.tipo, Tipo::Falhou);
  const std::string msg = mensagem_do_restaurar_tudo(*r);
  EXPECT_TRUE(msg.starts_with("Parte não voltou:\nmodo jogo automático: disco cheio; modo dinâmico: negado\n")) << msg;
  EXPECT_NE(msg.find("\nA: não deu\n\nO que voltou:\nFOV do FiveM voltou ao de antes.\n"), std::string::npos) << msg;
}

TEST_F(RestaurarTudo, CaminhosDoMotorDeEnergia) {
  struct Caso {
    const char* nome;
    EstadoDoBackupDeEnergia backup;
    Resultado<RelatorioDoPlanoAnterior> anterior;
    Resultado<void> padrao;
    DesfechoDaParte desfecho;
    std::vector<std::string> feito;
  };
  // The Windows default stands in when the earlier plan can't be restored: with "sumiu" and a
  // working default the part counts as back, and feito says why. A plan restored with settings
  // missing is a failure even though the default would have worked. An unreadable backup fails
  // although the stub for the earlier plan would have answered with success.
  const std::vector<Caso> casos = {
      {"voltou", {BackupDeEnergia::Presente, ""}, RelatorioDoPlanoAnterior{}, {}, {Tipo::Voltou, ""},
       {"O plano de energia de antes do motor voltou."}},
      {"em parte", {BackupDeEnergia::Presente, ""}, RelatorioDoPlanoAnterior{{"tela", "disco"}}, {},
       {Tipo::Falhou, "o plano voltou, mas 2 ajuste(s) não: tela, disco"}, {}},
      {"padrão", {BackupDeEnergia::Presente, ""}, std::unexpected("sumiu"), {}, {Tipo::Voltou, ""},
       {"O plano de antes do motor não voltou (sumiu); ficou o Equilibrado, o padrão do Windows."}},
      {"nenhum", {BackupDeEnergia::Presente, ""}, std::unexpected("sumiu"), std::unexpected("negado"),
       {Tipo::Falhou, "motor de energia: sumiu; e o padrão do Windows também não: negado"}, {}},
      {"ilegível", {BackupDeEnergia::Ilegivel, "EOF at line 1 column 2"}, RelatorioDoPlanoAnterior{}, {},
       {Tipo::Falhou, "backup do motor de energia ilegível (EOF at line 1 column 2); o plano dele pode ter ficado"}, {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The stubs refer to the current case, which lives in the vector for the whole test.
    viz.v.existe_backup_de_energia = [&] { return c.backup; };
    viz.v.restaurar_plano_anterior = [&](bool recriar) {
      // A full undo must not ask for the earlier plan to be recreated. EXPECT is used because the
      // lambda returns a value, which rules out ASSERT.
      EXPECT_FALSE(recriar);
      return c.anterior;
    };
    viz.v.restaurar_padrao_do_windows = [&] { return c.padrao; };
    HistoricoCarregado h = ler_historico_de_mudancas();
    auto r = executar_restaurar_tudo(h, viz.v);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->partes[1].desfecho, c.desfecho);
    EXPECT_EQ(r->partes[1].feito, c.feito);
  }
}

TEST_F(RestaurarTudo, HistoricoIlegivelFalhaEAsOutrasPartesSeguem) {
  viz.v.banda_de_fundo_em_uso = [] { return true; };
  HistoricoCarregado h = ler_historico_de_mudancas();
  // Sets the state by hand after a normal load: kind, reason and the path of the copy. The reason
  // and the path both have to appear in the failure text, so the user can find what was kept.
  h.estado = {EstadoDoHistorico::Tipo::Ilegivel, "expected value at line 1 column 1", R"(C:\x\changes.json.ilegivel-1)"};
  auto r = executar_restaurar_tudo(h, viz.v);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->partes[0].desfecho.tipo, Tipo::Voltou);
  EXPECT_EQ(r->partes[3].desfecho,
            (DesfechoDaParte{Tipo::Falhou,
                             "o histórico de mudanças está ilegível (expected value at line 1 column 1), cópia em "
                             "C:\\x\\changes.json.ilegivel-1; o que ele guardava não pôde ser desfeito por aqui"}));
  EXPECT_TRUE(r->itens.empty());
}

// Game mode goes first, through its own entry; the history part then finds nothing of it.
TEST_F(RestaurarTudo, ModoJogoSaiAntesEOHistoricoNaoOListaMais) {
  HistoricoCarregado h = ler_historico_de_mudancas();
  // A real write with its earlier value recorded, because this test runs the default neighbours
  // and the undo has to act on the simulated registry.
  auto a = acesso::gravar_dword_no_registro("HKCU", kChaveGameDvr, "GameDVR_Enabled", 0);
  ASSERT_TRUE(a);
  ASSERT_TRUE(registrar_no_historico(h, {std::string(CHAVE_DO_MODO_JOGO), "Modo jogo", 0,
                                         {RegistryValue{"HKCU", kChaveGameDvr, "GameDVR_Enabled", *a}}}));
  // This flag is global and not part of the simulated PC, so a fresh machine does not reset it.
  // The run has to clear it, otherwise it would carry over into later tests.
  modo_jogo_pelo_turbo = true;
  auto r = executar_restaurar_tudo(h, vizinhos_padrao());
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(modo_jogo_pelo_turbo);
  EXPECT_EQ(r->partes[0].feito,
            std::vector<std::string>{"Modo jogo desligado. O plano de energia voltou ao de antes."});
  // The entry existed when the run began, so the history part counts as back with zero items
  // undone. With a history that is empty from the start the outcome is NadaAFazer instead.
  EXPECT_EQ(r->partes[3].desfecho.tipo, Tipo::Voltou);
  EXPECT_EQ(r->partes[3].feito, std::vector<std::string>{"0 item(ns) do histórico desfeito(s)."});
  EXPECT_TRUE(r->itens.empty());
  EXPECT_TRUE(h.entradas.empty());
}

// ---- The uninstaller's start ----

struct Desinstalacao : ::testing::Test {
  struct Caso {
    const char* nome;
    // May be empty, and calling an empty std::function throws, which is why the loop tests it
    // first.
    std::function<void(sim::MaquinaDeTeste&)> preparar;
    // No value stands for a start without the --dados argument.
    std::optional<std::string> dados;
    int codigo;
    std::string resultado;  // the result file, "<nenhum>" when none
    std::string aviso_comeca;
    bool sem_ambiente = false;  // APPDATA and HOME unset
  };
};

TEST_F(Desinstalacao, CodigosDeSaidaEArquivoDeResultado) {
  const std::string nao_desfez = "O QUELMO não desfez nada";
  // The codes covered here are 0 for nothing left to undo, 2 for no administrator rights, 3 for
  // the program still open, 4 for a folder of another account and 5 for no data folder found. The
  // result file repeats the code when a folder was given and accepted; with code 4 nothing is
  // written. The folder is matched without regard to case or a trailing separator, and the process
  // name without regard to case.
  const std::vector<Caso> casos = {
      {"nada ativo", {}, kAppData, 0, "0", "O QUELMO não tinha nenhuma mudança ativa neste PC."},
      {"mesma pasta em outra caixa e com barra", {}, R"(c:\users\JOGADOR\appdata\roaming\)", 0, "0", "O QUELMO não tinha"},
      {"sem --dados não há arquivo", {}, std::nullopt, 0, "<nenhum>", "O QUELMO não tinha"},
      {"outra conta", {}, R"(C:\Users\outro\AppData\Roaming)", 4, "<nenhum>",
       nao_desfez + ": a permissão foi dada por outra conta do Windows"},
      {"sem administrador", [](sim::MaquinaDeTeste& m) { m.elevado(false); }, kAppData, 2, "2",
       nao_desfez + ": é preciso permitir como administrador."},
      {"programa aberto",
       [](sim::MaquinaDeTeste& m) { m.processo("quelmo.EXE", R"(C:\Program Files\QUELMO\QUELMO.exe)", "jogador"); },
       kAppData, 3, "3", nao_desfez + ": ele ainda está aberto."},
      {"sem pasta de dados nenhuma", {}, std::nullopt, 5, "<nenhum>", nao_desfez + ": não encontrei a pasta de dados",
       true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    sim::MaquinaDeTeste m;
    if (c.preparar) c.preparar(m);
    auto pc = m.criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    // The folder exists in each case, so "<nenhum>" can't come from a missing directory.
    ASSERT_TRUE(so::arquivos().criar_pastas(kPastaDeDados));
    // The environment belongs to the simulated system, so it is changed after the guard is in
    // place. Both variables have to go, or a data folder could still be derived from one of them.
    if (c.sem_ambiente) {
      so::sistema().definir_ambiente("APPDATA", std::nullopt);
      so::sistema().definir_ambiente("HOME", std::nullopt);
    }
    EXPECT_EQ(restaurar_tudo_pela_desinstalacao(c.dados), c.codigo);
    EXPECT_EQ(resultado_gravado(), c.resultado);
    const auto vistas = caixas(*pc.maquina);
    // Exactly one box per run: a refusal or result is shown, and never twice.
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_TRUE(vistas[0].starts_with(c.aviso_comeca)) << vistas[0];
  }
}

// The uninstaller runs elevated: a data folder that is a link to somewhere else never gets the result
// written through it.
TEST_F(Desinstalacao, OResultadoNuncaPassaPorUmLinkNoCaminho) {
  auto pc = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  const std::string fora = R"(C:\Fora\pasta)";
  ASSERT_TRUE(so::arquivos().criar_pastas(fora));
  ASSERT_TRUE(so::arquivos().criar_pastas(kPastaDeDados));
  // Links are made on the host file system, so the simulated paths are translated first. The
  // folder was just created and is empty, which fs::remove needs in order to delete it and make
  // room for the link.
  const std::string no_host = teste::no_host_da_maquina(*pc.maquina, kPastaDeDados);
  fs::remove(no_host);
  fs::create_directory_symlink(teste::no_host_da_maquina(*pc.maquina, fora), no_host);
  (void)restaurar_tudo_pela_desinstalacao(kAppData);
  // Looks at the link's target, where a write that followed the link would have landed. The exit
  // code is left unchecked because it isn't what this test is about.
  EXPECT_FALSE(so::arquivos().metadados(fora + R"(\restauracao-resultado.txt)"));
}

TEST_F(Desinstalacao, DiarioPelaMetadeRecusaComCodigo5) {
  auto pc = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  ASSERT_TRUE(so::arquivos().criar_pastas(kPastaDeDados));
  // A journal cut off in mid-object does not parse. Nothing may be undone while its content is
  // unknown, so the run ends with 5, and the code still reaches the result file because the folder
  // itself is usable.
  ASSERT_TRUE(so::arquivos().escrever(kArquivoDoDiario, "{\"schema_version\":1"));
  EXPECT_EQ(restaurar_tudo_pela_desinstalacao(kAppData), 5);
  EXPECT_EQ(resultado_gravado(), "5");
  const auto vistas = caixas(*pc.maquina);
  ASSERT_EQ(vistas.size(), 1u);
  EXPECT_TRUE(vistas[0].starts_with("O QUELMO não desfez nada. Não consegui ler o diário de mudanças pela metade ("))
      << vistas[0];
}

// With APPDATA unset (an elevated start under another environment), the folder named on the command
// line is where the history is read and undone.
TEST_F(Desinstalacao, LeOHistoricoDaPastaDadaEDesfazTudo) {
  auto pc = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  const std::string antes = retrato_de(*pc.maquina);
  aplicar_duas_entradas();
  // Proves that the entries changed the registry; without this, the equality after the undo could
  // hold for a run that did nothing.
  ASSERT_NE(retrato_de(*pc.maquina), antes);
  // Cleared after the entries are recorded, since they were stored through the environment's
  // folder. From here on the argument is the one source of the path.
  so::sistema().definir_ambiente("APPDATA", std::nullopt);
  so::sistema().definir_ambiente("HOME", std::nullopt);
  EXPECT_EQ(restaurar_tudo_pela_desinstalacao(kAppData), 0);
  EXPECT_EQ(retrato_de(*pc.maquina), antes);
  EXPECT_EQ(resultado_gravado(), "0");
  // Undoing everything leaves the history file in place as an empty list; it is not deleted.
  EXPECT_EQ(so::arquivos().ler(kPastaDeDados + R"(\changes.json)").value_or("?"), "[]");
  const auto vistas = caixas(*pc.maquina);
  ASSERT_EQ(vistas.size(), 1u);
  EXPECT_EQ(vistas[0], "Tudo o que o QUELMO mudou voltou ao que era.\n\n2 item(ns) do histórico desfeito(s).");
}

TEST_F(Desinstalacao, EntradaQueNaoVoltaDaCodigo1) {
  auto pc = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  aplicar_duas_entradas();
  // The fault is added after the entries were applied, so their writes succeed and the later undo
  // is what hits it. It names one value under HKLM, which leaves the game_dvr entry free to come
  // back.
  pc.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.falhas.push_back({"registro.*", "HKLM\\" + kChavePrioridade + "\\Win32PrioritySeparation", {}, 0});
    return {};
  });
  // Code 1 means the run went through but something stayed behind, unlike the codes of 2 and up,
  // where nothing was undone.
  EXPECT_EQ(restaurar_tudo_pela_desinstalacao(kAppData), 1);
  EXPECT_EQ(resultado_gravado(), "1");
  const auto vistas = caixas(*pc.maquina);
  ASSERT_EQ(vistas.size(), 1u);
  EXPECT_TRUE(vistas[0].starts_with("Parte não voltou:\n1 item(ns) do histórico não voltaram\nPrioridade: "))
      << vistas[0];
  EXPECT_NE(vistas[0].find("\n\nO que voltou:\n1 item(ns) do histórico desfeito(s)."), std::string::npos);
  // The entry that failed stays whole for a retry.
  const auto h = ler_historico_de_mudancas();
  ASSERT_EQ(h.entradas.size(), 1u);
  EXPECT_EQ(h.entradas[0].optimization_id, "prioridade");
}

// ---- A kill at every change point ----

constexpr const char* kVarPastaDeRestaurar = "QUELMO_TESTE_RESTAURAR_PASTA";

// The DISABLED_ prefix keeps this out of ordinary runs; the parent starts it by name in a process
// of its own. Without the folder variable it skips, so running the disabled tests by hand does no
// harm.
TEST(RestaurarTudoQueda, DISABLED_FilhoQueDesfazTudo) {
  const char* pasta = std::getenv(kVarPastaDeRestaurar);
  if (!pasta) GTEST_SKIP();
  auto m = sim::abrir_maquina(pasta);
  // Code 10 is neither success nor the kill code, so the parent takes it as a finished run and
  // then fails on the comparison with 0.
  if (!m) std::_Exit(10);
  so::GuardaDePlataforma guarda(sim::plataforma_simulada(*m));
  // Ends the process at once with the undo's own code. A normal return would let the test
  // framework pick the exit code, and the parent could no longer read it.
  std::_Exit(restaurar_tudo_pela_desinstalacao(kAppData));
}

// queda is the number of changes after which the simulated PC kills the child; it travels as text
// in the environment, next to the folder the child opens.
pid_t iniciar_filho(const std::string& pasta, int queda) {
  return teste::iniciar_este_teste_como_filho(
      "RestaurarTudoQueda.DISABLED_FilhoQueDesfazTudo", {"QUELMO_PC_QUEDA=", kVarPastaDeRestaurar},
      {std::string(kVarPastaDeRestaurar) + "=" + pasta, "QUELMO_PC_QUEDA=" + std::to_string(queda)});
}

int esperar_saida(pid_t pid) { return teste::esperar_filho(pid); }

// What a value is, without how many keys its write created.
std::string estado_de(const PreviousValue& v) {
  // A value read now can't tell how many keys an earlier write created, so that count would make
  // equal values look different. Erasing a key that isn't there does nothing.
  auto j = json::escrever(v);
  j.erase("created_keys");
  return j.dump();
}

// Every (hive, path, name) a list of records names.
std::set<std::string> valores_descritos(const std::vector<ChangeRecord>& lista) {
  // Records of other kinds are skipped, so the set speaks for registry values alone. The joined
  // text has the same shape as the one built in the orphan check, and the two have to stay alike.
  std::set<std::string> r;
  for (const auto& m : lista)
    if (const auto* v = std::get_if<RegistryValue>(&m)) r.insert(v->hive + "\\" + v->path + "\\" + v->name);
  return r;
}

TEST(RestaurarTudoQueda, MortoEmCadaMudancaRecuperaEVoltaAoRetrato) {
  bool terminou = false;
  int mortos_com_diario = 0;
  // Each round starts from a new PC and lets the child live one change longer. The first round
  // whose child ends by itself closes the loop, so every earlier kill point has been tried by
  // then.
  for (int n = 1; n <= 80 && !terminou; ++n) {
    SCOPED_TRACE("queda depois de " + std::to_string(n) + " mudança(s)");
    const std::string pasta =
        sim::pasta_temporaria_de_teste() + "/quelmo-restaurar-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    fs::remove_all(pasta);
    // Deletes the folder also when an ASSERT leaves the test early. It is declared before the
    // machine and the guard opened below, so it is destroyed after them and the folder outlives
    // its users.
    struct Apagar {
      std::string p;
      ~Apagar() { fs::remove_all(p); }
    } apagar{pasta};

    std::string antes;
    std::vector<AppliedOptimization> aplicadas;
    {
      // This process is not the program: it must not look like a copy of it left open.
      auto pc = sim::MaquinaDeTeste().na_pasta(pasta).opcoes({.processo_proprio = false}).criar();
      so::GuardaDePlataforma guarda(pc.plataforma);
      antes = retrato_de(*pc.maquina);
      aplicar_duas_entradas();
      // Read back from disk, not kept from memory, so the later comparison is with what was really
      // stored. The block then ends, releasing this machine before the child opens the same
      // folder.
      aplicadas = ler_historico_de_mudancas().entradas;
      ASSERT_EQ(aplicadas.size(), 2u);
    }

    const pid_t filho = iniciar_filho(pasta, n);
    ASSERT_GT(filho, 0);
    const int saida = esperar_saida(filho);
    // Any code other than the kill code counts as a finished run, and the check below then demands
    // 0. A crash or a failure to open thus ends the loop with an error instead of passing for a
    // kill.
    terminou = saida != sim::CODIGO_DA_QUEDA;
    if (terminou) {
      EXPECT_EQ(saida, 0);
    }

    auto m = sim::abrir_maquina(pasta);
    ASSERT_TRUE(m) << m.error();
    so::GuardaDePlataforma guarda(sim::plataforma_simulada(*m, {.processo_proprio = false}));
    // The history is whole and readable; a journal, if any, parses.
    HistoricoCarregado h = ler_historico_de_mudancas();
    ASSERT_EQ(h.estado.tipo, EstadoDoHistorico::Tipo::Ok) << h.estado.motivo;
    auto diario = ler_diario();
    ASSERT_TRUE(diario) << diario.error();
    // Every entry still listed is the one recorded, whole.
    for (const auto& e : h.entradas)
      EXPECT_TRUE(std::find(aplicadas.begin(), aplicadas.end(), e) != aplicadas.end()) << e.optimization_id;
    // No orphan: a value not back to its earlier state is described by the history or the journal.
    std::set<std::string> descritos;
    // merge moves the names into the set and leaves duplicates behind, so a value named by both
    // the history and the journal does no harm.
    for (const auto& e : h.entradas) descritos.merge(valores_descritos(e.changes));
    if (*diario) descritos.merge(valores_descritos((*diario)->mudancas));
    for (const auto& e : aplicadas)
      for (const auto& mud : e.changes) {
        // std::get throws for any other kind; both entries applied above hold registry values
        // alone.
        const auto& v = std::get<RegistryValue>(mud);
        auto agora = acesso::ler_valor_do_registro(v.hive, v.path, v.name);
        ASSERT_TRUE(agora);
        // A value may be in one of two states after the kill: already back, or still changed and
        // described somewhere. Changed and described nowhere means that nothing could ever restore
        // it.
        if (estado_de(*agora) != estado_de(v.previous)) {
          EXPECT_TRUE(descritos.contains(v.hive + "\\" + v.path + "\\" + v.name)) << v.name << " ficou órfão: " << json::escrever(*agora).dump() << " em vez de "
              << json::escrever(v.previous).dump();
        }
      }

    // Recovery finishes what was half done, and a second round changes nothing more.
    if (*diario) {
      // With a journal present the uninstaller refuses with 5. The pending operation has to be
      // finished first, and terminar_pendencia gets the loaded history along with it; after that
      // the full undo is allowed to run.
      ++mortos_com_diario;
      EXPECT_EQ(restaurar_tudo_pela_desinstalacao(kAppData), 5);
      ASSERT_TRUE(terminar_pendencia(h));
    }
    // Runs in every round, also when the child finished or left no journal. The first call undoes
    // whatever is still listed, and the second finds nothing and must leave the registry as it is.
    EXPECT_EQ(restaurar_tudo_pela_desinstalacao(kAppData), 0);
    EXPECT_EQ(retrato_de(**m), antes);
    EXPECT_EQ(restaurar_tudo_pela_desinstalacao(kAppData), 0);
    EXPECT_EQ(retrato_de(**m), antes);
    EXPECT_FALSE(so::arquivos().metadados(kArquivoDoDiario));
    EXPECT_TRUE(ler_historico_de_mudancas().entradas.empty());
  }
  // If the undo grows beyond what 80 rounds cover, this fails instead of leaving its last change
  // points untested.
  EXPECT_TRUE(terminou) << "a execução não chegou ao fim em 80 mudanças";
  // Guards the test itself: if no kill left a journal behind, the recovery branch above never ran
  // and its checks proved nothing.
  EXPECT_GT(mortos_com_diario, 0) << "nenhuma queda caiu no meio de um desfazer";
}

}  // namespace
}  // namespace quelmo::testes
