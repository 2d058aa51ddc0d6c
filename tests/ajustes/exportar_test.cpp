// The history as a spreadsheet file: its exact bytes with the machine's zone pinned, the cells a
// spreadsheet would run, where the file goes, and a link planted under its name.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ajustes/comandos_de_mudancas.hpp"
#include "acesso/registro.hpp"
#include "ajustes/exportar.hpp"
#include "base/textos.hpp"

namespace quelmo::teste {
namespace {

namespace fs = std::filesystem;
using mudancas::AppliedOptimization;

constexpr std::string_view CABECALHO = "\xEF\xBB\xBF" "data;id;ajuste;alteracao_e_valor_anterior;valor_novo;desfazer\r\n";
constexpr std::string_view DESFAZER = "\"pelo QUELMO, item a item ou Desfazer tudo\"";
constexpr std::int64_t DIA_14_DE_DEZEMBRO_21H05_UTC = 1797282300;

class Exportar : public ComandosDeMudancas {
 protected:
  Exportar() {
    // Brasília, no daylight saving: 21:05 UTC is 18:05 here.
    EXPECT_TRUE(pc_.maquina->anotar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.deslocamento_utc_s = -3 * 3600;
      return {};
    }));
  }
  std::string perfil() { return so::sistema().ambiente("USERPROFILE").value_or("?"); }
  // Where a folder of the machine lies on the host disk.
  std::string no_host(const std::string& pasta) {
    const std::string sonda = "sonda-" + std::to_string(::getpid());
    EXPECT_TRUE(so::arquivos().escrever(base::juntar_caminho(pasta, sonda), "x"));
    for (const auto& e : fs::recursive_directory_iterator(pc_.maquina->pasta_do_disco()))
      if (e.path().filename() == sonda) {
        (void)so::arquivos().apagar(base::juntar_caminho(pasta, sonda));
        return e.path().parent_path().string();
      }
    return {};
  }
};

TEST_F(Exportar, DataNoFusoDaMaquina) {
  const std::vector<std::pair<std::int64_t, std::string>> casos = {
      {DIA_14_DE_DEZEMBRO_21H05_UTC, "14/12/2026 18:05"},
      {0, "sem data"},
      {1, "31/12/1969 21:00"},
      {253402300799 + 1, "sem data"},
      {-62135596800 - 1, "sem data"},
  };
  for (const auto& [ts, texto] : casos) EXPECT_EQ(ajustes::formatar_data_para_exportar(ts), texto) << ts;
}

TEST_F(Exportar, HistoricoVazioSoCabecalho) {
  auto r = chamar("exportar_alteracoes");
  ASSERT_TRUE(r) << r.error();
  const std::string caminho = r->get<std::string>();
  const std::string desktop = base::juntar_caminho(perfil(), "Desktop");
  EXPECT_EQ(base::pasta_de(caminho).value_or(""), desktop) << "na Área de Trabalho que o Windows diz";
  EXPECT_EQ(caminho, base::juntar_caminho(desktop, ajustes::nome_do_arquivo_de_exportacao()).substr(0, caminho.size()));
  const std::string bytes = so::arquivos().ler(caminho).value_or("");
  EXPECT_EQ(bytes, CABECALHO);
  EXPECT_EQ(bytes.size(), 66u);
}

TEST_F(Exportar, LinhasPorMudancaComCelulasSeguras) {
  std::vector<AppliedOptimization> h;
  h.push_back({"visual_effects_performance", "Efeitos \"visuais\"\r\nmínimos", static_cast<std::uint64_t>(DIA_14_DE_DEZEMBRO_21H05_UTC),
               {mudancas::RegistryValue{"HKCU", "CONTROL PANEL\\desktop", "userpreferencesmask", {}},
                mudancas::Hibernation{true}}});
  h.push_back({"sem_mudancas", "Nada", 5, {}});
  h.push_back({"=HYPERLINK(\"x\")", "@soma", 0,
               {mudancas::ScheduledTask{"\\V\\", "t", false}, mudancas::LimiteNvidia{"jogo.exe", 60, false, "padrao", {}},
                mudancas::PerfilNvidia{"jogo.exe", "Jogo", true, {}}, mudancas::ServiceStartType{"SysMain", "auto"}}});
  const auto d = [](const mudancas::ChangeRecord& m) { return ajustes::celula_do_csv(mudancas::descrever_mudanca(m)); };
  const std::string esperado =
      std::string(CABECALHO) +
      "\"14/12/2026 18:05\";\"visual_effects_performance\";\"Efeitos \"\"visuais\"\"  mínimos\";" + d(h[0].changes[0]) +
      ";\"90 12 03 80 10 00 00 00\";" + std::string(DESFAZER) + "\r\n" +
      "\"14/12/2026 18:05\";\"visual_effects_performance\";\"Efeitos \"\"visuais\"\"  mínimos\";" + d(h[0].changes[1]) +
      ";\"desligada\";" + std::string(DESFAZER) + "\r\n" +
      "\"sem data\";\"'=HYPERLINK(\"\"x\"\")\";\"'@soma\";" + d(h[2].changes[0]) + ";\"ligada\";" + std::string(DESFAZER) + "\r\n" +
      "\"sem data\";\"'=HYPERLINK(\"\"x\"\")\";\"'@soma\";" + d(h[2].changes[1]) + ";\"60 FPS\";" + std::string(DESFAZER) + "\r\n" +
      "\"sem data\";\"'=HYPERLINK(\"\"x\"\")\";\"'@soma\";" + d(h[2].changes[2]) + ";\"perfil Jogo\";" + std::string(DESFAZER) + "\r\n" +
      "\"sem data\";\"'=HYPERLINK(\"\"x\"\")\";\"'@soma\";" + d(h[2].changes[3]) + ";\"\";" + std::string(DESFAZER) + "\r\n";
  EXPECT_EQ(ajustes::csv_das_alteracoes(h), esperado);
}

TEST_F(Exportar, CelulasQueUmaPlanilhaRodaria) {
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"=1+1", "\"'=1+1\""}, {"+5", "\"'+5\""},   {"-2", "\"'-2\""},     {"@x", "\"'@x\""},
      {"a=b", "\"a=b\""},    {"", "\"\""},        {"\"q\"", "\"\"\"q\"\"\""}, {"a\nb\r\nc", "\"a b  c\""},
  };
  for (const auto& [texto, celula] : casos) EXPECT_EQ(ajustes::celula_do_csv(texto), celula) << texto;
}

TEST_F(Exportar, PastaDaAreaDeTrabalho) {
  const std::string shell = R"(Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders)";
  const std::string desktop = base::juntar_caminho(perfil(), "Desktop");
  ASSERT_TRUE(so::arquivos().criar_pastas(desktop));
  // Without the value, the profile folder, even with a Desktop folder in it.
  ASSERT_TRUE(so::registro().apagar_valor(so::Raiz::HKCU, shell, "Desktop"));
  EXPECT_EQ(ajustes::pasta_da_area_de_trabalho(), perfil());
  ASSERT_TRUE(acesso::gravar_texto_no_registro("HKCU", shell, "Desktop", "C:\\Nao\\Existe"));
  EXPECT_EQ(ajustes::pasta_da_area_de_trabalho(), perfil());
  ASSERT_TRUE(acesso::gravar_texto_no_registro("HKCU", shell, "Desktop", desktop));
  EXPECT_EQ(ajustes::pasta_da_area_de_trabalho(), desktop);
  so::sistema().definir_ambiente("USERPROFILE", std::nullopt);
  ASSERT_TRUE(so::registro().apagar_valor(so::Raiz::HKCU, shell, "Desktop"));
  EXPECT_EQ(ajustes::pasta_da_area_de_trabalho(), so::sistema().ambiente("HOME").value_or("."));
}

// The machine's own process starter, with a Desktop known folder of the test's choosing.
class ProcessosComAreaDeTrabalho : public so::Processos {
 public:
  ProcessosComAreaDeTrabalho(std::shared_ptr<so::Processos> real, std::optional<std::string> conhecida)
      : real_(std::move(real)), conhecida_(std::move(conhecida)) {}
  so::ResultadoDoSo<std::unique_ptr<so::Filho>> iniciar(const so::PedidoDeProcesso& p) override { return real_->iniciar(p); }
  so::ResultadoDoSo<void> iniciar_proprio_elevado(const std::vector<std::string>& a) override {
    return real_->iniciar_proprio_elevado(a);
  }
  so::ResultadoDoSo<void> iniciar_proprio(const std::vector<std::string>& a) override { return real_->iniciar_proprio(a); }
  std::string pasta_do_sistema() override { return real_->pasta_do_sistema(); }
  std::string pasta_do_windows() override { return real_->pasta_do_windows(); }
  std::optional<std::string> pasta_da_area_de_trabalho() override { return conhecida_; }
  std::string executavel_proprio() override { return real_->executavel_proprio(); }
  std::uint32_t pid_proprio() override { return real_->pid_proprio(); }

 private:
  std::shared_ptr<so::Processos> real_;
  std::optional<std::string> conhecida_;
};

// Windows' known folder says where the Desktop is (in OneDrive, say) before the older Shell Folders
// value does; one that is missing or a link leaves the choice to that value.
TEST_F(Exportar, AreaDeTrabalhoDaPastaConhecidaAntesDoValorDoRegistro) {
  const std::string shell = R"(Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders)";
  const std::string desktop = base::juntar_caminho(perfil(), "Desktop");
  const std::string na_nuvem = base::juntar_caminho(perfil(), R"(OneDrive\Área de Trabalho)");
  const std::string desvio = base::juntar_caminho(perfil(), "Desvio");
  ASSERT_TRUE(so::arquivos().criar_pastas(desktop));
  ASSERT_TRUE(so::arquivos().criar_pastas(na_nuvem));
  ASSERT_TRUE(acesso::gravar_texto_no_registro("HKCU", shell, "Desktop", desktop));
  const fs::path fora = fs::path(pc_.maquina->pasta_do_disco()) / "fora";
  fs::create_directories(fora);
  fs::create_symlink(fora, fs::path(no_host(perfil())) / "Desvio");
  ASSERT_TRUE(so::arquivos().metadados(desvio).value_or(so::Metadados{}).link);

  const std::pair<std::optional<std::string>, std::string> casos[] = {
      {na_nuvem, na_nuvem},
      {base::juntar_caminho(perfil(), "Nao existe"), desktop},
      {desvio, desktop},
      {std::nullopt, desktop},
  };
  const auto real = pc_.plataforma->processos;
  for (const auto& [conhecida, esperada] : casos) {
    SCOPED_TRACE(conhecida.value_or("(nenhuma)"));
    pc_.plataforma->processos = std::make_shared<ProcessosComAreaDeTrabalho>(real, conhecida);
    EXPECT_EQ(ajustes::pasta_da_area_de_trabalho(), esperada);
  }
  pc_.plataforma->processos = real;
}

TEST_F(Exportar, LinkPlantadoNoNomeDoArquivoNaoESeguido) {
  aplicar("disable_gamedvr");
  const std::string host = no_host(ajustes::pasta_da_area_de_trabalho());
  ASSERT_FALSE(host.empty());
  const fs::path alvo = fs::path(pc_.maquina->pasta_do_disco()) / "alvo-fora.txt";
  {
    std::ofstream(alvo) << "intocado";
  }
  // The name carries the minute: plant, export, and try again should the minute turn in between.
  bool mesmo_nome = false;
  for (int tentativa = 0; tentativa < 5 && !mesmo_nome; ++tentativa) {
    const fs::path link = fs::path(host) / ajustes::nome_do_arquivo_de_exportacao();
    fs::remove(link);
    fs::create_symlink(alvo, link);
    auto r = chamar("exportar_alteracoes");
    ASSERT_TRUE(r) << r.error();
    mesmo_nome = fs::path(base::nome_de(r->get<std::string>())) == link.filename();
    if (!mesmo_nome) continue;
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_TRUE(so::arquivos().ler(r->get<std::string>()).value_or("").starts_with(CABECALHO));
  }
  EXPECT_TRUE(mesmo_nome);
  std::ifstream f(alvo);
  std::string conteudo((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(conteudo, "intocado");
}

TEST_F(Exportar, FalhaAoGravarNomeiaOCaminho) {
  falhar(sim::RegraDeFalha{"arquivos.*", "*alteracoes*", {}, 0});
  auto r = chamar("exportar_alteracoes");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Não foi possível gravar em " + base::juntar_caminho(ajustes::pasta_da_area_de_trabalho(), "QUELMO - alteracoes - ")))
      << r.error();
  EXPECT_TRUE(r.error().find(".csv: ") != std::string::npos) << r.error();
}

}  // namespace
}  // namespace quelmo::teste
