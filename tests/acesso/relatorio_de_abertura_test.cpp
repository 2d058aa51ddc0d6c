/*
 * Checks the system report written at startup, first as pure formatting and then as it reaches the
 * log. The formatting tests give linhas_do_relatorio a hand-filled ResumoDoSistema and compare its
 * lines. The log tests install a simulated PC, call relatar_sistema_na_abertura and read the
 * entries back out of the log file. A machine must be installed with usar before the report runs,
 * because the summary and the log both go through the platform in use.
 */
#include "acesso/relatorio_de_abertura.hpp"

#include <gtest/gtest.h>

#include "acesso/sondas.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::acesso {
namespace {

using so::simulado::MaquinaDeTeste;

// Parentheses are required: with braces this would be a two-character string. The same text marks
// where the report begins in the log.
const std::string SEPARADOR(30, '=');

// Fills in the optional fields too, so the test for missing values can start from a complete
// summary and take them away one by one.
ResumoDoSistema resumo_de_exemplo() {
  ResumoDoSistema r;
  r.versao = "4.0.1";
  r.windows = "Windows 11 Pro";
  r.build = "22631.4460";
  r.edicao = "Professional";
  r.arquitetura_do_windows = "AMD64";
  r.arquitetura_do_processo = "64 bits";
  r.administrador = true;
  // Filled by position: notebook, battery, CPU maker, CPU name, logical processors, Modern
  // Standby, build, Windows 11. A field inserted in the middle of the struct would shift these
  // values.
  r.maquina = TipoDaMaquina{true, true, FabricanteDaCpu::Amd, "AMD Ryzen 7 7840HS", 16, true, 22631, true};
  r.nucleos_fisicos = 8;
  r.placa_de_video = "AMD Radeon 780M Graphics";
  r.memoria_gb = 15.73;
  r.windows_modificado = "Ghost Spectre Windows 11 (Ghost)";
  r.plano_de_energia = "Equilibrado";
  r.guid_do_plano = "381b4222-f694-41f0-9685-ff5bb260df2e";
  return r;
}

// Labels are padded to 24 characters, not bytes: "Versão do QUELMO" has 16 characters and gets 8
// spaces, although "ã" takes two bytes in UTF-8. Memory is rounded to one decimal with a comma, so
// 15.73 becomes "15,7 GB".
TEST(LinhasDoRelatorio, RotulosDe24CaracteresEValores) {
  const std::vector<std::string> esperado = {
      SEPARADOR,
      "QUELMO — RELATÓRIO DO SISTEMA",
      SEPARADOR,
      "Versão do QUELMO        4.0.1",
      "Windows                 Windows 11 Pro",
      "Build                   22631.4460",
      "Edição                  Professional",
      "Windows modificado      Ghost Spectre Windows 11 (Ghost)",
      "Arquitetura do Windows  AMD64",
      "Arquitetura do processo 64 bits",
      "Administrador           sim",
      "Processador             AMD Ryzen 7 7840HS",
      "Fabricante da CPU       Amd",
      "Núcleos físicos         8",
      "Processadores lógicos   16",
      "Placa de vídeo          AMD Radeon 780M Graphics",
      "Memória                 15,7 GB",
      "Tipo de máquina         notebook",
      "Bateria                 sim",
      "Modern Standby          sim",
      "Plano de energia        Equilibrado",
      "GUID do plano           381b4222-f694-41f0-9685-ff5bb260df2e",
      SEPARADOR,
  };
  EXPECT_EQ(linhas_do_relatorio(resumo_de_exemplo()), esperado);
}

TEST(LinhasDoRelatorio, ValoresQueFaltam) {
  ResumoDoSistema r = resumo_de_exemplo();
  r.windows_modificado.reset();
  r.nucleos_fisicos.reset();
  // A plan name made of blanks counts as unread, while the empty edition below is printed as it
  // is, leaving just the padded label.
  r.plano_de_energia = " \t ";
  r.guid_do_plano.reset();
  r.memoria_gb = 16;
  r.administrador = false;
  r.maquina.notebook = false;
  r.maquina.tem_bateria = false;
  r.maquina.modern_standby = false;
  r.maquina.fabricante_da_cpu = FabricanteDaCpu::Outro;
  r.edicao = "";
  const auto l = linhas_do_relatorio(r);
  // A missing value changes its line's text but never drops the line, so the count stays at 23 and
  // the indexes below hold.
  ASSERT_EQ(l.size(), 23u);
  EXPECT_EQ(l[6], "Edição                  ");
  EXPECT_EQ(l[7], "Windows modificado      não");
  EXPECT_EQ(l[10], "Administrador           não");
  EXPECT_EQ(l[12], "Fabricante da CPU       Outro");
  EXPECT_EQ(l[13], "Núcleos físicos         (não deu para ler)");
  EXPECT_EQ(l[16], "Memória                 16,0 GB");
  EXPECT_EQ(l[17], "Tipo de máquina         desktop");
  EXPECT_EQ(l[18], "Bateria                 não");
  EXPECT_EQ(l[19], "Modern Standby          não");
  EXPECT_EQ(l[20], "Plano de energia        (não deu para ler)");
  EXPECT_EQ(l[21], "GUID do plano           (não deu para ler)");
}

class RelatorioNoPcSimulado : public ::testing::Test {
 protected:
  void usar(MaquinaDeTeste m) {
    pc_ = m.criar();
    guarda_ = std::make_unique<so::GuardaDePlataforma>(pc_.plataforma);
  }

  // The texts of the INFO entries of the log, from the report's first separator on.
  std::vector<std::string> entradas_do_relatorio() {
    const auto caminho = base::caminho_do_log();
    // Without a path or a readable log the list is empty, and the comparisons in the tests then
    // fail.
    if (!caminho) return {};
    const auto log = so::arquivos().ler(*caminho);
    if (!log) return {};
    std::vector<std::string> r;
    std::string_view resto = *log;
    constexpr std::string_view INFO = "] [INFO] ";
    while (!resto.empty()) {
      const auto lf = resto.find('\n');
      const std::string_view linha = resto.substr(0, lf);
      // A last line without a line break leaves nothing behind, which ends the loop.
      resto = lf == std::string_view::npos ? std::string_view() : resto.substr(lf + 1);
      const auto i = linha.find(INFO);
      if (i == std::string_view::npos) continue;
      const std::string_view texto = linha.substr(i + INFO.size());
      // Drops INFO entries logged before the report. Once the first separator is in, later INFO
      // entries are all kept, so anything logged after the report would show up as well.
      if (r.empty() && texto != SEPARADOR) continue;
      r.emplace_back(texto);
    }
    return r;
  }

  // Declared before guarda_ so that the guard is destroyed first.
  so::simulado::MaquinaPronta pc_;
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
};

TEST_F(RelatorioNoPcSimulado, Windows11NoLog) {
  // The language decides the plan's name: "Balanced" here.
  usar(std::move(MaquinaDeTeste().idioma("en-US")));
  testing::internal::CaptureStdout();
  relatar_sistema_na_abertura();
  const std::string saida = testing::internal::GetCapturedStdout();
  const std::vector<std::string> esperado = {
      SEPARADOR,
      "QUELMO — RELATÓRIO DO SISTEMA",
      SEPARADOR,
      "Versão do QUELMO        4.0.1",
      "Windows                 Windows 11 Pro",
      "Build                   22631.4460",
      "Edição                  Professional",
      "Windows modificado      não",
      "Arquitetura do Windows  AMD64",
      "Arquitetura do processo 64 bits",
      "Administrador           sim",
      "Processador             Intel(R) Core(TM) i5-14600K",
      "Fabricante da CPU       Intel",
      "Núcleos físicos         14",
      "Processadores lógicos   20",
      "Placa de vídeo          NVIDIA GeForce RTX 4070",
      "Memória                 32,0 GB",
      "Tipo de máquina         desktop",
      "Bateria                 não",
      "Modern Standby          não",
      "Plano de energia        Balanced",
      "GUID do plano           381b4222-f694-41f0-9685-ff5bb260df2e",
      SEPARADOR,
  };
  EXPECT_EQ(entradas_do_relatorio(), esperado);
  // The same entry also goes to standard output, with the same level prefix and a bare line feed.
  EXPECT_NE(saida.find("] [INFO] Núcleos físicos         14\n"), std::string::npos);
}

TEST_F(RelatorioNoPcSimulado, ValorComQuebraDeLinhaViraOutraEntrada) {
  usar(std::move(MaquinaDeTeste()
                     .valor(so::Raiz::HKLM, R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)", "ProductName",
                            so::simulado::valor_sz("Windows 10 Pro\r\nfalso [ERROR] linha"))
                     .valor(so::Raiz::HKLM, R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)", "EditionID",
                            so::simulado::valor_sz("Pro\x1b[31m"))));
  testing::internal::CaptureStdout();
  relatar_sistema_na_abertura();
  testing::internal::GetCapturedStdout();
  const auto e = entradas_do_relatorio();
  // One entry more than the usual 23, because the line break in ProductName splits its line in
  // two. The second half gets its own INFO prefix, so its "[ERROR]" is plain text and not a level.
  ASSERT_EQ(e.size(), 24u);
  EXPECT_EQ(e[4], "Windows                 Windows 11 Pro");
  EXPECT_EQ(e[5], "falso [ERROR] linha");
  EXPECT_EQ(e[6], "Build                   22631.4460");
  // The escape character is written out as visible text, so it can't reach a terminal as a colour
  // code.
  EXPECT_EQ(e[7], "Edição                  Pro\\u{1b}[31m");
  EXPECT_EQ(e.back(), SEPARADOR);
}

}  // namespace
}  // namespace quelmo::acesso
