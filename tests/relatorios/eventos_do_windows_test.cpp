// What Windows logged: short dates and gigabytes, the exhaustion and hang findings, the hardware and
// display counts, the strict reading of the answers, and the three queries over the simulated PC's logs.
#include "relatorios/eventos_do_windows.hpp"

#include <gtest/gtest.h>

#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/maquina/registro_de_eventos.hpp"

namespace quelmo::relatorios {
namespace {

namespace sim = so::simulado;
using diagnostico::RawCulpado;
using diagnostico::RawEsgotamento;
using diagnostico::RawTravamento;
// A double, so fractional sizes such as 15.9375 GiB can be written as plain products.
constexpr double BYTES_POR_GIB = 1073741824.0;

// Both helpers must cope with whatever the log holds: a date that does not fit the pattern comes
// back unchanged, and a missing size becomes 0.
TEST(EventosDoWindows, DataCurtaEGigabytes) {
  // The date must reach the minutes: 16 characters are enough, 15 are not. In the last row é takes
  // two bytes, so cutting the month out at bytes 5 and 6 would split the character; the text is
  // returned whole instead.
  const std::pair<std::string, std::string> datas[] = {
      {"2025-03-14T21:05:33", "14/03 às 21:05"},
      {"2025-03-14T21:05", "14/03 às 21:05"},
      {"2025-03-14T21:0", "2025-03-14T21:0"},
      {"", ""},
      {"2025-0é-14T21:05:33", "2025-0é-14T21:05:33"},
  };
  for (const auto& [quando, curta] : datas) EXPECT_EQ(data_curta_do_evento(quando), curta) << quando;
  // Rounded to one decimal: 15.9375 becomes 15.9, 0.05 becomes 0.1 and 0.04 becomes 0.0, which
  // later decides whether a process is worth naming.
  const std::pair<std::optional<double>, double> gbs[] = {
      {16 * BYTES_POR_GIB, 16.0}, {15.9375 * BYTES_POR_GIB, 15.9}, {0.04 * BYTES_POR_GIB, 0.0}, {0.05 * BYTES_POR_GIB, 0.1}, {std::nullopt, 0.0}};
  // The -1 only labels the missing size in a failure message.
  for (const auto& [bytes, gb] : gbs) EXPECT_DOUBLE_EQ(gigabytes_do_evento(bytes), gb) << bytes.value_or(-1);
}

// Fixed sizes for the rows below: 16 GiB and 15.9375 GiB appear in the expected texts as 16,0 and
// 15,9, while the 20 GiB appears in none of them.
RawEsgotamento esgotamento(std::string when, std::vector<RawCulpado> processos = {}) {
  return RawEsgotamento{std::move(when), 16 * BYTES_POR_GIB, 20 * BYTES_POR_GIB, 15.9375 * BYTES_POR_GIB, std::move(processos)};
}

// The two logs weigh differently: without the application log the exhaustion finding still stands,
// but without the system log the whole check fails, even when hangs were read.
TEST(EventosDoWindows, EsgotamentoETravamentos) {
  using Esg = Resultado<std::vector<RawEsgotamento>>;
  using Trav = Resultado<std::vector<RawTravamento>>;
  const std::string sem_log = "O registro de eventos do Windows não pôde ser lido nesta máquina.";
  // Shared by two rows, the one whose culprits are all dropped and the one without the application
  // log; neither may gain a sentence about processes.
  const std::string um =
      "1 registro nos últimos 30 dias — o mais recente em 14/03 às 21:05, com 16,0 GB comprometidos para 15,9 GB de "
      "memória física.";
  // In the two-record row 4.25 GiB prints as 4,3, b.exe and c.exe tie and keep their given order,
  // and a.exe, d.exe and the older record's velho.exe are cut. In the hang row " a.exe" is trimmed
  // and joins a.exe for 2x, the blank name is dropped, and d.exe falls outside the three shown.
  const struct {
    const char* nome;
    // Either a list or the error text of a log that could not be read, so a row can fail one log
    // alone.
    Esg esgotamentos;
    Trav travamentos;
    // The measured texts in the order the findings must come out, not just as a set.
    std::vector<std::string> medidos;
    // Rows that leave this out expect no error at all.
    std::optional<std::string> erro = std::nullopt;
  } casos[] = {
      {"nada", std::vector<RawEsgotamento>{}, std::vector<RawTravamento>{}, {}},
      {"um registro; culpados vazios ou a 0,0 GB não aparecem",
       std::vector{esgotamento("2025-03-14T21:05:33", {{" ", 2 * BYTES_POR_GIB}, {"a.exe", 0.04 * BYTES_POR_GIB}, {std::nullopt, BYTES_POR_GIB}})},
       std::vector<RawTravamento>{}, {um}},
      {"dois registros: os três maiores do mais recente",
       std::vector{esgotamento("2025-03-14T21:05:33", {{"a.exe", 1 * BYTES_POR_GIB},
                                                       {" chrome.exe ", 4.25 * BYTES_POR_GIB},
                                                       {"b.exe", 2 * BYTES_POR_GIB},
                                                       {"c.exe", 2 * BYTES_POR_GIB},
                                                       {"d.exe", 0.5 * BYTES_POR_GIB}}),
                   esgotamento("2025-03-01T08:00:00", {{"velho.exe", 9 * BYTES_POR_GIB}})},
       std::vector<RawTravamento>{},
       {"2 registros nos últimos 30 dias — o mais recente em 14/03 às 21:05, com 16,0 GB comprometidos para 15,9 GB "
        "de memória física. Segurando memória no momento: chrome.exe com 4,3 GB, b.exe com 2,0 GB, c.exe com 2,0 GB."}},
      {"travamentos agrupados, os mais frequentes primeiro", std::vector<RawEsgotamento>{},
       std::vector<RawTravamento>{{"2025-03-14T21:05:33", "a.exe"},
                                  {"2025-03-13T10:00:00", "b.exe"},
                                  {"2025-03-12T09:00:00", " a.exe"},
                                  {"2025-03-11T09:00:00", " "},
                                  {"2025-03-10T09:00:00", "c.exe"},
                                  {"2025-03-09T09:00:00", "d.exe"}},
       {"Nos últimos 30 dias: a.exe (2x, último em 14/03 às 21:05); b.exe em 13/03 às 10:00; c.exe em 10/03 às "
        "09:00."}},
      {"registro de aplicativos ilegível: só o esgotamento", std::vector{esgotamento("2025-03-14T21:05:33")},
       std::unexpected(sem_log), {um}},
      {"registro do sistema ilegível derruba a verificação", std::unexpected(sem_log),
       std::vector<RawTravamento>{{"2025-03-14T21:05:33", "a.exe"}}, {}, sem_log},
  };
  for (const auto& c : casos) {
    const auto l = achados_de_esgotamento_e_travamento(c.esgotamentos, c.travamentos);
    EXPECT_EQ(l.erro, c.erro) << c.nome;
    // With an error expected there are no findings to compare, so the row ends here.
    if (c.erro) continue;
    std::vector<std::string> medidos;
    for (const auto& a : l.achados) medidos.push_back(a.measured);
    EXPECT_EQ(medidos, c.medidos) << c.nome;
  }
}

// Builds long lists of one event, for the rows where only the count matters.
std::vector<Evento> repetir(std::size_t n, Evento e) { return std::vector<Evento>(n, e); }

// Corrected errors become a finding only in number, while a driver reset or an uncorrected error
// counts from the first one.
TEST(EventosDoWindows, ErrosDeHardwareEVideo) {
  // Level 3 from this provider counts as corrected, as does level 4 in the mixed list; levels 0
  // and 2 count as errors.
  const Evento corrigido{"2025-03-10T10:00:00", "Microsoft-Windows-WHEA-Logger", 19, 3};
  // Nine and ten stand on either side of the limit: nine give no finding, ten give one.
  auto nove = repetir(9, corrigido);
  auto dez = repetir(10, corrigido);
  // Of the display events only two match provider and id exactly. The lower-case "display" and id
  // 4100 carry later dates, so counting either would also move the last reset away from 12/03. The
  // two errors are listed newest first and the resets oldest first, so the latest date cannot be
  // taken from the position in the list. The single level 4 event stays under the limit of ten.
  auto mistos = std::vector<Evento>{{"2025-03-02T10:00:00", "Display", 4101, 3},
                                    {"2025-03-12T22:30:00", "Display", 4101, 3},
                                    {"2025-03-13T10:00:00", "display", 4101, 3},
                                    {"2025-03-14T10:00:00", "Display", 4100, 3},
                                    {"2025-03-05T01:02:03", "Microsoft-Windows-WHEA-Logger", 18, 0},
                                    {"2025-03-01T01:02:03", "Microsoft-Windows-WHEA-Logger", 1, 2},
                                    {"2025-03-06T01:02:03", "Microsoft-Windows-WHEA-Logger", 47, 4}};
  // A list of 2000 makes the counts read "pelo menos", since more events may exist than were
  // listed.
  auto muitos = repetir(2000, corrigido);
  // Replaces one corrected event, which leaves 1999 of them and one reset; even the count of 1
  // must then carry "pelo menos".
  muitos[7] = {"2025-03-11T11:11:00", "Display", 4101, 3};
  const struct {
    const char* nome;
    std::vector<Evento> eventos;
    std::vector<std::pair<std::string, std::string>> achados;
  } casos[] = {
      {"nove corrigidos não bastam", nove, {}},
      {"dez corrigidos", dez, {{"erros_corrigidos_whea", "10 nos últimos 30 dias."}}},
      {"só o provedor e o id exatos; nível 0 é erro, 4 é corrigido",
       mistos,
       {{"driver_de_video_reiniciou", "2 vez(es) nos últimos 30 dias; a última em 12/03 às 22:30."},
        {"erro_de_hardware_whea", "2 erro(s) do WHEA nos últimos 30 dias; o último em 05/03 às 01:02."}}},
      {"2000 eventos: pelo menos, em todos os textos",
       muitos,
       {{"driver_de_video_reiniciou", "pelo menos 1 vez(es) nos últimos 30 dias; a última em 11/03 às 11:11."},
        {"erros_corrigidos_whea", "pelo menos 1999 nos últimos 30 dias."}}},
  };
  for (const auto& c : casos) {
    const auto r = achados_de_hardware_e_video(c.eventos);
    ASSERT_TRUE(r) << c.nome;
    // Id and text are gathered in order and compared as a whole, so an extra finding or a changed
    // order fails too.
    std::vector<std::pair<std::string, std::string>> vistos;
    for (const auto& a : *r) {
      vistos.emplace_back(a.id, a.measured);
      EXPECT_EQ(a.origem, diagnostico::OrigemDoAchado::Esgotamento);
      // These findings rest on past events, so they carry the historical confidence and offer no
      // action.
      EXPECT_EQ(a.confianca, diagnostico::Confianca::Historico);
      EXPECT_FALSE(a.acao);
    }
    EXPECT_EQ(vistos, c.achados) << c.nome;
  }
}

// Objects with named fields and plain positional lists are both accepted. A missing field, a bare
// object outside a list, a negative id or text after the closing bracket refuses the whole answer.
TEST(EventosDoWindows, RespostaLidaEstritamente) {
  const std::pair<const char*, bool> casos[] = {
      {R"([{"quando":"2025-03-14T21:05:33","provedor":"Display","id":4101,"nivel":3}])", true},
      {R"([["2025-03-14T21:05:33","Display",4101,3]])", true},
      {R"([{"quando":"2025-03-14T21:05:33","provedor":"Display","id":4101}])", false},
      {R"({"quando":"2025-03-14T21:05:33","provedor":"Display","id":4101,"nivel":3})", false},
      {R"([{"quando":"x","provedor":"Display","id":-1,"nivel":3}])", false},
      {R"([] lixo)", false},
  };
  // The cast is needed because the result converts to bool only explicitly, and EXPECT_EQ does not
  // do that by itself.
  for (const auto& [texto, vale] : casos) EXPECT_EQ(static_cast<bool>(interpretar_eventos(texto)), vale) << texto;
  acesso::SaidaDoComando falhou;
  // Well-formed output is not enough: with the rest of the result left at its defaults, the call
  // still yields the text for an unreadable log.
  falhou.saida_padrao = "[]";
  EXPECT_EQ(saida_do_registro(falhou).error(), "O registro de eventos do Windows não pôde ser lido nesta máquina.");
  // When the command gave no result at all, its reason is kept after the colon.
  EXPECT_EQ(saida_do_registro(std::unexpected(std::string("x"))).error(),
            "Não foi possível ler o registro de eventos: x");
}

// The machine is chosen inside each test through usar, which must run before the other helpers
// because they read pc_.
class EventosNoPc : public ::testing::Test {
 protected:
  void usar(sim::MaquinaDeTeste m) {
    // The old guard goes first, so it never outlives the platform it was given; only then can the
    // machine be replaced.
    guarda_.reset();
    pc_ = m.criar();
    guarda_ = std::make_unique<so::GuardaDePlataforma>(pc_.plataforma);
  }
  // Releases the guard while pc_ is still alive.
  void TearDown() override {
    guarda_.reset();
  }
  void evento(sim::EventoDoSistema e) { ASSERT_TRUE(sim::acrescentar_evento_do_sistema(*pc_.maquina, e)); }
  // Seconds from the simulated machine's clock, not the host's, so event ages agree with the
  // window the queries apply.
  std::int64_t agora() { return pc_.maquina->agora_utc_ns() / 1'000'000'000; }
  sim::MaquinaPronta pc_;
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
};

// Runs both checks against one machine's logs, from the query to the finished text.
TEST_F(EventosNoPc, TrintaDiasDoRelogioDaMaquinaEHoraLocal) {
  usar(sim::MaquinaDeTeste());
  // Ten events, 1 to 10 hours old: just enough for the finding.
  for (int i = 0; i < 10; ++i) evento({"Microsoft-Windows-WHEA-Logger", 19, 3, agora() - 3600 * (i + 1)});
  // One day outside the 30-day window; if it were counted, the text would say 11.
  evento({"Microsoft-Windows-WHEA-Logger", 19, 3, agora() - 31 * 86400});
  sim::EventoDoSistema falta{"Microsoft-Windows-Resource-Exhaustion-Detector", 2004, 3, agora() - 60};
  // The sizes are byte counts in text: 17179869184 is 16 GiB, and 17112760320 is 15.9375 GiB,
  // shown as 15,9.
  falta.dados = {{"SystemCommitCharge", "17179869184"}, {"PhysicalMemorySize", "17112760320"}};
  falta.processos = {{"chrome.exe", 4.0 * BYTES_POR_GIB}};
  evento(falta);
  sim::EventoDoSistema travou{"Application Hang", 1002, 2, agora() - 120};
  // The hang goes to the Application log, which the second check reads besides the one with the
  // exhaustion event.
  travou.registro = "Application";
  travou.dados = {{"AppName", "jogo.exe"}};
  evento(travou);

  const auto hw = checar_erros_de_hardware_e_video();
  ASSERT_TRUE(hw) << hw.error();
  ASSERT_EQ(hw->size(), 1u);
  EXPECT_EQ(hw->front().measured, "10 nos últimos 30 dias.");

  const auto esg = checar_esgotamento_e_travamentos();
  ASSERT_TRUE(esg) << esg.error();
  ASSERT_EQ(esg->size(), 2u);
  // The exhaustion comes first and the hangs second.
  EXPECT_EQ(esg->at(0).id, "windows_registrou_esgotamento");
  EXPECT_EQ(esg->at(0).confianca, diagnostico::Confianca::Declarado);
  // Only the end is compared, because the start holds a local date that depends on the machine's
  // clock.
  EXPECT_TRUE(esg->at(0).measured.ends_with("com 16,0 GB comprometidos para 15,9 GB de memória física. Segurando "
                                            "memória no momento: chrome.exe com 4,0 GB."))
      << esg->at(0).measured;
  EXPECT_EQ(esg->at(1).id, "programas_travaram");
}

// Covers two failures: a script that exits with an error, and one that succeeds but answers in the
// wrong shape.
TEST_F(EventosNoPc, ScriptQueFalhaViraOTextoDaLacuna) {
  // The rule is tied to one script by name, so it replaces the outcome of that query alone, here
  // with exit code 1.
  sim::RegraDeFalha falha{"powershell.script", "relatorios.erros_de_hardware_e_video",
                          {sim::EfeitoDeFalha::Tipo::Saida, so::ERRO_ACESSO_NEGADO, "", 1}};
  usar(sim::MaquinaDeTeste().falha(falha));
  const auto r = checar_erros_de_hardware_e_video();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "O registro de eventos do Windows não pôde ser lido nesta máquina.");
  falha.alvo = "relatorios.esgotamentos_de_memoria";
  // An object where a list is expected, now with exit code 0, so the failure can only come from
  // reading the answer.
  falha.efeito.saida = "{\"when\":1}";
  falha.efeito.codigo_de_saida = 0;
  // The altered rule takes effect through a second machine; usar swaps the guard along with it.
  usar(sim::MaquinaDeTeste().falha(falha));
  const auto e = checar_esgotamento_e_travamentos();
  ASSERT_FALSE(e);
  // The detail after the colon belongs to the parser and is left free.
  EXPECT_TRUE(e.error().starts_with("Registro de eventos em formato inesperado: ")) << e.error();
}

}  // namespace
}  // namespace quelmo::relatorios
