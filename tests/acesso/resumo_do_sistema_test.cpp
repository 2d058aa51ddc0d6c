/*
 * Checks what the program learns about the PC it runs on: machine class, modified Windows, power
 * plans and the summary that joins them. Most tests prepare a MaquinaDeTeste, install it with usar
 * and then call the function under test, which reads the simulated registry, hardware, scripts and
 * powercfg. Values that a new machine fills in by itself can be removed only after usar, through
 * apagar. The plan list parser and the Windows name rule take plain arguments, so their tests need
 * no machine.
 */
#include "acesso/resumo_do_sistema.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "acesso/sondas.hpp"
#include "scripts/sondas_ps.hpp"
#include "so/plataforma.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::acesso {

// Has to stay in the type's own namespace and outside the unnamed one, or GoogleTest wouldn't find
// it by argument-dependent lookup and would print raw bytes when a comparison fails.
void PrintTo(const WindowsModificado& w, std::ostream* os) {
  *os << w.nome << " / " << w.autor.value_or("(sem autor)");
}

namespace {

using so::simulado::EstadoDaMaquina;
using so::simulado::MaquinaDeTeste;
using so::simulado::valor_dword;
using so::simulado::valor_sz;

constexpr const char* VERSAO_ATUAL = R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)";
constexpr const char* OEM = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\OEMInformation)";
constexpr const char* ENERGIA = R"(SYSTEM\CurrentControlSet\Control\Power)";

// Real powercfg outputs from fixtures/windows/powercfg, in CRLF as the tool prints them.
std::string ler_fixture_do_powercfg(const std::string& nome) {
  // Read in binary so that the platform doesn't translate line ends. The loop below puts a CR
  // before each LF, which means the fixtures must be stored with LF alone.
  std::ifstream f(std::string(QUELMO_FIXTURES) + "/windows/powercfg/" + nome, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string crlf;
  for (char c : ss.str()) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

class NoPcSimulado : public ::testing::Test {
 protected:
  // Can be called repeatedly in one test. The old guard goes first, since it refers to the machine
  // that the next line replaces. Hardware is applied after creation because it is set on a living
  // machine.
  void usar(MaquinaDeTeste m, std::optional<so::simulado::HardwareSimulado> h = std::nullopt) {
    guarda_.reset();
    pc_ = m.criar();
    guarda_ = std::make_unique<so::GuardaDePlataforma>(pc_.plataforma);
    if (h) {
      ASSERT_TRUE(so::simulado::definir_hardware(*pc_.maquina, *h));
    }
  }
  // Leaves a value out (a new machine gets Windows' own values filled in).
  void apagar(std::string chave, std::string nome) {
    // Needs a machine from usar. A key or value that isn't there is silently accepted, as the goal
    // is just that it be absent.
    ASSERT_TRUE(pc_.maquina->mudar([&](EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      auto* k = so::simulado::achar_chave(e.registro, so::Raiz::HKLM, chave);
      if (k) {
        so::simulado::apagar_valor(*k, nome);
      }
      return {};
    }));
  }
  so::simulado::MaquinaPronta pc_;
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
};

// ---- Machine class ----

TEST_F(NoPcSimulado, NotebookPeloChassiOuPelaBateria) {
  // Either sign is enough: system type 2 makes a notebook even without a battery, and a battery
  // makes one of type 1 or 3. Battery presence itself depends on the count alone.
  const struct {
    std::uint32_t tipo, baterias;
    bool notebook, bateria;
  } casos[] = {{2, 0, true, false}, {1, 1, true, true}, {1, 0, false, false}, {3, 2, true, true}};
  for (const auto& c : casos) {
    so::simulado::HardwareSimulado h = so::simulado::hardware_padrao(EstadoDaMaquina{});
    h.tipo_do_sistema = c.tipo;
    h.baterias = c.baterias;
    usar(MaquinaDeTeste(), h);
    const TipoDaMaquina t = ler_tipo_da_maquina();
    EXPECT_EQ(t.notebook, c.notebook) << c.tipo << "/" << c.baterias;
    EXPECT_EQ(t.tem_bateria, c.bateria) << c.tipo << "/" << c.baterias;
  }
}

TEST_F(NoPcSimulado, SaidaDoScriptDaMaquinaLinhaALinha) {
  // Each line is parsed on its own: blanks and a plus sign are accepted, names are case-sensitive,
  // and text, negative numbers or numbers beyond 32 bits count as nothing found. The last line of
  // a name wins even if unreadable, so BATERIAS=2 followed by BATERIAS=x means no battery. A
  // non-zero exit code discards the whole output.
  const struct {
    const char* saida;
    std::uint32_t codigo;
    bool notebook, bateria;
  } casos[] = {
      {"TIPO=+2\r\nBATERIAS=abc\r\n", 0, true, false},
      {"  TIPO= 1 \r\nBATERIAS= 1\r\n", 0, true, true},
      {"TIPO=2\nTIPO=1\nBATERIAS=2\nBATERIAS=x\n", 0, false, false},
      {"TIPO=99999999999\r\nBATERIAS=0\r\n", 0, false, false},
      {"TIPO=2\r\nBATERIAS=1\r\n", 1, false, false},  // the script did not succeed
      {"tipo=2\r\nBATERIAS=-1\r\n", 0, false, false},
  };
  for (const auto& c : casos) {
    so::simulado::RegraDeFalha r;
    r.operacao = "powershell.script";
    r.alvo = std::string(scripts::ID_TIPO_DA_MAQUINA);
    // This effect makes the script answer with the given output and exit code, so the parsing is
    // tested without depending on the simulated hardware.
    r.efeito.tipo = so::simulado::EfeitoDeFalha::Tipo::Saida;
    r.efeito.saida = c.saida;
    r.efeito.codigo_de_saida = c.codigo;
    usar(std::move(MaquinaDeTeste().falha(r)));
    const TipoDaMaquina t = ler_tipo_da_maquina();
    EXPECT_EQ(t.notebook, c.notebook) << c.saida;
    EXPECT_EQ(t.tem_bateria, c.bateria) << c.saida;
  }
}

TEST_F(NoPcSimulado, FabricanteBuildEModernStandby) {
  // "RYZEN" identifies AMD even without the maker's name. The build must be text holding a whole
  // number: blanks around it are trimmed, but a DWORD or "22631.1" gives 0. Modern Standby
  // requires a DWORD equal to 1, so the text "1" and the number 2 both mean no.
  const struct {
    std::string cpu;
    FabricanteDaCpu fabricante;
    so::ValorDoRegistro build;
    std::uint32_t numero;
    std::optional<so::ValorDoRegistro> cs;
    bool standby;
  } casos[] = {
      {"AMD Ryzen 7 7800X3D 8-Core Processor", FabricanteDaCpu::Amd, valor_sz("22000"), 22000, valor_dword(1), true},
      {"13th Gen Intel(R) Core(TM) i7-13700K", FabricanteDaCpu::Intel, valor_sz("19045"), 19045, valor_dword(0), false},
      {"Qualcomm Snapdragon X Elite", FabricanteDaCpu::Outro, valor_sz(" 26100 \r\n"), 26100, valor_sz("1"), false},
      {"RYZEN AI 9 HX 370", FabricanteDaCpu::Amd, valor_dword(22631), 0, valor_dword(2), false},
      {"Apple M2", FabricanteDaCpu::Outro, valor_sz("22631.1"), 0, std::nullopt, false},
  };
  for (const auto& c : casos) {
    MaquinaDeTeste m;
    m.com([cpu = c.cpu](EstadoDaMaquina& e) { e.processador.marca = cpu; });
    m.valor(so::Raiz::HKLM, VERSAO_ATUAL, "CurrentBuildNumber", c.build);
    if (c.cs) m.valor(so::Raiz::HKLM, ENERGIA, "CsEnabled", *c.cs);
    usar(std::move(m));
    const TipoDaMaquina t = ler_tipo_da_maquina();
    EXPECT_EQ(t.fabricante_da_cpu, c.fabricante) << c.cpu;
    EXPECT_EQ(t.cpu, c.cpu);
    EXPECT_EQ(t.build_do_windows, c.numero) << c.cpu;
    // Windows 11 is decided by build number, from 22000 up. An unreadable build is 0 and therefore
    // counts as not Windows 11.
    EXPECT_EQ(t.windows11, c.numero >= 22000) << c.cpu;
    EXPECT_EQ(t.modern_standby, c.standby) << c.cpu;
    EXPECT_EQ(t.nucleos_logicos, 20u);
  }
}

TEST(TipoDaMaquinaEmJson, CamposNaOrdem) {
  const TipoDaMaquina t{true, false, FabricanteDaCpu::Amd, "AMD Ryzen 7 7840HS", 16, true, 26100, true};
  // Compared as text because field order matters here and a comparison of parsed objects could
  // miss a change. The CPU maker is written by name.
  EXPECT_EQ(json::escrever(t).dump(),
            R"({"notebook":true,"tem_bateria":false,"fabricante_da_cpu":"Amd","cpu":"AMD Ryzen 7 7840HS",)"
            R"("nucleos_logicos":16,"modern_standby":true,"build_do_windows":26100,"windows11":true})");
}

// ---- Modified Windows ----

struct TextosDoOem {
  std::optional<std::string> dono, organizacao, fabricante, modelo;
};

TEST_F(NoPcSimulado, WindowsModificadoTabelaDeCasos) {
  // Detection needs a known brand, a web address, or "OS", "by" and "11" together; two of those
  // three words are not enough. "Ghost Spectre Windows 11 by Ghost" splits at "by" into name and
  // author. With no author there, the manufacturer serves, unless the name already contains it, as
  // with "Tiny11 Core". A "by" with nothing after it stays in the name.
  const struct {
    const char* caso;
    TextosDoOem textos;
    std::optional<WindowsModificado> esperado;
  } casos[] = {
      {"Windows comum", {"jogador", std::nullopt, "Dell Inc.", "XPS 15 9530"}, std::nullopt},
      {"dono é a marca",
       {"AtlasOS", std::nullopt, std::nullopt, std::nullopt},
       WindowsModificado{"AtlasOS", std::nullopt}},
      {"endereço na organização",
       {"jogador", "https://exemplo.com.br", std::nullopt, std::nullopt},
       WindowsModificado{"jogador", std::nullopt}},
      {"modelo com autor",
       {"jogador", std::nullopt, std::nullopt, "Ghost Spectre Windows 11 by Ghost"},
       WindowsModificado{"Ghost Spectre Windows 11", "Ghost"}},
      {"autor do fabricante",
       {"jogador", std::nullopt, " Revision ", "ReviOS 11 23.10"},
       WindowsModificado{"ReviOS 11 23.10", "Revision"}},
      {"fabricante já no nome",
       {"jogador", std::nullopt, "Tiny11", "Tiny11 Core"},
       WindowsModificado{"Tiny11 Core", std::nullopt}},
      {"OS, by e 11 sem marca",
       {"Windows 11 OS by Fulano", std::nullopt, std::nullopt, std::nullopt},
       WindowsModificado{"Windows 11 OS", "Fulano"}},
      {"by em maiúsculas, nome com OS",
       {"x", "Kernel OS 11 BY  Sicrano ", "Sicrano", std::nullopt},
       WindowsModificado{"Kernel OS 11", "Sicrano"}},
      {"OS e by sem versão não bastam", {"x", "Kernel OS by Sicrano", std::nullopt, std::nullopt}, std::nullopt},
      {"by no fim não separa autor",
       {"  Spectre OS by  ", std::nullopt, std::nullopt, std::nullopt},
       WindowsModificado{"Spectre OS by", std::nullopt}},
      {"fabricante no nome não vira autor",
       {"Spectre OS by \t", std::nullopt, "Spectre", std::nullopt},
       WindowsModificado{"Spectre OS by", std::nullopt}},
      {"marcado, mas sem de onde tirar o nome",
       {std::nullopt, "www.site.com", std::nullopt, std::nullopt},
       std::nullopt},
      {"marca só com brancos em volta",
       {"  tiny10  ", std::nullopt, std::nullopt, std::nullopt},
       WindowsModificado{"tiny10", std::nullopt}},
  };
  for (const auto& c : casos) {
    MaquinaDeTeste m;
    const std::pair<const std::optional<std::string>*, std::pair<const char*, const char*>> campos[] = {
        {&c.textos.dono, {VERSAO_ATUAL, "RegisteredOwner"}},
        {&c.textos.organizacao, {VERSAO_ATUAL, "RegisteredOrganization"}},
        {&c.textos.fabricante, {OEM, "Manufacturer"}},
        {&c.textos.modelo, {OEM, "Model"}},
    };
    // Present texts go in before the machine is built, and absent ones are deleted after it,
    // because building would fill them in again.
    for (const auto& [texto, onde] : campos) {
      if (*texto) m.valor(so::Raiz::HKLM, onde.first, onde.second, valor_sz(**texto));
    }
    usar(std::move(m));
    for (const auto& [texto, onde] : campos) {
      if (!*texto) apagar(onde.first, onde.second);
    }
    EXPECT_EQ(detectar_windows_modificado(), c.esperado) << c.caso;
  }
}

TEST_F(NoPcSimulado, WindowsModificadoSoLeTextos) {
  // The bytes spell "AtlasOS" in UTF-16, which is detected when stored as text. Stored as
  // REG_BINARY it must be ignored.
  usar(std::move(
      MaquinaDeTeste().valor(so::Raiz::HKLM, VERSAO_ATUAL, "RegisteredOwner",
                             so::simulado::valor_binario({'A', 0, 't', 0, 'l', 0, 'a', 0, 's', 0, 'O', 0, 'S', 0}))));
  EXPECT_EQ(detectar_windows_modificado(), std::nullopt);
}

// ---- Power plans ----

TEST(PlanosDaLista, SaidasReaisDoPowercfg) {
  const struct {
    const char* arquivo;
    std::vector<PlanoDaLista> planos;
  } casos[] = {
      {"list-balanced-active.en-US.txt",
       {{"381b4222-f694-41f0-9685-ff5bb260df2e", "Balanced"},
        {"8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c", "High performance"},
        {"a1841308-3541-4fab-bc81-f71556f20b4a", "Power saver"}}},
      {"list-after-duplicate-setactive-win11.en-US.txt",
       {{"381b4222-f694-41f0-9685-ff5bb260df2e", "Balanced"},
        {"3ea0e233-0610-4c4e-96f0-0644141592ba", "Ultimate Performance"}}},
      {"getactivescheme-balanced.pt-BR.txt", {{"381b4222-f694-41f0-9685-ff5bb260df2e", "Equilibrado"}}},
  };
  // The output of a query for the active plan goes through the same parser and gives a list of
  // one, in Portuguese as well as English.
  for (const auto& c : casos)
    EXPECT_EQ(interpretar_lista_de_planos(ler_fixture_do_powercfg(c.arquivo)), c.planos) << c.arquivo;
  // The GUID is lowered to a single form so that plans can be compared by it. The name runs to the
  // last parenthesis, which keeps "Meu (plano)" whole, and a line without a GUID is skipped.
  EXPECT_EQ(interpretar_lista_de_planos("GUID: 381B4222-F694-41F0-9685-FF5BB260DF2E  (Meu (plano))\nlixo (x)\n"),
            (std::vector<PlanoDaLista>{{"381b4222-f694-41f0-9685-ff5bb260df2e", "Meu (plano)"}}));
}

// ---- The summary ----

TEST_F(NoPcSimulado, ResumoDeUmWindows11) {
  usar(std::move(MaquinaDeTeste().idioma("en-US")));
  const ResumoDoSistema r = resumo_do_sistema();
  EXPECT_EQ(r.versao, "4.0.1");
  EXPECT_EQ(r.windows, "Windows 11 Pro") << "the registry still says Windows 10 Pro";
  // Joins CurrentBuildNumber and UBR with a dot.
  EXPECT_EQ(r.build, "22631.4460");
  EXPECT_EQ(r.edicao, "Professional");
  EXPECT_EQ(r.windows_modificado, std::nullopt);
  EXPECT_EQ(r.arquitetura_do_windows, "AMD64");
  EXPECT_EQ(r.arquitetura_do_processo, "64 bits");
  EXPECT_TRUE(r.administrador);
  EXPECT_EQ(r.maquina.build_do_windows, 22631u);
  EXPECT_TRUE(r.maquina.windows11);
  EXPECT_FALSE(r.maquina.notebook);
  EXPECT_EQ(r.nucleos_fisicos, 14u);
  EXPECT_EQ(r.placa_de_video, "NVIDIA GeForce RTX 4070");
  EXPECT_DOUBLE_EQ(r.memoria_gb, 32.0);
  EXPECT_EQ(r.guid_do_plano, "381b4222-f694-41f0-9685-ff5bb260df2e");
  EXPECT_EQ(r.plano_de_energia, "Balanced");
}

TEST(NomeDoWindows, Windows11GuardaONomeDoWindows10) {
  // The name changes only when "Windows 10" stands as a whole word in that exact case and the
  // build is at least 22000. So "Windows 100 Pro" stays, and so does "Windows 10 Pro" with build
  // 21999 or 0.
  struct Caso {
    std::string_view produto;
    std::uint32_t build;
    std::string_view esperado;
  } casos[] = {
      {"Windows 10 Pro", 22631, "Windows 11 Pro"},
      {"Windows 10 Pro for Workstations", 22000, "Windows 11 Pro for Workstations"},
      {"Windows 10 Home", 26100, "Windows 11 Home"},
      {"Windows 10", 22621, "Windows 11"},
      {"Windows 10 Home", 19045, "Windows 10 Home"},
      {"Windows 10 Pro", 21999, "Windows 10 Pro"},
      {"Windows 10 Pro", 0, "Windows 10 Pro"},  // build unreadable
      {"Windows 11 Pro", 22631, "Windows 11 Pro"},
      {"Windows Server 2022 Datacenter", 22631, "Windows Server 2022 Datacenter"},
      {"Windows 100 Pro", 22631, "Windows 100 Pro"},
      {"windows 10 pro", 22631, "windows 10 pro"},
      {"", 22631, ""},
  };
  for (const auto& c : casos) EXPECT_EQ(nome_do_windows(c.produto, c.build), c.esperado) << c.produto << " " << c.build;
}

TEST_F(NoPcSimulado, ResumoDeUmWindows10) {
  MaquinaDeTeste m;
  m.valor(so::Raiz::HKLM, VERSAO_ATUAL, "CurrentBuildNumber", valor_sz("19045"));
  usar(std::move(m));
  const ResumoDoSistema r = resumo_do_sistema();
  EXPECT_EQ(r.windows, "Windows 10 Pro");
  EXPECT_FALSE(r.maquina.windows11);
}

TEST_F(NoPcSimulado, ResumoComOQueNaoSeLe) {
  MaquinaDeTeste m;
  m.valor(so::Raiz::HKLM, VERSAO_ATUAL, "RegisteredOwner", valor_sz("Ghost Spectre Windows 11 by Ghost"));
  m.elevado(false);
  m.com([](EstadoDaMaquina& e) { e.processador.fisicos = 0; });
  m.falha("processo.iniciar", "powercfg.exe", so::ERRO_ARQUIVO_NAO_ENCONTRADO);
  usar(std::move(m));
  // UBR is removed along with the names, so the build below is expected without a dot or revision.
  for (auto nome : {"ProductName", "EditionID", "UBR"}) apagar(VERSAO_ATUAL, nome);
  // Must come after usar, since so::sistema() acts on the machine that the guard has installed.
  so::sistema().definir_ambiente("PROCESSOR_ARCHITECTURE", std::nullopt);
  const ResumoDoSistema r = resumo_do_sistema();
  EXPECT_EQ(r.windows, NAO_DEU_PARA_LER);
  EXPECT_EQ(r.edicao, NAO_DEU_PARA_LER);
  EXPECT_EQ(r.build, "22631");
  // The summary flattens name and author into one text, with the author in parentheses.
  EXPECT_EQ(r.windows_modificado, "Ghost Spectre Windows 11 (Ghost)");
  EXPECT_EQ(r.arquitetura_do_windows, NAO_DEU_PARA_LER);
  EXPECT_FALSE(r.administrador);
  EXPECT_EQ(r.nucleos_fisicos, 20u) << "the logical count stands in";
  // powercfg can't be started here, so both plan fields stay empty while the rest of the summary
  // is still produced.
  EXPECT_EQ(r.guid_do_plano, std::nullopt);
  EXPECT_EQ(r.plano_de_energia, std::nullopt);
}

TEST_F(NoPcSimulado, BuildSemTextoViraONumeroDaMaquina) {
  MaquinaDeTeste m;
  m.valor(so::Raiz::HKLM, VERSAO_ATUAL, "CurrentBuildNumber", valor_dword(22631));
  usar(std::move(m));
  // A DWORD can't be read as the build's text, so the summary falls back on build_do_windows. That
  // field is 0 for the same reason, and no revision is added to it.
  EXPECT_EQ(resumo_do_sistema().build, "0");
}

TEST_F(NoPcSimulado, PlanoAtivoForaDaListaFicaSemNome) {
  // A plan just duplicated and made active, and a list taken before it existed.
  so::simulado::RegraDeFalha ativo{"processo.iniciar", "powercfg.exe", {}, 1};
  // Makes powercfg answer with the text below instead of failing to start.
  ativo.efeito.tipo = so::simulado::EfeitoDeFalha::Tipo::Saida;
  ativo.efeito.saida = ler_fixture_do_powercfg("duplicatescheme-ultimate-win11.en-US.txt");
  usar(std::move(MaquinaDeTeste().idioma("en-US").falha(ativo)));
  const ResumoDoSistema r = resumo_do_sistema();
  EXPECT_EQ(r.guid_do_plano, "3ea0e233-0610-4c4e-96f0-0644141592ba");
  // The name is looked up in the plan list by GUID. A GUID that the list doesn't hold is still
  // reported, just without a name.
  EXPECT_EQ(r.plano_de_energia, std::nullopt);
}

}  // namespace
}  // namespace quelmo::acesso
