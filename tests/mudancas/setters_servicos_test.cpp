// Services, power and storage setters over the simulated PC's own sc, powercfg and cmdlets: every
// change read back from the registry, and every undo leaving the registry exactly as it was.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include "acesso/programas.hpp"
#include "acesso/resumo_do_sistema.hpp"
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

// Ends in a backslash so that a service name can be appended directly.
const std::string kChaveDosServicos = R"(SYSTEM\CurrentControlSet\Services\)";

// Despite the name, this holds the whole registry and not just the services, which is why the
// power and storage tests below use it too. The rest of the machine's state is left out of the
// text.
std::string servicos_no_registro(sim::Maquina& m) {
  return m.consultar([](const sim::EstadoDaMaquina& e) {
    sim::EstadoDaMaquina so_o_registro;
    so_o_registro.registro = e.registro;
    return sim::estado_para_texto(so_o_registro);
  });
}

// Loads recorded tool output and turns each line feed into CR LF, the line ending the tools print:
// "a\nb" becomes "a\r\nb". The stored file is expected to have plain line feeds, since one already
// in CR LF would end up with doubled carriage returns. A file that does not open gives an empty
// string.
std::string fixture(const std::string& nome) {
  std::ifstream f(std::string(QUELMO_FIXTURES) + "/windows/" + nome, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string crlf;
  for (char c : ss.str()) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

// Gives the error text, or "(sucesso)" when there is none, so a call that should have failed shows
// a readable mismatch and error() is not called on a success.
template <class T>
std::string erro_do(const Resultado<T>& r) {
  return r ? std::string("(sucesso)") : r.error();
}

// A nullopt in start or atrasado means the value is not created at all, which is a different case
// from a value of 0.
struct CasoDeInicio {
  const char* nome;
  std::optional<so::ValorDoRegistro> start;
  std::optional<so::ValorDoRegistro> atrasado;
  const char* esperado;  // the start word, or the error text
};

TEST(SettersDeServico, TipoDeInicioLidoDoRegistro) {
  // DelayedAutostart matters only as a nonzero DWORD: the text "1" is ignored and the service
  // reads as plain auto. Start must be a DWORD from 2 to 4. Other numbers, both below and above
  // that range, give the kernel driver error, while a missing or text Start is reported as
  // unreadable.
  const CasoDeInicio casos[] = {
      {"auto sem DelayedAutostart", sim::valor_dword(2), std::nullopt, "auto"},
      {"auto com DelayedAutostart 0", sim::valor_dword(2), sim::valor_dword(0), "auto"},
      {"auto atrasado", sim::valor_dword(2), sim::valor_dword(1), "delayed-auto"},
      {"DelayedAutostart de outro tipo", sim::valor_dword(2), sim::valor_sz("1"), "auto"},
      {"manual", sim::valor_dword(3), std::nullopt, "demand"},
      {"desativado", sim::valor_dword(4), std::nullopt, "disabled"},
      {"driver do sistema", sim::valor_dword(1), std::nullopt,
       "Service Teste is a kernel driver (start type 1) and must not be modified"},
      {"acima de 4", sim::valor_dword(7), std::nullopt,
       "Service Teste is a kernel driver (start type 7) and must not be modified"},
      {"Start em texto", sim::valor_sz("2"), std::nullopt, "Service Teste has no readable start type"},
      {"sem Start", std::nullopt, std::nullopt, "Service Teste has no readable start type"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    sim::MaquinaDeTeste b;
    // Written in every case so that the service's key exists even when Start is left out. The last
    // case then tests a missing value and not a missing service.
    b.valor(so::Raiz::HKLM, kChaveDosServicos + "Teste", "Type", sim::valor_dword(16));
    if (c.start) b.valor(so::Raiz::HKLM, kChaveDosServicos + "Teste", "Start", *c.start);
    if (c.atrasado) b.valor(so::Raiz::HKLM, kChaveDosServicos + "Teste", "DelayedAutostart", *c.atrasado);
    auto pc = b.criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    auto r = ler_tipo_de_inicio_do_servico("Teste");
    // The start word and the error text share one expected column, so an error where a word was
    // expected fails with its message shown.
    EXPECT_EQ(r ? *r : r.error(), c.esperado);
  }
}

// WSearch starts delayed in the template: off and back, in both languages of sc, and the registry
// is byte for byte what it was (DelayedAutostart kept through "disabled").
TEST(SettersDeServico, DesligarEVoltarDeixaORegistroComoEstava) {
  for (const char* idioma : {"pt-BR", "en-US"}) {
    SCOPED_TRACE(idioma);
    auto pc = sim::MaquinaDeTeste().idioma(idioma).criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    const std::string antes = servicos_no_registro(*pc.maquina);
    // Read before the change and handed back as it came: the undo depends on the reader and the
    // setter using the same words.
    auto lido = ler_tipo_de_inicio_do_servico("WSearch");
    ASSERT_EQ(lido.value_or("?"), "delayed-auto");
    ASSERT_TRUE(mudar_inicio_do_servico("WSearch", "disabled")) ;
    EXPECT_EQ(ler_tipo_de_inicio_do_servico("WSearch").value_or("?"), "disabled");
    // The setter must understand "delayed-auto" and not just sc's basic types. Restoring plain
    // auto would leave the service starting earlier than before.
    auto volta = mudar_inicio_do_servico("WSearch", *lido);
    ASSERT_TRUE(volta) << volta.error();
    EXPECT_EQ(servicos_no_registro(*pc.maquina), antes);
    // SysMain had no DelayedAutostart: going through delayed-auto and back to auto leaves a 0 flag,
    // which still reads as plain auto.
    ASSERT_TRUE(mudar_inicio_do_servico("SysMain", "delayed-auto"));
    ASSERT_TRUE(mudar_inicio_do_servico("SysMain", "auto"));
    EXPECT_EQ(ler_tipo_de_inicio_do_servico("SysMain").value_or("?"), "auto");
  }
}

// sc answers success (its real pt-BR text) but the registry did not move: both types are named.
TEST(SettersDeServico, ScQueDizSucessoSemMudarNadaENaoConfirmado) {
  // The rule replaces the run of sc.exe with canned output and exit code 0, so the simulated sc
  // never touches the registry.
  sim::RegraDeFalha regra;
  regra.operacao = "processo.iniciar";
  regra.alvo = "sc.exe";
  regra.efeito.tipo = sim::EfeitoDeFalha::Tipo::Saida;
  regra.efeito.saida = fixture("sc/config-success.pt-BR.txt");
  regra.efeito.codigo_de_saida = 0;
  auto pc = sim::MaquinaDeTeste().falha(regra).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  // Success from sc is not enough: the setter reads the start type again and compares it with the
  // request. Here it still finds "auto" where "disabled" was asked for.
  EXPECT_EQ(erro_do(mudar_inicio_do_servico("SysMain", "disabled")),
            "O comando não deu erro, mas o serviço SysMain continua em \"auto\" e não em \"disabled\". "
            "Costuma ser política do Windows ou permissão negada na chave do serviço.");
}

TEST(SettersDeServico, FalhasDoScChegamComoOScAsDisse) {
  {
    auto pc = sim::MaquinaDeTeste().idioma("en-US").criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    // The error is the command as it was run followed by sc's own text, with the line breaks
    // inside that text kept.
    EXPECT_EQ(erro_do(mudar_inicio_do_servico("NaoExiste", "disabled")),
              "sc config NaoExiste start= disabled failed: [SC] OpenService FAILED 1060:\r\n\r\n"
              "The specified service does not exist as an installed service.");
  }
  {
    // No language is set here, and the FALHA in the expected text shows that the template's sc
    // speaks pt-BR.
    auto pc = sim::MaquinaDeTeste().elevado(false).criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    const std::string antes = servicos_no_registro(*pc.maquina);
    EXPECT_NE(erro_do(mudar_inicio_do_servico("SysMain", "disabled")).find("[SC] OpenService FALHA 5:"),
              std::string::npos);
    // The refusal must leave no partial change behind, so the whole registry is compared and not
    // just SysMain's start type.
    EXPECT_EQ(servicos_no_registro(*pc.maquina), antes);
  }
}

// Names and words that could not have come from the program never reach sc.
TEST(SettersDeServico, NomeOuTipoEstranhoERecusadoSemRodarNada) {
  // If sc.exe were started it would fail with access denied, and that error would replace the
  // messages expected below.
  auto pc = sim::MaquinaDeTeste().falha("processo.iniciar", "sc.exe", so::ERRO_ACESSO_NEGADO).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  // A service name becomes part of a registry path, so one with backslashes could point at a key
  // other than the service's own.
  EXPECT_EQ(erro_do(mudar_inicio_do_servico(R"(SysMain\..\Run)", "auto")),
            "SysMain\\..\\Run não é um nome de serviço que o QUELMO mude.");
  // The message puts the name in as given, so an empty one leaves the sentence starting with a
  // space.
  EXPECT_EQ(erro_do(mudar_inicio_do_servico("", "auto")), " não é um nome de serviço que o QUELMO mude.");
  // boot is a start type sc itself knows, but it is meant for drivers and is not among the words
  // the setter takes.
  EXPECT_EQ(erro_do(mudar_inicio_do_servico("SysMain", "boot")), "boot não é um tipo de início de serviço.");
}

// ---- Power ----

TEST(SettersDeEnergia, PlanoAtivadoELidoDeVoltaEmCadaIdioma) {
  for (const char* idioma : {"pt-BR", "en-US"}) {
    SCOPED_TRACE(idioma);
    auto pc = sim::MaquinaDeTeste().idioma(idioma).criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    EXPECT_EQ(acesso::ler_plano_ativo().value_or("?"), "381b4222-f694-41f0-9685-ff5bb260df2e");
    // Given in upper case and read back in lower case, so code that compares plan GUIDs must not
    // depend on the case they were typed in.
    ASSERT_TRUE(ativar_plano_de_energia("8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C"));
    EXPECT_EQ(acesso::ler_plano_ativo().value_or("?"), "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c");
    auto lista = acesso::rodar_comando("powercfg", {"/list"}, 60);
    ASSERT_TRUE(lista);
    // The same parser has to find the three plans in both languages, so it cannot rely on the
    // words powercfg prints around them.
    EXPECT_EQ(acesso::interpretar_lista_de_planos(*lista).size(), 3u) << *lista;
    // This GUID is well formed, so it passes the format check and the failure comes from powercfg,
    // which has no such plan.
    EXPECT_NE(erro_do(ativar_plano_de_energia("00000000-0000-0000-0000-000000000000")).find("failed"),
              std::string::npos);
  }
}

TEST(SettersDeEnergia, GuidMalFormadoNaoChegaAoPowercfg) {
  auto pc = sim::MaquinaDeTeste().falha("processo.iniciar", "powercfg.exe", so::ERRO_ACESSO_NEGADO).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  // In order: not a GUID at all, a last group one digit short, an x in place of the first hyphen,
  // a g as the final hex digit, and a powercfg switch. Activating and deleting share the same
  // check.
  for (const char* g : {"abc", "381b4222-f694-41f0-9685-ff5bb260df2", "381b4222xf694-41f0-9685-ff5bb260df2e",
                        "381b4222-f694-41f0-9685-ff5bb260df2g", "/setactive"}) {
    EXPECT_EQ(erro_do(ativar_plano_de_energia(g)), fmt::format("{} não é um GUID de plano de energia.", g));
    EXPECT_EQ(erro_do(apagar_plano_de_energia(g)), fmt::format("{} não é um GUID de plano de energia.", g));
  }
}

TEST(SettersDeEnergia, PlanoQuelmoSoComONomeExato) {
  // The name must match in full, ignoring case. "QUELMO 2" and "Quelmo Turbo" are passed over, and
  // of the two that match, the earlier one in the list wins.
  const std::vector<acesso::PlanoDaLista> planos = {
      {"11111111-1111-1111-1111-111111111111", "QUELMO 2"},
      {"22222222-2222-2222-2222-222222222222", "Quelmo Turbo"},
      {"33333333-3333-3333-3333-333333333333", "quelmo"},
      {"44444444-4444-4444-4444-444444444444", "QUELMO"},
  };
  EXPECT_EQ(achar_plano_quelmo_na_lista(planos), "33333333-3333-3333-3333-333333333333");
  // With just the near matches in the list there is no result, so a user's plan with a similar
  // name is not mistaken for this one.
  EXPECT_EQ(achar_plano_quelmo_na_lista({planos[0], planos[1]}), std::nullopt);
}

// A duplicated plan takes a setting; the index lands where Windows keeps it, and the plan can go.
TEST(SettersDeEnergia, IndiceGravadoNoPlanoEPlanoApagado) {
  auto pc = sim::MaquinaDeTeste().idioma("en-US").criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  // powercfg prints the new plan in the same form as a line of its list, so the list parser can
  // pick the new GUID out of the answer.
  auto dup = acesso::rodar_comando("powercfg", {"-duplicatescheme", "381b4222-f694-41f0-9685-ff5bb260df2e"}, 60);
  ASSERT_TRUE(dup);
  const auto planos = acesso::interpretar_lista_de_planos(*dup);
  // Must stop the test when it fails, because the next line takes the first element.
  ASSERT_EQ(planos.size(), 1u) << *dup;
  const std::string g = planos[0].guid;
  const std::string sub = "54533251-82be-4824-96c1-47b60b740d00", aj = "bc5038f7-23e0-4960-96da-33abaf5935ec";
  ASSERT_TRUE(gravar_indice_de_energia(g, sub, aj, "-setacvalueindex", 100));
  // The largest 32-bit value, to show that the index is not squeezed through a signed type on its
  // way to the registry.
  ASSERT_TRUE(gravar_indice_de_energia(g, sub, aj, "-setdcvalueindex", 4294967295u));
  pc.maquina->ler([&](const sim::EstadoDaMaquina& e) {
    // The key is built from the plan, then the subgroup, then the setting. The switch given to the
    // setter decides which value receives the index: -setacvalueindex writes ACSettingIndex and
    // -setdcvalueindex writes DCSettingIndex.
    const std::string k = R"(SYSTEM\CurrentControlSet\Control\Power\User\PowerSchemes\)" + g + "\\" + sub + "\\" + aj;
    const auto* ac = sim::ler_valor(e.registro, so::Raiz::HKLM, k, "ACSettingIndex");
    const auto* dc = sim::ler_valor(e.registro, so::Raiz::HKLM, k, "DCSettingIndex");
    // Guards the two dereferences below. An ASSERT inside a lambda leaves just the lambda, so the
    // test itself would carry on after a failure here.
    ASSERT_TRUE(ac && dc);
    EXPECT_EQ(sim::dword_do_valor(*ac), 100u);
    EXPECT_EQ(sim::dword_do_valor(*dc), 4294967295u);
  });
  // The subgroup and setting are the ones that just worked, so the unknown plan is what makes this
  // call fail.
  EXPECT_NE(erro_do(gravar_indice_de_energia("00000000-0000-0000-0000-000000000000", sub, aj, "-setacvalueindex", 1))
                .find("The power scheme, subgroup or setting specified does not exist."),
            std::string::npos);
  ASSERT_TRUE(apagar_plano_de_energia(g));
  auto lista = acesso::rodar_comando("powercfg", {"/list"}, 60);
  // Back to the template's three plans, so the copy is really gone. A failed listing would become
  // empty text and give zero plans, which fails too.
  EXPECT_EQ(acesso::interpretar_lista_de_planos(lista.value_or("")).size(), 3u);
  // The active plan cannot go.
  EXPECT_FALSE(apagar_plano_de_energia("381b4222-f694-41f0-9685-ff5bb260df2e"));
}

TEST(SettersDeEnergia, PadraoDoWindowsLidoComoDwordOuQuatroBytes) {
  // The arguments below are plan, subgroup and setting, while the path has the subgroup and
  // setting first and the plan last.
  const std::string k = R"(SYSTEM\CurrentControlSet\Control\Power\PowerSettings\s\a\DefaultPowerSchemeValues\p)";
  auto pc = sim::MaquinaDeTeste()
                .valor(so::Raiz::HKLM, k, "ACSettingIndex", sim::valor_binario({0x01, 0x02, 0x00, 0x80}))
                .valor(so::Raiz::HKLM, k, "DCSettingIndex", sim::valor_dword(7))
                .valor(so::Raiz::HKLM, k, "Curto", sim::valor_binario({1, 2, 3}))
                .valor(so::Raiz::HKLM, k, "Texto", sim::valor_sz("7"))
                .criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  // Four bytes are read with the lowest first: 01 02 00 80 gives 0x80000201. The high bit is set
  // on purpose, so a signed conversion would show.
  EXPECT_EQ(ler_indice_de_energia_no_registro("p", "s", "a", "ACSettingIndex"), 0x80000201u);
  EXPECT_EQ(ler_indice_de_energia_no_registro("p", "s", "a", "DCSettingIndex"), 7u);
  // Three bytes are too few for an index, and the text "7" on the next line is not parsed either,
  // unlike the Control Panel reader, which accepts numbers in text. Both give nullopt and not 0,
  // which could be taken for a real index.
  EXPECT_EQ(ler_indice_de_energia_no_registro("p", "s", "a", "Curto"), std::nullopt);
  EXPECT_EQ(ler_indice_de_energia_no_registro("p", "s", "a", "Texto"), std::nullopt);
  EXPECT_EQ(ler_indice_de_energia_no_registro("outro", "s", "a", "ACSettingIndex"), std::nullopt);
}

// Hibernation, memory compression and reserved storage: off and back on leaves the registry as it
// was; without administrator rights the tool's own refusal comes back and nothing moves.
TEST(SettersDeEnergia, RecursosDoWindowsDesligadosEDeVolta) {
  // Seeded before the snapshot, so that the state with hibernation on, which the last step returns
  // to, is already in the text it is compared with.
  auto pc = sim::MaquinaDeTeste()
                .valor(so::Raiz::HKLM, R"(SYSTEM\CurrentControlSet\Control\Power)", "HibernateEnabled",
                       sim::valor_dword(1))
                .criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  const std::string antes = servicos_no_registro(*pc.maquina);
  ASSERT_TRUE(mudar_hibernacao(false));
  ASSERT_TRUE(mudar_compressao_de_memoria(false));
  ASSERT_TRUE(mudar_armazenamento_reservado(false));
  // The fallback is the opposite of the expected answer, so a failed read cannot pass for "off".
  EXPECT_EQ(ler_hibernacao().value_or(true), false);
  EXPECT_EQ(ler_compressao_de_memoria().value_or(true), false);
  EXPECT_EQ(ler_armazenamento_reservado().value_or(true), false);
  // Turned back on in the same order as they were turned off. The single comparison at the end
  // covers all three.
  ASSERT_TRUE(mudar_hibernacao(true));
  ASSERT_TRUE(mudar_compressao_de_memoria(true));
  ASSERT_TRUE(mudar_armazenamento_reservado(true));
  EXPECT_EQ(servicos_no_registro(*pc.maquina), antes);
}

TEST(SettersDeEnergia, SemAdministradorORecusadoENadaMuda) {
  auto pc = sim::MaquinaDeTeste().elevado(false).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  const std::string antes = servicos_no_registro(*pc.maquina);
  // Fragments are matched because the rest of each message is the tool's own wording.
  EXPECT_NE(erro_do(mudar_hibernacao(false)).find("permissão"), std::string::npos);
  EXPECT_NE(erro_do(mudar_compressao_de_memoria(false)).find("Acesso negado"), std::string::npos);
  // Here the setter puts its own explanation first and the tool's reason after the colon, so the
  // test checks how the text starts and prints the whole of it on failure.
  const std::string armazenamento = erro_do(mudar_armazenamento_reservado(false));
  EXPECT_TRUE(armazenamento.starts_with("O Windows recusou alterar o Armazenamento Reservado. Isso costuma acontecer "
                                        "quando há atualização em andamento: "))
      << armazenamento;
  // One comparison after the three refusals: any of them that had changed the registry before
  // failing would show up here.
  EXPECT_EQ(servicos_no_registro(*pc.maquina), antes);
}

}  // namespace
}  // namespace quelmo::testes
