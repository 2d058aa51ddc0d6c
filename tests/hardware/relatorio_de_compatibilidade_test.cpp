// The compatibility lab note: condition, classification and scenarios from what was read, the
// machine class, the note's identifier, the essential services with the OEM declaration, and the
// whole note over a machine template against a golden file.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "ajustes/plano_quelmo_simulado.hpp"
#include "comandos/comandos.hpp"
#include "app/despacho.hpp"
#include "base/resumos.hpp"
#include "app/registro_de_comandos.hpp"
#include "casca/casca.hpp"
#include "energia/plano_quelmo.hpp"
#include "hardware/relatorio_de_compatibilidade.hpp"
#include "comando_de_teste.hpp"
#include "maquina_de_hardware.hpp"
#include "so/plataforma.hpp"

namespace quelmo::hardware {
namespace {

using teste::ComMaquinaDeHardware;
namespace sim = so::simulado;
using S = StatusDoAjusteDoPlano;

// Derives the supported flag from the status, so a test cannot build an adjustment whose two
// fields contradict each other.
AjusteDoPlano ajuste(S s) {
  AjusteDoPlano a;
  a.nome = "x";
  a.status = s;
  a.suportado = s != S::NaoSuportado;
  return a;
}

// Builds the smallest context the classification needs. The plan's outcome is a separate argument
// and is not worked out from the statuses, so a row can combine, say, a failed adjustment with a
// plan that reports success.
ContextoDoRelatorio contexto(bool admin, bool existia, std::vector<S> status, bool oem = false,
                             DesfechoDoPlano desfecho = DesfechoDoPlano::Sucesso) {
  ContextoDoRelatorio c;
  c.resumo.administrador = admin;
  c.plano.plano_existia = existia;
  c.plano.desfecho = desfecho;
  for (S s : status) {
    c.plano.ajustes.push_back(ajuste(s));
    // Adds one when the comparison is true, keeping the counter in step with the list:
    // {NaoSuportado, JaEstavaBom} gives two adjustments and a count of 1.
    c.plano.nao_suportados += s == S::NaoSuportado;
  }
  c.gerenciado_pelo_oem = oem;
  return c;
}

TEST(RelatorioDeCompatibilidade, CondicaoClassificacaoECenarios) {
  struct Caso {
    const char* nome;
    ContextoDoRelatorio c;
    std::string_view condicao, classificacao;
    // The position of each mark carries the meaning. From the left, the first five are clean
    // machine, already applied, no administrator, unsupported adjustment, and policy or OEM
    // conflict; the last three stay unmarked in these rows.
    std::string cenarios;  // one mark per scenario
  };
  // The rows also fix which answer wins when several apply. Lack of administrator rights beats an
  // existing plan for the condition. For the classification, OEM management beats a policy block,
  // a failed plan beats an unsupported adjustment, and an unsupported adjustment beats a partial
  // outcome. An existing plan with a pending change counts as changed by hand and marks no
  // scenario.
  const std::vector<Caso> casos = {
      {"limpa", contexto(true, false, {S::Mudaria, S::JaEstavaBom}), "clean machine", "verified", "x-------"},
      {"ja aplicado", contexto(true, true, {S::JaEstavaBom}), "already-applied", "verified", "-x------"},
      {"mudado a mao", contexto(true, true, {S::JaEstavaBom, S::Mudaria}), "customer manually changed setting",
       "verified", "--------"},
      {"sem admin", contexto(false, false, {S::Mudaria}), "non-admin", "verified", "--x-----"},
      {"sem suporte", contexto(true, true, {S::NaoSuportado, S::JaEstavaBom}, false, DesfechoDoPlano::EmParte),
       "already-applied", "unsupported", "-x-x----"},
      {"em parte", contexto(true, true, {S::JaEstavaBom}, false, DesfechoDoPlano::EmParte), "already-applied", "partial",
       "-x------"},
      {"falhou", contexto(true, false, {S::FalhouAoAplicar}), "clean machine", "failed", "x-------"},
      {"falhou sem suporte", contexto(true, false, {S::NaoSuportado}, false, DesfechoDoPlano::Falhou), "clean machine",
       "failed", "x--x----"},
      {"politica", contexto(true, true, {S::FalhouNaVerificacao}), "already-applied", "blocked by policy", "-x--x---"},
      {"oem", contexto(true, true, {S::JaEstavaBom}, true), "already-applied", "user/OEM-managed", "-x--x---"},
      {"oem vence politica", contexto(false, true, {S::FalhouNaVerificacao, S::NaoSuportado}, true), "non-admin",
       "user/OEM-managed", "--xxx---"},
  };
  for (const auto& c : casos) {
    const RelatorioDeLaboratorio r = relatorio_de(c.c);
    // Goes through the name tables with a bounds check, so an index outside them throws instead of
    // comparing stray memory.
    EXPECT_EQ(CONDICOES.at(r.condicao), c.condicao) << c.nome;
    EXPECT_EQ(CLASSIFICACOES.at(r.classificacao), c.classificacao) << c.nome;
    std::string marcas;
    // Walks the report's own list, so adding or removing a scenario changes the string's length
    // and fails each row until the expected marks are brought up to date.
    for (bool b : r.cenarios) marcas += b ? 'x' : '-';
    EXPECT_EQ(marcas, c.cenarios) << c.nome;
  }
}

TEST(RelatorioDeCompatibilidade, ClasseDaMaquina) {
  using F = acesso::FabricanteDaCpu;
  // Memory is rounded up to a usual size, not to the nearest one: 16.6 becomes 24 and 1.0 becomes
  // 2, while 300.4 is shown as 300. The workstation label applies to desktops and depends on the
  // measured memory, not the rounded one: 59.9 is printed as 64GB yet stays a desktop, whereas
  // 63.8 is a workstation. A laptop keeps its label even at 511.6.
  const std::vector<std::tuple<bool, F, double, std::string>> casos = {
      {false, F::Amd, 64.0, "64GB workstation"},
      {true, F::Intel, 64.0, "Intel laptop (64GB)"},
      {false, F::Intel, 7.7, "Intel desktop (8GB)"},
      {true, F::Amd, 15.4, "AMD Ryzen laptop (16GB)"},
      {false, F::Outro, 63.8, "64GB workstation"},
      {false, F::Outro, 59.9, "other-CPU desktop (64GB)"},
      {false, F::Intel, 16.6, "Intel desktop (24GB)"},
      {false, F::Intel, 1.0, "Intel desktop (2GB)"},
      {false, F::Intel, 300.4, "300GB workstation"},
      {true, F::Intel, 511.6, "Intel laptop (512GB)"},
  };
  for (const auto& [notebook, f, m, esperado] : casos) EXPECT_EQ(classe_da_maquina(notebook, f, m), esperado) << m;
}

TEST(RelatorioDeCompatibilidade, IdentificadorFnv1a) {
  // An empty input returns the algorithm's starting value untouched, so this row checks the
  // constant and the next two check the mixing step.
  EXPECT_EQ(base::fnv1a_32(""), 0x811c9dc5u);
  EXPECT_EQ(base::fnv1a_32("a"), 0xe40c292cu);
  EXPECT_EQ(base::fnv1a_32("foobar"), 0xbf9cf968u);
  acesso::ResumoDoSistema r;
  r.maquina.cpu = "AMD Ryzen 7 7800X3D";
  r.placa_de_video = "NVIDIA GeForce RTX 4070";
  r.memoria_gb = 31.9;
  r.build = "22631.4460";
  // The identifier hashes processor, card, rounded memory and build, joined by bars, so 31.9
  // enters as 32. Changing the order, the separator or the rounding would give the same PC a
  // different identifier. The padding keeps it at eight hex digits when the hash starts with
  // zeros.
  EXPECT_EQ(identificador_do_relatorio(r),
            fmt::format("{:08x}", base::fnv1a_32("AMD Ryzen 7 7800X3D|NVIDIA GeForce RTX 4070|32|22631.4460")));
}

// ProductName and EditionID as Windows writes them: the name already carries the edition.
TEST(RelatorioDeCompatibilidade, WindowsSemRepetirAEdicao) {
  // The marker the summary carries when a value could not be read; the function has to compare
  // against it, because it is ordinary non-empty text.
  const std::string nada(acesso::NAO_DEU_PARA_LER);
  struct Caso {
    std::string windows, edicao, esperado;
  };
  // A readable name is used alone, whatever the edition says. The edition only fills in when the
  // name is unreadable, and with neither available the marker itself is returned, not "Windows"
  // followed by the marker.
  const Caso casos[] = {
      {"Windows 11 Pro", "Professional", "Windows 11 Pro"},
      {"Windows 10 Home", "Core", "Windows 10 Home"},
      {"Windows 11 Pro for Workstations", "ProfessionalWorkstation", "Windows 11 Pro for Workstations"},
      {"Windows 11 Home Single Language", "CoreSingleLanguage", "Windows 11 Home Single Language"},
      {nada, "Enterprise", "Windows Enterprise"},
      {nada, nada, nada},
  };
  for (const auto& c : casos) {
    acesso::ResumoDoSistema r;
    r.windows = c.windows;
    r.edicao = c.edicao;
    EXPECT_EQ(windows_do_relatorio(r), c.esperado) << c.windows << " / " << c.edicao;
  }
}

// ---- Over the simulated PC ----

std::string golden(const std::string& nome) {
  // Binary mode keeps the stored line endings, since the note is compared byte for byte. A missing
  // file reads as empty and makes that comparison fail.
  std::ifstream f(std::string(QUELMO_FIXTURES) + "/hardware/" + nome, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Ends in a backslash because the service name is appended directly; the OEM path below is a
// complete key and has none.
constexpr std::string_view SERVICOS = R"(SYSTEM\CurrentControlSet\Services\)";
constexpr std::string_view OEM = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\OEMInformation)";

using teste::Resposta;

class RelatorioNaMaquina : public ComMaquinaDeHardware {
 protected:
  Resposta chamar() { return teste::chamar_comando("relatorio_de_compatibilidade"); }
  // Reads the context from whichever machine is current, then fixes the date so the result can be
  // compared with stored text. Call it after usar, not before.
  std::string nota_em(std::string data) {
    auto c = ajustes::ler_contexto_do_relatorio();
    EXPECT_TRUE(c) << c.error();
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
    // above and an empty note is returned, which also keeps the code below from reading a context
    // that is not there.
    if (!c) return {};
    c->medido_em = std::move(data);
    return montar_relatorio_de_laboratorio(relatorio_de(std::move(*c)));
  }
};

TEST_F(RelatorioNaMaquina, NotaDoDesktopIgualAoArquivoGuardado) {
  EXPECT_EQ(nota_em("2026-03-07"), golden("relatorio-de-compatibilidade-desktop-nvidia.md"));
}

TEST_F(RelatorioNaMaquina, ComandoRespondeANotaDeHoje) {
  const Resposta r = chamar();
  ASSERT_TRUE(r.ok) << r.texto;
  // The command answers with a JSON string, so the note has to be decoded first: in the raw reply
  // its line breaks are still escapes.
  const std::string nota = nlohmann::json::parse(r.texto).get<std::string>();
  std::smatch m;
  // The date is taken from the note itself, not from the clock, so a run that crosses midnight
  // still compares like with like.
  ASSERT_TRUE(std::regex_search(nota, m, std::regex("measured: (\\d{4}-\\d{2}-\\d{2})\n"))) << nota;
  const std::string hoje = m[1];
  std::string esperado = golden("relatorio-de-compatibilidade-desktop-nvidia.md");
  for (std::size_t p; (p = esperado.find("2026-03-07")) != std::string::npos;) esperado.replace(p, 10, hoje);
  EXPECT_EQ(nota, esperado);
}

TEST_F(RelatorioNaMaquina, ServicoDesligadoComOemDeclaradoEGerenciadoPeloOem) {
  struct Caso {
    std::optional<std::string> fabricante;
    std::string_view oem, classificacao;
    bool conflito;
  };
  // A disabled service alone leaves the classification at "verified"; it takes a declared
  // manufacturer to make the machine OEM-managed. A value of only spaces and a value that does not
  // exist must behave alike, and the note then names just the model, without a slash.
  const std::vector<Caso> casos = {
      {"Contoso", "- **OEM/image owner**: Contoso / Linha G\n", "user/OEM-managed", true},
      {"   ", "- **OEM/image owner**: Linha G\n", "verified", false},  // blank counts as not declared
      {std::nullopt, "- **OEM/image owner**: Linha G\n", "verified", false},
  };
  for (const auto& c : casos) {
    // A Start value of 4 is how Windows marks a disabled service. The machine is built afresh for
    // each row, so the manufacturer of the first one does not linger in the rows that declare
    // none.
    auto m = sim::MaquinaDeTeste("desktop-nvidia")
                 .valor(so::Raiz::HKLM, std::string(SERVICOS) + "ClipSVC", "Start", sim::valor_dword(4))
                 .valor(so::Raiz::HKLM, std::string(OEM), "Model", sim::valor_sz("Linha G"));
    if (c.fabricante) m.valor(so::Raiz::HKLM, std::string(OEM), "Manufacturer", sim::valor_sz(*c.fabricante));
    usar(std::move(m));
    const EssenciaisDoWindows e = verificar_servicos_essenciais();
    // Guards the index used next. The services come back in a fixed order, and the tests here
    // address them by position, so inserting one in the middle shifts those indexes.
    ASSERT_EQ(e.servicos.size(), 11u);
    EXPECT_EQ(e.servicos[2], std::make_pair(std::string("ClipSVC"), EstadoDoServico::Desativado));
    EXPECT_EQ(e.desativados, 1u);
    const std::string nota = nota_em("2026-03-07");
    EXPECT_NE(nota.find(c.oem), std::string::npos) << nota;
    EXPECT_NE(nota.find("- **Essential services disabled**: 1\n"), std::string::npos);
    EXPECT_NE(nota.find(fmt::format("## Classify\n\n**{}**\n", c.classificacao)), std::string::npos) << nota;
    EXPECT_NE(nota.find(fmt::format("- [{}] policy/OEM conflict\n", c.conflito ? "x" : " ")), std::string::npos);
  }
}

TEST_F(RelatorioNaMaquina, EstadosDosServicos) {
  // Two ways for a state not to be known: a Start value of the wrong registry type, although its
  // text looks like a valid number, and a key that is absent altogether. Neither may be counted as
  // disabled.
  usar(sim::MaquinaDeTeste("desktop-nvidia")
               .valor(so::Raiz::HKLM, std::string(SERVICOS) + "KeyIso", "Start", sim::valor_sz("2"))
               .com([](sim::EstadoDaMaquina& e) {
                 sim::apagar_chave(e.registro, so::Raiz::HKLM, std::string(SERVICOS) + "TokenBroker");
               }));
  const EssenciaisDoWindows e = verificar_servicos_essenciais();
  EXPECT_EQ(e.servicos[6].second, EstadoDoServico::Ilegivel);   // KeyIso: Start is not a DWORD
  EXPECT_EQ(e.servicos[10].second, EstadoDoServico::Ausente);   // TokenBroker: no key
  EXPECT_EQ(e.desativados, 0u);
}

TEST_F(RelatorioNaMaquina, ErroDaSimulacaoDoPlanoPassaAdiante) {
  // The report depends on a preview of the power plan, so a powercfg that cannot be started must
  // fail the whole command instead of yielding a note with gaps.
  usar(sim::MaquinaDeTeste("desktop-nvidia").falha("processo.iniciar", "powercfg.exe", so::ERRO_ARQUIVO_NAO_ENCONTRADO));
  const Resposta r = chamar();
  EXPECT_FALSE(r.ok);
  // The plan preview's own error, word for word.
  const auto previa = energia::montar_plano_quelmo(true);
  // The fault is still in force for this second call. The check has to stop the test, because
  // error() may only be read when there is no value.
  ASSERT_FALSE(previa);
  EXPECT_EQ(r.texto, previa.error());
  EXPECT_NE(r.texto.find("powercfg"), std::string::npos) << r.texto;
}

}  // namespace
}  // namespace quelmo::hardware
