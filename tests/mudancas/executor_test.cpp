// Putting recorded changes back: newest first, every record tried, refused records never acted on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acesso/registro.hpp"
#include "mudancas/executor.hpp"
#include "mudancas/setters.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;
using namespace mudancas;

const std::string kChaveDePrioridade = R"(SYSTEM\CurrentControlSet\Control\PriorityControl)";
const std::string kChaveDoGameDvr = R"(System\GameConfigStore)";
const std::string kConfiguracaoDoJogo = R"(C:\Users\jogador\Documents\Rockstar Games\GTA V\settings.xml)";

// Reads the simulated state directly rather than through the code under test. A missing value
// gives nullopt, which differs from a stored zero.
std::optional<std::uint32_t> dword(sim::Maquina& m, so::Raiz raiz, const std::string& chave, const std::string& nome) {
  return m.consultar([&](const sim::EstadoDaMaquina& e) -> std::optional<std::uint32_t> {
    const auto* v = sim::ler_valor(e.registro, raiz, chave, nome);
    return v ? sim::dword_do_valor(*v) : std::nullopt;
  });
}

RegistryValue valor_de_registro(std::string hive, std::string path, std::string name, PreviousValue previous) {
  return RegistryValue{std::move(hive), std::move(path), std::move(name), std::move(previous)};
}

TEST(Executor, ListaVaziaESucesso) {
  auto pc = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  // With no record to try there is no error to collect, so the result is success.
  EXPECT_TRUE(reverter_mudanca({}));
}

// Two records of one value: only newest-first leaves the oldest record's earlier value. The failing
// record in the middle does not stop the oldest one, and is the only error.
TEST(Executor, DesfazDoMaisNovoAoMaisVelhoESegueDepoisDeUmaFalha) {
  // The machine starts with the values as they stand after the changes. The injected failure names
  // one value in HKCU, so writes to the HKLM value still work.
  auto pc = sim::MaquinaDeTeste()
                .valor(so::Raiz::HKLM, kChaveDePrioridade, "Win32PrioritySeparation", sim::valor_dword(38))
                .valor(so::Raiz::HKCU, kChaveDoGameDvr, "GameDVR_Enabled", sim::valor_dword(0))
                .falha("registro.gravar", "HKCU\\" + kChaveDoGameDvr + "\\GameDVR_Enabled", so::ERRO_ACESSO_NEGADO)
                .criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  const std::vector<ChangeRecord> lista = {
      valor_de_registro("HKLM", kChaveDePrioridade, "Win32PrioritySeparation", PreviousValue::de_dword(2)),
      valor_de_registro("HKCU", kChaveDoGameDvr, "GameDVR_Enabled", PreviousValue::de_dword(1)),
      valor_de_registro("HKLM", kChaveDePrioridade, "Win32PrioritySeparation", PreviousValue::de_dword(26)),
  };
  // Going from last to first, the priority value is set to 26, the HKCU write fails, and the
  // priority value is then set to 2. Oldest first would end at 26, and stopping at the failure
  // would also leave 26.
  auto r = reverter_mudanca(lista);
  ASSERT_FALSE(r);
  ASSERT_EQ(r.error().size(), 1u);
  EXPECT_NE(r.error()[0].find("GameDVR_Enabled"), std::string::npos) << r.error()[0];
  EXPECT_EQ(dword(*pc.maquina, so::Raiz::HKLM, kChaveDePrioridade, "Win32PrioritySeparation"), 2u);
  // The refused write leaves the 0 it found, not the recorded 1.
  EXPECT_EQ(dword(*pc.maquina, so::Raiz::HKCU, kChaveDoGameDvr, "GameDVR_Enabled"), 0u);
}

TEST(Executor, ValorQueNaoExistiaEApagadoEOTipoGuardadoVolta) {
  auto pc = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  // The setter hands back what the value was before the write, and that result serves directly as
  // the undo record. This value did not exist yet.
  auto antes_dword = acesso::gravar_dword_no_registro("HKCU", kChaveDoGameDvr, "GameDVR_FSEBehavior", 2);
  ASSERT_TRUE(antes_dword);
  ASSERT_TRUE(acesso::gravar_dword_no_registro("HKCU", kChaveDoGameDvr, "GameDVR_Enabled", 5));
  auto expand = sim::valor_expand_sz(R"(%SystemRoot%\x)");
  // Written through the platform itself, so that the value has the expandable string type when the
  // text setter replaces it and records what was there.
  ASSERT_TRUE(pc.plataforma->registro->gravar(so::Raiz::HKCU, kChaveDoGameDvr, "GameDVR_Enabled", expand));
  auto antes_texto = acesso::gravar_texto_no_registro("HKCU", kChaveDoGameDvr, "GameDVR_Enabled", "outro");
  ASSERT_TRUE(antes_texto);

  auto r = reverter_mudanca({valor_de_registro("HKCU", kChaveDoGameDvr, "GameDVR_FSEBehavior", *antes_dword),
                             valor_de_registro("HKCU", kChaveDoGameDvr, "GameDVR_Enabled", *antes_texto)});
  ASSERT_TRUE(r) << r.error()[0];
  pc.maquina->ler([&](const sim::EstadoDaMaquina& e) {
    // Undoing a value that did not exist means deleting it; a zero or an empty value left behind
    // would fail here.
    EXPECT_EQ(sim::ler_valor(e.registro, so::Raiz::HKCU, kChaveDoGameDvr, "GameDVR_FSEBehavior"), nullptr);
    const auto* v = sim::ler_valor(e.registro, so::Raiz::HKCU, kChaveDoGameDvr, "GameDVR_Enabled");
    ASSERT_NE(v, nullptr);
    // Compares with the very value that was planted, with %SystemRoot% still unexpanded, rather
    // than with a text read from it.
    EXPECT_EQ(*v, expand);
  });
}

// An earlier content means the undo writes it back, and no earlier content means the undo deletes
// the file. Both are tried with the file present and absent, since the user may have removed it in
// between.
TEST(Executor, ArquivoDeJogoVoltaAoConteudoDeAntesOuSome) {
  struct Caso {
    const char* nome;
    std::optional<std::string> anterior;
    std::optional<std::string> no_disco;  // what the file holds when the undo runs
  };
  const Caso casos[] = {
      {"alterado volta", "<antes/>", "<depois/>"},
      {"apagado pelo usuário é recriado", "<antes/>", std::nullopt},
      {"criado por nós é apagado", std::nullopt, "<depois/>"},
      {"criado por nós e já apagado", std::nullopt, std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Each case gets its own machine, so a file left by one row cannot satisfy the next.
    auto pc = sim::MaquinaDeTeste().criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    auto& arq = so::arquivos();
    ASSERT_TRUE(arq.criar_pastas(R"(C:\Users\jogador\Documents\Rockstar Games\GTA V)"));
    // The folder exists in all rows; only the file is left out when the row has no disk content.
    if (c.no_disco) {
      ASSERT_TRUE(arq.escrever(kConfiguracaoDoJogo, *c.no_disco));
    }
    auto r = reverter_mudanca({GameConfig{kConfiguracaoDoJogo, c.anterior, "GTA V"}});
    ASSERT_TRUE(r) << r.error()[0];
    auto agora = arq.ler(kConfiguracaoDoJogo);
    if (c.anterior) {
      ASSERT_TRUE(agora);
      EXPECT_EQ(*agora, *c.anterior);
    } else {
      EXPECT_FALSE(agora);
    }
  }
}

TEST(Executor, ArquivoDeJogoQueNaoDaParaApagarFalhaComOCaminho) {
  // Only deletion of this path fails, so the setup can still write the file. The record has no
  // earlier content, which sends the undo down the deleting path.
  auto pc = sim::MaquinaDeTeste().falha("arquivos.apagar", kConfiguracaoDoJogo, so::ERRO_ACESSO_NEGADO).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  ASSERT_TRUE(so::arquivos().criar_pastas(R"(C:\Users\jogador\Documents\Rockstar Games\GTA V)"));
  ASSERT_TRUE(so::arquivos().escrever(kConfiguracaoDoJogo, "x"));
  // The single-record call returns its error as one string, while reverter_mudanca returns a list
  // of them.
  auto r = reverter_um_registro(GameConfig{kConfiguracaoDoJogo, std::nullopt, "GTA V"});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("não consegui apagar " + kConfiguracaoDoJogo + ": ")) << r.error();
}

TEST(Executor, ModoDeTelaVoltaAoModoGuardadoOuFicaComoEstava) {
  const std::string tela = R"(\\.\DISPLAY1)";
  struct Caso {
    std::uint32_t hz;
    std::uint32_t hz_depois;
    bool sucesso;
  };
  // The screen starts at 165 Hz. Going back to 144 changes it, going back to 165 keeps it, and 75
  // is refused, so the rate stays at 165.
  for (const Caso c : {Caso{144, 144, true}, Caso{165, 165, true}, Caso{75, 165, false}}) {
    SCOPED_TRACE(c.hz);
    auto pc = sim::MaquinaDeTeste().criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    // Pins the starting rate the cases depend on. A failed read falls back to a default mode, so
    // the comparison fails without dereferencing an empty result.
    ASSERT_EQ(so::telas().modo(tela, so::MODO_ATUAL).value_or(so::ModoDeTela{}).hz, 165u);
    auto r = reverter_mudanca({ModoDeTela{tela, ModoDeVideo{2560, 1440, 32, c.hz, 0, 0, 0, 0}}});
    EXPECT_EQ(static_cast<bool>(r), c.sucesso);
    if (!r) {
      ASSERT_EQ(r.error().size(), 1u);
      EXPECT_TRUE(r.error()[0].starts_with("Não deu para trocar a taxa: ")) << r.error()[0];
      EXPECT_TRUE(r.error()[0].ends_with(". A tela continua como estava.")) << r.error()[0];
    }
    EXPECT_EQ(so::telas().modo(tela, so::MODO_ATUAL).value_or(so::ModoDeTela{}).hz, c.hz_depois);
  }
}

// Checks of the executor's own that run before any tool.
TEST(Executor, EntradasQueNaoPodemIrParaUmProgramaSaoRecusadas) {
  // Starting any program fails on this machine. A record that got as far as a tool would bring
  // back a different error from the exact texts below, so a match shows that the check came first.
  auto pc = sim::MaquinaDeTeste().falha("processo.iniciar", "*", so::ERRO_ACESSO_NEGADO).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  struct Caso {
    ChangeRecord registro;
    std::string texto;
  };
  // The second row is a full GUID with one character too many, so matching just the start is not
  // enough. The last two rows split the boot checks: testsigning is refused by name, while
  // useplatformtick is an accepted name with a refused value.
  const Caso casos[] = {
      {PowerPlan{"abc"}, "abc não é um GUID de plano de energia."},
      {PowerPlan{"381b4222-f694-41f0-9685-ff5bb260df2eX"}, "381b4222-f694-41f0-9685-ff5bb260df2eX não é um GUID de plano de energia."},
      {BootValor{"testsigning", std::string("Yes")}, "testsigning não é um ajuste que o QUELMO faz."},
      {BootValor{"useplatformtick", std::string("yes;x")}, "O valor de useplatformtick no histórico não é válido."},
  };
  for (const auto& c : casos) {
    auto r = reverter_um_registro(c.registro);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.texto);
  }
}

// A record the program could not have written is refused before anything runs, and the rest of the
// list still goes back.
TEST(Executor, RegistroAdulteradoERecusadoSemTocarNaMaquina) {
  const std::string run = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Run)";
  auto pc = sim::MaquinaDeTeste()
                .valor(so::Raiz::HKLM, run, "Atualizador", sim::valor_sz(R"(C:\legit.exe)"))
                .valor(so::Raiz::HKLM, kChaveDePrioridade, "Win32PrioritySeparation", sim::valor_dword(38))
                .criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  // The undo runs from the last record to the first, so the task and the Run value are met before
  // the priority value. Those two make up the two errors, and the priority value still goes from
  // 38 to 2.
  auto r = reverter_mudanca({valor_de_registro("HKLM", kChaveDePrioridade, "Win32PrioritySeparation", PreviousValue::de_dword(2)),
                             valor_de_registro("HKLM", run, "Atualizador", PreviousValue::de_texto(R"(C:\mal.exe)")),
                             ScheduledTask{"\\Microsoft\\Windows\\", "Tarefa’; Remove-Item C:\\ -Recurse; ’", true}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().size(), 2u);
  pc.maquina->ler([&](const sim::EstadoDaMaquina& e) {
    const auto* v = sim::ler_valor(e.registro, so::Raiz::HKLM, run, "Atualizador");
    ASSERT_NE(v, nullptr);
    // The Run value keeps its seeded text, so the refusal came before the write and not after it.
    EXPECT_EQ(sim::texto_do_valor(*v), std::optional<std::string>(R"(C:\legit.exe)"));
  });
  EXPECT_EQ(dword(*pc.maquina, so::Raiz::HKLM, kChaveDePrioridade, "Win32PrioritySeparation"), 2u);
}

TEST(Executor, AdaptadorQueSaiuDaMaquinaNaoImpedeODesfazerDosOutros) {
  auto pc = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  // Turns the feature off through the real setter, so the undo starts from the state that setter
  // leaves.
  ASSERT_TRUE(ligar_desligar_adaptador("Lso", "Ethernet", false));
  // Queries the machine anew at each call, so the same check serves before and after the undo. In
  // the simulated registry, the feature counts as present while its value exists.
  const auto recurso = [&] {
    return pc.maquina->consultar([](const sim::EstadoDaMaquina& e) {
      return sim::ler_valor(e.registro, so::Raiz::HKLM, R"(SIMULADO\Placas\Ethernet\Recursos)", "Lso") != nullptr;
    });
  };
  ASSERT_TRUE(recurso()) << "a placa ficou sem o recurso";
  // The record names one adapter the machine has and one it lacks. The absent one neither turns
  // the result into an error nor keeps the feature from returning on Ethernet.
  auto r = reverter_um_registro(RedeAdaptador{"Lso", {"Ethernet", "Placa USB que saiu"}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(recurso()) << "o recurso voltou na placa que existe";
}

}  // namespace
}  // namespace quelmo::testes
