// The action kinds against the factory machine and its variations: what each one reads, changes and
// records, and that putting the records back gives the machine back.
#include <gtest/gtest.h>

#include "ajustes/acoes.hpp"
#include "ajustes/pc_de_aplicacao.hpp"
#include "mudancas/executor.hpp"

namespace quelmo::teste {
namespace {

namespace acao = ajustes::acao;
using mudancas::ActionStatus;
using mudancas::ChangeRecord;

// This prefix ends with a backslash so that a service name can follow directly. INTERFACES has
// none, and MSI starts with one; code that joins these paths depends on the difference.
constexpr std::string_view SERVICOS = R"(SYSTEM\CurrentControlSet\Services\)";
constexpr std::string_view CLASSE_DE_VIDEO = R"(SYSTEM\CurrentControlSet\Control\Class\{4d36e968-e325-11ce-bfc1-08002be10318})";
constexpr std::string_view PCI = R"(SYSTEM\CurrentControlSet\Enum\PCI)";
constexpr std::string_view MSI = R"(\Device Parameters\Interrupt Management\MessageSignaledInterruptProperties)";
// Device id and instance below the PCI key, as the factory machine names its graphics card.
constexpr std::string_view NVIDIA = R"(VEN_10DE&DEV_2786&SUBSYS_40D01458&REV_A1\4&2d9a5a1&0&0008)";
constexpr std::string_view INTERFACES = R"(SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces)";

// A row of the tables passed to rodar. Either nota or erro describes the answer: when erro is set
// nota is not looked at, and when neither is set the action must succeed without a note.
struct Caso {
  std::string nome;
  // Left null, the case runs on the factory machine as it is.
  std::function<void(MaquinaDeTeste&)> preparar;
  ajustes::OptimizationAction acao;
  // Checked in error rows too, where it is Verified although the answer is an error; the status
  // alone doesn't tell success.
  ActionStatus status;
  std::vector<ChangeRecord> mudancas;
  std::optional<std::string> nota;   // success
  std::optional<std::string> erro;   // or this error
  std::string mensagem_ou_motivo;   // Skipped message / Unsupported reason
};

// The hook changes the description before criar builds the machine, so its changes are part of the
// "before" state that the undo has to restore.
MaquinaDeTeste fabrica(std::function<void(MaquinaDeTeste&)> preparar = nullptr) {
  MaquinaDeTeste m("windows11-de-fabrica");
  if (preparar) preparar(m);
  return m;
}

// Runs each case on its own machine and checks what it answered and recorded; then the records go
// back through the change model and the machine must be as it was.
void rodar(const std::vector<Caso>& casos) {
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto pc = fabrica(c.preparar).criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    // What the apply side kept from the previous case belongs to another machine, so it is dropped
    // once the new platform is in place and before the action reads anything.
    esquecer_o_lado_de_aplicar();
    // Taken after the preparation and before the action; the undo is judged against this text.
    const std::string antes = retrato(*pc.maquina);
    auto e = executar(c.acao);
    EXPECT_EQ(e.r.status, c.status);
    EXPECT_EQ(e.mudancas, c.mudancas);
    if (c.erro) {
      // The answer is a result that holds an optional note, hence the double dereference: an
      // unexpected success prints its note, if it has one.
      ASSERT_FALSE(e.resposta) << (e.resposta && *e.resposta ? **e.resposta : "");
      EXPECT_EQ(e.resposta.error(), *c.erro);
    } else {
      ASSERT_TRUE(e.resposta) << e.resposta.error();
      EXPECT_EQ(*e.resposta, c.nota);
    }
    // The last field is compared only for Skipped and Unsupported, so a text put there in a row
    // with another status is not checked.
    if (c.status == ActionStatus::Skipped) {
      EXPECT_EQ(e.r.message, c.mensagem_ou_motivo);
    }
    if (c.status == ActionStatus::Unsupported) {
      EXPECT_EQ(e.r.unsupported_reason, c.mensagem_ou_motivo);
    }
    // Checked before the undo runs, so a change made without a record can't hide. Error rows,
    // which are Verified with no records, are left out here, but the comparison at the end still
    // covers them.
    if (c.mudancas.empty() && c.status != ActionStatus::Verified) {
      EXPECT_EQ(retrato(*pc.maquina), antes) << "nada devia mudar";
    }
    // The records go back as one list in the order they were made. An error here is a list of
    // messages, and the first is shown.
    auto desfeito = mudancas::reverter_mudanca(e.mudancas);
    ASSERT_TRUE(desfeito) << desfeito.error().front();
    EXPECT_EQ(retrato(*pc.maquina), antes);
  }
}

// Writes the element as text into the simulated boot store, so a case can start with "Yes" or
// "0x80000000" already set.
void boot(MaquinaDeTeste& m, std::string elemento, std::string valor) {
  m.valor(so::Raiz::HKLM, std::string(BOOT), std::move(elemento), texto(valor));
}

// A service that doesn't exist also gives false, so use this only for names the factory machine
// has.
bool em_execucao(sim::Maquina& m, std::string_view servico) {
  return m.consultar([&](const sim::EstadoDaMaquina& e) {
    for (const auto& s : e.servicos)
      if (sim::mesmo_nome(s.nome, servico)) return s.em_execucao;
    return false;
  });
}

// ---- Services, power plan, hibernation, memory and storage ----

TEST(AcoesDeServico, DesligaOServicoEOParaSemTocarNosCriticos) {
  // A critical service is recognised whatever its letter case ("rpcss"), but only by its whole
  // name, so "RpcSsExtra" passes that check and fails as nonexistent. A service key that can't be
  // read gives Skipped, not Unsupported: a failed read doesn't prove that the service is missing.
  rodar({
      {"serviço rodando", nullptr, acao::DisableService{"SysMain"}, ActionStatus::Verified,
       {mudancas::ServiceStartType{"SysMain", "auto"}}, std::nullopt, std::nullopt, ""},
      {"já desligado", nullptr, acao::DisableService{"MapsBroker"}, ActionStatus::AlreadyOptimized, {}, std::nullopt,
       std::nullopt, ""},
      {"crítico em outra caixa", nullptr, acao::DisableService{"rpcss"}, ActionStatus::Verified, {}, std::nullopt,
       "Serviço crítico bloqueado: rpcss", ""},
      {"nome que só começa como um crítico", nullptr, acao::DisableService{"RpcSsExtra"}, ActionStatus::Unsupported, {},
       std::nullopt, std::nullopt, "O serviço RpcSsExtra não existe neste Windows."},
      {"chave ilegível",
       [](MaquinaDeTeste& m) {
         m.falha("registro.existe_chave", "HKLM\\" + std::string(SERVICOS) + "Spooler", so::ERRO_ACESSO_NEGADO);
       },
       acao::DisableService{"Spooler"}, ActionStatus::Skipped, {}, std::nullopt, std::nullopt,
       "Não foi possível ler a configuração do serviço Spooler nesta máquina."},
  });
}

class ServicoNaMaquina : public PcDeAplicacao {};

TEST_F(ServicoNaMaquina, ServicoRodandoParaJaDesligadoNemEReconfiguradoNemParado) {
  auto e = executar(acao::DisableService{"SysMain"});
  ASSERT_TRUE(e.resposta) << e.resposta.error();
  EXPECT_EQ(e.r.before_value, "auto");
  EXPECT_EQ(e.r.after_value, "disabled");
  EXPECT_FALSE(em_execucao(*pc_.maquina, "SysMain"));

  // A service can be disabled and still running. The test makes that state by hand to show that
  // the action decides by the start type and leaves the running service alone.
  ASSERT_TRUE(pc_.maquina->mudar([](sim::EstadoDaMaquina& s) -> so::ResultadoDoSo<void> {
    for (auto& x : s.servicos)
      if (x.nome == "MapsBroker") x.em_execucao = true;
    return {};
  }));
  auto ja = executar(acao::DisableService{"MapsBroker"});
  EXPECT_EQ(ja.r.status, ActionStatus::AlreadyOptimized);
  EXPECT_TRUE(em_execucao(*pc_.maquina, "MapsBroker")) << "nem sc config nem sc stop";
}

TEST_F(ServicoNaMaquina, ServicoQueNaoRodavaNaoDeixaAvisoNoLog) {
  auto e = executar(acao::DisableService{"XblGameSave"});
  ASSERT_TRUE(e.resposta) << e.resposta.error();
  // Stopping a service that is already stopped must not be logged as a failure to stop.
  for (const auto& l : log()) EXPECT_EQ(l.find("não parou"), std::string::npos) << l;
}

TEST_F(ServicoNaMaquina, ConfiguradoSemConfirmarContinuaRegistradoParaOUndo) {
  // sc config runs, then the confirming read of the start type fails once.
  ajustes::MudancasDoAjuste m([&](const std::vector<ChangeRecord>&) -> Resultado<void> {
    falhar(sim::RegraDeFalha{"registro.ler", "HKLM\\" + std::string(SERVICOS) + "SysMain\\Start",
                             {sim::EfeitoDeFalha::Tipo::Codigo, so::ERRO_ACESSO_NEGADO, "", 0}, 1});
    return {};
  });
  const std::string antes = retrato(*pc_.maquina);
  auto e = executar(acao::DisableService{"SysMain"}, std::move(m));
  ASSERT_FALSE(e.resposta);
  EXPECT_NE(e.resposta.error().find("foi configurado, mas não deu para reler"), std::string::npos) << e.resposta.error();
  // The action reports an error, yet the record must stay: the service was already changed, and
  // without the record the undo could not bring "auto" back.
  ASSERT_EQ(e.mudancas, (std::vector<ChangeRecord>{mudancas::ServiceStartType{"SysMain", "auto"}}));
  ASSERT_TRUE(mudancas::reverter_mudanca(e.mudancas));
  EXPECT_EQ(retrato(*pc_.maquina), antes);
}

TEST(AcoesDeEnergiaEMemoria, HibernacaoCompressaoEArmazenamento) {
  const std::string energia = R"(SYSTEM\CurrentControlSet\Control\Power)";
  // The inner lambda holds its own copy of estado, since it runs later, when the machine is built.
  auto armazenamento = [](std::string estado) {
    return [estado](MaquinaDeTeste& m) { m.valor(so::Raiz::HKLM, R"(SIMULADO\ReservedStorage)", "State", texto(estado)); };
  };
  // The script runs without error but prints a word that is neither answer. The action must report
  // that it couldn't read the state, not take it for on or off.
  sim::EfeitoDeFalha talvez;
  talvez.tipo = sim::EfeitoDeFalha::Tipo::Saida;
  talvez.saida = "Talvez";
  // Type matters when reading: HibernateEnabled as DWORD 0 is off, but the text "1" is no answer
  // and gives Skipped. A reserved storage state of "Busy" is likewise an error with nothing
  // recorded.
  rodar({
      {"hibernação ligada", nullptr, acao::DisableHibernation{}, ActionStatus::Verified, {mudancas::Hibernation{true}},
       "Arquivo de hibernação removido.", std::nullopt, ""},
      {"hibernação desligada",
       [&](MaquinaDeTeste& m) { m.valor(so::Raiz::HKLM, energia, "HibernateEnabled", dword(0)); },
       acao::DisableHibernation{}, ActionStatus::AlreadyOptimized, {}, std::nullopt, std::nullopt, ""},
      {"hibernação gravada como texto",
       [&](MaquinaDeTeste& m) { m.valor(so::Raiz::HKLM, energia, "HibernateEnabled", texto("1")); },
       acao::DisableHibernation{}, ActionStatus::Skipped, {}, std::nullopt, std::nullopt,
       "Não foi possível ler se a hibernação está ligada nesta máquina."},
      {"compressão ligada", nullptr, acao::MemoryCompression{false}, ActionStatus::Verified,
       {mudancas::MemoryCompression{true}}, std::nullopt, std::nullopt, ""},
      {"compressão que o Windows não diz",
       [&](MaquinaDeTeste& m) { m.falha(sim::RegraDeFalha{"powershell.script", "setters.ler_compressao", talvez, 0}); },
       acao::MemoryCompression{false}, ActionStatus::Verified, {}, std::nullopt,
       "Não foi possível ler o estado da compressão de memória.", ""},
      {"armazenamento reservado ligado", nullptr, acao::ReservedStorage{false}, ActionStatus::Verified,
       {mudancas::ReservedStorage{true}}, "Espaço reservado devolvido ao disco.", std::nullopt, ""},
      {"armazenamento reservado em outro estado", armazenamento("Busy"), acao::ReservedStorage{false},
       ActionStatus::Verified, {}, std::nullopt, "Este Windows não tem Armazenamento Reservado.", ""},
  });
}

TEST(AcoesDeEnergiaEMemoria, HibernacaoMostraOsValoresDeAntesEDepois) {
  auto pc = fabrica().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  esquecer_o_lado_de_aplicar();
  auto e = executar(acao::DisableHibernation{});
  ASSERT_TRUE(e.resposta);
  EXPECT_EQ(e.r.before_value, "true");
  EXPECT_EQ(e.r.expected_value, "false");
  EXPECT_EQ(e.r.after_value, "false");
  // The second run finds nothing to do but still fills in both values, "false" before and after,
  // so the result can be shown like any other.
  auto de_novo = executar(acao::DisableHibernation{});
  EXPECT_EQ(de_novo.r.status, ActionStatus::AlreadyOptimized);
  EXPECT_EQ(de_novo.r.before_value, "false");
  EXPECT_EQ(de_novo.r.after_value, "false");
}

class PlanoQuelmo : public PcDeAplicacao {};

TEST_F(PlanoQuelmo, AtivaOPlanoEGuardaODeAntesSoQuandoTrocou) {
  const std::string antes = retrato(*pc_.maquina);
  auto e = executar(acao::PlanoQuelmo{});
  ASSERT_TRUE(e.resposta) << e.resposta.error();
  EXPECT_EQ(e.r.status, ActionStatus::Verified);
  // The copy of Balanced: the rows it already holds are counted, never written.
  EXPECT_EQ(*e.resposta, "Plano QUELMO ativo: 4 ajuste(s) aplicados e conferidos, 4 já estavam bons.");
  // The plan recorded is the one that was active before, as the undo needs to know where to
  // return.
  EXPECT_EQ(e.mudancas, (std::vector<ChangeRecord>{mudancas::PowerPlan{"381b4222-f694-41f0-9685-ff5bb260df2e"}}));
  EXPECT_EQ(ajustes::plano_quelmo_esta_ativo(), ajustes::PlanoQuelmoAtivo::Ativo);

  auto de_novo = executar(acao::PlanoQuelmo{});
  ASSERT_TRUE(de_novo.resposta) << de_novo.resposta.error();
  EXPECT_TRUE(de_novo.mudancas.empty()) << "o plano já ativo não volta para ele mesmo no undo";
  EXPECT_EQ(*de_novo.resposta, "Plano QUELMO ativo: 0 ajuste(s) aplicados e conferidos, 8 já estavam bons.");

  // Only the first run's records are undone; the second has none, so they are enough to return to
  // the start.
  ASSERT_TRUE(mudancas::reverter_mudanca(e.mudancas));
  EXPECT_EQ(retrato(*pc_.maquina), antes) << "o plano de antes volta e o do QUELMO sai";
}

// ---- Boot configuration ----

TEST(AcoesDeBoot, LimitesRelogioHipervisorEValores) {
  auto limites = [](MaquinaDeTeste& m) {
    boot(m, "numproc", "4");
    boot(m, "truncatememory", "0x80000000");
  };
  // Without elevation the boot configuration can't be read, and the rows that use this expect
  // Skipped: an unread value must not be taken for one already in order.
  auto sem_admin = [](MaquinaDeTeste& m) { m.elevado(false); };
  // Values are recorded in lower case ("Yes" becomes "yes") and compared without regard to case,
  // so "Legacy" already meets "legacy". A forced clock is removed even when it says No, because
  // the target is that the element is absent. An element that wasn't set is recorded as nullopt,
  // which tells the undo to delete it rather than write a value. An element off the list, such as
  // nx, is an error and nothing is recorded.
  rodar({
      {"dois limites", limites, acao::ClearBootLimits{}, ActionStatus::Verified,
       {mudancas::BootLimits{{{"numproc", "4"}, {"truncatememory", "0x80000000"}}}}, "2 limite(s) removido(s).",
       std::nullopt, ""},
      {"sem limites", nullptr, acao::ClearBootLimits{}, ActionStatus::AlreadyOptimized, {}, std::nullopt, std::nullopt,
       ""},
      {"configuração de boot ilegível não passa por limpa", sem_admin, acao::ClearBootLimits{}, ActionStatus::Skipped,
       {}, std::nullopt, std::nullopt,
       "Não foi possível ler os limites de inicialização (a configuração de boot só é lida como administrador). Nada "
       "foi mudado neles."},
      {"relógio forçado, impresso como Sim", [](MaquinaDeTeste& m) { boot(m, "useplatformclock", "Yes"); },
       acao::RemoveForcedPlatformClock{}, ActionStatus::Verified, {mudancas::BootLimits{{{"useplatformclock", "yes"}}}},
       "Relógio de plataforma forçado removido (estava em yes).", std::nullopt, ""},
      {"relógio forçado em No também sai", [](MaquinaDeTeste& m) { boot(m, "useplatformclock", "No"); },
       acao::RemoveForcedPlatformClock{}, ActionStatus::Verified, {mudancas::BootLimits{{{"useplatformclock", "no"}}}},
       "Relógio de plataforma forçado removido (estava em no).", std::nullopt, ""},
      {"relógio sem leitura", sem_admin, acao::RemoveForcedPlatformClock{}, ActionStatus::Skipped, {}, std::nullopt,
       std::nullopt,
       "Não foi possível ler o relógio de plataforma (a configuração de boot só é lida como administrador). Nada foi "
       "mudado nele."},
      {"hipervisor automático", nullptr, acao::DisableHypervisor{}, ActionStatus::Verified,
       {mudancas::BootLimits{{{"hypervisorlaunchtype", "auto"}}}},
       "Hipervisor desligado no boot — vale depois de reiniciar.", std::nullopt, ""},
      {"hipervisor sem leitura", sem_admin, acao::DisableHypervisor{}, ActionStatus::Skipped, {}, std::nullopt,
       std::nullopt, "Não foi possível ler como o hipervisor sobe no boot."},
      {"valor de boot que não estava posto", nullptr, acao::BootValor{"disabledynamictick", "yes"},
       ActionStatus::Verified, {mudancas::BootValor{"disabledynamictick", std::nullopt}}, std::nullopt, std::nullopt,
       ""},
      {"valor de boot já no alvo", [](MaquinaDeTeste& m) { boot(m, "tscsyncpolicy", "Legacy"); },
       acao::BootValor{"tscsyncpolicy", "legacy"}, ActionStatus::AlreadyOptimized, {}, std::nullopt, std::nullopt, ""},
      {"elemento fora da lista", nullptr, acao::BootValor{"nx", "AlwaysOff"}, ActionStatus::Verified, {}, std::nullopt,
       "nx não é um ajuste que o QUELMO faz.", ""},
      {"valor de boot sem leitura", sem_admin, acao::BootValor{"disabledynamictick", "yes"}, ActionStatus::Skipped, {},
       std::nullopt, std::nullopt, "Só dá para ler a configuração de boot como administrador."},
  });
}

TEST(AcoesDeBoot, ValorDeBootAusenteApareceComoPadrao) {
  auto pc = fabrica().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  esquecer_o_lado_de_aplicar();
  auto e = executar(acao::BootValor{"disabledynamictick", "yes"});
  ASSERT_TRUE(e.resposta) << e.resposta.error();
  // The element isn't set in the store, so the result shows a word for the default instead of an
  // empty text.
  EXPECT_EQ(e.r.before_value, "padrão");
  EXPECT_EQ(e.r.expected_value, "yes");
}

class LimitesDeBoot : public PcDeAplicacao {
 protected:
  // The limits must be in the description given to the base constructor, because the machine is
  // built from it before the test body runs.
  LimitesDeBoot() : PcDeAplicacao(fabrica([](MaquinaDeTeste& m) {
                      boot(m, "numproc", "4");
                      boot(m, "truncatememory", "0x80000000");
                    })) {}
};

TEST_F(LimitesDeBoot, RemocaoQueFalhaNoMeioGuardaOsLimitesJaRemovidos) {
  const std::string antes = retrato(*pc_.maquina);
  // Both limits go into one BootLimits record that grows: with one entry numproc is about to go,
  // with two truncatememory is next. Arming the failure at size 2 lets the first removal succeed
  // and makes the second fail.
  ajustes::MudancasDoAjuste m([&](const std::vector<ChangeRecord>& lista) -> Resultado<void> {
    const auto& b = std::get<mudancas::BootLimits>(lista.back());
    if (b.removed.size() == 2) ferramenta_falha_uma_vez("bcdedit.exe", "Acesso negado.\r\n");
    return {};
  });
  auto e = executar(acao::ClearBootLimits{}, std::move(m));
  ASSERT_FALSE(e.resposta);
  EXPECT_NE(e.resposta.error().find("Acesso negado."), std::string::npos) << e.resposta.error();
  // The entry for truncatememory was recorded ahead of its removal and is taken out again when
  // that fails, so the record names only what was really removed.
  EXPECT_EQ(e.mudancas, (std::vector<ChangeRecord>{mudancas::BootLimits{{{"numproc", "4"}}}}));
  ASSERT_TRUE(mudancas::reverter_mudanca(e.mudancas));
  EXPECT_EQ(retrato(*pc_.maquina), antes) << "o numproc removido volta";
}

// ---- Network ----

TEST(AcoesDeRede, ParametrosTcpEOffloads) {
  // Captures by value, because the returned function runs after nome and valor have gone out of
  // scope.
  auto tcp = [](std::string nome, std::string valor) {
    return [=](MaquinaDeTeste& m) { m.valor(so::Raiz::HKLM, R"(SIMULADO\TcpInternet)", nome, texto(valor)); };
  };
  // The current value must be one that the undo could write back: "3 000", with a space, can't be
  // stored, so the action skips before it changes anything. Letter case is ignored when comparing,
  // so "ctcp" meets "CTCP". When Windows refuses the change, the row expects Unsupported with the
  // tool's text and no record.
  rodar({
      {"TCP com outra caixa já está no alvo", tcp("CongestionProvider", "ctcp"),
       acao::RedeTcp{"CongestionProvider", "CTCP"}, ActionStatus::AlreadyOptimized, {}, std::nullopt, std::nullopt,
       ""},
      {"TCP trocado", nullptr, acao::RedeTcp{"InitialRto", "2000"}, ActionStatus::Verified,
       {mudancas::RedeTcp{"InitialRto", "3000"}}, std::nullopt, std::nullopt, ""},
      {"valor atual que o undo não conseguiria gravar", tcp("InitialRto", "3 000"), acao::RedeTcp{"InitialRto", "2000"},
       ActionStatus::Skipped, {}, std::nullopt, std::nullopt,
       "O valor atual do TCP InitialRto não pode ser guardado para o desfazer."},
      {"Windows que recusa a troca", [](MaquinaDeTeste& m) { m.elevado(false); },
       acao::RedeTcp{"CongestionProvider", "CTCP"}, ActionStatus::Unsupported, {}, std::nullopt, std::nullopt,
       "O Windows recusou mudar o TCP CongestionProvider: Set-NetTCPSetting : Acesso negado."},
      {"offload global", nullptr, acao::RedeOffload{"ReceiveSideScaling", "Disabled"}, ActionStatus::Verified,
       {mudancas::RedeOffload{"ReceiveSideScaling", "Enabled"}}, std::nullopt, std::nullopt, ""},
  });
}

TEST(AcoesDeRede, RecursoDasPlacasSoRegistraAsQueDesligaram) {
  // A value under the adapter's Recusa key makes the simulated adapter refuse to turn that feature
  // off.
  auto recusa = [](std::string placa) {
    return [placa](MaquinaDeTeste& m) {
      m.valor(so::Raiz::HKLM, "SIMULADO\\Placas\\" + placa + "\\Recusa", "Lso", texto("1"));
    };
  };
  // Replaces the factory machine's adapters, so that only the names given here can appear in the
  // note and the record.
  auto placas = [](std::vector<std::string> nomes) {
    return [nomes](MaquinaDeTeste& m) {
      m.com([nomes](sim::EstadoDaMaquina& e) {
        e.interfaces.clear();
        for (const auto& n : nomes) e.interfaces.push_back({n, 0, 0});
      });
    };
  };
  // One adapter that accepts is enough for Verified, and only those that accepted are recorded, so
  // the undo doesn't touch the others. Unsupported needs every adapter to refuse, and
  // AlreadyOptimized means that none had the feature on. A name such as "Rede $(Get-Date); x" must
  // reach the script as plain text, and one with quotes, which the undo would refuse, is reported
  // as refusing and left alone.
  rodar({
      {"duas placas, a segunda recusa", recusa("Wi-Fi"), acao::RedeAdaptador{"Lso"}, ActionStatus::Verified,
       {mudancas::RedeAdaptador{"Lso", {"Ethernet"}}}, "Lso desligado em Ethernet; Wi-Fi recusou.", std::nullopt, ""},
      {"todas recusam",
       [&](MaquinaDeTeste& m) {
         recusa("Wi-Fi")(m);
         recusa("Ethernet")(m);
       },
       acao::RedeAdaptador{"Lso"}, ActionStatus::Unsupported, {}, std::nullopt, std::nullopt,
       "Nenhuma placa de rede aceitou desligar o Lso."},
      {"nome com sinais de script é só um nome", placas({"Rede $(Get-Date); x"}), acao::RedeAdaptador{"Lso"},
       ActionStatus::Verified, {mudancas::RedeAdaptador{"Lso", {"Rede $(Get-Date); x"}}},
       "Lso desligado em Rede $(Get-Date); x. A internet pode ter caído por alguns segundos.", std::nullopt, ""},
      {"nome com aspas que o undo recusaria não é tocado", placas({"Ethernet", "Rede 'casa'"}),
       acao::RedeAdaptador{"ChecksumOffload"}, ActionStatus::Verified,
       {mudancas::RedeAdaptador{"ChecksumOffload", {"Ethernet"}}},
       "ChecksumOffload desligado em Ethernet; Rede 'casa' recusou.", std::nullopt, ""},
      {"nenhuma placa com o recurso ligado",
       [](MaquinaDeTeste& m) {
         // Both factory adapters start with the feature off, so there is nothing to change and no
         // adapter is named.
         for (std::string p : {"Ethernet", "Wi-Fi"})
           m.valor(so::Raiz::HKLM, "SIMULADO\\Placas\\" + p + "\\Recursos", "Lso", texto("Disabled"));
       },
       acao::RedeAdaptador{"Lso"}, ActionStatus::AlreadyOptimized, {}, std::nullopt, std::nullopt, ""},
  });
}

class RedeNaMaquina : public PcDeAplicacao {};

TEST_F(RedeNaMaquina, NagleGravaCadaInterfaceComOJornalAFrente) {
  std::vector<std::size_t> tamanhos;
  // Called once for each record added, with the whole list so far; keeping the sizes shows whether
  // records arrive one at a time or in a batch.
  ajustes::MudancasDoAjuste m([&](const std::vector<ChangeRecord>& lista) -> Resultado<void> {
    tamanhos.push_back(lista.size());
    return {};
  });
  auto e = executar(acao::DisableNagle{}, std::move(m));
  ASSERT_TRUE(e.resposta) << e.resposta.error();
  std::vector<std::string> gravados;
  for (const auto& c : e.mudancas) {
    const auto& r = std::get<mudancas::RegistryValue>(c);
    // Skips the common path and the backslash after it, which leaves "{guid} name". std::get
    // throws if a record is of another kind, so that also fails the test.
    gravados.push_back(r.path.substr(INTERFACES.size() + 1) + " " + r.name);
  }
  EXPECT_EQ(gravados, (std::vector<std::string>{"{6b2c0f41-8d3e-4a57-9c21-5e0f7a4b8d19} TcpAckFrequency",
                                                "{6b2c0f41-8d3e-4a57-9c21-5e0f7a4b8d19} TCPNoDelay",
                                                "{e1d7a352-0b94-4c6f-8e10-3a9d5c27f6b4} TcpAckFrequency",
                                                "{e1d7a352-0b94-4c6f-8e10-3a9d5c27f6b4} TCPNoDelay"}));
  // Two values on each of two interfaces give four records, each handed on by itself. A failure in
  // the middle would leave the earlier writes recorded.
  EXPECT_EQ(tamanhos, (std::vector<std::size_t>{1, 2, 3, 4}));
}

TEST_F(RedeNaMaquina, EconomiaDeEnergiaSoNasPlacasFisicas) {
  auto e = executar(acao::NicPowerSaving{});
  ASSERT_TRUE(e.resposta) << e.resposta.error();
  ASSERT_EQ(e.mudancas.size(), 1u) << "o minipor WAN e o adaptador virtual ficam de fora";
  // Entry 0000 of the network adapter class is the one expected to change.
  EXPECT_EQ(std::get<mudancas::RegistryValue>(e.mudancas[0]).path,
            R"(SYSTEM\CurrentControlSet\Control\Class\{4d36e972-e325-11ce-bfc1-08002be10318}\0000)");
}

// ---- Graphics, accessibility and windowed games ----

TEST(AcoesGraficas, PlacaDeVideoTeclasEJanelas) {
  // Adds an integrated Intel card to the PCI tree; naming its driver service, igfx, is what marks
  // it as a display device here.
  auto intel = [](MaquinaDeTeste& m) {
    m.valor(so::Raiz::HKLM, std::string(PCI) + R"(\VEN_8086&DEV_A780&SUBSYS_86941043&REV_04\3&11583659&0&10)", "Service",
            texto("igfx"));
  };
  // The second card already has DisableDynamicPstate at 1, so the action must count and record
  // only the first.
  auto segunda_nvidia = [](MaquinaDeTeste& m) {
    const std::string k = std::string(CLASSE_DE_VIDEO) + "\\0001";
    m.valor(so::Raiz::HKLM, k, "ProviderName", texto("NVIDIA"));
    m.valor(so::Raiz::HKLM, k, "DisableDynamicPstate", dword(1));
  };
  auto sem_nvidia = [](MaquinaDeTeste& m) {
    m.valor(so::Raiz::HKLM, std::string(CLASSE_DE_VIDEO) + "\\0000", "ProviderName", texto("Advanced Micro Devices, Inc."));
  };
  // Takes the whole registry value and not just a text, so that the same Flags can be tried as a
  // string and as a DWORD.
  auto aderencia = [](so::ValorDoRegistro v) {
    return [v](MaquinaDeTeste& m) { m.valor(so::Raiz::HKCU, R"(Control Panel\Accessibility\StickyKeys)", "Flags", v); };
  };
  // The NVIDIA instance already has its Interrupt Management key; the Intel one has none of the three.
  auto msi = [](std::string_view instancia, std::uint32_t chaves_novas) {
    return mudancas::RegistryValue{"HKLM", std::string(PCI) + "\\" + std::string(instancia) + std::string(MSI),
                                   "MSISupported", mudancas::PreviousValue::absent_key(chaves_novas)};
  };
  const std::string sticky = R"(Control Panel\Accessibility\StickyKeys)";
  // The MSI records come in the order of the device ids, VEN_10DE before VEN_8086, and the USB
  // controller in the same tree gets none. Flags must be text to count: "511" is on, while a DWORD
  // 511 is treated as not on. Build 19045 is Windows 10, where the windowed games option doesn't
  // exist, so that row is skipped.
  rodar({
      {"placa NVIDIA sem MSI", nullptr, acao::GpuMsiMode{}, ActionStatus::Verified, {msi(NVIDIA, 1)}, std::nullopt,
       std::nullopt, ""},
      {"integrada Intel e NVIDIA; o USB fica", intel, acao::GpuMsiMode{}, ActionStatus::Verified,
       {msi(NVIDIA, 1), msi(R"(VEN_8086&DEV_A780&SUBSYS_86941043&REV_04\3&11583659&0&10)", 3)}, std::nullopt, std::nullopt,
       ""},
      {"duas NVIDIA, uma já fixa", segunda_nvidia, acao::ClockMaximoDaPlaca{}, ActionStatus::Verified,
       {mudancas::RegistryValue{"HKLM", std::string(CLASSE_DE_VIDEO) + "\\0000", "DisableDynamicPstate",
                                mudancas::PreviousValue::absent()}},
       "Clock fixo gravado em 1 placa(s) NVIDIA. Vale depois de reiniciar.", std::nullopt, ""},
      {"sem placa NVIDIA", sem_nvidia, acao::ClockMaximoDaPlaca{}, ActionStatus::Unsupported, {}, std::nullopt,
       std::nullopt, "Não há placa NVIDIA neste PC."},
      {"teclas de aderência ligadas", aderencia(texto("511")), acao::AccessibilityKeysOff{}, ActionStatus::Verified,
       {mudancas::RegistryValue{"HKCU", sticky, "Flags", mudancas::PreviousValue::de_texto("511")}},
       "Teclas de Aderência desligada(s).", std::nullopt, ""},
      {"flags em DWORD nunca contam como ligadas", aderencia(dword(511)), acao::AccessibilityKeysOff{},
       ActionStatus::AlreadyOptimized, {}, std::nullopt, std::nullopt, ""},
      {"janelas no Windows 10",
       [](MaquinaDeTeste& m) {
         m.valor(so::Raiz::HKLM, R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)", "CurrentBuildNumber", texto("19045"));
       },
       acao::JanelasVazezevdas{}, ActionStatus::Skipped, {}, std::nullopt, std::nullopt,
       "Esta opção só existe no Windows 11."},
  });
}

TEST(AcoesGraficas, TeclaComBitZeroGravaONumeroSemEle) {
  auto pc = fabrica([](MaquinaDeTeste& m) {
              m.valor(so::Raiz::HKCU, R"(Control Panel\Accessibility\StickyKeys)", "Flags", texto("511"));
            }).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  esquecer_o_lado_de_aplicar();
  ASSERT_TRUE(executar(ajustes::acao::AccessibilityKeysOff{}).resposta);
  // 511 is 0x1FF; clearing bit 0 leaves 510 and keeps the other eight bits, which hold the user's
  // other choices for the keys.
  EXPECT_EQ(ajustes::ler_flags_da_tecla(R"(Control Panel\Accessibility\StickyKeys)"), 510u);
}

// The value is a list of "name=value;" entries shared with other settings. The action drops its
// own old entry, keeps the rest and adds its entry at the end: "SwapEffectUpgradeEnable=0;
// AutoHDREnable=1" loses the first part and the space, gains the missing semicolon and ends with
// SwapEffectUpgradeEnable=1.
TEST(AcoesGraficas, JanelasVazezevdasMantemAsOutrasEntradas) {
  struct Caso {
    std::optional<std::string> antes;
    std::string depois;
  };
  for (const auto& c : {Caso{"VRROptimizeEnable=0;", "VRROptimizeEnable=0;SwapEffectUpgradeEnable=1;"},
                        Caso{std::nullopt, "SwapEffectUpgradeEnable=1;"}, Caso{"", "SwapEffectUpgradeEnable=1;"},
                        Caso{"SwapEffectUpgradeEnable=0; AutoHDREnable=1", "AutoHDREnable=1;SwapEffectUpgradeEnable=1;"}}) {
    SCOPED_TRACE(c.antes.value_or("<sem valor>"));
    auto pc = fabrica([&](MaquinaDeTeste& m) {
                // A missing value and an empty one are different starting points: both end with
                // the same text, but the undo must delete the value in one case and write the
                // empty text back in the other.
                if (c.antes)
                  m.valor(so::Raiz::HKCU, std::string(ajustes::CHAVE_DAS_PREFERENCIAS_DE_GPU),
                          std::string(ajustes::VALOR_DAS_PREFERENCIAS_DE_GPU), texto(*c.antes));
              }).criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    esquecer_o_lado_de_aplicar();
    const std::string antes = retrato(*pc.maquina);
    auto e = executar(ajustes::acao::JanelasVazezevdas{});
    ASSERT_TRUE(e.resposta) << e.resposta.error();
    EXPECT_EQ(*e.resposta, "Ligada. Vale a partir da próxima vez que o jogo abrir.");
    // Reads the machine's state directly and not through the action's own reader, so a mistake
    // shared by its reading and writing can't hide.
    const auto gravado = pc.maquina->consultar([](const sim::EstadoDaMaquina& s) {
      const auto* v = valor_na(s, so::Raiz::HKCU, ajustes::CHAVE_DAS_PREFERENCIAS_DE_GPU,
                               ajustes::VALOR_DAS_PREFERENCIAS_DE_GPU);
      // A value that is missing gives "<sem valor>", which tells it apart from one that is there
      // but empty or not text.
      return v ? sim::texto_do_valor(*v).value_or("") : std::string("<sem valor>");
    });
    EXPECT_EQ(gravado, c.depois);
    ASSERT_TRUE(mudancas::reverter_mudanca(e.mudancas));
    // The comparison covers the whole machine, so it also catches a key created for the value and
    // left behind by the undo.
    EXPECT_EQ(retrato(*pc.maquina), antes);
  }
}

}  // namespace
}  // namespace quelmo::teste
