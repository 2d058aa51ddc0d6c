// Reading each action and each row against the machine.
#include <gtest/gtest.h>

#include <functional>

#include "ajustes/estado_do_ajuste.hpp"
#include "ajustes/leituras.hpp"
#include "ambiente_de_leitura.hpp"

namespace quelmo::ajustes {
namespace {

namespace tl = quelmo::teste;

using mudancas::PreviousValue;
using tl::BOOT;
using tl::dword;
using tl::MaquinaDeTeste;
using tl::PcDeLeitura;
using tl::Raiz;
using tl::texto;

// Gives a new description on each call, so a change made for one case can't reach the next.
MaquinaDeTeste de_fabrica() { return MaquinaDeTeste("windows11-de-fabrica"); }

TEST(ValoresDoRegistro, IguaisSoNoMesmoTipoEValor) {
  struct Caso {
    PreviousValue a, b;
    bool iguais;
  };
  // The text "0" differs from the DWORD 0, and "00" from "0", so nothing is converted before
  // comparing. A missing value is not the same as a missing key, but two missing keys are equal
  // whatever number absent_key was given.
  const std::vector<Caso> casos = {
      {PreviousValue::de_dword(0), PreviousValue::de_dword(0), true},
      {PreviousValue::de_dword(0), PreviousValue::de_dword(1), false},
      {PreviousValue::de_texto("0"), PreviousValue::de_dword(0), false},
      {PreviousValue::de_texto("0"), PreviousValue::de_texto("0"), true},
      {PreviousValue::de_texto("0"), PreviousValue::de_texto("00"), false},
      {PreviousValue::de_binario({1, 2}), PreviousValue::de_binario({1, 2}), true},
      {PreviousValue::de_binario({1, 2}), PreviousValue::de_binario({1}), false},
      {PreviousValue::absent(), PreviousValue::absent(), true},
      {PreviousValue::absent(), PreviousValue::absent_key(), false},
      {PreviousValue::absent_key(), PreviousValue::absent_key(3), true},
  };
  // The rows have no names, so the index tells which one failed.
  for (std::size_t i = 0; i < casos.size(); ++i)
    EXPECT_EQ(valores_do_registro_iguais(casos[i].a, casos[i].b), casos[i].iguais) << "caso " << i;
}

TEST(EstadoDoAjuste, JuntaAsLeiturasDasAcoes) {
  using E = EstadoDaAcao;
  using S = OptimizationState;
  // The rows fix an order of precedence. Diferente wins over NaoLeu, since one known difference is
  // enough to offer the tweak. NaoLeu wins over JaNoAlvo, since an unread action can't be claimed
  // as done. JaNoAlvo wins over NaoSeAplica. With no action that applies, or no actions at all,
  // the tweak is Unavailable.
  const std::vector<std::pair<std::vector<E>, S>> casos = {
      {{E::Diferente, E::NaoLeu}, S::Available},   {{E::NaoLeu, E::JaNoAlvo}, S::Unknown},
      {{E::JaNoAlvo, E::NaoSeAplica}, S::AlreadyOptimal}, {{E::NaoSeAplica, E::NaoSeAplica}, S::Unavailable},
      {{}, S::Unavailable},                        {{E::JaNoAlvo, E::Diferente}, S::Available},
  };
  for (const auto& [estados, esperado] : casos) EXPECT_EQ(juntar_estados(estados), esperado);
}

// One action read against one machine. The name goes into the trace, as the loop below runs all
// the rows inside a single test.
struct CasoDeAcao {
  std::string nome;
  // Changes the factory machine in place before it is started; an empty body means that the row
  // expects its result from the factory state itself.
  std::function<void(MaquinaDeTeste&)> montar;
  OptimizationAction acao;
  EstadoDaAcao esperado;
};

// A string_view doesn't convert to std::string by itself, hence the explicit std::string(MOUSE) in
// the rows that pass it to valor().
constexpr std::string_view MOUSE = "Control Panel\\Mouse";
constexpr std::string_view MOUCLASS = "SYSTEM\\CurrentControlSet\\Services\\mouclass\\Parameters";

// tl::sem_chave takes a machine and returns the changed one. This moves m through it and back, so
// a row can delete a key in place like its other changes.
void sem(MaquinaDeTeste& m, Raiz r, std::string chave) { m = tl::sem_chave(std::move(m), r, std::move(chave)); }

TEST(EstadoDaAcao, CadaTipoLidoContraAMaquina) {
  // Shared by the first rows: the target is the text "0", so the same zero stored as a DWORD
  // counts as different.
  const acao::Registry velocidade{"HKCU", MOUSE, "MouseSpeed", dado::Text{"0"}};
  // Lives under a service's key. If the service itself is missing, the action doesn't apply; if
  // the service is there without the value, the state is merely different.
  const acao::Registry fila{"HKLM", MOUCLASS, "MouseDataQueueSize", dado::Dword{30}};
  // Most groups pair the factory reading with a machine changed in one respect. Failed readings
  // have rows of their own: a refused registry read, a bcdedit that won't start and a refused
  // script must give NaoLeu, never "already at the target" or "doesn't apply".
  const std::vector<CasoDeAcao> casos = {
      {"texto no alvo", [](MaquinaDeTeste& m) { m.valor(Raiz::HKCU, std::string(MOUSE), "MouseSpeed", texto("0")); },
       velocidade, EstadoDaAcao::JaNoAlvo},
      {"DWORD 0 não é o texto 0",
       [](MaquinaDeTeste& m) { m.valor(Raiz::HKCU, std::string(MOUSE), "MouseSpeed", dword(0)); }, velocidade,
       EstadoDaAcao::Diferente},
      {"valor ausente é diferente", [](MaquinaDeTeste&) {}, velocidade, EstadoDaAcao::Diferente},
      {"leitura negada não se lê",
       [](MaquinaDeTeste& m) { m.falha("registro.ler", "HKCU\\Control Panel\\Mouse\\MouseSpeed", so::ERRO_ACESSO_NEGADO); },
       velocidade, EstadoDaAcao::NaoLeu},
      {"chave de serviço que este Windows não tem",
       [](MaquinaDeTeste& m) { sem(m, Raiz::HKLM, "SYSTEM\\CurrentControlSet\\Services\\mouclass"); }, fila,
       EstadoDaAcao::NaoSeAplica},
      {"chave de serviço presente", [](MaquinaDeTeste&) {}, fila, EstadoDaAcao::Diferente},
      {"serviço desativado",
       [](MaquinaDeTeste& m) { m.valor(Raiz::HKLM, "SYSTEM\\CurrentControlSet\\Services\\SysMain", "Start", dword(4)); },
       acao::DisableService{"SysMain"}, EstadoDaAcao::JaNoAlvo},
      {"serviço automático", [](MaquinaDeTeste&) {}, acao::DisableService{"SysMain"}, EstadoDaAcao::Diferente},
      {"serviço que não existe", [](MaquinaDeTeste&) {}, acao::DisableService{"Fax"}, EstadoDaAcao::NaoSeAplica},
      {"serviço de driver não se lê como desativável",
       [](MaquinaDeTeste&) {}, acao::DisableService{"mouclass"}, EstadoDaAcao::NaoLeu},
      {"Nagle sem interfaces",
       [](MaquinaDeTeste& m) { sem(m, Raiz::HKLM, std::string(CHAVE_DAS_INTERFACES)); }, acao::DisableNagle{},
       EstadoDaAcao::NaoSeAplica},
      {"Nagle com interface sem TCPNoDelay",
       [](MaquinaDeTeste& m) {
         // Both interfaces get TcpAckFrequency and neither gets TCPNoDelay, so one value of the
         // two is not enough to count as off.
         for (std::string i : {"{6b2c0f41-8d3e-4a57-9c21-5e0f7a4b8d19}", "{e1d7a352-0b94-4c6f-8e10-3a9d5c27f6b4}"})
           m.valor(Raiz::HKLM, std::string(CHAVE_DAS_INTERFACES) + "\\" + i, "TcpAckFrequency", dword(1));
       },
       acao::DisableNagle{}, EstadoDaAcao::Diferente},
      {"Nagle desligado em todas as interfaces",
       [](MaquinaDeTeste& m) {
         // Here both interfaces hold both values, which is what the action needs to be at its
         // target. One left out would turn the result back to Diferente.
         for (std::string i : {"{6b2c0f41-8d3e-4a57-9c21-5e0f7a4b8d19}", "{e1d7a352-0b94-4c6f-8e10-3a9d5c27f6b4}"}) {
           m.valor(Raiz::HKLM, std::string(CHAVE_DAS_INTERFACES) + "\\" + i, "TcpAckFrequency", dword(1));
           m.valor(Raiz::HKLM, std::string(CHAVE_DAS_INTERFACES) + "\\" + i, "TCPNoDelay", dword(1));
         }
       },
       acao::DisableNagle{}, EstadoDaAcao::JaNoAlvo},
      {"hibernação ligada", [](MaquinaDeTeste&) {}, acao::DisableHibernation{}, EstadoDaAcao::Diferente},
      {"hibernação sem valor",
       [](MaquinaDeTeste& m) { sem(m, Raiz::HKLM, "SYSTEM\\CurrentControlSet\\Control\\Power"); },
       acao::DisableHibernation{}, EstadoDaAcao::JaNoAlvo},
      {"hibernação como texto não se lê",
       [](MaquinaDeTeste& m) {
         // A value of the wrong type is unreadable, not absent. The row before it removes the key
         // and gets JaNoAlvo, so treating this text as absent would wrongly report hibernation as
         // off.
         m.valor(Raiz::HKLM, "SYSTEM\\CurrentControlSet\\Control\\Power", "HibernateEnabled", texto("1"));
       },
       acao::DisableHibernation{}, EstadoDaAcao::NaoLeu},
      {"limite de boot gravado",
       [](MaquinaDeTeste& m) { m.valor(Raiz::HKLM, std::string(BOOT), "numproc", texto("2")); },
       acao::ClearBootLimits{}, EstadoDaAcao::Diferente},
      {"sem limite de boot", [](MaquinaDeTeste&) {}, acao::ClearBootLimits{}, EstadoDaAcao::JaNoAlvo},
      {"bcdedit que falha não passa por sem limite",
       [](MaquinaDeTeste& m) { m.falha("processo.iniciar", "bcdedit.exe", so::ERRO_ACESSO_NEGADO); },
       acao::ClearBootLimits{}, EstadoDaAcao::NaoLeu},
      {"relógio forçado",
       [](MaquinaDeTeste& m) { m.valor(Raiz::HKLM, std::string(BOOT), "useplatformclock", texto("No")); },
       acao::RemoveForcedPlatformClock{}, EstadoDaAcao::Diferente},
      {"relógio não forçado", [](MaquinaDeTeste&) {}, acao::RemoveForcedPlatformClock{}, EstadoDaAcao::JaNoAlvo},
      {"relógio com bcdedit que falha",
       [](MaquinaDeTeste& m) { m.falha("processo.iniciar", "bcdedit.exe", so::ERRO_ACESSO_NEGADO); },
       acao::RemoveForcedPlatformClock{}, EstadoDaAcao::NaoLeu},
      {"hipervisor automático", [](MaquinaDeTeste&) {}, acao::DisableHypervisor{}, EstadoDaAcao::Diferente},
      {"hipervisor desligado",
       [](MaquinaDeTeste& m) { m.valor(Raiz::HKLM, std::string(BOOT), "hypervisorlaunchtype", texto("Off")); },
       acao::DisableHypervisor{}, EstadoDaAcao::JaNoAlvo},
      {"valor de boot ausente", [](MaquinaDeTeste&) {}, acao::BootValor{"disabledynamictick", "yes"},
       EstadoDaAcao::Diferente},
      {"valor de boot impresso em português",
       [](MaquinaDeTeste& m) { m.valor(Raiz::HKLM, std::string(BOOT), "disabledynamictick", texto("Yes")); },
       acao::BootValor{"disabledynamictick", "yes"}, EstadoDaAcao::JaNoAlvo},
      {"valor de boot por palavra",
       [](MaquinaDeTeste& m) { m.valor(Raiz::HKLM, std::string(BOOT), "tscsyncpolicy", texto("Legacy")); },
       acao::BootValor{"tscsyncpolicy", "legacy"}, EstadoDaAcao::JaNoAlvo},
      {"teclas de acessibilidade de fábrica desligadas", [](MaquinaDeTeste&) {}, acao::AccessibilityKeysOff{},
       EstadoDaAcao::JaNoAlvo},
      {"aderência ligada",
       [](MaquinaDeTeste& m) {
         // The flags are stored as text, and one of the accessibility features being on is enough
         // to make the whole action different.
         m.valor(Raiz::HKCU, "Control Panel\\Accessibility\\StickyKeys", "Flags", texto("511"));
       },
       acao::AccessibilityKeysOff{}, EstadoDaAcao::Diferente},
      {"janelas no Windows 11 sem a entrada", [](MaquinaDeTeste&) {}, acao::JanelasVazezevdas{},
       EstadoDaAcao::Diferente},
      {"janelas com a entrada em 1",
       [](MaquinaDeTeste& m) {
         // One registry text holds several settings split by semicolons. The wanted one is second
         // and has blanks around its equals sign, so the reading must split and trim instead of
         // searching for an exact piece.
         m.valor(Raiz::HKCU, std::string(CHAVE_DAS_PREFERENCIAS_DE_GPU), std::string(VALOR_DAS_PREFERENCIAS_DE_GPU),
                 texto("VRROptimizeEnable=0; SwapEffectUpgradeEnable = 1;"));
       },
       acao::JanelasVazezevdas{}, EstadoDaAcao::JaNoAlvo},
      {"janelas no Windows 10",
       [](MaquinaDeTeste& m) {
         // Build 19045 is Windows 10, and Windows 11 starts at 22000. The build is stored as text,
         // as Windows does.
         m.valor(Raiz::HKLM, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentBuildNumber", texto("19045"));
       },
       acao::JanelasVazezevdas{}, EstadoDaAcao::NaoSeAplica},
      {"clock de placa NVIDIA solto", [](MaquinaDeTeste&) {}, acao::ClockMaximoDaPlaca{}, EstadoDaAcao::Diferente},
      {"sem placa NVIDIA",
       [](MaquinaDeTeste& m) {
         // The vendor comes from the driver's provider name, so changing that one value makes the
         // NVIDIA action not apply.
         m.valor(Raiz::HKLM, std::string(so::CHAVE_DA_CLASSE_DE_VIDEO) + "\\0000", "ProviderName", texto("Intel"));
       },
       acao::ClockMaximoDaPlaca{}, EstadoDaAcao::NaoSeAplica},
      {"MSI da placa de vídeo desligado", [](MaquinaDeTeste&) {}, acao::GpuMsiMode{}, EstadoDaAcao::Diferente},
      {"sem placa de vídeo conhecida",
       [](MaquinaDeTeste& m) { sem(m, Raiz::HKLM, "SYSTEM\\CurrentControlSet\\Enum\\PCI"); }, acao::GpuMsiMode{},
       EstadoDaAcao::NaoSeAplica},
      {"placa de rede que dorme", [](MaquinaDeTeste&) {}, acao::NicPowerSaving{}, EstadoDaAcao::Diferente},
      {"placa de rede acordada",
       [](MaquinaDeTeste& m) {
         // Changes the first adapter's value alone; with the rest as from the factory, that is
         // enough for the action to be at its target.
         m.valor(Raiz::HKLM, std::string(CHAVE_DAS_PLACAS_DE_REDE) + "\\0000", "PnPCapabilities", dword(24));
       },
       acao::NicPowerSaving{}, EstadoDaAcao::JaNoAlvo},
      {"TCP de fábrica", [](MaquinaDeTeste&) {}, acao::RedeTcp{"CongestionProvider", "CTCP"}, EstadoDaAcao::Diferente},
      {"TCP já no alvo", [](MaquinaDeTeste&) {}, acao::RedeTcp{"MinRto", "300"}, EstadoDaAcao::JaNoAlvo},
      {"TCP que o Windows não informa",
       [](MaquinaDeTeste& m) { m.falha("powershell.script", "ajustes.ler_tcp", so::ERRO_ACESSO_NEGADO); },
       acao::RedeTcp{"MinRto", "300"}, EstadoDaAcao::NaoLeu},
      {"offload global ligado", [](MaquinaDeTeste&) {}, acao::RedeOffload{"ReceiveSideScaling", "Disabled"},
       EstadoDaAcao::Diferente},
      {"offload comparado sem caixa", [](MaquinaDeTeste&) {}, acao::RedeOffload{"ReceiveSideScaling", "enabled"},
       EstadoDaAcao::JaNoAlvo},
      {"placas com LSO ligado", [](MaquinaDeTeste&) {}, acao::RedeAdaptador{"Lso"}, EstadoDaAcao::Diferente},
      {"placas com checksum desligado",
       [](MaquinaDeTeste& m) {
         // Both adapters are set, as the action speaks for the adapters together and not for a
         // chosen one.
         for (std::string p : {"Ethernet", "Wi-Fi"})
           m.valor(Raiz::HKLM, "SIMULADO\\Placas\\" + p + "\\Recursos", "ChecksumOffload", texto("Disabled"));
       },
       acao::RedeAdaptador{"ChecksumOffload"}, EstadoDaAcao::JaNoAlvo},
      {"compressão de memória ligada", [](MaquinaDeTeste&) {}, acao::MemoryCompression{false}, EstadoDaAcao::Diferente},
      {"armazenamento reservado ligado", [](MaquinaDeTeste&) {}, acao::ReservedStorage{false}, EstadoDaAcao::Diferente},
      {"armazenamento reservado em uso",
       [](MaquinaDeTeste& m) { m.valor(Raiz::HKLM, "SIMULADO\\ReservedStorage", "State", texto("InUse")); },
       acao::ReservedStorage{false}, EstadoDaAcao::NaoSeAplica},
      {"plano do produto ainda não existe", [](MaquinaDeTeste&) {}, acao::PlanoQuelmo{}, EstadoDaAcao::Diferente},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Each row starts again from the factory machine, so the order of the rows doesn't matter.
    auto m = de_fabrica();
    // Must come before the next line, which moves m into the running machine; a later change to m
    // would reach nothing.
    c.montar(m);
    // estado_da_acao receives just the action and finds the machine through the environment that
    // pc sets up, so pc has to be alive during the call.
    PcDeLeitura pc(std::move(m));
    EXPECT_EQ(estado_da_acao(c.acao), c.esperado);
  }
}

TEST(EstadoDaAcao, LeituraQueExigeAdministradorDaDiferenteSemLer) {
  // Not elevated, bcdedit would be refused: such a reading must not pass for "nothing to do".
  PcDeLeitura pc(de_fabrica().elevado(false).valor(Raiz::HKLM, std::string(BOOT), "hypervisorlaunchtype", texto("Off")));
  // The hypervisor is already off and no boot limit or forced clock is set, so with elevation the
  // first three would read JaNoAlvo, as in the rows above. Without it they come out as Diferente,
  // which keeps the tweak on offer.
  for (const OptimizationAction& a :
       std::vector<OptimizationAction>{acao::ClearBootLimits{}, acao::RemoveForcedPlatformClock{},
                                       acao::DisableHypervisor{}, acao::ReservedStorage{false},
                                       acao::BootValor{"useplatformtick", "yes"}})
    EXPECT_EQ(estado_da_acao(a), EstadoDaAcao::Diferente) << forma_de_depuracao(a);
}

TEST(EstadoDoAjuste, HistoricoRequisitoEAcoes) {
  {
    // The blocks limit how long each machine lives: one is gone before the next is set up.
    PcDeLeitura pc(de_fabrica());
    const auto* mouse = achar_ajuste("mouse_precision_off");
    // An empty history, so the state comes from the machine alone.
    EXPECT_EQ(estado_do_ajuste(*mouse, {}), OptimizationState::Available);
    // In the history it is Applied even though Windows does not hold its values.
    EXPECT_EQ(estado_do_ajuste(*mouse, {tl::entrada("mouse_precision_off")}), OptimizationState::Applied);
    // This and the next line are the baseline for the blocks below, where a single change to the
    // same machine turns each of these two tweaks Unavailable.
    EXPECT_EQ(estado_do_ajuste(*achar_ajuste("gpu_hardware_scheduling"), {}), OptimizationState::Available);
    EXPECT_EQ(estado_do_ajuste(*achar_ajuste("disable_sysmain"), {}), OptimizationState::Available);
  }
  {
    PcDeLeitura pc(tl::sem_chave(de_fabrica(), Raiz::HKLM,
                                    "SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers\\FeatureSetUsage"));
    // With the key gone, the driver model version can't be known, so the tweak's requirement is
    // not met, whatever its own registry value says.
    EXPECT_EQ(estado_do_ajuste(*achar_ajuste("gpu_hardware_scheduling"), {}), OptimizationState::Unavailable);
  }
  {
    PcDeLeitura pc(de_fabrica().valor(Raiz::HKLM, "SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers\\FeatureSetUsage",
                                   "WddmVersion_Max", dword(2600)));
    // The version is present but 2600 is too low, so the requirement compares the number and
    // doesn't settle for its being there.
    EXPECT_EQ(estado_do_ajuste(*achar_ajuste("gpu_hardware_scheduling"), {}), OptimizationState::Unavailable);
  }
  {
    // The disk kind cannot be read: not known is not an SSD.
    PcDeLeitura pc(de_fabrica().falha("powershell.script", "cim.midia_do_disco*", so::ERRO_ACESSO_NEGADO));
    // Compare with the baseline above, where the disk can be read and the same tweak is Available.
    EXPECT_EQ(estado_do_ajuste(*achar_ajuste("disable_sysmain"), {}), OptimizationState::Unavailable);
  }
  {
    // Only service keys this Windows lacks: nothing to act on.
    auto m = tl::sem_chave(de_fabrica(), Raiz::HKLM, "SYSTEM\\CurrentControlSet\\Services\\mouclass");
    // Both the mouse and the keyboard service must go: with one left, its action would still apply
    // and the joined state would not be Unavailable.
    PcDeLeitura pc(tl::sem_chave(std::move(m), Raiz::HKLM, "SYSTEM\\CurrentControlSet\\Services\\kbdclass"));
    EXPECT_EQ(estado_do_ajuste(*achar_ajuste("fila_de_entrada_curta"), {}), OptimizationState::Unavailable);
  }
  {
    // The value that is at its target gives JaNoAlvo and the refused one NaoLeu, which join to
    // Unknown. Reporting AlreadyOptimal would vouch for a value that was never read.
    PcDeLeitura pc(de_fabrica().falha("registro.ler", "HKCU\\Software\\Microsoft\\GameBar\\AllowAutoGameMode",
                                   so::ERRO_ACESSO_NEGADO)
                       .valor(Raiz::HKCU, "Software\\Microsoft\\GameBar", "AutoGameModeEnabled", dword(1)));
    // One action at its target, the other unreadable.
    EXPECT_EQ(estado_do_ajuste(*achar_ajuste("windows_game_mode_on"), {}), OptimizationState::Unknown);
  }
}

TEST(LeiturasDoBoot, PalavrasDoBcdeditEmVariasLinguas) {
  // Blanks around the word, its case and its accents must not matter, and numbers count too. An
  // unknown word or an empty text gives nullopt and not "no", so a language the list lacks isn't
  // mistaken for a setting turned off.
  const std::vector<std::pair<std::string, std::optional<std::string>>> casos = {
      {"Yes", "yes"}, {" sim ", "yes"}, {"Sí", "yes"}, {"OUI", "yes"}, {"1", "yes"}, {"true", "yes"},
      {"Não", "no"},  {"nein", "no"},   {"0", "no"},   {"Off", "no"},  {"talvez", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [t, esperado] : casos) EXPECT_EQ(interpretar_sim_ou_nao(t), esperado) << t;
}

TEST(LeiturasDoBoot, LinhasDoBcdeditEmPortugues) {
  // Three boot values are set, of which two are limits. All of them are read back through the
  // output of bcdedit, not from the registry.
  PcDeLeitura pc(de_fabrica()
                     .valor(Raiz::HKLM, std::string(BOOT), "useplatformclock", texto("Yes"))
                     .valor(Raiz::HKLM, std::string(BOOT), "numproc", texto("4"))
                     .valor(Raiz::HKLM, std::string(BOOT), "truncatememory", texto("0x100000000")));
  // Stored as "Yes", read as "yes": the reading is brought to one form, so callers compare against
  // a single word.
  EXPECT_EQ(ler_relogio_de_plataforma(), "yes");
  // Not set by this test, so the value is the factory one.
  EXPECT_EQ(ler_tipo_do_hipervisor(), "auto");
  auto limites = ler_limites_de_boot_lidos();
  // The list comes wrapped, so a failed reading stays apart from an empty list. This and the size
  // check guard the indexing that follows.
  ASSERT_TRUE(limites);
  // useplatformclock is set as well but is not a limit, so it must not be counted.
  ASSERT_EQ(limites->size(), 2u);
  // The limits are expected in a fixed order, numproc before truncatememory.
  EXPECT_EQ((*limites)[0].nome, "numproc");
  EXPECT_EQ((*limites)[0].valor, "4");
  EXPECT_EQ((*limites)[1].nome, "truncatememory");
  // An absent value is an alternative of its own in the variant, so it can't be confused with an
  // empty text.
  EXPECT_TRUE(std::holds_alternative<BootAusente>(ler_valor_de_boot_lido("disabledynamictick")));
  // std::get throws if the variant holds anything but a text, so a failed or absent reading fails
  // the test here too.
  EXPECT_EQ(std::get<std::string>(ler_valor_de_boot_lido("useplatformclock")), "yes");
}

}  // namespace
}  // namespace quelmo::ajustes
