// The processor-limit probe: the decision rules and their texts, the strict reading of the three
// answers, and the probe over simulated notebooks and desktops.
#include "diagnostico/limite_do_processador.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>

#include "acesso/programas.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "comum/na_maquina_de_teste.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::diagnostico {
namespace {

using C = CausaDoLimite;

// Expected advice by short key, so that several table rows can share one text. The lookup uses
// at(), which throws on a mistyped key instead of quietly adding an empty entry.
const std::map<std::string, std::string> CONSELHOS = {
    {"bateria",
     "Se você quer desempenho agora, ligue na tomada. Isso não é defeito nem sujeira — é o comportamento correto."},
    {"plano",
     "Este é o caso mais fácil de resolver e o que mais aparece: alguém — muitas vezes um \"vazezevdor\" instalado "
     "antes — deixou um teto configurado. Aplicar o plano de alto desempenho na aba Vazezevções devolve a velocidade "
     "inteira."},
    {"calor",
     "Este é um problema físico, e nenhum ajuste de software resolve — é honesto dizer isso antes de você gastar "
     "tempo vazezevndo. A causa quase sempre é poeira no cooler ou pasta térmica ressecada. Limpeza interna costuma "
     "devolver o desempenho por completo."},
    {"eletrico",
     "Isso não é sujeira no cooler: costuma ser fonte insuficiente, carregador abaixo do que o notebook pede, ou "
     "bateria muito gasta. Vale conferir se o carregador é o original antes de qualquer outra coisa."},
    {"nao_medido",
     "A leitura desse contador falhou ou exige permissão de administrador. Isso não significa que o processador está "
     "liberado — significa que não deu para checar."},
    {"nao_identificada",
     "Descartamos bateria, plano de energia e registro térmico do Windows. Preferimos dizer que não sabemos a "
     "escolher um culpado provável — o palpite errado aqui faz você trocar peça à toa."},
    {"livre", ""},
};

const std::string NA_BATERIA =
    "A máquina está na bateria, e o Windows reduz o processador de propósito para a carga durar mais.";
// Used in two situations: the processor's own heat flag is set with no event, or the newest logged
// event carries no time to quote.
const std::string CALOR_SEM_HORA = "O processador reporta estar sendo limitado por temperatura.";
const std::string ELETRICO = "O processador está sendo limitado por orçamento de energia do hardware.";
const std::string NAO_MEDIDO = "Não foi possível medir se o processador está sendo limitado agora.";
const std::string NAO_IDENTIFICADA =
    "O processador está trabalhando abaixo da velocidade máxima e não identificamos o motivo.";
const std::string LIVRE = "O processador está livre para trabalhar na velocidade máxima.";

std::string plano(int pct) { return fmt::format("O plano de energia está limitando o processador a {}% da velocidade.", pct); }
std::string calor_em(const std::string& quando) {
  return "O Windows registrou redução de velocidade por temperatura. Evento mais recente em " + quando + ".";
}

// Builds the event list newest first, the order the decision expects. A nullopt entry stands for
// an event that was logged without a time, which still counts as an event.
std::vector<RawTermico> eventos(std::initializer_list<std::optional<std::string>> quando) {
  std::vector<RawTermico> r;
  for (const auto& q : quando) r.push_back({q});
  return r;
}

// When the last argument is left out, the thermal log counts as read and empty. Pass nullopt
// explicitly to say that the log could not be read; the two cases are reported differently.
LeiturasDoLimite leituras(bool bateria, std::optional<std::uint32_t> teto, std::optional<double> freq,
                          std::optional<std::uint64_t> flags,
                          std::optional<std::vector<RawTermico>> termicos = std::vector<RawTermico>{}) {
  return {bateria, teto, {freq, flags}, std::move(termicos)};
}

// The rules run in a fixed order and the first that holds wins: on battery, plan ceiling below
// 100, thermal event or flag bit 0, flag bit 1, frequency below 90, and last either free or not
// measured. Row one has battery, a ceiling of 50 and flags 3 all at once, and still yields the
// battery. Moving a rule changes the cause on machines where several hold.
TEST(DecisaoDoLimite, PrimeiraRegraQueValeComSeusTextos) {
  const struct {
    const char* caso;
    // The flags are tested bit by bit: 1 is heat, 2 is electrical, 3 is both and resolves to heat,
    // and 4 limits nothing. Only the first thermal event is examined for a time, so a newest event
    // without one gives the text with no time even if an older event has it.
    LeiturasDoLimite l;
    C causa;
    // False only when no cause was found and the flags are missing. With flags 0 and no frequency
    // the processor counts as free, but with a frequency of 95 and no flags it is not measured. A
    // frequency of 80 without flags is enough to say that something slows it down, so that row is
    // measured with an unknown cause.
    bool medido;
    // The frequency threshold is strict: 89.9 with flags 0 gives the unidentified reason, while
    // exactly 90 gives the free one.
    std::string motivo;
    const char* conselho;
  } casos[] = {
      {"bateria vence o plano", leituras(true, 50, 60, 3), C::Bateria, true, NA_BATERIA, "bateria"},
      {"plano 99", leituras(false, 99, 100, 0), C::PlanoDeEnergia, true, plano(99), "plano"},
      {"plano 0", leituras(false, 0, std::nullopt, std::nullopt), C::PlanoDeEnergia, true, plano(0), "plano"},
      {"plano 100 não é causa", leituras(false, 100, 100, 0), C::SemLimite, true, LIVRE, "livre"},
      {"plano vence o calor", leituras(false, 80, 50, 1, eventos({"2026-12-01T10:00:00"})), C::PlanoDeEnergia, true,
       plano(80), "plano"},
      {"bit 0", leituras(false, 100, 100, 1), C::Calor, true, CALOR_SEM_HORA, "calor"},
      {"bit 1", leituras(false, 100, 100, 2), C::Eletrico, true, ELETRICO, "eletrico"},
      {"bits 0 e 1: calor", leituras(false, std::nullopt, 70, 3), C::Calor, true, CALOR_SEM_HORA, "calor"},
      {"outro bit não limita", leituras(false, std::nullopt, 100, 4), C::SemLimite, true, LIVRE, "livre"},
      {"evento com hora e contadores livres", leituras(false, 100, 100, 0, eventos({"2026-12-01T10:00:00"})), C::Calor,
       true, calor_em("2026-12-01T10:00:00"), "calor"},
      {"evento com hora sem contadores", leituras(false, std::nullopt, std::nullopt, std::nullopt,
                                                  eventos({"2026-12-01T10:00:00", "2026-11-20T08:00:00"})),
       C::Calor, true, calor_em("2026-12-01T10:00:00"), "calor"},
      {"só o mais novo conta, e ele não tem hora", leituras(false, 100, 100, 0, eventos({std::nullopt, "2026-11-20T08:00:00"})),
       C::Calor, true, CALOR_SEM_HORA, "calor"},
      {"calor vence o elétrico por evento", leituras(false, 100, 100, 2, eventos({"2026-12-01T10:00:00"})), C::Calor, true,
       calor_em("2026-12-01T10:00:00"), "calor"},
      {"flags 0, 89.9", leituras(false, 100, 89.9, 0), C::NaoIdentificada, true, NAO_IDENTIFICADA, "nao_identificada"},
      {"flags 0, 90", leituras(false, 100, 90, 0), C::SemLimite, true, LIVRE, "livre"},
      {"flags 0, sem frequência", leituras(false, 100, std::nullopt, 0), C::SemLimite, true, LIVRE, "livre"},
      {"sem flags, 80", leituras(false, std::nullopt, 80, std::nullopt), C::NaoIdentificada, true, NAO_IDENTIFICADA,
       "nao_identificada"},
      {"sem flags, 95", leituras(false, 100, 95, std::nullopt), C::SemLimite, false, NAO_MEDIDO, "nao_medido"},
      {"nada lido", leituras(false, std::nullopt, std::nullopt, std::nullopt, std::nullopt), C::SemLimite, false,
       NAO_MEDIDO, "nao_medido"},
      {"log térmico não lido não impede", leituras(false, std::nullopt, 100, 2, std::nullopt), C::Eletrico, true,
       ELETRICO, "eletrico"},
  };
  // One row per case, with the case name printed on failure, since the cause alone would not tell
  // which row broke.
  for (const auto& c : casos) {
    const auto r = decidir_limite_do_processador(c.l);
    EXPECT_EQ(r.causa, c.causa) << c.caso;
    EXPECT_EQ(r.medido, c.medido) << c.caso;
    EXPECT_EQ(r.motivo, c.motivo) << c.caso;
    EXPECT_EQ(r.conselho, CONSELHOS.at(c.conselho)) << c.caso;
  }
}

// The decision stops at the battery here, yet the result must still carry the ceiling, frequency
// and event data it did not need, so that a caller can show them beside the cause.
TEST(DecisaoDoLimite, AsLeiturasVemJuntoComQualquerCausa) {
  auto r = decidir_limite_do_processador(leituras(true, 50, 62.5, 3, eventos({std::nullopt, "2026-11-20T08:00:00"})));
  EXPECT_EQ(r.causa, C::Bateria);
  EXPECT_TRUE(r.na_bateria);
  EXPECT_EQ(r.teto_do_plano_pct, 50u);
  EXPECT_EQ(r.frequencia_pct, 62.5);
  EXPECT_TRUE(r.eventos_termicos_lidos);
  EXPECT_EQ(r.eventos_termicos, 2u);
  // Empty although the second event has a time: this field describes the newest event and does not
  // fall back to an older one.
  EXPECT_EQ(r.ultimo_evento_termico, std::nullopt);

  // A count of zero has two meanings, told apart by eventos_termicos_lidos: here the log was not
  // read, and in the next call it was read and held nothing.
  r = decidir_limite_do_processador(leituras(false, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
  EXPECT_FALSE(r.eventos_termicos_lidos);
  EXPECT_EQ(r.eventos_termicos, 0u);
  r = decidir_limite_do_processador(leituras(false, std::nullopt, std::nullopt, std::nullopt));
  EXPECT_TRUE(r.eventos_termicos_lidos);
  EXPECT_EQ(r.eventos_termicos, 0u);
}

// The output must be a single whole number equal to 1, with optional blanks around it and at most
// one plus sign. Anything else, including "1.0", "1 2" and "0x1", counts as not on battery instead
// of raising an error.
TEST(LeituraDoLimite, StatusDaBateria) {
  const struct {
    const char* saida;
    bool na_bateria;
  } casos[] = {
      {"1\r\n", true},   {"+1", true},  {" \t1 \r\n", true}, {"2\r\n", false},      {"", false},
      {"1.0", false},    {"-1", false}, {"1 2", false},      {"4294967297", false},  // 2^32 + 1 does not wrap to 1
      {"++1", false},    {"0x1", false},
  };
  for (const auto& c : casos) EXPECT_EQ(interpretar_status_da_bateria(c.saida), c.na_bateria) << c.saida;
}

// Reads the record as an object or as a two-item array in the order frequency, flags. Unknown keys
// are ignored, so an object with none of the known fields still succeeds with both values missing.
// Repeated keys, quoted numbers, text after the JSON, a bare null and an object wrapped in a list
// are refused.
TEST(LeituraDoLimite, RegistroDosContadores) {
  using P = std::optional<RawPerf>;
  const struct {
    const char* saida;
    // The flags must be an unsigned 64-bit integer: 18446744073709551615 is 2^64 - 1 and fits, and
    // one more is refused, as are -1, 1.5 and true. The frequency may have a fraction, as in 87.5.
    P esperado;
  } casos[] = {
      {R"({"PercentofMaximumFrequency":100,"PerformanceLimitFlags":0,"PercentPerformanceLimit":100})", RawPerf{100, 0}},
      {"\r\n {\"PercentofMaximumFrequency\":87.5,\"PerformanceLimitFlags\":2} \r\n", RawPerf{87.5, 2}},
      {R"([64,1])", RawPerf{64, 1}},
      {R"([null,null])", RawPerf{}},
      // The array form holds the record's two fields, no more and no fewer.
      {R"([64,1,100])", std::nullopt},
      {R"([64])", std::nullopt},
      {R"({"PercentofMaximumFrequency":null,"PerformanceLimitFlags":3})", RawPerf{std::nullopt, 3}},
      {R"({"PerformanceLimitFlags":18446744073709551615})", RawPerf{std::nullopt, 18446744073709551615ull}},
      {R"({"Outro":"x"})", RawPerf{}},
      {R"({"PercentofMaximumFrequency":"100"})", std::nullopt},
      {R"({"PerformanceLimitFlags":-1})", std::nullopt},
      {R"({"PerformanceLimitFlags":1.5})", std::nullopt},
      {R"({"PerformanceLimitFlags":18446744073709551616})", std::nullopt},
      {R"({"PerformanceLimitFlags":1,"PerformanceLimitFlags":1})", std::nullopt},
      {R"({"PerformanceLimitFlags":true})", std::nullopt},
      {R"({"PercentofMaximumFrequency":100} x)", std::nullopt},
      {R"([{"PercentofMaximumFrequency":100}])", std::nullopt},
      {"null", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(interpretar_contadores_do_processador(c.saida), c.esperado) << c.saida;
}

// Blank output is a valid answer meaning no events, unlike in the counter reading. Records may be
// objects or one-item arrays, and one with a null or absent time is kept with nullopt so that the
// count stays right. One bad record refuses the whole list.
TEST(LeituraDoLimite, EventosTermicos) {
  using E = std::optional<std::vector<RawTermico>>;
  const struct {
    const char* saida;
    E esperado;
  } casos[] = {
      {"", eventos({})},
      {" \r\n", eventos({})},
      {"[]\r\n", eventos({})},
      {R"([{"when":"2026-12-01T10:00:00"},{"when":"2026-11-20T08:00:00"}])",
       eventos({"2026-12-01T10:00:00", "2026-11-20T08:00:00"})},
      {R"([["2026-12-01T10:00:00"],{"when":null},{}])", eventos({"2026-12-01T10:00:00", std::nullopt, std::nullopt})},
      {R"({"when":"2026-12-01T10:00:00"})", std::nullopt},  // one record, not a list
      {R"([{"when":5}])", std::nullopt},
      {R"([{"when":"a","when":"b"}])", std::nullopt},
      {R"([{"when":"a"}] [])", std::nullopt},
      {"Get-WinEvent : erro", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(interpretar_eventos_termicos(c.saida), c.esperado) << c.saida;
}

// ---- Over the simulated PC ----

class LimiteNoPc : public quelmo::teste::NaMaquinaDeTeste {
 protected:
  // A local time of the machine `dias` days ago, as PowerShell writes the format "s".
  std::string ha_dias(int dias) {
    // The day count is widened to 64 bits before it is multiplied: two days are already
    // 172,800,000,000,000 ns, far beyond a 32-bit int.
    const std::int64_t t = pc_.maquina->agora_utc_ns() - std::int64_t{dias} * 86400 * 1'000'000'000;
    // The offset is asked for the moment t and not for now, so a clock change between the two
    // would not shift the written hour.
    const auto d = base::data_hora_de(t, pc_.maquina->relogio().deslocamento_local_s(t));
    // Every part is padded with zeros, so the text keeps a fixed width and can be compared
    // directly with the one quoted in the reason.
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", d.ano, d.mes, d.dia, d.hora, d.minuto, d.segundo);
  }
};

// The frequency reads 100 and there are no thermal events, yet the cause is the battery: running
// on battery decides alone, without any sign of slowness.
TEST_F(LimiteNoPc, NotebookNaBateria) {
  usar(so::simulado::MaquinaDeTeste("notebook"));
  const auto r = examinar_limite_do_processador();
  EXPECT_EQ(r.causa, C::Bateria);
  EXPECT_TRUE(r.medido);
  EXPECT_TRUE(r.na_bateria);
  EXPECT_EQ(r.motivo, NA_BATERIA);
  EXPECT_EQ(r.frequencia_pct, 100.0);
  EXPECT_TRUE(r.eventos_termicos_lidos);
  EXPECT_EQ(r.eventos_termicos, 0u);
}

// First checks that the untouched desktop is free, so that the causes found after the plan is
// changed can be put down to that change.
TEST_F(LimiteNoPc, DesktopComTetoNoPlano) {
  usar(so::simulado::MaquinaDeTeste("desktop-gamer"));
  const auto livre = examinar_limite_do_processador();
  EXPECT_EQ(livre.causa, C::SemLimite);
  EXPECT_TRUE(livre.medido);
  EXPECT_EQ(livre.motivo, LIVRE);
  EXPECT_FALSE(livre.na_bateria);

  // powercfg needs the identifier of the plan to change, and it must be the active one, because
  // the probe reports the ceiling of the plan in use.
  const auto plano_ativo = acesso::ler_plano_ativo();
  ASSERT_TRUE(plano_ativo) << plano_ativo.error();
  // Both sides of the boundary: 99 is a limit, and 100 right after it must clear the cause again.
  // The second round would also catch a ceiling remembered from the first.
  for (const char* pct : {"99", "100"}) {
    // Writes the value for mains power, which is the one that applies here since the desktop was
    // found not to be on battery.
    const auto gravou = acesso::rodar_comando(
        "powercfg",
        {"/setacvalueindex", *plano_ativo, "54533251-82be-4824-96c1-47b60b740d00", "bc5038f7-23e0-4960-96da-33abaf5935ec", pct},
        60);
    ASSERT_TRUE(gravou) << gravou.error();
    const auto r = examinar_limite_do_processador();
    // The expected number comes from the same text handed to powercfg, so this checks the full way
    // round: written by the command, read back by the probe.
    EXPECT_EQ(r.teto_do_plano_pct, static_cast<std::uint32_t>(std::stoul(pct)));
    EXPECT_EQ(r.causa, std::string(pct) == "99" ? C::PlanoDeEnergia : C::SemLimite) << pct;
  }
}

// Covers the 30-day window first, then each of the three readings failing by itself. Each scenario
// starts with its own call to usar.
TEST_F(LimiteNoPc, EventosDosUltimos30DiasEFalhas) {
  usar(so::simulado::MaquinaDeTeste("desktop-gamer"));
  // These times come from the clock of the machine just set up, so they must be computed after
  // usar and not before it.
  const std::string recente = ha_dias(2), anterior = ha_dias(10), antigo = ha_dias(45);
  ASSERT_TRUE(pc_.maquina->mudar([&](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // Stored out of order on purpose of the check: of the events 10, 45 and 2 days old, the 45-day
    // one must drop out, leaving two, and the 2-day one must be picked as newest although it is
    // stored last.
    e.contadores.eventos_termicos = {anterior, antigo, recente};
    return {};
  }));
  auto r = examinar_limite_do_processador();
  EXPECT_EQ(r.causa, C::Calor);
  EXPECT_EQ(r.eventos_termicos, 2u);
  EXPECT_EQ(r.motivo, calor_em(recente));

  // A thermal log that cannot be read leaves the decision to the counters.
  usar(so::simulado::MaquinaDeTeste("desktop-gamer")
           .falha("powershell.script", "relatorios.eventos_termicos", so::ERRO_ACESSO_NEGADO)
           .com([](so::simulado::EstadoDaMaquina& e) { e.contadores.flags_de_limite = 2; }));
  // The flags were set to 2, so only bit 1 is on. With the log unread, nothing ranks above the
  // electrical limit.
  r = examinar_limite_do_processador();
  EXPECT_FALSE(r.eventos_termicos_lidos);
  EXPECT_EQ(r.causa, C::Eletrico);

  // Counters that answer nothing are not a free processor.
  usar(so::simulado::MaquinaDeTeste("desktop-gamer").com([](so::simulado::EstadoDaMaquina& e) { e.contadores.pdh = false; }));
  // Neither flags nor frequency arrive, so there is nothing to support a claim of full speed, and
  // the result is marked as not measured.
  r = examinar_limite_do_processador();
  EXPECT_FALSE(r.medido);
  EXPECT_EQ(r.motivo, NAO_MEDIDO);
  usar(so::simulado::MaquinaDeTeste("desktop-gamer")
           .falha("powershell.script", "relatorios.contadores_do_processador", so::ERRO_ACESSO_NEGADO));
  // A denied script ends in the same state as counters that answer nothing: the probe still
  // returns a result and does not fail.
  EXPECT_FALSE(examinar_limite_do_processador().medido);

  // A failed battery query counts as on mains.
  usar(so::simulado::MaquinaDeTeste("notebook").falha("powershell.script", "relatorios.status_da_bateria",
                                                       so::ERRO_ACESSO_NEGADO));
  // The same notebook model reported the battery as cause when the query worked, so the difference
  // here comes from the failed query alone.
  r = examinar_limite_do_processador();
  EXPECT_FALSE(r.na_bateria);
  EXPECT_NE(r.causa, C::Bateria);
}

}  // namespace
}  // namespace quelmo::diagnostico
