// The event records' tolerant reading, the short event time, the built-in adapters and the finding of
// a monitor cabled to the motherboard.
#include "diagnostico/eventos_e_placas.hpp"

#include <gtest/gtest.h>

namespace quelmo::diagnostico {
namespace {

// The text is split at its first "T". A date with exactly three parts between hyphens is turned
// round and loses its year, so "2024-12-31" gives "31/12", while two parts, or four as in
// "2024-12-31-x ", stay as written. The time is cut to its first five bytes, "23:59:59" to
// "23:59", and a shorter one such as "8:5" is kept. Text without a "T" comes back unchanged.
TEST(QuandoDoEvento, FormaCurta) {
  const struct {
    const char* quando;
    const char* curto;
  } casos[] = {
      {"2024-12-31T23:59:59", "31/12 às 23:59"},
      {"2024-03-07T21:15:09", "07/03 às 21:15"},
      {"31/12/2024 23:59", "31/12/2024 23:59"},
      {"2024-12T23:59:59", "2024-12 às 23:59"},
      {"2024-12-31-x T08:00", "2024-12-31-x  às 08:00"},
      {"2024-12-31T8:5", "31/12 às 8:5"},
      {"2024-12-31T23:5é9", "31/12 às 23:5é9"},  // a cut inside a character keeps the time whole
      {"2024-12-31T", "31/12 às "},
  };
  for (const auto& c : casos) EXPECT_EQ(formatar_quando_do_evento(c.quando), c.curto) << c.quando;
}

// A process may arrive as an object with named fields or as a two-item array in the order name,
// bytes, and one list may mix both. An absent or null field becomes nullopt and an unknown key is
// skipped, but a short array, a repeated key, a wrong type or broken JSON fails the whole answer,
// not just that record.
TEST(RegistrosDeEventos, ProcessosEmDuasFormas) {
  using L = std::optional<std::vector<RawCulpado>>;
  // The expected value has two levels of optional: the outer one is empty when the reading must
  // fail, and the inner one is empty when the reading succeeds with "null", meaning no list was
  // given. An empty list is a third, separate result.
  const struct {
    const char* saida;
    std::optional<L> esperado;  // none: an error of the whole answer
  } casos[] = {
      {"null", L{}},
      {"[]", L{std::vector<RawCulpado>{}}},
      {R"([{"nome":"chrome","bytes":1048576},["Discord",2097152]])",
       L{std::vector<RawCulpado>{{"chrome", 1048576.0}, {"Discord", 2097152.0}}}},
      {R"([{"bytes":null},{"nome":"x"}])", L{std::vector<RawCulpado>{{std::nullopt, std::nullopt}, {"x", std::nullopt}}}},
      {R"([{"nome":"x","outra":1}])", L{std::vector<RawCulpado>{{"x", std::nullopt}}}},
      {R"([["x"]])", std::nullopt},
      {R"([{"nome":"x","nome":"y"}])", std::nullopt},
      {R"([{"bytes":"10"}])", std::nullopt},
      {R"({"nome":"x"})", std::nullopt},
      {R"([{"nome":"x")", std::nullopt},
  };
  for (const auto& c : casos) {
    const auto r = interpretar_processos(c.saida);
    // Both sides must agree before either is dereferenced below, hence ASSERT and not EXPECT.
    ASSERT_EQ(r.has_value(), c.esperado.has_value()) << c.saida;
    if (r) {
      EXPECT_EQ(*r, *c.esperado) << c.saida;
    }
  }
  // The first record mixes an integer, an exponent number, a null and a nested process list in
  // array form; the second is empty and must still count as a record.
  const auto e = interpretar_esgotamentos(
      R"([{"when":"2024-12-31T23:59:59","commit":17179869184,"limite":1.5e10,"fisica":null,"processos":[["chrome",5]]},{}])");
  ASSERT_TRUE(e) << e.error();
  ASSERT_EQ(e->size(), 2u);
  // 17179869184 is 16 * 2^30 and a double holds it exactly, so plain equality works here.
  EXPECT_EQ((*e)[0], (RawEsgotamento{"2024-12-31T23:59:59", 17179869184.0, 1.5e10, std::nullopt,
                                     std::vector<RawCulpado>{{"chrome", 5.0}}}));
  EXPECT_EQ((*e)[1], RawEsgotamento{});
  // A wrong type in the nested list fails the outer answer too; the record is not kept with its
  // list blank.
  EXPECT_FALSE(interpretar_esgotamentos(R"([{"processos":5}])"));
  const auto t = interpretar_travamentos(R"([{"when":null,"programa":"GTA5.exe"}])");
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(*t, (std::vector<RawTravamento>{{std::nullopt, "GTA5.exe"}}));
  EXPECT_FALSE(interpretar_travamentos(R"([{"programa":"a","programa":"b"}])"));
}

// The word "Graphics" alone does not decide, since the Arc A770 and the Radeon Pro W6600 carry it
// and are separate cards. "Radeon RX Vega 11 Graphics" is built in although "RX" also appears in
// the RX 6600. The upper-case Iris row shows that case is ignored.
TEST(VideoIntegrado, NomesDosAdaptadores) {
  const struct {
    const char* nome;
    bool integrado;
  } casos[] = {
      {"Intel(R) UHD Graphics 770", true},
      {"AMD Radeon(TM) Graphics", true},
      {"Radeon RX Vega 11 Graphics", true},
      {"Intel(R) Arc(TM) A770 Graphics", false},
      {"AMD Radeon RX 6600", false},
      {"AMD Radeon Pro W6600 Graphics", false},
      {"NVIDIA GeForce RTX 4060", false},
      {"INTEL(R) IRIS(R) XE GRAPHICS", true},
  };
  for (const auto& c : casos) EXPECT_EQ(e_video_integrado(c.nome), c.integrado) << c.nome;
}

// The search moves the caller's span forward past the monitor it reports, so repeated calls with
// the same cursor give one finding per monitor: first DISPLAY1, then DISPLAY3 after stepping over
// DISPLAY2, whose adapter is the dedicated card, then nothing.
TEST(MonitorNaIntegrada, UmAchadoPorMonitorNaPlacaMae) {
  std::vector<acesso::MonitorAtivo> lista(3);
  lista[0].dispositivo = R"(\\.\DISPLAY1)";
  lista[0].descricao = "LG ULTRAGEAR";
  lista[0].adaptador = "Intel(R) UHD Graphics 770";
  lista[1].dispositivo = R"(\\.\DISPLAY2)";
  lista[1].adaptador = "NVIDIA GeForce RTX 4060";
  lista[2].dispositivo = R"(\\.\DISPLAY3)";
  lista[2].descricao = "DELL";
  lista[2].adaptador = "AMD Radeon(TM) Graphics";
  // This has to be a named, non-const span, because its position carries the progress from one
  // call to the next; a fresh span would find DISPLAY1 again.
  std::span<const acesso::MonitorAtivo> cursor(lista);
  const auto a = achar_monitor_na_integrada(cursor, "NVIDIA GeForce RTX 4060");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->id, "monitor_na_integrada_DISPLAY1");
  EXPECT_EQ(a->monitor, R"(\\.\DISPLAY1)");
  EXPECT_EQ(a->title, "LG ULTRAGEAR está ligado no vídeo da placa-mãe");
  EXPECT_EQ(a->measured, "O monitor recebe imagem de Intel(R) UHD Graphics 770, e este PC tem NVIDIA GeForce RTX 4060.");
  EXPECT_EQ(a->hz, 0u);
  EXPECT_EQ(a->severity, Severity::Important);
  EXPECT_EQ(a->fix_location, FixLocation::Hardware);
  const auto b = achar_monitor_na_integrada(cursor, "NVIDIA GeForce RTX 4060");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->id, "monitor_na_integrada_DISPLAY3");
  // The cursor has nothing left to report by now, so the result is nullopt whatever card name is
  // given.
  EXPECT_EQ(achar_monitor_na_integrada(cursor, "x"), std::nullopt);

  // Starts at the second element with length one, so the view holds just the monitor on the NVIDIA
  // card.
  std::span<const acesso::MonitorAtivo> so_dedicada(lista.data() + 1, 1);
  EXPECT_EQ(achar_monitor_na_integrada(so_dedicada, "x"), std::nullopt);
}

}  // namespace
}  // namespace quelmo::diagnostico
