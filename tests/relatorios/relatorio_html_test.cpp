// The machine report's document: two golden files (a full report and a minimal one), every outside
// text escaped, the number and duration rules, and the sections that are left out or change title.
#include "relatorios/relatorio_html.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "monitor/linha_de_base.hpp"
#include "relatorios/relatorio_de_exemplo.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::relatorios {
namespace {

using diagnostico::Severity;
using namespace exemplo;

std::string fixture(const std::string& nome) {
  std::ifstream f(std::string(QUELMO_FIXTURES) + "/relatorios/" + nome, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class RelatorioHtml : public ::testing::Test {
 protected:
  // The history's dates are in the machine's time zone: one fixed machine for every case.
  RelatorioHtml() : pc_(so::simulado::MaquinaDeTeste().criar()), guarda_(pc_.plataforma) {}
  so::simulado::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
};

TEST_F(RelatorioHtml, CompletoEMinimoIguaisAosArquivosDeReferencia) {
  const auto c = comparacao("");
  const std::string completo =
      montar_relatorio_html_com(historico(""), &c, levantamento_completo(""), "07/03/2025 as 21:05", HARDWARE);
  const std::string minimo = montar_relatorio_html_com({}, nullptr, levantamento_minimo(), "07/03/2025 as 09:05", HARDWARE);
  for (const auto& [nome, texto] : {std::pair{"relatorio_completo.html", completo}, std::pair{"relatorio_minimo.html", minimo}}) {
    const std::string esperado = fixture(nome);
    if (texto != esperado) {
      std::ofstream(std::string("/tmp/") + nome, std::ios::binary) << texto;
      ADD_FAILURE() << nome << " differs; the text made is in /tmp/" << nome;
    }
  }
  // The same inputs give the same bytes.
  EXPECT_EQ(montar_relatorio_html_com({}, nullptr, levantamento_minimo(), "07/03/2025 as 09:05", HARDWARE), minimo);
}

TEST_F(RelatorioHtml, TodoTextoDeForaSaiEscapado) {
  const std::string marca = "<&\"'>";
  const auto c = comparacao(marca);
  const std::string doc =
      montar_relatorio_html_com(historico(marca), &c, levantamento_completo(marca), "07/03 " + marca, HARDWARE);
  EXPECT_EQ(doc.find(marca), std::string::npos);
  std::size_t vezes = 0;
  for (auto p = doc.find("&lt;&amp;&quot;&#39;&gt;"); p != std::string::npos; p = doc.find("&lt;&amp;&quot;&#39;&gt;", p + 1))
    ++vezes;
  // Once for each place a marked input is printed.
  const std::size_t esperadas = 2 /*date line, cover and footer*/ + 4 /*start-up names and commands*/ +
                                3 /*slow programs: two names, one non-empty path*/ + 2 /*processor*/ +
                                6 /*disk rows*/ + 2 /*the critical item's name and advice*/ + 2 /*browsers*/ +
                                2 /*verdict*/ + 1 /*main advice*/ + 2 /*corroboration*/ + 2 /*gap*/ +
                                1 /*summary*/ + 4 /*metric labels*/ + 2 /*the first metric's unit, twice*/ +
                                3 /*history names*/;
  EXPECT_EQ(vezes, esperadas);
  EXPECT_EQ(escapar_html("a<b>&\"c'd"), "a&lt;b&gt;&amp;&quot;c&#39;d");
}

TEST(NumerosDoRelatorio, ArredondamentoEDuracoes) {
  const struct {
    double x;
    int casas;
    const char* texto;
  } numeros[] = {{0.25, 1, "0.2"}, {0.35, 1, "0.3"}, {2.5, 0, "2"}, {3.5, 0, "4"}, {-0.0, 1, "0.0"}, {1234567.891, 1, "1234567.9"}};
  for (const auto& n : numeros) EXPECT_EQ(numero_com_casas(n.x, n.casas), n.texto) << n.x;
  const struct {
    std::uint64_t ms;
    const char* texto;
  } duracoes[] = {{45250, "45.2 s"}, {59999, "60.0 s"}, {60000, "1 min 0 s"}, {134000, "2 min 14 s"},
                  {119600, "2 min 0 s"}, {0, "0.0 s"},     {3599500, "60 min 0 s"}};
  for (const auto& d : duracoes) EXPECT_EQ(formatar_duracao(d.ms), d.texto) << d.ms;
}

TEST(NumerosDoRelatorio, VariacaoComSinal) {
  auto celula = [](double v) {
    monitor::MetricDelta d{"k", "L", "u", 1, 1, v, monitor::MetricVerdict::Improved, ""};
    const std::string s = linha_de_grandeza(d);
    const auto fim = s.find("%</td>");
    return s.substr(s.rfind('>', fim) + 1, fim - s.rfind('>', fim));
  };
  EXPECT_EQ(celula(0), "+0.0%");
  EXPECT_EQ(celula(-0.0), "+0.0%");
  EXPECT_EQ(celula(12.25), "+12.2%");
  EXPECT_EQ(celula(-3.35), "-3.4%");
}

TEST_F(RelatorioHtml, SecoesQueSaemOuMudam) {
  auto l = levantamento_minimo();
  std::string doc = montar_relatorio_html_com({}, nullptr, l, "d", HARDWARE);
  for (const char* n : {">1<", ">2<", ">3<", ">6<", ">8<", ">9<", ">10<", ">11<"})
    EXPECT_NE(doc.find(std::string("<span class=\"num\"") + n), std::string::npos) << n;
  for (const char* n : {">4<", ">5<", ">7<"})
    EXPECT_EQ(doc.find(std::string("<span class=\"num\"") + n), std::string::npos) << n;
  EXPECT_NE(doc.find("Programas que abrem com o Windows"), std::string::npos);

  // Read with no entry: no section 8; disk notice alone when only elevation was missing.
  l.programas_de_inicializacao = std::vector<manutencao::StartupEntry>{};
  l.disco_e_bateria.disco_exige_admin = true;
  doc = montar_relatorio_html_com({}, nullptr, l, "d", HARDWARE);
  EXPECT_EQ(doc.find("<span class=\"num\">8<"), std::string::npos);
  EXPECT_NE(doc.find("<span class=\"num\">5</span>Saúde física do disco e da bateria</h2><p class=\"aviso\">"),
            std::string::npos);

  // Memory committed exactly equal to physical: no paragraph; site data below 1 MB: no note.
  l.memoria_e_paginacao.memoria_comprometida_gb = l.memoria_e_paginacao.ram_total_gb;
  l.navegadores.encontrados = {{"Brave", {}, 0, false}};
  l.navegadores.dados_de_sites_mb = 0.99;
  doc = montar_relatorio_html_com({}, nullptr, l, "d", HARDWARE);
  EXPECT_EQ(doc.find("Os programas em uso pediram"), std::string::npos);
  EXPECT_EQ(doc.find("Alem do cache"), std::string::npos);
  EXPECT_NE(doc.find("<tr><td>Brave</td><td class=\"num\">0 MB</td><td class=\"num\">0</td><td class=\"num\">0 MB</td></tr>"),
            std::string::npos);
}

TEST_F(RelatorioHtml, ResumoDoHistoricoConta) {
  const auto r = montar_secao_de_vazezevcoes(historico(""));
  EXPECT_EQ(r.entradas, 3u);
  EXPECT_EQ(r.alteracoes, 2u);
  EXPECT_NE(r.html.find("<article class=\"mud\"><h4>Sem mudanças <small>(sem data)</small></h4><ul></ul></article>"),
            std::string::npos);
  const auto vazio = montar_secao_de_vazezevcoes({});
  EXPECT_EQ(vazio.entradas, 0u);
  EXPECT_EQ(vazio.alteracoes, 0u);
}

}  // namespace
}  // namespace quelmo::relatorios
