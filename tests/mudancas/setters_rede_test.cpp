// Network and scheduled-task setters through their PowerShell scripts on the simulated PC: inputs
// checked before any script, quotes doubled, a script that matches nothing failing, the task's state
// read before it is changed.
#include <gtest/gtest.h>

#include "mudancas/setters.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/estado_json.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;
using namespace mudancas;

// Serialises the registry alone, copied into an otherwise empty state. Two of these texts can then
// be compared to show that nothing in the registry moved, without differences elsewhere in the
// machine, such as its list of adapters, getting in the way.
std::string registro_de(sim::Maquina& m) {
  return m.consultar([](const sim::EstadoDaMaquina& e) {
    sim::EstadoDaMaquina so_o_registro;
    so_o_registro.registro = e.registro;
    return sim::estado_para_texto(so_o_registro);
  });
}

// Reads below HKLM. An absent value gives nullopt, so comparing the result with a string fails
// cleanly instead of dereferencing null.
std::optional<std::string> texto(sim::Maquina& m, const std::string& chave, const std::string& nome) {
  return m.consultar([&](const sim::EstadoDaMaquina& e) -> std::optional<std::string> {
    const auto* v = sim::ler_valor(e.registro, so::Raiz::HKLM, chave, nome);
    return v ? sim::texto_do_valor(*v) : std::nullopt;
  });
}

// Turns any Resultado into text so that setters with different result types share one kind of
// check. An unexpected success shows up as "(sucesso)" in the failure output, and error() is not
// called on it.
template <class T>
std::string erro_de_rede(const Resultado<T>& r) {
  return r ? std::string("(sucesso)") : r.error();
}

// Holds a plain apostrophe and U+2019. PowerShell accepts both as single quotes, so a script that
// doubled just the plain one would have its string ended early by the other.
constexpr std::string_view kPlaca = "Ethernet 'Casa' \u2019";

// The adapter has to be added to the model before criar, because the setters fail when no adapter
// matches the name.
sim::MaquinaPronta maquina_com_placa(sim::MaquinaDeTeste b = sim::MaquinaDeTeste()) {
  return b.com([](sim::EstadoDaMaquina& e) { e.interfaces.push_back({std::string(kPlaca), 1000, 1000}); })
      .criar();
}

TEST(ParametrosDeRede, NomeEValorConferidos) {
  struct Caso {
    std::string_view nome, valor, esperado;
  };
  // 33 characters, one above the longest value accepted; the case with its first 32 passes. The
  // cases hold views into this string, so it has to outlive them.
  const std::string longo(33, 'a');
  // An empty esperado means accepted. Names are matched with their exact case, so minrto is
  // refused, and ReceiveSideScaling is not in the TCP list used here. Values with a dot, a minus
  // sign or a semicolon are refused, as is an empty one.
  const Caso casos[] = {
      {"MinRto", "300", ""},
      {"MinRto", std::string_view(longo).substr(0, 32), ""},
      {"minrto", "300", "minrto não é um ajuste que o QUELMO faz."},
      {"ReceiveSideScaling", "Enabled", "ReceiveSideScaling não é um ajuste que o QUELMO faz."},
      {"MinRto", longo, "O valor de MinRto no histórico não é válido."},
      {"MinRto", "", "O valor de MinRto no histórico não é válido."},
      {"MinRto", "3.5", "O valor de MinRto no histórico não é válido."},
      {"MinRto", "-1", "O valor de MinRto no histórico não é válido."},
      {"MinRto", "1;Stop-Computer", "O valor de MinRto no histórico não é válido."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.nome) + "=" + std::string(c.valor));
    auto r = validar_parametro_de_rede(PARAMETROS_TCP, c.nome, c.valor);
    EXPECT_EQ(r ? "" : r.error(), c.esperado);
  }
}

// TCP, offload, an adapter property and an adapter feature: changed, read in the model, and put back
// to the registry as it was. The adapter's name carries two kinds of single quote.
TEST(SettersDeRede, MudadosEDeVolta) {
  auto pc = maquina_com_placa();
  so::GuardaDePlataforma guarda(pc.plataforma);
  // Taken before the first change, as the reference for the comparison at the end.
  const std::string antes = registro_de(*pc.maquina);
  ASSERT_TRUE(mudar_parametro_tcp("CongestionProvider", "BBR2"));
  ASSERT_TRUE(mudar_offload_global("ReceiveSegmentCoalescing", "Disabled"));
  auto p = mudar_propriedade_da_placa(kPlaca, "*InterruptModeration", "0");
  ASSERT_TRUE(p) << p.error();
  auto a = ligar_desligar_adaptador("Lso", kPlaca, false);
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(texto(*pc.maquina, R"(SIMULADO\TcpInternet)", "CongestionProvider"), "BBR2");
  EXPECT_EQ(texto(*pc.maquina, R"(SIMULADO\Placas\)" + std::string(kPlaca) + R"(\Propriedades)",
                  "*InterruptModeration"),
            "0");
  EXPECT_EQ(texto(*pc.maquina, R"(SIMULADO\Placas\)" + std::string(kPlaca) + R"(\Recursos)", "Lso"), "Disabled");
  // The undo passes literal values, so the final comparison holds only if these are the ones the
  // simulated PC starts with.
  ASSERT_TRUE(mudar_parametro_tcp("CongestionProvider", "CUBIC"));
  ASSERT_TRUE(mudar_offload_global("ReceiveSegmentCoalescing", "Enabled"));
  ASSERT_TRUE(mudar_propriedade_da_placa(kPlaca, "*InterruptModeration", "1"));
  ASSERT_TRUE(ligar_desligar_adaptador("Lso", kPlaca, true));
  // Comparing the whole registry also catches a leftover value that checks of single values would
  // miss.
  EXPECT_EQ(registro_de(*pc.maquina), antes);
}

// Without a matching adapter the cmdlets alone would report success over an empty pipeline.
TEST(SettersDeRede, PlacaQueNaoExisteFalha) {
  auto pc = maquina_com_placa();
  so::GuardaDePlataforma guarda(pc.plataforma);
  const std::string antes = registro_de(*pc.maquina);
  EXPECT_EQ(erro_de_rede(mudar_propriedade_da_placa("Wi-Fi", "*EEE", "0")),
            "Não encontrei a placa de rede Wi-Fi com a propriedade *EEE. Nada foi alterado.");
  // The existing adapter's name begins with this text but goes on with a space and U+2019. The
  // match has to be on the full name, so this fails like a name that is not there at all.
  EXPECT_EQ(erro_de_rede(ligar_desligar_adaptador("ChecksumOffload", "Ethernet 'Casa'", true)),
            "Não encontrei a placa de rede Ethernet 'Casa'. Nada foi alterado.");
  EXPECT_EQ(registro_de(*pc.maquina), antes);
}

TEST(SettersDeRede, PalavrasForaDaListaNaoViramScript) {
  // Starting powershell.exe would fail with access denied. The specific messages below can
  // therefore come only from checks made before a script is run.
  auto pc = sim::MaquinaDeTeste().falha("processo.iniciar", "powershell.exe", so::ERRO_ACESSO_NEGADO).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  EXPECT_EQ(erro_de_rede(mudar_propriedade_da_placa("Ethernet", "*SpeedDuplex", "0")),
            "*SpeedDuplex não é uma propriedade que o QUELMO muda.");
  // The value holds a quote that would close the script's string. Values are refused outright
  // here, whereas an adapter name with quotes is accepted and has them doubled.
  EXPECT_EQ(erro_de_rede(mudar_propriedade_da_placa("Ethernet", "*EEE", "0'; Stop-Computer; '")),
            "O valor de *EEE não é válido.");
  EXPECT_EQ(erro_de_rede(ligar_desligar_adaptador("Rsc", "Ethernet", true)), "Rsc não é um recurso que o QUELMO muda.");
  // MinRto passes validation against the TCP list, but the offload setter has a list of its own
  // and does not take it.
  EXPECT_EQ(erro_de_rede(mudar_offload_global("MinRto", "300")), "MinRto não é um ajuste que o QUELMO faz.");
  // A line break in the adapter's name is refused, and the message shows it as a backslash and an
  // n, so the error stays on one line.
  EXPECT_EQ(erro_de_rede(mudar_propriedade_da_placa("Eth\nernet", "*EEE", "0")),
            "O nome da placa de rede Eth\\nernet não é válido.");
}

// ---- Scheduled tasks ----

const std::string kTarefas = R"(SIMULADO\Tarefas)";

sim::MaquinaDeTeste com_tarefa(std::string pasta, std::string nome, std::string estado) {
  sim::MaquinaDeTeste b;
  b.valor(so::Raiz::HKLM, kTarefas + pasta + nome, "State", sim::valor_sz(estado));
  return b;
}

// The record carries what was there: a task already disabled is recorded as disabled, so its undo
// leaves it disabled.
TEST(TarefasAgendadas, EstadoAnteriorLidoAntesDeMudar) {
  // estado is the task's state at the start, ligar the request, anterior the flag the record
  // should carry, and depois the state expected in the model.
  struct Caso {
    const char* estado;
    bool ligar;
    bool anterior;
    const char* depois;
  };
  // A running task counts as enabled, and enabling it leaves it Running instead of resetting it to
  // Ready. Enabling a disabled one gives Ready.
  for (const Caso& c : {Caso{"Ready", false, true, "Disabled"}, Caso{"Disabled", false, false, "Disabled"},
                        Caso{"Disabled", true, false, "Ready"}, Caso{"Running", true, true, "Running"}}) {
    SCOPED_TRACE(std::string(c.estado) + (c.ligar ? " ligar" : " desligar"));
    auto pc = com_tarefa(R"(\Fabricante\)", "Atualizar", c.estado).criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    auto r = mudar_tarefa_agendada(R"(\Fabricante\)", "Atualizar", c.ligar);
    ASSERT_TRUE(r) << r.error();
    // The flag in the record is the earlier state, not the requested one: turning off a Ready task
    // returns true.
    EXPECT_EQ(*r, (ScheduledTask{R"(\Fabricante\)", "Atualizar", c.anterior}));
    EXPECT_EQ(texto(*pc.maquina, kTarefas + R"(\Fabricante\Atualizar)", "State"), c.depois);
  }
}

TEST(TarefasAgendadas, NomeComAspasTipograficasChegaInteiro) {
  // The name mixes U+2019 with plain quotes, and both kinds have to survive the script for the
  // task to be found.
  const std::string nome = "Limpeza d\u2019agora 'já'";
  auto pc = com_tarefa(R"(\Fabricante\)", nome, "Ready").criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  auto r = mudar_tarefa_agendada(R"(\Fabricante\)", nome, false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(texto(*pc.maquina, kTarefas + R"(\Fabricante\)" + nome, "State"), "Disabled");
}

TEST(TarefasAgendadas, Recusas) {
  {
    // The task exists and is ready, so the missing elevation is the one reason for this refusal.
    auto pc = com_tarefa(R"(\Fabricante\)", "Atualizar", "Ready").elevado(false).criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    EXPECT_EQ(erro_de_rede(mudar_tarefa_agendada(R"(\Fabricante\)", "Atualizar", false)),
              "Mexer em tarefas agendadas exige executar como administrador.");
  }
  auto pc = com_tarefa(R"(\Microsoft\Windows\Defrag\)", "ScheduledDefrag", "Ready").criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  const std::string antes = registro_de(*pc.maquina);
  // The folder is written in another case than the stored one, to show that the check for Windows'
  // own tasks ignores case.
  EXPECT_EQ(erro_de_rede(mudar_tarefa_agendada(R"(\MICROSOFT\Windows\Defrag\)", "ScheduledDefrag", false)),
            "ScheduledDefrag é uma tarefa do próprio Windows e não é mexida pelo QUELMO.");
  // Wildcards are refused in the folder and, further down, in the name, since a pattern could
  // match tasks other than the one asked for.
  EXPECT_EQ(erro_de_rede(mudar_tarefa_agendada(R"(\Fabricante\*\)", "Atualizar", false)),
            "O caminho da tarefa agendada \\Fabricante\\*\\ não é válido.");
  EXPECT_EQ(erro_de_rede(mudar_tarefa_agendada(R"(\Fabricante\..\Microsoft\)", "x", false)),
            "O caminho da tarefa agendada \\Fabricante\\..\\Microsoft\\ não é válido.");
  EXPECT_EQ(erro_de_rede(mudar_tarefa_agendada(R"(\Fabricante\)", "a?b", false)),
            "O nome da tarefa agendada a?b não é válido.");
  // Only the start of the message is checked, because the reason after the colon comes from the
  // attempt to read the state. That reading comes before any change, so a missing task fails
  // there.
  EXPECT_NE(erro_de_rede(mudar_tarefa_agendada(R"(\Fabricante\)", "NaoExiste", false))
                .find("Não foi possível ler o estado de NaoExiste: "),
            std::string::npos);
  // Covers all the refusals on this PC at once: none of them changed the registry.
  EXPECT_EQ(registro_de(*pc.maquina), antes);
}

}  // namespace
}  // namespace quelmo::testes
