// The boot and browser surveys over the simulated PC, and the export: the HTML on the Desktop, Edge's
// every way of not making the PDF, the PDF accepted only when it is one, and the command's arguments.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "acesso/sondas.hpp"
#include "app/ambiente_do_app.hpp"
#include "app/registro_de_comandos.hpp"
#include "base/textos.hpp"
#include "comandos/comandos.hpp"
#include "comum/esperar_no_relogio.hpp"
#include "estado/estado.hpp"
#include "relatorios/exportar_relatorio.hpp"
#include "relatorios/levantamento.hpp"
#include "relatorios/relatorio_de_exemplo.hpp"
#include "relatorios/relatorio_html.hpp"
#include "scripts/boot_ps.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/maquina/registro_de_eventos.hpp"
#include "simulado/substitutos/substituto_relatorio.hpp"
#include "so/plataforma.hpp"
#include "so/posix/arquivos_posix.hpp"
#include "so/tempo.hpp"

namespace quelmo::relatorios {
namespace {

using so::simulado::MaquinaDeTeste;
namespace posix = so::posix;

// The space and the accented letter are deliberate test input: the path passes through the
// registry, the file layer and the browser's command line.
constexpr std::string_view AREA_DE_TRABALHO = R"(C:\Users\jogador\Área de Trabalho)";
constexpr std::string_view LOCAL = R"(C:\Users\jogador\AppData\Local)";
// Kept whole, since both the direct export and the command must return exactly this note.
constexpr std::string_view NOTA_SEM_EDGE =
    "O relatório foi gravado em HTML porque não foi possível gerar o PDF: Microsoft Edge não encontrado nesta "
    "máquina. O arquivo abre em qualquer navegador e pode ser impresso ou salvo como PDF pelo menu de impressao.";

// Registry strings are stored as UTF-16LE and carry their own terminating null.
so::ValorDoRegistro texto(std::string_view t) { return {so::REG_SZ, base::utf16le_com_nul(t)}; }

// Shared base: each test picks a machine with usar, which must run before the other helpers.
class NoPc : public ::testing::Test {
 protected:
  void usar(MaquinaDeTeste m) {
    // Dropped before pc_ is replaced, so the guard never refers to a platform that is gone.
    guarda_.reset();
    // The Desktop is given through the user's registry value, which lets a test put it in a folder
    // with a localised name.
    pc_ = m.ambiente("LOCALAPPDATA", std::string(LOCAL))
              .valor(so::Raiz::HKCU, R"(Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders)", "Desktop",
                     texto(AREA_DE_TRABALHO))
              .criar();
    guarda_ = std::make_unique<so::GuardaDePlataforma>(pc_.plataforma);
    // Must follow the guard, because so::arquivos() works on the platform that the guard has
    // installed.
    ASSERT_TRUE(so::arquivos().criar_pastas(AREA_DE_TRABALHO));
  }
  // Lets the guard go while the machine still exists.
  void TearDown() override {
    guarda_.reset();
  }
  void arquivo(const std::string& caminho, std::string_view conteudo) {
    ASSERT_TRUE(so::arquivos().criar_pastas(*base::pasta_de(caminho)));
    ASSERT_TRUE(so::arquivos().escrever(caminho, conteudo));
  }
  // The age ha_s is in seconds before the machine's present, so a smaller value means a newer
  // event.
  void evento(std::string registro, std::string provedor, std::uint32_t id, std::int64_t ha_s,
              std::vector<std::pair<std::string, std::string>> dados) {
    so::simulado::EventoDoSistema e;
    e.provedor = std::move(provedor);
    e.id = id;
    e.nivel = 4;
    // The clock gives nanoseconds; the division brings it to the seconds that events use.
    e.instante = pc_.maquina->agora_utc_ns() / 1'000'000'000 - ha_s;
    e.registro = std::move(registro);
    e.dados = std::move(dados);
    ASSERT_TRUE(so::simulado::acrescentar_evento_do_sistema(*pc_.maquina, e));
  }
  // Sorted, so that comparisons do not depend on the listing order. A folder that cannot be listed
  // gives an empty result.
  std::vector<std::string> na_area_de_trabalho() {
    std::vector<std::string> r;
    if (auto l = so::arquivos().listar(AREA_DE_TRABALHO))
      for (const auto& e : *l) r.push_back(e.nome);
    std::sort(r.begin(), r.end());
    return r;
  }
  so::simulado::MaquinaPronta pc_;
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
};

// ---- Boot ----

class Boot : public NoPc {};

// Follows the readings from the logs through to the printed report, using both usable and unusable
// events.
TEST_F(Boot, ElevadoComMedicaoETiposDeBoot) {
  usar(MaquinaDeTeste().elevado());
  // Type 1 falls on i = 0, 3 and 6, which gives the "3 of 8" in the report; the blanks around it
  // must be ignored.
  for (int i = 0; i < 8; ++i)
    evento("System", "Microsoft-Windows-Kernel-Boot", 27, 3600 * (i + 1), {{"BootType", i % 3 == 0 ? " 1 " : "0"}});
  const std::string log(scripts::LOG_DE_DESEMPENHO);
  // Fractions are cut off, not rounded: 35120.7 becomes 35120 and 23120.7 becomes 23120.
  evento(log, "Microsoft-Windows-Diagnostics-Performance", 100, 100,
         {{"BootTime", "35120.7"}, {"MainPathBootTime", "12000"}, {"BootPostBootTime", "23120.7"}});
  // Cut to whole milliseconds 0.4 is zero, so the search must go on to the older event instead of
  // stopping at the newest.
  evento(log, "Microsoft-Windows-Diagnostics-Performance", 100, 50, {{"BootTime", "0.4"}});  // newer, unusable
  // The same program appears twice. The larger delay, 1500, is kept although it is the older
  // record, and the two are neither added nor listed apart.
  evento(log, "Microsoft-Windows-Diagnostics-Performance", 101, 60,
         {{"Name", "Atualizador"}, {"Path", "C:\\a.exe"}, {"TotalTime", "900"}});
  evento(log, "Microsoft-Windows-Diagnostics-Performance", 101, 70,
         {{"Name", "Atualizador"}, {"Path", "C:\\a.exe"}, {"TotalTime", "1500"}});

  const auto t = examinar_inicializacao();
  ASSERT_TRUE(t.ultima);
  EXPECT_EQ(*t.ultima, (MedicaoDeBoot{35120, 12000, 23120}));
  EXPECT_EQ(t.programas_lentos, (std::vector<ProgramaQueAtrasou>{{"Atualizador", "C:\\a.exe", 1500}}));
  EXPECT_EQ(t.tipos.size(), 8u);
  EXPECT_FALSE(t.nota);

  LevantamentoDaMaquina l;
  l.inicializacao = t;
  // Milliseconds are shown as seconds with one decimal, so 35120 must read 35.1 s.
  const std::string doc = montar_relatorio_html_com({}, nullptr, l, "d", {});
  for (const char* s : {"35.1 s", "12.0 s", "23.1 s", "Das últimas 8 inicializações, 3 usaram"})
    EXPECT_NE(doc.find(s), std::string::npos) << s;
}

// The boot types come from the System log and need no elevation; the timings do, and a note takes
// their place.
TEST_F(Boot, SemAdministradorSoOsTiposEOAviso) {
  usar(MaquinaDeTeste().elevado(false));
  evento("System", "Microsoft-Windows-Kernel-Boot", 27, 10, {{"BootType", "0"}});
  // The measurement does exist in the log, which shows that the missing elevation is what keeps it
  // out.
  evento(std::string(scripts::LOG_DE_DESEMPENHO), "Microsoft-Windows-Diagnostics-Performance", 100, 10,
         {{"BootTime", "30000"}});
  const auto t = examinar_inicializacao();
  EXPECT_FALSE(t.ultima);
  EXPECT_TRUE(t.programas_lentos.empty());
  EXPECT_EQ(t.tipos, std::vector<std::uint8_t>{0});
  EXPECT_EQ(t.nota, std::string(NOTA_DO_BOOT_SEM_ADMIN));
  LevantamentoDaMaquina l;
  l.inicializacao = t;
  const std::string doc = montar_relatorio_html_com({}, nullptr, l, "d", {});
  // The tags are part of the search, so the note must stand directly under its heading.
  EXPECT_NE(doc.find("Tempo de inicialização</h2><p class=\"aviso\">O Windows guarda o tempo"), std::string::npos);
}

// Elevated but without a measurement, the note must differ from the one about missing
// administrator rights.
TEST_F(Boot, ElevadoSemEvento100DizQueNaoHaMedicao) {
  usar(MaquinaDeTeste().elevado());
  const auto t = examinar_inicializacao();
  EXPECT_FALSE(t.ultima);
  EXPECT_EQ(t.nota, std::string(NOTA_DO_BOOT_SEM_MEDICAO));
}

// Feeds the raw JSON answers straight to the evaluation, without a machine, to reach odd values
// and long lists.
TEST(LeituraDoBoot, RegrasDosEventos) {
  // Numbers, types, the merge by path and the cut at 12.
  std::string programas = "[";
  // Fifteen programs with delays from 100 to 1500 over fourteen paths: i % 14 gives P14 the path
  // of P0.
  for (int i = 0; i < 15; ++i)
    programas += (i ? "," : "") + std::string(R"({"Name":"P)") + std::to_string(i) + R"(","Path":"C:\\p)" +
                 std::to_string(i % 14) + R"(","TotalTime":")" + std::to_string(100 * (i + 1)) + "\"}";
  // The first name is empty once blanks and control characters are removed, so it is dropped
  // despite its 5000 ms. The other two have no path and must not be merged with each other, even
  // with equal names.
  programas += R"(,{"Name":" \u0001\t ","TotalTime":"5000"},{"Name":"Sem caminho","TotalTime":"7000.9"},)"
               R"({"Name":"Sem caminho","TotalTime":"7000"}])";
  // Of the types only "1" and "+2" survive; 3, a negative, a word and null are skipped. For the
  // timing, "abc" and "-5" are passed over and "1e3" is read as 1000, with its unreadable or
  // absent parts set to 0.
  const auto t = avaliar_inicializacao(
      true, R"([{"BootType":"1"},{"BootType":"3"},{"BootType":"-1"},{"BootType":"x"},{"BootType":null},{"BootType":"+2"}])",
      R"([{"BootTime":"abc"},{"BootTime":"-5"},{"BootTime":"1e3","MainPathBootTime":"nope"}])", programas);
  EXPECT_EQ(t.tipos, (std::vector<std::uint8_t>{1, 2}));
  ASSERT_TRUE(t.ultima);
  EXPECT_EQ(*t.ultima, (MedicaoDeBoot{1000, 0, 0}));
  // Fourteen merged paths plus the two without one make 16 entries, cut to the 12 slowest.
  ASSERT_EQ(t.programas_lentos.size(), 12u);
  EXPECT_EQ(t.programas_lentos[0], (ProgramaQueAtrasou{"Sem caminho", "", 7000}));
  EXPECT_EQ(t.programas_lentos[1], (ProgramaQueAtrasou{"Sem caminho", "", 7000}));
  // P14 shares P0's path and wins it with 1500.
  EXPECT_EQ(t.programas_lentos[2], (ProgramaQueAtrasou{"P14", "C:\\p0", 1500}));
  // After the two at 7000 the list falls from 1500 in steps of 100, so the twelfth entry is 600.
  EXPECT_EQ(t.programas_lentos[11].total_ms, 600u);

  // One bad element (a number where text goes) makes the whole answer unreadable.
  const auto ruim = avaliar_inicializacao(true, R"([{"BootType":1}])", R"([{"BootTime":35000}])", "[]");
  EXPECT_TRUE(ruim.tipos.empty());
  EXPECT_FALSE(ruim.ultima);
  // Even with elevation, an unreadable answer is reported in the same way as an absent
  // measurement.
  EXPECT_EQ(ruim.nota, std::string(NOTA_DO_BOOT_SEM_MEDICAO));

  EXPECT_EQ(limpar_texto_do_evento(std::string(100, 'a')), std::string(80, 'a'));
  // The cut at 80 characters leaves a blank at the end, which is then trimmed, so 79 remain;
  // trimming must therefore also happen after the cut.
  EXPECT_EQ(limpar_texto_do_evento(std::string(79, 'a') + "  b"), std::string(79, 'a'));
  // Control characters go, including U+0085, which takes two bytes in UTF-8, while accented
  // letters stay.
  EXPECT_EQ(limpar_texto_do_evento("\x01\x7f\xc2\x85 Açaí \t"), "Açaí");
}

// ---- Browsers ----

class Navegadores : public NoPc {};

// Builds three browsers' data folders with known sizes and checks the totals exactly.
TEST_F(Navegadores, TabelasDeUmaArvorePequena) {
  // Sizes are given in MiB and stored in bytes, so the expected sums can be read off the calls.
  auto processo = [](std::string nome, std::uint64_t mib) {
    so::simulado::ProcessoSimulado p;
    p.nome = std::move(nome);
    p.memoria_bytes = mib * 1048576;
    return p;
  };
  // The two Chrome processes differ only in case and must be added together. The default browser
  // is reached in two steps, from the ProgId to its open command, whose program name is in upper
  // case as well.
  usar(MaquinaDeTeste()
           .com([](so::simulado::EstadoDaMaquina& e) {
             // Only this test's browser processes.
             std::erase_if(e.processos, [](const auto& p) { return p.nome.find(".exe") != std::string::npos &&
                                                                 (base::minusculas(p.nome) == "chrome.exe" ||
                                                                  base::minusculas(p.nome) == "msedge.exe"); });
           })
           .processo(processo("chrome.exe", 300))
           .processo(processo("CHROME.EXE", 200))
           .processo(processo("msedge.exe", 100))
           .processo(processo("brave.exe", 999))  // no user data: not listed
           .valor(so::Raiz::HKCU, R"(SOFTWARE\Microsoft\Windows\Shell\Associations\UrlAssociations\https\UserChoice)",
                  "ProgId", texto("ChromeHTML"))
           .valor(so::Raiz::HKCR, R"(ChromeHTML\shell\open\command)", "",
                  texto(R"("C:\Program Files\Google\Chrome\Application\CHROME.EXE" --single-argument %1)")));
  const std::string chrome = std::string(LOCAL) + R"(\Google\Chrome\User Data)";
  const std::string perfil = chrome + R"(\Default)";
  // This file is what makes the folder count as a profile.
  arquivo(perfil + R"(\Preferences)", "{}");
  arquivo(perfil + R"(\Cache\data_0)", std::string(10 * 1048576, 'c'));
  // Counted on both sides: with the 10 MiB of Cache it gives the profile's 15 MiB, and with the 1
  // MiB of IndexedDB the 6 MiB of site data.
  arquivo(perfil + R"(\Service Worker\ScriptCache\s)", std::string(5 * 1048576, 's'));
  arquivo(perfil + R"(\IndexedDB\db)", std::string(1048576, 'i'));
  // Its ten bytes would already break the exact total of 6 MiB if they were added.
  arquivo(perfil + R"(\Cookies)", "nunca lido");
  const std::string ext = perfil + R"(\Extensions\)";
  // Extension folders carry names of 32 letters, hence the repeated characters.
  const std::string a32(32, 'a'), b32(32, 'b'), c32(32, 'c'), d32(32, 'd');
  arquivo(ext + a32 + R"(\1.10.0_0\manifest.json)", R"({"name":"ok","permissions":["tabs"]})");
  arquivo(ext + a32 + R"(\1.9.0_0\manifest.json)", R"({"name":"o mais novo por nome","version":null})");
  // Compared as text, 1.9.0_0 sorts after 1.10.0_0, so the manifest with the repeated key is the
  // one judged and this valid one does not rescue the extension.
  arquivo(ext + b32 + R"(\1.10.0_0\manifest.json)", R"({"name":"válido"})");
  arquivo(ext + b32 + R"(\1.9.0_0\manifest.json)", R"({"version":"1","version":"2"})");  // judged, invalid
  arquivo(ext + c32 + R"(\1\manifest.json)", R"({"outra":1})");
  arquivo(ext + d32 + R"(\1\manifest.json)", "\xEF\xBB\xBF{}");
  // Entries that do not have an extension's form: a name one letter short, a folder called Temp
  // and, below, a plain file where a folder belongs.
  arquivo(ext + std::string(31, 'e') + R"(\1\manifest.json)", "{}");
  arquivo(ext + "Temp" + R"(\1\manifest.json)", "{}");
  arquivo(ext + std::string(32, 'f'), "um arquivo");
  // Preferences is a folder here, not a file, so Edge is listed but has no profile.
  arquivo(std::string(LOCAL) + R"(\Microsoft\Edge\User Data\Sem perfil\Preferences\x)", "pasta, não arquivo");
  // A user data folder is enough to be listed, even with no running process.
  arquivo(std::string(LOCAL) + R"(\Vivaldi\User Data\Local State)", "{}");

  const auto s = levantar_navegadores();
  ASSERT_EQ(s.encontrados.size(), 3u);
  EXPECT_EQ(s.encontrados[0].nome, "Google Chrome");
  // 300 + 200 MiB from the two spellings of the program name.
  EXPECT_DOUBLE_EQ(s.encontrados[0].memoria_mb, 500);
  EXPECT_TRUE(s.encontrados[0].padrao);
  ASSERT_EQ(s.encontrados[0].perfis.size(), 1u);
  EXPECT_EQ(s.encontrados[0].perfis[0], (PerfilDoNavegador{2, 15 * 1048576}));
  EXPECT_EQ(s.encontrados[1].nome, "Microsoft Edge");
  EXPECT_TRUE(s.encontrados[1].perfis.empty());
  EXPECT_FALSE(s.encontrados[1].padrao);
  EXPECT_EQ(s.encontrados[2].nome, "Vivaldi");
  // 500 for Chrome and 100 for Edge; the 999 of the unlisted Brave stays out of the total.
  EXPECT_DOUBLE_EQ(s.memoria_total_mb, 600);
  EXPECT_DOUBLE_EQ(s.dados_de_sites_mb, 6);
  const double fisica = acesso::resumo_de_hardware().memoria_gb;
  // The next line divides by this figure, so a zero must stop the test here.
  ASSERT_GT(fisica, 0);
  EXPECT_DOUBLE_EQ(s.memoria_pct, 600 / (fisica * 1024) * 100);
}

TEST_F(Navegadores, SemLocalAppDataNemPadrao) {
  usar(MaquinaDeTeste());
  // Must come after usar, which sets the variable on each machine it creates.
  so::sistema().definir_ambiente("LOCALAPPDATA", std::nullopt);
  const auto s = levantar_navegadores();
  // With no folder to look in, nothing is listed and the totals stay at zero rather than failing.
  EXPECT_TRUE(s.encontrados.empty());
  EXPECT_EQ(s.memoria_total_mb, 0);
  EXPECT_EQ(s.memoria_pct, 0);
}

// ---- Export ----

// A host tool's standard output.

std::string saida_de(const std::string& comando) {
  std::string r;
  if (FILE* f = ::popen(comando.c_str(), "r")) {
    char b[4096];
    // fread returns 0 at the end of the output or on an error, and either ends the loop; b is not
    // null-terminated, so the length is passed along.
    for (std::size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) r.append(b, n);
    ::pclose(f);
  }
  return r;
}

// Text taken from a PDF breaks lines and pages where the layout does, so headings are compared
// without white space; form feed is the page separator.
std::string sem_brancos(std::string t) {
  std::erase_if(t, [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f'; });
  return t;
}



class Exportacao : public NoPc {
 protected:
  // The stamp and the two counts are fixed, so file names and returned numbers can be compared
  // exactly.
  Resultado<RelatorioExportado> exportar(std::string_view doc = "<!doctype html><p>relatório</p>") {
    return gravar_e_imprimir_relatorio(doc, "2025-03-07 09h05", 2, 5);
  }
  std::string html() const { return std::string(AREA_DE_TRABALHO) + R"(\QUELMO - relatorio - 2025-03-07 09h05.html)"; }
  std::string pdf() const { return std::string(AREA_DE_TRABALHO) + R"(\QUELMO - relatorio - 2025-03-07 09h05.pdf)"; }
  // The mode belongs to the current machine, so it must be set again after each call to usar.
  void modo(std::string_view m) { ASSERT_TRUE(so::simulado::definir_modo_do_edge(*pc_.maquina, m)); }
};

// Without the browser the export still succeeds: the HTML stays on the Desktop and the note
// explains why there is no PDF.
TEST_F(Exportacao, SemEdgeOHtmlFicaComANota) {
  usar(MaquinaDeTeste());
  modo("ausente");
  const auto c = exemplo::comparacao("");
  const std::string doc = montar_relatorio_html_com(exemplo::historico(""), &c, exemplo::levantamento_completo(""),
                                                    "07/03/2025 as 09:05", exemplo::HARDWARE);
  const auto r = exportar(doc);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->path, html());
  EXPECT_FALSE(r->is_pdf);
  // Both counts are the values passed to the export, handed back unchanged.
  EXPECT_EQ(r->optimizations, 2u);
  EXPECT_EQ(r->changes, 5u);
  EXPECT_EQ(r->note, NOTA_SEM_EDGE);
  // The file must hold the document byte for byte.
  EXPECT_EQ(*so::arquivos().ler(html()), doc);

  // The file opens in a browser: a picture of its first screen (the cover is dark ink on white).
  posix::ArquivosPosix disco(pc_.maquina->pasta_do_disco(), posix::OpcoesDeArquivos{.sem_caixa = true});
  // The process id keeps simultaneous runs from overwriting each other's picture.
  const std::string png = std::filesystem::temp_directory_path() / ("quelmo-capa-" + std::to_string(::getpid()) + ".png");
  // Chromium runs on the host, so the simulated path must first be turned into a host path.
  saida_de("/usr/lib/chromium/chromium --headless --no-sandbox --disable-gpu --user-data-dir=" + png +
           ".perfil --window-size=900,700 --screenshot='" + png + "' 'file://" + *disco.caminho_no_host(html()) +
           "' 2>/dev/null");
  // A missing picture counts as 0 bytes, which fails the check instead of throwing from file_size.
  EXPECT_GT(std::filesystem::exists(png) ? std::filesystem::file_size(png) : 0, 5000u);
  // Set this variable to keep the picture and look at it after the run.
  if (!std::getenv("QUELMO_GUARDAR_CAPA")) std::filesystem::remove(png);
  std::error_code e;
  // The overload with an error code does not throw, so leftovers of the browser profile cannot
  // fail the test.
  std::filesystem::remove_all(png + ".perfil", e);
}

// Whatever Edge does, the export must succeed: either with the PDF alone, or with the HTML and a
// note that gives the reason.
TEST_F(Exportacao, CadaModoDoEdge) {
  // The reason from each row stands between this opening and the fixed ending below.
  const std::string inicio = "O relatório foi gravado em HTML porque não foi possível gerar o PDF: ";
  const std::string fim = ". O arquivo abre em qualquer navegador e pode ser impresso ou salvo como PDF pelo menu de impressao.";
  // Only one of the modes must end in a PDF. An empty file, or one from an earlier export, gives
  // the same answer as no file at all.
  const struct {
    const char* modo;
    bool is_pdf;
    std::string motivo;
  } casos[] = {
      {"sem-pdf-crlf", false, "O Edge não gerou o PDF. [0101/000000.000:ERROR:print_to_pdf] Falha ao imprimir a página"},
      {"sem-pdf-mudo", false, "O Edge não gerou o PDF. "},
      {"saida-1-com-pdf", true, ""},
      {"pdf-vazio", false, "O Edge não gerou o PDF. "},
      {"pdf-antigo", false, "O Edge não gerou o PDF. "},
      {"nao-inicia", false, "Não foi possível executar o Edge: "},
      {"trava", false, "O Edge não gerou o PDF. O Edge não terminou em 120 s"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.modo);
    // The machine's clock runs 1000 times faster, so the 120 s limit is reached in about 0.12 s.
    usar(MaquinaDeTeste().fator_do_relogio(1000));
    modo(c.modo);
    // A PDF left by an earlier export in the same minute must not pass for this one.
    arquivo(pdf(), "%PDF-1.4 antigo");
    const auto r = exportar();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->is_pdf, c.is_pdf);
    if (c.is_pdf) {
      EXPECT_EQ(r->path, pdf());
      EXPECT_EQ(r->note, "");
      // Once the PDF is accepted the HTML is removed, so the Desktop holds a single file.
      EXPECT_EQ(na_area_de_trabalho(), std::vector<std::string>{"QUELMO - relatorio - 2025-03-07 09h05.pdf"});
    } else {
      EXPECT_EQ(r->path, html());
      EXPECT_TRUE(r->note.starts_with(inicio + c.motivo)) << r->note;
      EXPECT_TRUE(r->note.ends_with(fim)) << r->note;
      // A failed start ends with a system message that is not fixed here, so that mode is checked
      // by its beginning and end only.
      if (std::string_view(c.modo) != "nao-inicia") {
        EXPECT_EQ(r->note, inicio + c.motivo + fim);
      }
      EXPECT_TRUE(so::arquivos().ler(html()));
      auto velho = so::arquivos().ler(pdf());
      // Whether the old PDF was deleted or overwritten does not matter, as long as its content is
      // gone.
      EXPECT_TRUE(!velho || *velho != "%PDF-1.4 antigo");
    }
  }
}

// Writing through the link would change a file elsewhere, so the export must put a new file in the
// link's place.
TEST_F(Exportacao, LinkNoLugarDoHtmlESubstituidoNaoSeguido) {
  usar(MaquinaDeTeste());
  modo("ausente");
  // The link is made directly on the host, which needs the real location of both simulated paths.
  posix::ArquivosPosix disco(pc_.maquina->pasta_do_disco(), posix::OpcoesDeArquivos{.sem_caixa = true});
  arquivo(R"(C:\Windows\alvo.txt)", "não mexer");
  const auto alvo = disco.caminho_no_host(R"(C:\Windows\alvo.txt)");
  const auto link = disco.caminho_no_host(html());
  ASSERT_TRUE(alvo && link);
  std::filesystem::create_symlink(*alvo, *link);
  ASSERT_TRUE(exportar());
  // Both halves matter: the target keeps its text, and the name on the Desktop is no longer a
  // link.
  EXPECT_EQ(*so::arquivos().ler(R"(C:\Windows\alvo.txt)"), "não mexer");
  EXPECT_FALSE(so::arquivos().metadados(html())->link);
}

// Prints a full report and examines the PDF with the poppler tools: page size, text, footer
// position, section order and visible ink.
TEST_F(Exportacao, EdgeDeVerdadeImprimeA4) {
  // Real time: a real browser prints, and the 120 s limit is the real one.
  usar(MaquinaDeTeste().fator_do_relogio(1).relogio_de_parede());
  modo("real");
  auto l = exemplo::levantamento_completo("");
  l.limite_do_processador.reset();  // section 4 left out: a gap in the numbering
  const auto c = exemplo::comparacao("");
  const std::string data = "07/03/2025 as 09:05";
  const auto r = exportar(montar_relatorio_html_com(exemplo::historico(""), &c, l, data, exemplo::HARDWARE));
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(r->is_pdf) << r->note;
  EXPECT_EQ(r->note, "");
  EXPECT_EQ(na_area_de_trabalho(), std::vector<std::string>{"QUELMO - relatorio - 2025-03-07 09h05.pdf"});

  posix::ArquivosPosix disco(pc_.maquina->pasta_do_disco(), posix::OpcoesDeArquivos{.sem_caixa = true});
  const std::string arquivo_pdf = *disco.caminho_no_host(pdf());
  // Without a page range pdfinfo gives only one size; the wide range makes it print a line for
  // each page.
  const std::string info = saida_de("pdfinfo -f 1 -l 999 '" + arquivo_pdf + "'");
  // A4 is 595.28 x 841.89 points; the pattern accepts a width of 594 or 595 to allow for rounding.
  const std::regex pagina_a4(R"(Page +\d+ size: +59[45]\.\d+ x 841\.\d+ pts \(A4\))");
  // The pattern spans the whole output and leaves only the page count. If pdfinfo printed nothing,
  // stoi throws and the test fails.
  const int paginas = std::stoi(std::regex_replace(info, std::regex(R"([\s\S]*Pages: +(\d+)[\s\S]*)"), "$1"));
  ASSERT_GE(paginas, 2) << info;
  // As many A4 lines as pages means that no page has another size.
  EXPECT_EQ(std::distance(std::sregex_iterator(info.begin(), info.end(), pagina_a4), std::sregex_iterator()), paginas)
      << info;

  std::string tudo;
  for (int p = 1; p <= paginas; ++p) {
    SCOPED_TRACE(p);
    // One page at a time, since the footer has to be found on each of them.
    const std::string t = saida_de("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) + " '" + arquivo_pdf + "' -");
    if (p == 1) {
      EXPECT_NE(t.find("Relatório técnico de atendimento"), std::string::npos) << t;
      EXPECT_NE(t.find("Emitido em " + data), std::string::npos) << t;
    }
    EXPECT_NE(t.find("QUELMO - Relatório técnico de atendimento"), std::string::npos) << t;
    EXPECT_NE(t.find(data), std::string::npos);
    // The browser's own header and footer would print the document's address, so its absence shows
    // they are turned off.
    EXPECT_EQ(t.find("file:///"), std::string::npos);
    // Joined across pages, so the order of headings can be checked over the whole document.
    tudo += sem_brancos(t);

    // The running footer sits below the content area (A4 less the 22 mm bottom margin).
    const std::string caixas = saida_de("pdftotext -bbox -f " + std::to_string(p) + " -l " + std::to_string(p) + " '" +
                                        arquivo_pdf + "' -");
    // Captures the top edge and the text of each word; the y values grow downwards from the top of
    // the page.
    const std::regex palavra(R"re(<word xMin="[\d.]+" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re");
    double rodape = 0, conteudo = 0;
    for (auto it = std::sregex_iterator(caixas.begin(), caixas.end(), palavra); it != std::sregex_iterator(); ++it) {
      const double y = std::stod((*it)[1]);
      // The day alone identifies the footer. It also appears on the cover, which is why the lowest
      // position is kept.
      if ((*it)[2] == data.substr(0, 10)) {
        rodape = std::max(rodape, y);
      } else if ((*it)[2] != "QUELMO" && (*it)[2] != "-" && (*it)[2] != "Relatório" && (*it)[2] != "técnico" &&
               (*it)[2] != "de" && (*it)[2] != "atendimento" && (*it)[2] != "as" && (*it)[2] != "09:05") {
        // The footer's other words are left out by their text wherever they occur, so this is the
        // lowest word that can only be content.
        conteudo = std::max(conteudo, y);
      }
    }
    // The margin of 22 mm is 62.36 points, so the footer must start below about 779.5.
    EXPECT_GT(rodape, 841.89 - 22 / 25.4 * 72) << caixas;
    EXPECT_GT(rodape, conteudo);
  }
  // Headings in number order, section 4 left out.
  std::size_t antes = 0;
  for (const char* h : {"1CONCLUSÃO", "2IDENTIFICAÇÃODAMÁQUINA", "3TEMPODEINICIALIZAÇÃO", "5SAÚDEFÍSICADODISCOEDABATERIA",
                        "6MEMÓRIAEPAGINAÇÃO", "7NAVEGADORES", "8PROGRAMASDEINICIALIZAÇÃO", "9MEDIÇÃODEDESEMPENHO",
                        "10ALTERAÇÕESAPLICADAS", "11PROCEDIMENTOSDELIBERADAMENTENÃOEXECUTADOS"}) {
    const auto p = tudo.find(h, antes);
    EXPECT_NE(p, std::string::npos) << h;
    if (p != std::string::npos) antes = p;
  }
  // The section that was left out must not appear, although its number stays reserved between 3
  // and 5.
  EXPECT_EQ(tudo.find("DESEMPENHODOPROCESSADOR"), std::string::npos);

  // Every page has ink.
  const std::string prefixo = std::filesystem::temp_directory_path() / ("quelmo-pdf-" + std::to_string(::getpid()));
  // A low resolution is enough to tell a blank page from a printed one, and produces one grey
  // image per page.
  saida_de("pdftoppm -gray -r 20 '" + arquivo_pdf + "' '" + prefixo + "'");
  int vistas = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
    if (!e.path().string().starts_with(prefixo)) continue;
    std::ifstream f(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string pgm = ss.str();
    // P5 header: magic, width, height, maximum; then one byte per pixel.
    std::size_t pos = 0;
    for (int campos = 0; campos < 4 && pos < pgm.size(); ++campos) {
      while (pos < pgm.size() && std::isspace(static_cast<unsigned char>(pgm[pos]))) ++pos;
      while (pos < pgm.size() && !std::isspace(static_cast<unsigned char>(pgm[pos]))) ++pos;
    }
    // Exactly one white-space byte separates the header from the pixels; skipping more could
    // swallow pixel data.
    ++pos;
    // The start is limited to the file's size, so a cut or empty image gives zero dark pixels
    // instead of reading out of range.
    const auto escuros = std::count_if(pgm.begin() + static_cast<std::ptrdiff_t>(std::min(pos, pgm.size())), pgm.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 128; });
    EXPECT_GT(escuros, 0) << e.path();
    ++vistas;
    std::filesystem::remove(e.path());
  }
  // Fewer images than pages would mean that some page was never checked for ink.
  EXPECT_EQ(vistas, paginas);
}

// The small text helpers behind the names and notes, tried with fixed input.
TEST(NomesDoRelatorio, DataCarimboEEndereco) {
  // The 59 seconds must vanish without rounding the minute up.
  const base::DataHora d{2025, 3, 7, 9, 5, 59, 0};
  EXPECT_EQ(linha_de_data_do_relatorio(d), "07/03/2025 as 09:05");
  EXPECT_EQ(carimbo_do_relatorio(d), "2025-03-07 09h05");
  // Backslashes turn into slashes, while spaces and accented letters stay as they are, without
  // percent encoding.
  EXPECT_EQ(endereco_de_arquivo(R"(C:\Users\Zé Ninguém\Área de Trabalho\a b.html)"),
            "file:///C:/Users/Zé Ninguém/Área de Trabalho/a b.html");
  // The first line ends before the carriage return, so no stray \r reaches the note.
  EXPECT_EQ(primeira_linha_do_erro("um\r\ndois\r\n"), "um");
  EXPECT_EQ(primeira_linha_do_erro("só uma"), "só uma");
  EXPECT_EQ(primeira_linha_do_erro(""), "");
  // A byte that is not valid UTF-8 is replaced by U+FFFD, which keeps the message valid text.
  EXPECT_EQ(primeira_linha_do_erro("\xff\n"), "\xEF\xBF\xBD");
}

// ---- The command ----

class ComandoDeExportacao : public NoPc {
 protected:
  teste::RespostaDoApp chamar(std::string_view nome, std::string argumentos) {
    // Built once and shared by the tests, as only the state changes between them.
    static const app::TabelaDeComandos tabela = [] {
      app::TabelaDeComandos t;
      app::registrar_comandos_de_relatorio(t);
      app::registrar_comandos_de_diagnostico(t);
      return t;
    }();
    return teste::chamar_na_tabela(tabela, nome, std::move(argumentos), &estado_);
  }
  app::AppState estado_;
};

// Covers the arguments from refused to absent, the counts taken from the history, and the form of
// the answer.
TEST_F(ComandoDeExportacao, ArgumentosEContagens) {
  usar(MaquinaDeTeste());
  so::simulado::definir_modo_do_edge(*pc_.maquina, "ausente");
  // Two entries with 2 + 1 changes, which must come back as 2 optimizations and 3 changes.
  estado_.historico.valor.entradas = {{"plano", "Plano", 1733000000, {mudancas::PowerPlan{"x"}, mudancas::Hibernation{true}}},
                                      {"h", "Hibernação", 1733000000, {mudancas::Hibernation{false}}}};

  // A list where an object belongs is refused, and the message must name the argument.
  auto r = chamar("export_report", R"({"comparison":[1,2,3]})");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.texto.find("comparison"), std::string::npos) << r.texto;
  r = chamar("export_report", R"({"comparison":{"before":{},"after":{},"metrics":[]}})");
  EXPECT_FALSE(r.ok) << r.texto;
  // Refused arguments must leave no file behind, so they are checked before anything is written.
  EXPECT_TRUE(na_area_de_trabalho().empty());

  // A snapshot with its fields filled in, in contrast to the empty objects refused above.
  const std::string retrato = R"({"timestamp":1,"idle_cpu_percent":1,"idle_ram_gb":1,"process_count":1,)"
                              R"("cpu_single_thread_mops":1,"cpu_multi_thread_mops":1,"cpu_frequency_under_load_mhz":1})";
  // The unknown key "extra" is tolerated, and the summary contains markup so that its escaping can
  // be checked below.
  r = chamar("export_report", R"({"comparison":{"before":)" + retrato + R"(,"after":)" + retrato +
                                  R"(,"metrics":[],"summary":"Resumo <b>","extra":1}})");
  ASSERT_TRUE(r.ok) << r.texto;
  // The ordered variant keeps the keys as they were sent; the plain one would sort them and hide a
  // changed order.
  const auto j = nlohmann::ordered_json::parse(r.texto);
  std::vector<std::string> chaves;
  for (const auto& [k, v] : j.items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{"path", "is_pdf", "optimizations", "changes", "note"}));
  EXPECT_EQ(j["is_pdf"], false);
  EXPECT_EQ(j["optimizations"], 2);
  EXPECT_EQ(j["changes"], 3);
  EXPECT_EQ(j["note"], NOTA_SEM_EDGE);
  const auto doc = so::arquivos().ler(j["path"].get<std::string>());
  ASSERT_TRUE(doc);
  // The date comes from the machine's clock, so only its form is checked here and in the file
  // name.
  EXPECT_TRUE(std::regex_search(*doc, std::regex("Emitido em <b>\\d\\d/\\d\\d/\\d{4} as \\d\\d:\\d\\d</b>")));
  EXPECT_NE(doc->find("<p>Resumo &lt;b&gt;</p>"), std::string::npos);
  EXPECT_TRUE(std::regex_search(j["path"].get<std::string>(),
                                std::regex(R"(\\QUELMO - relatorio - \d{4}-\d\d-\d\d \d\dh\d\d\.html$)")));

  // The comparison may be left out altogether.
  r = chamar("export_report", "{}");
  ASSERT_TRUE(r.ok) << r.texto;
}

// Printing may take up to two minutes, and other commands must be able to use the history
// meanwhile.
TEST_F(ComandoDeExportacao, EdgeTravadoNaoPrendeOHistorico) {
  // At 20 times the speed the 120 s limit lasts about 6 s, long enough to try the lock before the
  // export ends.
  usar(MaquinaDeTeste().fator_do_relogio(20));
  so::simulado::definir_modo_do_edge(*pc_.maquina, "trava");
  // Atomic because the export's thread writes it while this one reads it.
  std::atomic<bool> respondeu = false;
  teste::RespostaDoApp r;
  std::thread t([&] {
    r = chamar("export_report", R"({"comparison":null})");
    respondeu = true;
  });
  // The HTML is written after the history lock is let go; Edge then hangs for 120 s of the machine clock.
  EXPECT_TRUE(quelmo::teste::ate_no_relogio([&] { return respondeu || !na_area_de_trabalho().empty(); }));
  bool tomada = false;
  // If the export still held the lock, this thread would wait until Edge was given up on, and
  // respondeu would then be true below. The join also makes it sound to read tomada without an
  // atomic.
  std::thread outro([&] { estado_.historico.com([&](auto&) { tomada = true; }); });
  outro.join();
  EXPECT_TRUE(tomada);
  EXPECT_FALSE(respondeu) << "the export answered before the check could be made";
  // r is written by the other thread, so it may be read only after this join.
  t.join();
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_NE(r.texto.find("O Edge não terminou em 120 s"), std::string::npos) << r.texto;
}

// The second call reuses the same state, so whatever the first one left there must not change the
// answer's form.
TEST_F(ComandoDeExportacao, DiagnosticoRapidoDuasVezes) {
  usar(MaquinaDeTeste());
  for (int i = 0; i < 2; ++i) {
    const auto r = chamar("diagnostico_rapido", "{}");
    ASSERT_TRUE(r.ok) << r.texto;
    const auto j = nlohmann::ordered_json::parse(r.texto);
    std::vector<std::string> chaves;
    for (const auto& [k, v] : j.items()) chaves.push_back(k);
    // The keys are compared in order, as the parser keeps them as sent.
    EXPECT_EQ(chaves, (std::vector<std::string>{"frase", "detalhe", "principal", "corroboracoes", "achados", "lacunas",
                                                "recuperacao"}));
  }
}

}  // namespace
}  // namespace quelmo::relatorios
