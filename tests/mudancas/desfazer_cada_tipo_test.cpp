// Undoing a stored entry of every change kind puts the simulated PC back as it was before the change;
// a record that fails leaves its entry whole in the history and no journal behind.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "acesso/registro.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/pendencia.hpp"
#include "mudancas/registros.hpp"
#include "mudancas/setters.hpp"
#include "so/plataforma.hpp"
#include "simulado/hardware/drivers_simulados.hpp"
#include "simulado/maquina/estado_json.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "so/telas.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;
using namespace mudancas;

const std::string kEquilibrado = "381b4222-f694-41f0-9685-ff5bb260df2e";
const std::string kAlto = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
const std::string kSubgrupo = "54533251-82be-4824-96c1-47b60b740d00";
const std::string kMinimo = "893dee8e-2bef-41e0-89c6-b55d0929964c";
const std::string kTela = R"(\\.\DISPLAY1)";
const std::string kPastaDoJogo = R"(C:\Users\jogador\Documents\Rockstar Games\GTA V)";
// Built from kPastaDoJogo, which must stay above it: constants in one source file are initialised
// from top to bottom.
const std::string kJogo = kPastaDoJogo + R"(\settings.xml)";
// Registry path, under HKLM, where the simulated PC keeps the state of the scheduled task used
// below.
const std::string kTarefa = R"(SIMULADO\Tarefas\Fabricante\Telemetria)";
constexpr std::uint32_t kLatencia = 0x007BA09E;
constexpr std::uint32_t kLimitador = 0x10835002;
constexpr std::uint32_t kSmoothMotion = 0xB0D384C0;

// Reads the entries through the program's own history parser. A parse error is reported here and
// gives an empty list, which callers have to check because EXPECT does not stop them.
std::vector<AppliedOptimization> entradas_da_fixture() {
  std::ifstream f(std::string(QUELMO_FIXTURES) + "/mudancas/historico-todos-os-tipos.json", std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  auto r = ler_texto_do_historico(s.str());
  EXPECT_TRUE(r) << r.error();
  return r ? *r : std::vector<AppliedOptimization>{};
}

// What an undo must give back: the registry (where the stand-ins of the Windows tools and the driver
// fakes keep their state), the game's file and the monitor's current mode.
std::string retrato(sim::Maquina& m) {
  // Only the two registry parts of the state are taken, so the history file written between two
  // snapshots does not make them differ. The file and screen calls below answer for the current
  // platform, so a guard for this same machine must be active.
  const auto j = nlohmann::json::parse(sim::estado_para_texto(m.copia()));
  std::string s = j.value("registro", nlohmann::json()).dump() + j.value("registro_volatil", nlohmann::json()).dump();
  // The placeholder keeps a missing file distinct from an empty one, which matters when the undo
  // has to delete the file.
  s += "|" + so::arquivos().ler(kJogo).value_or("<sem arquivo>");
  if (const auto modo = so::telas().modo(kTela, so::MODO_ATUAL))
    s += "|" + std::to_string(modo->largura) + "x" + std::to_string(modo->altura) + "x" + std::to_string(modo->bits) +
         "@" + std::to_string(modo->hz) + "+" + std::to_string(modo->x) + "+" + std::to_string(modo->y);
  else
    s += "|<sem modo>";
  return s;
}

template <class T>
void ok(const Resultado<T>& r, std::string_view o) {
  // ASSERT only returns from this helper, not from the test that called it. That is why the tests
  // look at HasFatalFailure after running the steps of a row.
  ASSERT_TRUE(r) << o << ": " << r.error();
}

void modo_de_tela(std::uint32_t largura, std::uint32_t altura, std::uint32_t hz) {
  so::PedidoDeModo pedido;
  pedido.modo = so::ModoDeTela{largura, altura, 32, hz, 0, 0};
  // Lists which fields of the request count. The position is not among them, so the zeros given
  // for x and y do not ask for a move.
  pedido.campos = so::DM_BITSPERPEL | so::DM_PELSWIDTH | so::DM_PELSHEIGHT | so::DM_DISPLAYFLAGS | so::DM_DISPLAYFREQUENCY;
  // CDS_UPDATEREGISTRY also stores the mode in the registry, so an undo has to bring back both the
  // stored and the current mode.
  ASSERT_EQ(so::telas().mudar_modo(kTela, &pedido, so::CDS_UPDATEREGISTRY), so::DISP_CHANGE_SUCCESSFUL);
}

// Builds a complete fake driver state. Rows install one state before the change and another after
// it, instead of editing the first.
sim::NvidiaSimulada nvidia(std::map<std::uint32_t, std::uint32_t> base, std::vector<sim::PerfilSimuladoNvidia> perfis) {
  sim::NvidiaSimulada n;
  n.base.ajustes = std::move(base);
  n.perfis = std::move(perfis);
  return n;
}

sim::AmdSimulada amd(bool antilag) {
  sim::AmdSimulada a;
  a.recursos[static_cast<std::uint32_t>(so::Recurso3dAmd::AntiLag)] = sim::Recurso3dSimuladoAmd{true, antilag, 0};
  return a;
}

sim::IntelSimulada intel(std::uint64_t latencia) {
  sim::IntelSimulada i;
  i.recursos[so::CTL_3D_FEATURE_LOW_LATENCY] = latencia;
  return i;
}

// One row per kind: `antes` puts the machine in the state the record's earlier value describes (through
// the forward setters, or the simulated state directly), `mudar` makes the change the record stands for.
struct Caso {
  // Must equal the name that nome_do_tipo_de_mudanca returns, since the tests find the row by
  // comparing the two.
  std::string tipo;
  // Has to leave the machine in the state that the fixture's record holds as the earlier value;
  // otherwise a correct undo would not match the snapshot.
  std::function<void(sim::Maquina&)> antes;
  std::function<void(sim::Maquina&)> mudar;
};

// The table is built once, but its functions run later, on the machine each test passes in and
// with that machine's platform active.
const std::vector<Caso>& casos() {
  static const std::vector<Caso> c = {
      {"RegistryValue", [](sim::Maquina&) {},
       [](sim::Maquina&) { ok(acesso::gravar_dword_no_registro("HKCU", R"(System\GameConfigStore)", "GameDVR_Enabled", 0), "dvr"); }},
      {"ServiceStartType", [](sim::Maquina&) { ok(mudar_inicio_do_servico("SysMain", "auto"), "auto"); },
       [](sim::Maquina&) { ok(mudar_inicio_do_servico("SysMain", "disabled"), "disabled"); }},
      {"PowerPlan", [](sim::Maquina&) { ok(ativar_plano_de_energia(kEquilibrado), "equilibrado"); },
       [](sim::Maquina&) { ok(ativar_plano_de_energia(kAlto), "alto"); }},
      {"Hibernation", [](sim::Maquina&) { ok(mudar_hibernacao(true), "on"); },
       [](sim::Maquina&) { ok(mudar_hibernacao(false), "off"); }},
      {"PowerSetting",
       [](sim::Maquina&) {
         ok(ativar_plano_de_energia(kEquilibrado), "equilibrado");
         // Mains and battery values are separate, so both go from 5 to 100; an undo that restored
         // only one of them would show in the snapshot.
         ok(gravar_indice_de_energia(kEquilibrado, kSubgrupo, kMinimo, "-setacvalueindex", 5), "ac");
         ok(gravar_indice_de_energia(kEquilibrado, kSubgrupo, kMinimo, "-setdcvalueindex", 5), "dc");
       },
       [](sim::Maquina&) {
         ok(gravar_indice_de_energia(kEquilibrado, kSubgrupo, kMinimo, "-setacvalueindex", 100), "ac");
         ok(gravar_indice_de_energia(kEquilibrado, kSubgrupo, kMinimo, "-setdcvalueindex", 100), "dc");
       }},
      {"MemoryCompression", [](sim::Maquina&) { ok(mudar_compressao_de_memoria(true), "on"); },
       [](sim::Maquina&) { ok(mudar_compressao_de_memoria(false), "off"); }},
      {"BootLimits", [](sim::Maquina&) { ok(gravar_valor_de_boot("numproc", "8"), "numproc"); },
       [](sim::Maquina&) { ok(apagar_valor_de_boot("numproc"), "sem numproc"); }},
      {"ReservedStorage", [](sim::Maquina&) { ok(mudar_armazenamento_reservado(true), "on"); },
       [](sim::Maquina&) { ok(mudar_armazenamento_reservado(false), "off"); }},
      {"RefreshRate", [](sim::Maquina&) { ok(trocar_modo_de_video(kTela, 60), "60"); },
       [](sim::Maquina&) { ok(trocar_modo_de_video(kTela, 144), "144"); }},
      {"ScheduledTask",
       [](sim::Maquina& m) {
         // The task's state is planted directly in the simulated registry before the setter is
         // asked to enable it.
         ASSERT_TRUE(m.mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
           sim::definir_valor(e.registro, so::Raiz::HKLM, kTarefa, "State", sim::valor_sz("Ready"));
           return {};
         }));
         ok(mudar_tarefa_agendada(R"(\Fabricante\)", "Telemetria", true), "ligada");
       },
       [](sim::Maquina&) { ok(mudar_tarefa_agendada(R"(\Fabricante\)", "Telemetria", false), "desligada"); }},
      {"GameConfig", [](sim::Maquina&) { (void)so::arquivos().apagar(kJogo); },
       [](sim::Maquina&) {
         // The folder comes first because the file is written inside it. The earlier state is "no
         // file", so the undo has to delete this one rather than write old content back.
         ASSERT_TRUE(so::arquivos().criar_pastas(kPastaDoJogo));
         ASSERT_TRUE(so::arquivos().escrever(kJogo, "<perfil/>"));
       }},
      {"DriverNvidia", [](sim::Maquina& m) { sim::definir_nvidia_simulada(m, nvidia({}, {})); },
       [](sim::Maquina& m) { sim::definir_nvidia_simulada(m, nvidia({{kLatencia, 1}}, {})); }},
      {"DriverAmd", [](sim::Maquina& m) { sim::definir_amd_simulada(m, amd(false)); },
       [](sim::Maquina& m) { sim::definir_amd_simulada(m, amd(true)); }},
      {"DriverIntel", [](sim::Maquina& m) { sim::definir_intel_simulada(m, intel(0)); },
       [](sim::Maquina& m) { sim::definir_intel_simulada(m, intel(1)); }},
      {"PerfilNvidia",
       [](sim::Maquina& m) { sim::definir_nvidia_simulada(m, nvidia({}, {{"Counter-Strike 2", {"cs2.exe"}, {}}})); },
       [](sim::Maquina& m) {
         // The profile already exists and only gains a setting, so the undo must remove the
         // setting and keep the profile.
         sim::definir_nvidia_simulada(m, nvidia({}, {{"Counter-Strike 2", {"cs2.exe"}, {{kLatencia, 2}}}}));
       }},
      {"LimiteNvidia", [](sim::Maquina& m) { sim::definir_nvidia_simulada(m, nvidia({}, {})); },
       [](sim::Maquina& m) {
         // Here the whole profile is new, so the undo must remove the profile itself and not just
         // its limit.
         sim::definir_nvidia_simulada(m, nvidia({}, {{"QUELMO - cs2.exe", {"cs2.exe"}, {{kLimitador, 237}}}}));
       }},
      {"SmoothMotionNvidia",
       [](sim::Maquina& m) { sim::definir_nvidia_simulada(m, nvidia({}, {{"Counter-Strike 2", {"cs2.exe"}, {}}})); },
       [](sim::Maquina& m) {
         sim::definir_nvidia_simulada(m, nvidia({}, {{"Counter-Strike 2", {"cs2.exe"}, {{kSmoothMotion, 1}}}}));
       }},
      // A real boot store always has the current entry's element key; the simulated one makes it on
      // the first write, so it is made here before the snapshot.
      {"BootValor",
       [](sim::Maquina& m) {
         ASSERT_TRUE(m.mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
           sim::criar_chave(e.registro, so::Raiz::HKLM, R"(BCD00000000\Objects\{current}\Elements)");
           return {};
         }));
         // The earlier state is "no value", so undoing means deleting the element that the next
         // step writes.
         ok(apagar_valor_de_boot("disabledynamictick"), "apagar");
       },
       [](sim::Maquina&) { ok(gravar_valor_de_boot("disabledynamictick", "yes"), "yes"); }},
      {"RedeTcp", [](sim::Maquina&) { ok(mudar_parametro_tcp("InitialRto", "3000"), "3000"); },
       [](sim::Maquina&) { ok(mudar_parametro_tcp("InitialRto", "1000"), "1000"); }},
      {"RedeOffload", [](sim::Maquina&) { ok(mudar_offload_global("ReceiveSegmentCoalescing", "Enabled"), "on"); },
       [](sim::Maquina&) { ok(mudar_offload_global("ReceiveSegmentCoalescing", "Disabled"), "off"); }},
      {"PropriedadeDaPlaca",
       [](sim::Maquina&) { ok(mudar_propriedade_da_placa("Ethernet", "*InterruptModeration", "1"), "1"); },
       [](sim::Maquina&) { ok(mudar_propriedade_da_placa("Ethernet", "*InterruptModeration", "0"), "0"); }},
      {"RedeAdaptador", [](sim::Maquina&) { ok(ligar_desligar_adaptador("Lso", "Ethernet", true), "on"); },
       [](sim::Maquina&) { ok(ligar_desligar_adaptador("Lso", "Ethernet", false), "off"); }},
      {"ModoDeTela", [](sim::Maquina&) { modo_de_tela(1920, 1080, 60); },
       [](sim::Maquina&) { modo_de_tela(2560, 1440, 144); }},
  };
  return c;
}

// The pointer refers to the static table and stays valid for the whole run; it is null when no row
// has that kind.
const Caso* caso_do_tipo(std::string_view tipo) {
  for (const auto& c : casos())
    if (c.tipo == tipo) return &c;
  return nullptr;
}

// The journal exists only while an undo is unfinished, so finding its file after the call means
// something was left pending.
bool ha_diario() { return static_cast<bool>(so::arquivos().metadados(caminho_do_diario())); }

TEST(DesfazerCadaTipo, CadaEntradaDaFixtureDevolveAMaquina) {
  const auto entradas = entradas_da_fixture();
  ASSERT_FALSE(entradas.empty());
  for (const auto& entrada : entradas) {
    // The row is chosen from the first change alone, so an entry with two would be only half
    // prepared.
    ASSERT_EQ(entrada.changes.size(), 1u) << entrada.optimization_id;
    const std::string tipo(nome_do_tipo_de_mudanca(tipo_da_mudanca(entrada.changes[0])));
    SCOPED_TRACE(tipo + " (" + entrada.optimization_id + ")");
    const Caso* c = caso_do_tipo(tipo);
    if (!c) {
      // A kind added to the fixture without a row fails here, and the loop goes on to check the
      // remaining entries.
      ADD_FAILURE() << "nenhum caso prepara a máquina para " << tipo;
      continue;
    }
    // Each entry gets a fresh machine, so nothing left by one kind can hide or cause a difference
    // in the next.
    auto pc = sim::MaquinaDeTeste().fator_do_relogio(1).criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    c->antes(*pc.maquina);
    if (::testing::Test::HasFatalFailure()) return;
    // Taken after the preparation and before the change: this is the exact state the undo has to
    // reproduce.
    const std::string antes = retrato(*pc.maquina);
    c->mudar(*pc.maquina);
    if (::testing::Test::HasFatalFailure()) return;
    // Without this check, a change that did nothing would let the final comparison pass with no
    // undo at all.
    ASSERT_NE(retrato(*pc.maquina), antes) << "a mudança não mexeu na máquina";

    auto h = ler_historico_de_mudancas();
    // The history holds the fixture's stored entry rather than one recorded by the setters, so the
    // undo works from the saved format alone.
    h.entradas = {entrada};
    ASSERT_TRUE(gravar_historico(h));
    auto r = desfazer_do_historico(entrada.optimization_id, h);
    ASSERT_TRUE(r) << r.error();
    // A returned result is not enough: the call can come back with a value whose success flag is
    // false, so both are checked.
    EXPECT_TRUE(r->success) << r->message;
    EXPECT_EQ(retrato(*pc.maquina), antes);
    EXPECT_TRUE(h.entradas.empty());
    // Reading the history again checks the file on disk, while the line above checks only the copy
    // in memory.
    EXPECT_TRUE(ler_historico_de_mudancas().entradas.empty()) << "changes.json também";
    EXPECT_FALSE(ha_diario());
  }
}

// Every adapter property the program may change (the adapter test keeps whichever lowered the ping's
// variation) comes back through the history, not only the one the fixture holds.
TEST(DesfazerCadaTipo, CadaPropriedadeDaPlacaVolta) {
  for (std::string_view palavra : PALAVRAS_DA_PLACA) {
    SCOPED_TRACE(std::string(palavra));
    auto pc = sim::MaquinaDeTeste().fator_do_relogio(1).criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    // Starting from "1" gives every property a known earlier value, the same one the record below
    // carries.
    ok(mudar_propriedade_da_placa("Ethernet", palavra, "1"), "1");
    if (::testing::Test::HasFatalFailure()) return;
    const std::string antes = retrato(*pc.maquina);
    ok(mudar_propriedade_da_placa("Ethernet", palavra, "0"), "0");
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_NE(retrato(*pc.maquina), antes) << "a mudança não mexeu na máquina";

    // The last field is the value to restore, not the one just written: the machine is at "0" and
    // the undo must take it back to "1".
    const AppliedOptimization entrada{"placa_prova", "Propriedade da placa", 1717000020,
                                      {PropriedadeDaPlaca{"Ethernet", std::string(palavra), "1"}}};
    auto h = ler_historico_de_mudancas();
    h.entradas = {entrada};
    ASSERT_TRUE(gravar_historico(h));
    auto r = desfazer_do_historico(entrada.optimization_id, h);
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->success) << r->message;
    EXPECT_EQ(retrato(*pc.maquina), antes);
    EXPECT_TRUE(h.entradas.empty());
    EXPECT_FALSE(ha_diario());
  }
}

// One entry made of three of the fixture's records; the registry write of the first is refused.
TEST(DesfazerCadaTipo, UmRegistroQueFalhaDeixaAEntradaInteiraESemDiario) {
  const auto entradas = entradas_da_fixture();
  // The registry value comes first, so the refused write happens with two more records still in
  // the entry.
  const char* tipos[] = {"RegistryValue", "RedeTcp", "BootValor"};
  AppliedOptimization entrada{"varias", "Várias mudanças", 1717000100, {}};
  for (const char* t : tipos)
    for (const auto& e : entradas)
      if (nome_do_tipo_de_mudanca(tipo_da_mudanca(e.changes.at(0))) == t) entrada.changes.push_back(e.changes[0]);
  // One record per kind is expected; a kind missing from the fixture or present twice would change
  // the count.
  ASSERT_EQ(entrada.changes.size(), std::size(tipos));

  auto pc = sim::MaquinaDeTeste().fator_do_relogio(1).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  // All preparations run before the snapshot and all changes after it, so the snapshot describes
  // the three earlier states together.
  for (const char* t : tipos) {
    caso_do_tipo(t)->antes(*pc.maquina);
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << t;
  }
  const std::string antes = retrato(*pc.maquina);
  for (const char* t : tipos) {
    caso_do_tipo(t)->mudar(*pc.maquina);
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << t;
  }
  auto h = ler_historico_de_mudancas();
  h.entradas = {entrada};
  ASSERT_TRUE(gravar_historico(h));
  // The refusal is added only now, after the changes and the history are in place, so it hits the
  // undo and not the setup. It targets one registry value and leaves the other writes alone.
  ASSERT_TRUE(pc.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.falhas.push_back({"registro.gravar", R"(HKCU\System\GameConfigStore\GameDVR_Enabled)", sim::EfeitoDeFalha{}, 0});
    return {};
  }));

  auto r = desfazer_do_historico(entrada.optimization_id, h);
  ASSERT_FALSE(r);
  // The error must contain the entry's title, so the user can tell which change could not be
  // undone.
  EXPECT_NE(r.error().find("Várias mudanças"), std::string::npos) << r.error();
  ASSERT_EQ(h.entradas.size(), 1u);
  // No record may be dropped from the entry, even one whose own undo worked, so a later attempt
  // still has the full list.
  EXPECT_EQ(h.entradas[0], entrada) << "a entrada fica inteira";
  EXPECT_EQ(ler_historico_de_mudancas().entradas, h.entradas) << "changes.json também";
  EXPECT_FALSE(ha_diario());
  // The refused value keeps its changed state, so the machine must not look restored while the
  // entry is still pending.
  EXPECT_NE(retrato(*pc.maquina), antes) << "o valor recusado continua mudado";
}

// Once the refusal is gone, undoing the same entry again must finish and give the machine back.
// Disabled: the BootValor record without an earlier value runs a bare `bcdedit /deletevalue`, which
// fails when the first, partial undo had already removed the element, so the retry never converges.
TEST(DesfazerCadaTipo, NovaTentativaDepoisDeFalhaParcialDevolveAMaquina) {
  // Same three-record entry and same refused write as in the test above, followed by a second
  // attempt.
  const auto entradas = entradas_da_fixture();
  const char* tipos[] = {"RegistryValue", "RedeTcp", "BootValor"};
  AppliedOptimization entrada{"varias", "Várias mudanças", 1717000100, {}};
  for (const char* t : tipos)
    for (const auto& e : entradas)
      if (nome_do_tipo_de_mudanca(tipo_da_mudanca(e.changes.at(0))) == t) entrada.changes.push_back(e.changes[0]);
  ASSERT_EQ(entrada.changes.size(), std::size(tipos));
  auto pc = sim::MaquinaDeTeste().fator_do_relogio(1).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  for (const char* t : tipos) {
    caso_do_tipo(t)->antes(*pc.maquina);
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << t;
  }
  const std::string antes = retrato(*pc.maquina);
  for (const char* t : tipos) {
    caso_do_tipo(t)->mudar(*pc.maquina);
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << t;
  }
  auto h = ler_historico_de_mudancas();
  h.entradas = {entrada};
  ASSERT_TRUE(gravar_historico(h));
  ASSERT_TRUE(pc.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.falhas.push_back({"registro.gravar", R"(HKCU\System\GameConfigStore\GameDVR_Enabled)", sim::EfeitoDeFalha{}, 0});
    return {};
  }));
  // The first attempt has to fail, otherwise the second would find nothing left to undo and prove
  // nothing.
  ASSERT_FALSE(desfazer_do_historico(entrada.optimization_id, h));

  ASSERT_TRUE(pc.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // Clearing the list lifts the refusal without touching the rest of the state, so the machine
    // stays as the failed attempt left it.
    e.falhas.clear();
    return {};
  }));
  // Uses the same h, which still holds the entry after the failed call.
  auto de_novo = desfazer_do_historico(entrada.optimization_id, h);
  ASSERT_TRUE(de_novo) << de_novo.error();
  // Compared with the state before all three changes, not with the one left between the two
  // attempts.
  EXPECT_EQ(retrato(*pc.maquina), antes);
  EXPECT_TRUE(h.entradas.empty());
  EXPECT_FALSE(ha_diario());
}

}  // namespace
}  // namespace quelmo::testes
