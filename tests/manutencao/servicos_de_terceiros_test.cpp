// Other vendors' services: the Windows-folder and protection rules, the listing's order, and the start
// change recorded with the type found before it; the refusals reach no tool.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "manutencao/mudanca_anotada.hpp"
#include "manutencao/servicos_de_terceiros.hpp"
#include "pc_de_manutencao.hpp"
#include "simulado/processos/contagem_de_execucoes.hpp"

namespace quelmo::teste {
namespace {

// Checks the path rule directly, with the Windows folder passed in, so the result does not depend
// on the simulated PC.
TEST(PastaDoWindows, CaminhosDentroEForaDaPasta) {
  struct Caso {
    std::string_view caminho;
    bool dentro;
  };
  // A blank path counts as inside, which keeps a service without an image path out of the vendors'
  // list. Quotes, outer spaces, letter case and slash direction make no difference. The folder is
  // compared as a plain prefix, so C:\WindowsApps is inside too, while the same folder name on
  // drive D: is not.
  const Caso casos[] = {
      {"", true},
      {" \t ", true},
      {R"("C:\Windows\System32\svchost.exe" -k netsvcs)", true},
      {"C:/Windows/System32/x.exe", true},
      {R"(c:\WINDOWS\x.exe)", true},
      {R"(  C:\Windows\x.exe  )", true},
      {R"(C:\WindowsApps\Pacote\x.exe)", true},
      {R"(D:\Windows\x.exe)", false},
      {R"("C:\Program Files\Vendor\v.exe")", false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(manutencao::esta_na_pasta_do_windows(c.caminho, R"(C:\Windows)"), c.dentro) << c.caminho;
}

// The service name and the display name are both searched, and a word matches even in the middle
// of another. WinDefend's display name contains "Antivirus", yet the reason expected is the
// Windows protection one, so changing the order in which words are tried can change the text the
// user sees.
TEST(ProtecaoDoServico, PrimeiraPalavraDecideEmQualquerLugar) {
  struct Caso {
    std::string_view nome, exibicao;
    std::optional<std::string_view> motivo;
  };
  const Caso casos[] = {
      {"BDSvc", "Bitdefender Service", "antivírus"},
      {"WinDefend", "Microsoft Defender Antivirus", "proteção do Windows"},
      {"NvContainer", "NVIDIA LocalSystem Container", "vídeo"},
      {"PresetManager", "Gerenciador", "antivírus"},  // "eset" inside "preset"
      {"Asvc", "A", std::nullopt},
  };
  for (const auto& c : casos) {
    auto p = manutencao::protecao_do_servico(c.nome, c.exibicao);
    // The unprotected case must give no text at all; the continue also keeps the empty reason from
    // being dereferenced below.
    if (!c.motivo) {
      EXPECT_EQ(p, std::nullopt) << c.nome;
      continue;
    }
    EXPECT_EQ(p, fmt::format("O QUELMO não mexe em serviço de {} — o risco de estragar é maior que qualquer ganho.",
                             *c.motivo))
        << c.nome;
  }
}

// Unusable output from the services query must become an error and not an empty list, which would
// read as a PC without services. No output has its own text; a reply that is not an array, a
// fractional SharesProcess and a repeated field are format errors.
TEST(ListaDeServicos, RespostaForaDoFormato) {
  const std::string prefixo = "Não consegui ler os serviços do Windows: ";
  const std::pair<std::string, std::string> casos[] = {
      {"", prefixo + "a consulta não devolveu resposta"},
      {"{}", prefixo + "a resposta veio num formato inesperado ("},
      {R"([{"Name":"x","SharesProcess":1.5}])", prefixo + "a resposta veio num formato inesperado (o campo SharesProcess"},
      {R"([{"Name":"x","Name":"y"}])", prefixo + "a resposta veio num formato inesperado (duplicate field"},
  };
  for (const auto& [saida, comeco] : casos) {
    auto r = manutencao::ler_lista_de_servicos(saida);
    // Stops the test before error() is read from a result that holds a value.
    ASSERT_FALSE(r) << saida;
    EXPECT_TRUE(r.error().starts_with(comeco)) << r.error();
  }
}

// Ends in a backslash so that a service name can be appended directly.
const std::string kServicos = R"(SYSTEM\CurrentControlSet\Services\)";

// One service as a test describes it. An empty optional means that the registry value is not
// written, which the code under test sees differently from an empty text.
struct ServicoDoCaso {
  std::string nome;
  std::optional<std::string> exibicao, imagem;
  std::optional<so::ValorDoRegistro> start;
  std::uint32_t pid = 0;  // running when not 0
  std::uint64_t mb = 0;   // the process's working set
};

// Builds a machine whose service list holds just the given services: the factory list is cleared
// first, then each one gets its entry, its registry values and, when it runs with a known size, a
// process.
MaquinaDeTeste maquina_com_servicos(std::vector<ServicoDoCaso> lista) {
  return MaquinaDeTeste("windows11-de-fabrica").com([lista = std::move(lista)](sim::EstadoDaMaquina& e) {
    e.servicos.clear();
    for (const auto& s : lista) {
      e.servicos.push_back({s.nome, s.pid != 0, s.pid});
      const std::string k = kServicos + s.nome;
      if (s.exibicao) sim::definir_valor(e.registro, so::Raiz::HKLM, k, "DisplayName", sim::valor_sz(*s.exibicao));
      if (s.imagem) sim::definir_valor(e.registro, so::Raiz::HKLM, k, "ImagePath", sim::valor_expand_sz(*s.imagem));
      if (s.start) sim::definir_valor(e.registro, so::Raiz::HKLM, k, "Start", *s.start);
      if (s.pid != 0 && s.mb != 0) {
        sim::ProcessoSimulado p;
        p.pid = s.pid;
        p.nome = s.nome + ".exe";
        p.usuario = "SYSTEM";
        // Megabytes to bytes: 50 becomes 52428800, which the listing gives back as 50.0.
        p.memoria_bytes = s.mb << 20;
        e.processos.push_back(p);
      }
    }
  });
}

// One service per listing rule, in an order unlike the expected one. Dsvc and D2svc share pid
// 7002; Loja, D2svc and SemCaminho fall under the Windows-folder rule; StartEmTexto has its Start
// stored as text. Start 2 is automatic, 3 manual and 4 disabled.
std::vector<ServicoDoCaso> servicos_do_caso() {
  const auto dw = [](std::uint32_t n) { return std::optional(sim::valor_dword(n)); };
  return {
      {"Cnvidia", "C", R"(C:\Program Files\C\c.exe)", dw(2), 7004, 300},
      {"Bsvc", "B", R"(C:\Program Files\B\b.exe)", dw(3), 7003, 200},
      {"Dsvc", "D", R"("C:\Program Files\D\d.exe" -s)", dw(2), 7002, 80},
      {"D2svc", "D2", R"(%SystemRoot%\System32\svchost.exe -k d)", dw(2), 7002, 80},
      {"Asvc", "A", R"(C:\Program Files\A\a.exe)", dw(2), 7001, 50},
      {"Xsvc", std::nullopt, R"(C:\X\x.exe)", dw(4)},
      {"Resetter", "Resetter", R"(C:\R\r.exe)", dw(3)},
      {"Loja", "Loja", R"(C:\WindowsApps\Loja\l.exe)", dw(2)},
      {"SemCaminho", "Sem caminho", std::nullopt, dw(2)},
      {"StartEmTexto", "Texto", R"(C:\T\t.exe)", sim::valor_sz("2")},
      {"Odd svc", "Odd", R"(C:\Odd\o.exe)", dw(2)},
  };
}

// Fixture for the service commands. The counters are zeroed after the base has set up the PC, so
// what a test counts comes from its own calls.
class ServicosNoPc : public PcDeManutencao {
 protected:
  ServicosNoPc() : PcDeManutencao(maquina_com_servicos(servicos_do_caso())) { sim::zerar_contagem_de_execucoes(); }
  // Reads Start straight from the simulated registry, so a test sees what was stored and not what
  // the command replied; an absent value gives nullopt.
  std::optional<std::uint32_t> start(const std::string& nome) {
    return ler([&](const sim::EstadoDaMaquina& e) -> std::optional<std::uint32_t> {
      const so::ValorDoRegistro* v = valor_na(e, so::Raiz::HKLM, kServicos + nome, "Start");
      return v ? sim::dword_do_valor(*v) : std::nullopt;
    });
  }
  std::uint64_t execucoes_do_sc() { return sim::contagem_de_execucoes().por_nome["sc.exe"]; }
};

// Automatic services come first, then manual and disabled ones, and protected ones last: Cnvidia
// uses 300 MB and still follows Xsvc, which is not running. Within a group, measured memory
// precedes unmeasured, then the name decides: Asvc with 50 MB, then Dsvc and Odd svc.
TEST_F(ServicosNoPc, ListaOsDeOutrosFabricantesNaOrdemDoGrupoMemoriaENome) {
  auto r = chamar("list_third_party_services");
  ASSERT_TRUE(r) << r.error();
  std::vector<std::string> nomes;
  for (const auto& s : *r) nomes.push_back(s["name"]);
  EXPECT_EQ(nomes, (std::vector<std::string>{"Asvc", "Dsvc", "Odd svc", "Bsvc", "Xsvc", "Cnvidia", "Resetter"}));
  // The reply is an ordered JSON, so comparing its dump also fixes the order of the keys.
  const auto& a = (*r)[0];
  EXPECT_EQ(a.dump(), R"({"name":"Asvc","display_name":"A","path":"C:\\Program Files\\A\\a.exe",)"
                      R"("start_mode":"Automatic","running":true,"ram_mb":50.0,"protected":null})");
  EXPECT_EQ((*r)[1]["ram_mb"], nullptr);  // shares its process
  // Without a DisplayName the service name stands in for it.
  EXPECT_EQ((*r)[4]["display_name"], "Xsvc");
  EXPECT_EQ((*r)[4]["start_mode"], "Disabled");
  EXPECT_EQ((*r)[6]["protected"], manutencao::protecao_do_servico("Resetter", "Resetter"));
}

// Xsvc begins disabled. Going to manual stores 3 and records "disabled"; asking for automatic
// afterwards brings back the recorded 4 and not 2, and the history entry goes away with it.
TEST_F(ServicosNoPc, ManualEDeVoltaPeloComandoRestauraOTipoAnotado) {
  auto r = chamar("set_service_start", {{"name", "Xsvc"}, {"automatic", false}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["id"], "service:Xsvc");
  EXPECT_EQ((*r)["applied"], true);
  EXPECT_EQ(start("Xsvc"), 3u);
  EXPECT_EQ(historico_no_disco()[0]["changes"][0]["previous"], "disabled");
  // The journal exists only while a change is pending, so a completed one leaves none on disk.
  EXPECT_FALSE(diario_no_disco());

  auto volta = chamar("set_service_start", {{"name", "Xsvc"}, {"automatic", true}});
  ASSERT_TRUE(volta) << volta.error();
  EXPECT_EQ(start("Xsvc"), 4u);
  EXPECT_TRUE(ids_no_historico().empty());
}

TEST_F(ServicosNoPc, RecusasNaoChegamAoSc) {
  // Taken before the calls, so the comparison at the end covers the whole machine and not just the
  // Start values.
  const std::string antes = retrato(*pc_.maquina);
  // Each row is stopped by a different check. Names match by exact case, so "asvc" does not find
  // Asvc, and Bsvc is refused because its Start is already 3. Some texts quote the display name
  // and others the service name.
  const std::pair<std::string, std::string> casos[] = {
      {"Cnvidia", *manutencao::protecao_do_servico("Cnvidia", "C")},
      {"D2svc", "D2 é um serviço do próprio Windows e não é mexido pelo QUELMO."},
      {"SemCaminho", "Sem caminho é um serviço do próprio Windows e não é mexido pelo QUELMO."},
      {"asvc", "Serviço asvc não existe nesta máquina."},
      {"Odd svc", manutencao::texto_de_nome_sem_volta("Odd svc")},
      {"Bsvc", "B já está nesse modo."},
  };
  for (const auto& [nome, erro] : casos) {
    auto r = chamar("set_service_start", {{"name", nome}, {"automatic", false}});
    ASSERT_FALSE(r) << nome;
    EXPECT_EQ(r.error(), erro);
  }
  EXPECT_EQ(execucoes_do_sc(), 0u);
  EXPECT_EQ(retrato(*pc_.maquina), antes);
  EXPECT_TRUE(ids_no_historico().empty());
}

// An exit without error does not prove the change, so the command reads the type again: Bsvc still
// has 3, reported as "demand" where "auto" was asked, and nothing enters the history.
TEST_F(ServicosNoPc, ScQueAceitaSemGuardarDaOTextoDaReleitura) {
  sim::EfeitoDeFalha efeito;
  efeito.tipo = sim::EfeitoDeFalha::Tipo::AceitoSemGuardar;
  falhar(sim::RegraDeFalha{"processo.iniciar", "sc.exe", efeito, 0});
  auto r = chamar("set_service_start", {{"name", "Bsvc"}, {"automatic", true}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "O comando não deu erro, mas o serviço Bsvc continua em \"demand\" e não em \"auto\". "
                       "Costuma ser política do Windows ou permissão negada na chave do serviço.");
  EXPECT_TRUE(ids_no_historico().empty());
}

// A change that cannot be recorded could not be undone later, so it must not stay: Asvc ends with
// its original 2, and neither the history in memory nor the journal keeps a trace.
TEST_F(ServicosNoPc, HistoricoQueNaoGravaVoltaOTipo) {
  historico_nao_grava();
  auto r = chamar("set_service_start", {{"name", "Asvc"}, {"automatic", false}});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().ends_with(" Nada foi alterado.")) << r.error();
  EXPECT_EQ(start("Asvc"), 2u);
  EXPECT_TRUE(ids_no_historico().empty());
  EXPECT_FALSE(diario_no_disco());
}

}  // namespace
}  // namespace quelmo::teste
