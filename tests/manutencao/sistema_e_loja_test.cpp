// The page file, restore points and System Protection, the platform line, the dispensable-programs
// analysis and the removal of a listed Store app, each over the simulated PC.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "manutencao/programas_dispensaveis.hpp"
#include "manutencao/sistema_e_pontos.hpp"
#include "pc_de_manutencao.hpp"
#include "simulado/processos/contagem_de_execucoes.hpp"
#include "so/sistema.hpp"

namespace quelmo::teste {
namespace {

constexpr std::string_view DESINSTALAR = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\)";
constexpr std::string_view DESINSTALAR_32 = R"(SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall\)";
// Has no trailing backslash, unlike the two above: it is used as a key itself, and the subkey path
// adds its own.
constexpr std::string_view PONTOS = R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion\SystemRestore)";

// A name that was never counted reads as 0. Named scripts are counted here too, under "script:"
// and their name.
std::uint64_t execucoes(std::string_view nome) { return sim::contagem_de_execucoes().por_nome[std::string(nome)]; }
std::uint64_t scripts() { return sim::contagem_de_execucoes().scripts; }

MaquinaDeTeste maquina(bool elevado) { return MaquinaDeTeste("windows11-de-fabrica").elevado(elevado); }

// Fixture for the system and Store commands. The derived fixtures choose the machine, elevated or
// not, and the counters are zeroed once it is ready, so each test counts its own runs.
class SistemaNoPc : public PcDeManutencao {
 protected:
  explicit SistemaNoPc(MaquinaDeTeste m) : PcDeManutencao(std::move(m)) { sim::zerar_contagem_de_execucoes(); }
  // Calls a command and turns its ordered reply into plain JSON through text, so comparisons do
  // not depend on key order. Errors pass through unchanged.
  Resultado<nlohmann::json> pedir(const std::string& comando, nlohmann::json argumentos = nlohmann::json::object()) {
    auto r = chamar(comando, std::move(argumentos));
    if (!r) return std::unexpected(r.error());
    return nlohmann::json::parse(r->dump());
  }
  // Edits the simulated machine directly, without a command. The assertion inside leaves only this
  // helper, so after a failed edit the test body goes on.
  void anotar(std::function<void(sim::EstadoDaMaquina&)> f) {
    ASSERT_TRUE(pc_.maquina->anotar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      f(e);
      return {};
    }));
  }
  // Tells whether a value exists under HKLM, whatever it holds; the simulated tools leave their
  // effects there.
  bool registro_tem(std::string chave, std::string nome) {
    return ler([&](const sim::EstadoDaMaquina& e) { return sim::ler_valor(e.registro, so::Raiz::HKLM, chave, nome) != nullptr; });
  }
  // Makes the matched call end with this text and exit code in place of its simulated result.
  sim::EfeitoDeFalha saida(std::string texto, std::uint32_t codigo) {
    sim::EfeitoDeFalha f;
    f.tipo = sim::EfeitoDeFalha::Tipo::Saida;
    f.saida = std::move(texto);
    f.codigo_de_saida = codigo;
    return f;
  }
  // Makes the matched call hang, so that the caller has to do without an answer.
  sim::EfeitoDeFalha travar() {
    sim::EfeitoDeFalha f;
    f.tipo = sim::EfeitoDeFalha::Tipo::Travar;
    return f;
  }
};

struct SemAdministrador : SistemaNoPc {
  SemAdministrador() : SistemaNoPc(maquina(false)) {}
};
struct ComAdministrador : SistemaNoPc {
  ComAdministrador() : SistemaNoPc(maquina(true)) {}
};

// The two changing commands fail outright, while restore_status succeeds with available false and
// an explanation, so the screen still has something to show. The count of zero proves that rights
// are checked before a script starts.
TEST_F(SemAdministrador, RecusasAntesDeQualquerPowerShell) {
  EXPECT_EQ(pedir("set_automatic_pagefile"), falha("Alterar o arquivo de paginação exige executar como administrador."));
  EXPECT_EQ(pedir("enable_system_protection"),
            falha("Ativar a Proteção do Sistema exige executar como administrador."));
  EXPECT_EQ(pedir("restore_status"), nlohmann::json::parse(R"({"available":false,"message":"O Windows não deixa consultar pontos de restauração sem administrador. Reabra como administrador para ver e criar.","points":[]})"));
  EXPECT_EQ(scripts(), 0u);
}

// Repeating the command once Windows manages the file gives the same success. The change is not
// recorded in the history, so undo does not cover it.
TEST_F(ComAdministrador, PaginacaoVoltaParaOWindows) {
  anotar([](sim::EstadoDaMaquina& e) { e.saude.paginacao_automatica = false; });
  const std::string sucesso = "O Windows voltou a gerenciar o arquivo de paginação. Reinicie o PC para valer.";
  EXPECT_EQ(pedir("set_automatic_pagefile"), nlohmann::json(sucesso));
  EXPECT_TRUE(ler([](const sim::EstadoDaMaquina& e) { return e.saude.paginacao_automatica; }));
  EXPECT_EQ(pedir("set_automatic_pagefile"), nlohmann::json(sucesso));
  EXPECT_TRUE(ids_no_historico().empty());

  // With a failing exit code, the script's own output is appended to the error text.
  falhar({"powershell.script", "manutencao.paginacao_automatica", saida("Set-CimInstance : Acesso negado.", 1), 0});
  EXPECT_EQ(pedir("set_automatic_pagefile"),
            falha("Não foi possível alterar o arquivo de paginação: Set-CimInstance : Acesso negado."));
}

// Crosses the protection switch with the presence of a point and checks the availability, the
// message and the points listed.
TEST_F(ComAdministrador, PontosDeRestauracaoPeloInterruptorDaProtecao) {
  const std::string desligada =
      "Nenhum ponto de restauração neste PC: a Proteção do Sistema está desligada, que é o padrão em muitas "
      "instalações do Windows.";
  const std::string ligada_sem_ponto =
      "A Proteção do Sistema está ligada, mas ainda não há ponto de restauração neste PC. Crie o primeiro agora.";
  const std::string um = "1 ponto(s) de restauração disponível(is).";
  const std::string um_desligada = um + " A Proteção do Sistema está desligada: um novo ponto só depois de ligá-la.";
  const nlohmann::json ponto = nlohmann::json::parse(R"([{"sequence":7,"description":"Instalou o driver","created_at":"15/01/2024 10:30"}])");
  // The switch decides whether a point can be made; only where it cannot be read do the points tell.
  struct Caso {
    std::optional<so::ValorDoRegistro> interruptor;
    bool com_ponto, disponivel;
    // A reference to one of the texts above, which outlive the table.
    const std::string& texto;
  };
  // With the switch absent, an existing point shows that protection works, and no point means off.
  // With the switch at 0, the point is still listed but a new one is not available. A switch
  // stored as the text "1" counts as unreadable, so with no point the answer is off.
  const Caso casos[] = {
      {std::nullopt, false, false, desligada},   {sim::valor_dword(0), false, false, desligada},
      {sim::valor_dword(1), false, true, ligada_sem_ponto}, {std::nullopt, true, true, um},
      {sim::valor_dword(1), true, true, um},     {sim::valor_dword(0), true, false, um_desligada},
      {sim::valor_sz("1"), false, false, desligada},
  };
  for (const auto& c : casos) {
    anotar([&](sim::EstadoDaMaquina& e) {
      // The same machine serves the whole loop, so the switch left by the previous row has to go
      // first; otherwise the rows without one would inherit it. The key itself may not exist.
      if (auto* k = sim::achar_chave(e.registro, so::Raiz::HKLM, PONTOS)) sim::apagar_valor(*k, "RPSessionInterval");
      if (c.interruptor) sim::definir_valor(e.registro, so::Raiz::HKLM, PONTOS, "RPSessionInterval", *c.interruptor);
      const std::string k = std::string(PONTOS) + R"(\PontosDoSimulado\7)";
      // Clears the previous row's point as well. The subkey name 7 is the sequence number expected
      // in the reply.
      sim::apagar_chave(e.registro, so::Raiz::HKLM, k);
      if (!c.com_ponto) return;
      sim::definir_valor(e.registro, so::Raiz::HKLM, k, "Description", sim::valor_sz("Instalou o driver"));
      sim::definir_valor(e.registro, so::Raiz::HKLM, k, "CreationTime", sim::valor_sz("20240115103000.000000-180"));
      // The same instant as CreationTime: 10:30 at 180 minutes behind UTC is 13:30 UTC, or
      // 1705325400 seconds. The reply shows the local 10:30.
      sim::definir_valor(e.registro, so::Raiz::HKLM, k, "CriadoUtc", sim::valor_qword(1705325400));
    });
    auto r = pedir("restore_status");
    ASSERT_TRUE(r) << r.error();
    // On a mismatch the row's index in the table is printed, as the rows have no names.
    EXPECT_EQ(*r, (nlohmann::json{{"available", c.disponivel}, {"message", c.texto},
                                  {"points", c.com_ponto ? ponto : nlohmann::json::array()}}))
        << &c - casos;
  }
}

// Follows one machine from protection switched on to the first point and the refused second one,
// so the order of the steps matters.
TEST_F(ComAdministrador, ProtecaoLigadaNaUnidadeDoSistemaEPontoManualUmaVezPorDia) {
  // The drive comes from the SystemDrive variable, so D: has to appear in the message and in the
  // registry.
  so::sistema().definir_ambiente("SystemDrive", "D:");
  EXPECT_EQ(pedir("enable_system_protection"),
            nlohmann::json("Proteção do Sistema ativada em D:. Agora dá para criar pontos de restauração."));
  EXPECT_TRUE(registro_tem(R"(SIMULADO\ProtecaoDoSistema)", "D:"));
  // Switched on, the first point can be made at once, with none yet.
  auto ligada = pedir("restore_status");
  ASSERT_TRUE(ligada) << ligada.error();
  EXPECT_EQ((*ligada)["available"], true);
  EXPECT_EQ((*ligada)["points"], nlohmann::json::array());

  // Only one letter followed by a colon is accepted. A quote, an empty text, a digit, a trailing
  // backslash or a second letter makes the function fall back to C:, since the value goes into the
  // text of a script.
  for (const char* estranho : {"C:'x", "", "1:", "D:\\", "DD:"}) {
    so::sistema().definir_ambiente("SystemDrive", estranho);
    EXPECT_EQ(manutencao::unidade_do_sistema_para_o_script(), "C:") << estranho;
  }
  // The same fallback through the whole command: protection lands on C: and the odd text never
  // becomes a drive name in the registry.
  so::sistema().definir_ambiente("SystemDrive", "C:'x");
  EXPECT_EQ(pedir("enable_system_protection"),
            nlohmann::json("Proteção do Sistema ativada em C:. Agora dá para criar pontos de restauração."));
  EXPECT_TRUE(registro_tem(R"(SIMULADO\ProtecaoDoSistema)", "C:"));
  EXPECT_FALSE(registro_tem(R"(SIMULADO\ProtecaoDoSistema)", "C:'x"));

  auto primeiro = pedir("create_restore_point");
  ASSERT_TRUE(primeiro) << primeiro.error();
  EXPECT_EQ(*primeiro, nlohmann::json("Ponto de restauração criado (1 no total)."));
  // Windows limits how often a point is created, and the refusal must reach the user as an error
  // instead of a success with no new point.
  auto segundo = pedir("create_restore_point");
  ASSERT_FALSE(segundo);
  EXPECT_TRUE(segundo.error().starts_with("Não foi possível criar: o Windows só permite um ponto de restauração a cada "
                                          "24 horas"))
      << segundo.error();
  auto estado = pedir("restore_status");
  ASSERT_TRUE(estado);
  EXPECT_EQ((*estado)["points"][0]["description"], "QUELMO - ponto manual");
}

// In English the output of ver is plain ASCII, so it survives being read as UTF-8.
struct PlataformaEmIngles : SistemaNoPc {
  PlataformaEmIngles() : SistemaNoPc(maquina(false).idioma("en-US")) {}
};

// The whole line printed by ver becomes the version, at the cost of a single run of cmd.exe.
TEST_F(PlataformaEmIngles, LinhaDoVer) {
  EXPECT_EQ(pedir("get_platform_info"), nlohmann::json::parse(R"({"platform":"Windows","os_type":"windows","arch":"x86_64","version":"Microsoft Windows [Version 10.0.22631.4460]"})"));
  EXPECT_EQ(execucoes("cmd.exe"), 1u);
}

// Three outcomes of running ver: bytes that are not UTF-8 and a hung process both give the
// fallback text, while output with nothing but blanks is trimmed to an empty version.
TEST_F(SemAdministrador, VerEmCodigoOemOuTravadoDaVersaoDesconhecida) {
  // pt-BR: "versão" in code page 850 is not UTF-8.
  EXPECT_EQ(manutencao::versao_do_windows(), "Windows (version unknown)");
  // Empty output is an empty version, not the fallback.
  falhar({"processo.iniciar", "cmd.exe", saida(" \r\n", 0), 1});
  EXPECT_EQ(manutencao::versao_do_windows(), "");
  falhar({"processo.iniciar", "cmd.exe", travar(), 0});
  // Even with ver hanging, the command succeeds and only the version field is affected.
  auto r = pedir("get_platform_info");
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["version"], "Windows (version unknown)");
}

// The simulated start command leaves the address it opened as a value name, which is how the test
// knows the right screen was requested.
TEST_F(SemAdministrador, TelaDeAplicativos) {
  EXPECT_EQ(pedir("open_apps_settings"), nlohmann::json("Tela de aplicativos do Windows aberta."));
  EXPECT_TRUE(registro_tem(R"(SIMULADO\Cmd\Start)", "ms-settings:appsfeatures"));
}

// ---- Dispensable programs and Store apps ----

MaquinaDeTeste com_programas() {
  auto m = maquina(false);
  // Writes one uninstall entry under the chosen root. Without a size, EstimatedSize is left out
  // altogether, which counts as unmeasured and not as zero.
  const auto entrada = [&](std::string_view raiz, std::string id, std::string nome, std::string editora,
                           std::optional<so::ValorDoRegistro> tamanho) {
    const std::string k = std::string(raiz) + id;
    m.valor(so::Raiz::HKLM, k, "DisplayName", sim::valor_sz(nome));
    m.valor(so::Raiz::HKLM, k, "Publisher", sim::valor_sz(editora));
    if (tamanho) m.valor(so::Raiz::HKLM, k, "EstimatedSize", *tamanho);
  };
  entrada(DESINSTALAR, "WT", "WildTangent Games", "WildTangent", std::nullopt);
  // EstimatedSize is in kilobytes, so 500 * 1024 is reported as 500 MB. The name says nothing of
  // the vendor here; the publisher does.
  entrada(DESINSTALAR, "MC", "Central de Segurança", "McAfee, LLC", sim::valor_dword(500 * 1024));
  // Sits in the 32-bit branch with spaces around its name: the analysis must read both branches
  // and trim the name.
  entrada(DESINSTALAR_32, "HPSA", "  HP Support Assistant  ", "HP Inc.", sim::valor_dword(1200 * 1024));
  // This driver and the security update below carry known vendor names, yet neither may appear in
  // the findings.
  entrada(DESINSTALAR, "LVA", "Lenovo Vantage Audio Driver", "Lenovo", sim::valor_dword(2048));
  entrada(DESINSTALAR, "MSU", "McAfee Security Update", "McAfee", sim::valor_dword(2048));
  entrada(DESINSTALAR, "TXT", "Norton 360", "Gen", sim::valor_sz("2048"));
  // Registers a Store package for the account under its full name; fixo marks it as one that
  // Windows does not let go.
  const auto pacote = [&](std::string cheio, std::string nome, bool fixo) {
    const std::string k = R"(SIMULADO\Appx\jogador\)" + cheio;
    m.valor(so::Raiz::HKLM, k, "Name", sim::valor_sz(nome));
    if (fixo) m.valor(so::Raiz::HKLM, k, "NonRemovable", sim::valor_dword(1));
  };
  pacote("Microsoft.BingNews_4.55.62231.0_x64__8wekyb3d8bbwe", "Microsoft.BingNews", false);
  // The same app in another letter case: the findings must show it once, with the package of the
  // line above.
  pacote("microsoft.bingnews_1.0.0.0_x64__8wekyb3d8bbwe", "microsoft.bingnews", false);
  pacote("Microsoft.WindowsCalculator_11.2311.0.0_x64__8wekyb3d8bbwe", "Microsoft.WindowsCalculator", false);
  pacote("Microsoft.BingWeather_4.53.0.0_x64__8wekyb3d8bbwe", "Microsoft.BingWeather", true);
  return m;
}

// Fixture with the programs and packages above. The member holds the full package name of the news
// app, which must stay equal to the one registered there.
struct ProgramasNoPc : SistemaNoPc {
  ProgramasNoPc() : SistemaNoPc(com_programas()) {}
  std::string_view noticias = "Microsoft.BingNews_4.55.62231.0_x64__8wekyb3d8bbwe";
};

// Sized programs come first, largest to smallest, then unsized ones, then Store apps. BingWeather
// is listed although it is marked NonRemovable.
TEST_F(ProgramasNoPc, AchadosEmOrdemDeTamanhoEAppsDaLojaPorUltimo) {
  auto r = pedir("analyze_bloatware");
  ASSERT_TRUE(r) << r.error();
  const auto& itens = (*r)["items"];
  std::vector<std::string> nomes;
  for (const auto& i : itens) nomes.push_back(i["name"]);
  // Unsized entries keep the registry's order (subkeys by name: TXT before WT).
  EXPECT_EQ(nomes, (std::vector<std::string>{"HP Support Assistant", "Central de Segurança", "Norton 360",
                                             "WildTangent Games", "Microsoft.BingNews", "Microsoft.BingWeather"}));
  EXPECT_EQ(itens[0]["kind"], "OemUtility");
  EXPECT_EQ(itens[0]["size_mb"], 1200.0);
  EXPECT_EQ(itens[1]["kind"], "TrialSecurity");
  EXPECT_EQ(itens[2]["size_mb"], nullptr);  // EstimatedSize stored as text
  EXPECT_EQ(itens[3]["size_mb"], nullptr);
  EXPECT_EQ(itens[4], nlohmann::json::parse(R"({"name":"Microsoft.BingNews","publisher":"Microsoft Store","kind":"StoreApp","size_mb":null,"reason":"Notícias da Microsoft, pré-instalado. Pode ser reinstalado pela Loja quando quiser.","package":"Microsoft.BingNews_4.55.62231.0_x64__8wekyb3d8bbwe","removable_here":true})"));
  // 1200 + 500. The four unmeasured items are Norton 360, WildTangent Games and the two Store
  // apps.
  EXPECT_EQ((*r)["total_mb"], 1700.0);
  EXPECT_EQ((*r)["unmeasured"], 4);
  EXPECT_EQ((*r)["lacunas"], nlohmann::json::array());
}

// A Store listing that hangs must not cost the user the rest: the four registry findings stay and
// the gap is reported in lacunas, so the list is not mistaken for a complete one.
TEST_F(ProgramasNoPc, ListagemDaLojaQueNaoRespondeViraUmaLacuna) {
  falhar({"powershell.script", "manutencao.appx", travar(), 0});
  auto r = pedir("analyze_bloatware");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["items"].size(), 4u);
  ASSERT_EQ((*r)["lacunas"].size(), 1u);
  const std::string lacuna = (*r)["lacunas"][0];
  EXPECT_TRUE(lacuna.starts_with("Não consegui ler os aplicativos da Microsoft Store: ")) << lacuna;
}

// An object in place of an array, an element that is not an object, a Name that is not text, a
// repeated field and text after the array are all refused. An empty array with a line break is a
// valid answer meaning no apps.
TEST(ListaDeAppx, FormatosRecusados) {
  // The parser's errors begin with a colon, so they are the tail of a sentence and not a full
  // message.
  const std::string inesperado = ": a resposta veio num formato inesperado (";
  EXPECT_EQ(manutencao::ler_lista_de_appx(" \r\n"), falha(": a consulta não devolveu resposta"));
  for (const char* saida : {R"({"Name":"a"})", R"([1])", R"([{"Name":3}])", R"([{"Name":"a","Name":"b"}])", "[] x"}) {
    auto r = manutencao::ler_lista_de_appx(saida);
    ASSERT_FALSE(r) << saida;
    EXPECT_TRUE(r.error().starts_with(inesperado)) << r.error();
  }
  auto vazia = manutencao::ler_lista_de_appx("[]\r\n");
  ASSERT_TRUE(vazia);
  EXPECT_TRUE(vazia->empty());
}

// Walks the checks in order: the form of the identifier, then whether the app is one that may be
// removed, then whether it is installed, and only then the removal.
TEST_F(ProgramasNoPc, RemoveSoOPacoteListadoDestaConta) {
  const std::string remocoes = "script:manutencao.remover_appx";
  for (const char* ruim : {"a'b", "", "a b", "x;y", "$x", "Pacoté"})
    EXPECT_EQ(pedir("remove_store_app", {{"pacote", ruim}}), falha("Identificador de pacote inválido.")) << ruim;
  // Malformed identifiers are turned away before even the listing script runs.
  EXPECT_EQ(scripts(), 0u);

  // The calculator is installed and its identifier well formed, but it is not among the removable
  // apps.
  EXPECT_EQ(pedir("remove_store_app", {{"pacote", "Microsoft.WindowsCalculator_11.2311.0.0_x64__8wekyb3d8bbwe"}}),
            falha("Este aplicativo não está entre os que o QUELMO remove."));
  EXPECT_EQ(pedir("remove_store_app", {{"pacote", "Microsoft.BingWeather_4.53.0.0_x64__8wekyb3d8bbwe"}}),
            falha("Este aplicativo não está entre os que o QUELMO remove."));
  // Counts just the removal script, because reaching these refusals may involve running others.
  EXPECT_EQ(execucoes(remocoes), 0u);

  EXPECT_EQ(pedir("remove_store_app", {{"pacote", noticias}}),
            nlohmann::json("Aplicativo removido. Ele pode ser reinstalado pela Microsoft Store."));
  EXPECT_EQ(execucoes(remocoes), 1u);
  EXPECT_FALSE(registro_tem(R"(SIMULADO\Appx\jogador\)" + std::string(noticias), "Name"));
  // With the package gone, a second request gets a different error, and the removal count stays at
  // 1: the absence is noticed without trying to remove.
  EXPECT_EQ(pedir("remove_store_app", {{"pacote", noticias}}),
            falha("Não foi possível remover: o pacote não está instalado nesta conta."));
  EXPECT_EQ(execucoes(remocoes), 1u);
}

}  // namespace
}  // namespace quelmo::teste
