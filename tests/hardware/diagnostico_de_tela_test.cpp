/*
 * Checks how a monitor's current mode, the modes listed by Windows and its EDID are turned into a
 * diagnosis: a verdict on the refresh rate, a separate finding about the cable, the native
 * resolution, a sentence for the user and a JSON form. Small builders assemble a MonitorComModos
 * from plain numbers, montar_diagnostico_da_tela does the work, and diagnostico_para_json
 * serialises the result. No real display is queried. Listed and current rates are in Hz while EDID
 * timings are in mHz, so 144 and 143912 can stand for the same rate.
 */
#include "hardware/diagnostico_de_tela.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quelmo::hardware {
namespace {

using Cabo = EstadoDoCabo;
using VereditoDeTela = VereditoDaTela;
using T = TemporizacaoDaEdid;
using Modos = std::vector<ModoListado>;

// The parameters are not in the order of the ModoListado fields: bits comes last here so that it
// can default to 32, yet goes third into the struct.
ModoListado m(std::uint32_t l, std::uint32_t a, std::uint32_t hz, bool entrelacado = false, std::uint32_t bits = 32) {
  return {l, a, bits, hz, entrelacado};
}

// The same resolution at several rates.
Modos em(std::uint32_t l, std::uint32_t a, std::initializer_list<std::uint32_t> taxas) {
  // Every mode made here is progressive and 32 bits deep, which is what makes it count against the
  // current mode built by atual.
  Modos r;
  for (auto hz : taxas) r.push_back(m(l, a, hz));
  return r;
}

// Joins two lists, keeping the order of both. The first is taken by value, so the caller's list
// stays as it was.
Modos e(Modos a, const Modos& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The depth is fixed at 32 to match the default of m. Listed modes of another depth are ignored by
// the diagnosis, so a different value here would leave most rows with no usable mode.
mudancas::ModoDeVideo atual(std::uint32_t l, std::uint32_t a, std::uint32_t hz) { return {l, a, 32, hz, 0, 0, 0, 0}; }

// Rates inside the timings are in mHz, but faixa is in Hz. The native timing comes before the name
// in the parameters and after it in the struct, so take care when adding an argument.
LeituraDaEdid lida(std::vector<T> temporizacoes, std::optional<T> nativa = std::nullopt,
                   std::optional<std::string> nome = std::nullopt, std::optional<std::uint32_t> faixa = std::nullopt) {
  return {LeituraDaEdid::Lida{std::move(temporizacoes), std::move(nome), nativa, faixa}};
}

// Without an edid argument the reading keeps its default state, which the tables expect to be
// reported as EdidNaoAchada. The name set here is the fallback shown whenever the EDID supplies
// none.
MonitorComModos monitor_com_modos(std::optional<mudancas::ModoDeVideo> a, Modos modos, LeituraDaEdid edid = {}) {
  MonitorComModos r;
  r.dispositivo = R"(\\.\DISPLAY1)";
  r.nome = "Monitor PnP genérico";
  r.modos = std::move(modos);
  r.edid = std::move(edid);
  r.atual = a;
  r.principal = true;
  return r;
}

// Shared tail of the one-click sentence. When the cable also holds the monitor back, the note
// about it follows this text.
constexpr const char* FRASE =
    "O jogo fica mais suave, e o contador de FPS continua onde estava: a taxa do monitor não cria quadros, ela "
    "deixa de segurar os que a placa já entrega.";

// Also fixes which verdict wins when several apply. A better rate already listed at the current
// resolution gives UmClique even if the EDID announces more, and a cable limit beats a higher rate
// that exists only at another resolution.
TEST(DiagnosticoDaTela, VereditoCaboENativaDeCadaMonitor) {
  const NativaDaTela listada_1080{1920, 1080, FonteDaNativa::MaiorModoListado};
  const NativaDaTela edid_1440{2560, 1440, FonteDaNativa::Edid};
  // Both resolutions stop at 60 Hz, so a higher rate can come only from the EDID given in the row.
  const Modos so_60_em_1440 = e(em(2560, 1440, {60}), em(1920, 1080, {60}));
  struct Caso {
    const char* caso;
    MonitorComModos tela;
    VereditoDeTela veredito;
    // Judged apart from the verdict: one row expects UmClique from 60 to 144 and, at the same
    // time, a cable that offers 144 where the EDID announces 240000 mHz.
    Cabo cabo;
    // Highest progressive rate at the current resolution and depth. It may exceed the current rate
    // without leading to UmClique: with 60 in use and 70 listed this is 70, but the gain of 10 is
    // under 15 and the verdict stays NoMaximo.
    std::optional<std::uint32_t> hz_aqui;
    // The EDID's native timing is preferred, with the largest listed mode as fallback. Equal areas
    // are settled by rate: 1920x1080 at 60 and 1080x1920 at 70 cover the same number of pixels, so
    // the second is taken.
    std::optional<NativaDaTela> nativa;
    // Empty when Windows does not list the native resolution, because there is then no offered
    // rate to compare with the announced one.
    std::optional<std::uint32_t> hz_na_nativa;
  };
  // EDID rates are rounded before comparison, so 59940 mHz equals a listed 60 and blames no cable.
  // The current rate is allowed a small mismatch with the list: 59 against a listed 60 is
  // accepted, while 75 against 60 and 144 makes the modes unreadable. In that case the rates and
  // the native resolution stay empty, and even an EDID with a 1920x1080 timing yields
  // SemTemporizacaoNaResolucao.
  const std::vector<Caso> casos = {
      {"60 Hz com 144 listado na resolução: um clique", monitor_com_modos(atual(1920, 1080, 60), em(1920, 1080, {60, 120, 144})),
       {VereditoDeTela::UmClique{60, 144}}, {Cabo::EdidNaoAchada{}}, 144, listada_1080, 144},
      {"70 fica a menos de 15 de 60", monitor_com_modos(atual(1920, 1080, 60), em(1920, 1080, {60, 70})), {VereditoDeTela::NoMaximo{60}},
       {Cabo::EdidNaoAchada{}}, 70, listada_1080, 70},
      {"EDID anuncia 144 em 1440 e o Windows só dá 60: cabo",
       monitor_com_modos(atual(2560, 1440, 60), so_60_em_1440, lida({{2560, 1440, 143912}}, T{2560, 1440, 143912})),
       {VereditoDeTela::CaboOuPortaLimitando{60, 60, 144}}, {Cabo::Limitando{2560, 1440, 60, 143912}}, 60, edid_1440, 60},
      {"144 só em outra resolução não tira o veredito do cabo",
       monitor_com_modos(atual(2560, 1440, 60), e(em(2560, 1440, {60}), em(1920, 1080, {60, 144})),
            lida({{2560, 1440, 143912}}, T{2560, 1440, 143912})),
       {VereditoDeTela::CaboOuPortaLimitando{60, 60, 144}}, {Cabo::Limitando{2560, 1440, 60, 143912}}, 60, edid_1440, 60},
      {"144 só em outra resolução, sem EDID",
       monitor_com_modos(atual(2560, 1440, 60), e(em(2560, 1440, {60}), em(1920, 1080, {60, 144}))),
       {VereditoDeTela::SoEmOutraResolucao{60, 1920, 1080, 144}}, {Cabo::EdidNaoAchada{}}, 60, NativaDaTela{2560, 1440, FonteDaNativa::MaiorModoListado}, 60},
      {"59940 mHz é 60 Hz: o cabo não limita",
       monitor_com_modos(atual(1920, 1080, 60), em(1920, 1080, {60}), lida({{1920, 1080, 59940}}, T{1920, 1080, 59940})),
       {VereditoDeTela::NoMaximo{60}}, {Cabo::NaoLimita{}}, 60, NativaDaTela{1920, 1080, FonteDaNativa::Edid}, 60},
      {"a nativa da EDID limitada enquanto a atual não tem temporização",
       monitor_com_modos(atual(1920, 1080, 60), so_60_em_1440, lida({{2560, 1440, 144000}}, T{2560, 1440, 144000})),
       {VereditoDeTela::CaboOuPortaLimitando{60, 60, 144}}, {Cabo::Limitando{2560, 1440, 60, 144000}}, 60, edid_1440, 60},
      {"nativa da EDID que o Windows não lista: sem taxa oferecida lá, nada a comparar",
       monitor_com_modos(atual(1920, 1080, 60), em(1920, 1080, {60}),
            lida({{1920, 1080, 60000}, {2560, 1440, 144000}}, T{2560, 1440, 144000})),
       {VereditoDeTela::NoMaximo{60}}, {Cabo::NaoLimita{}}, 60, edid_1440, std::nullopt},
      {"EDID sem temporização nas resoluções examinadas",
       monitor_com_modos(atual(1920, 1080, 60), em(1920, 1080, {60}), lida({{3840, 2160, 60000}})), {VereditoDeTela::NoMaximo{60}},
       {Cabo::SemTemporizacaoNaResolucao{}}, 60, listada_1080, 60},
      {"um clique, e a EDID anuncia ainda mais do que o Windows dá",
       monitor_com_modos(atual(1920, 1080, 60), em(1920, 1080, {60, 144}), lida({{1920, 1080, 240000}})), {VereditoDeTela::UmClique{60, 144}},
       {Cabo::Limitando{1920, 1080, 144, 240000}}, 144, listada_1080, 144},
      {"entrelaçado e outra profundidade não contam",
       monitor_com_modos(atual(1920, 1080, 60), Modos{m(1920, 1080, 60), m(1920, 1080, 120, true), m(1920, 1080, 144, false, 16)}),
       {VereditoDeTela::NoMaximo{60}}, {Cabo::EdidNaoAchada{}}, 60, listada_1080, 60},
      {"59 Hz listado como 60: lido, e a maior taxa é 60",
       monitor_com_modos(atual(1920, 1080, 59), em(1920, 1080, {60})), {VereditoDeTela::NoMaximo{59}}, {Cabo::EdidNaoAchada{}}, 60,
       listada_1080, 60},
      {"área igual: a nativa listada é a de maior taxa",
       monitor_com_modos(atual(1920, 1080, 60), e(em(1920, 1080, {60}), em(1080, 1920, {70}))), {VereditoDeTela::NoMaximo{60}},
       {Cabo::EdidNaoAchada{}}, 60, NativaDaTela{1080, 1920, FonteDaNativa::MaiorModoListado}, 70},
      {"taxa atual fora da lista", monitor_com_modos(atual(1920, 1080, 75), em(1920, 1080, {60, 144}), lida({{1920, 1080, 60000}})),
       {VereditoDeTela::ModosIlegiveis{}}, {Cabo::SemTemporizacaoNaResolucao{}}, std::nullopt, std::nullopt, std::nullopt},
      {"sem modo atual", monitor_com_modos(std::nullopt, em(1920, 1080, {60}), {LeituraDaEdid::Ilegivel{"ruim"}}),
       {VereditoDeTela::ModosIlegiveis{}}, {Cabo::EdidIlegivel{"ruim"}}, std::nullopt, std::nullopt, std::nullopt},
      {"modo atual de 1 Hz", monitor_com_modos(atual(1920, 1080, 1), em(1920, 1080, {1, 60})), {VereditoDeTela::ModosIlegiveis{}},
       {Cabo::EdidNaoAchada{}}, std::nullopt, std::nullopt, std::nullopt},
      {"só modos entrelaçados na resolução", monitor_com_modos(atual(1920, 1080, 60), Modos{m(1920, 1080, 60, true)}),
       {VereditoDeTela::ModosIlegiveis{}}, {Cabo::EdidNaoAchada{}}, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : casos) {
    const DiagnosticoDaTela d = montar_diagnostico_da_tela(c.tela);
    EXPECT_EQ(d.veredito, c.veredito) << c.caso;
    EXPECT_EQ(d.cabo, c.cabo) << c.caso;
    EXPECT_EQ(d.hz_maximo_aqui, c.hz_aqui) << c.caso;
    EXPECT_EQ(d.nativa, c.nativa) << c.caso;
    EXPECT_EQ(d.hz_maximo_na_nativa, c.hz_na_nativa) << c.caso;
    // The current mode is passed through as read, including when it is absent or was rejected as
    // unreadable.
    EXPECT_EQ(d.atual, c.tela.atual) << c.caso;
  }
}

// The wording is compared in full. A name from the EDID replaces the listed one even when the EDID
// has no timings, and announced rates appear in whole Hz: 239760 mHz is written as 240 Hz.
TEST(DiagnosticoDaTela, FraseDeCadaVeredito) {
  struct Caso {
    const char* caso;
    MonitorComModos tela;
    std::string texto;
  };
  const std::vector<Caso> casos = {
      {"no máximo, com o nome da EDID",
       monitor_com_modos(atual(1920, 1080, 144), em(1920, 1080, {60, 144}), lida({}, std::nullopt, "LG ULTRAGEAR")),
       "LG ULTRAGEAR já está na maior taxa desta resolução (144 Hz)."},
      {"um clique", monitor_com_modos(atual(1920, 1080, 60), em(1920, 1080, {60, 144})),
       std::string("Monitor PnP genérico aguenta 144 Hz e está em 60. Corrigir leva um clique e se desfaz pelo "
                   "histórico. ") +
           FRASE},
      {"um clique com a nota do cabo", monitor_com_modos(atual(1920, 1080, 60), em(1920, 1080, {60, 144}), lida({{1920, 1080, 239760}}, std::nullopt, "AOC")),
       std::string("AOC aguenta 144 Hz e está em 60. Corrigir leva um clique e se desfaz pelo histórico. ") + FRASE +
           " E o monitor anuncia 240 Hz em 1920x1080: o cabo ou a porta está segurando o resto. Use DisplayPort, ou "
           "HDMI 2.0 ou mais novo, ligado na placa de vídeo."},
      {"cabo", monitor_com_modos(atual(2560, 1440, 60), em(2560, 1440, {60}), lida({{2560, 1440, 143912}}, std::nullopt, "Odyssey")),
       "Odyssey anuncia 144 Hz, mas a ligação só entrega 60 Hz (está em 60). Cabo ou porta limitando: use "
       "DisplayPort, ou HDMI 2.0 ou mais novo, ligado na placa de vídeo. Isso não se corrige por programa."},
      {"outra resolução", monitor_com_modos(atual(2560, 1440, 60), e(em(2560, 1440, {60}), em(1920, 1080, {144}))),
       "Monitor PnP genérico já está na maior taxa desta resolução (60 Hz). Ele chega a 144 Hz só em 1920x1080, com a "
       "imagem menos nítida: é uma troca, e o QUELMO não faz sozinho."},
      {"modos ilegíveis, EDID ilegível: o nome listado", monitor_com_modos(std::nullopt, {}, {LeituraDaEdid::Ilegivel{"x"}}),
       "Não consegui ler os modos de vídeo de Monitor PnP genérico. Nada foi concluído sobre a taxa dele."},
  };
  for (const auto& c : casos) EXPECT_EQ(montar_diagnostico_da_tela(c.tela).texto, c.texto) << c.caso;
}

TEST(DiagnosticoDaTela, JsonNaOrdemComNulosEEstadosMarcados) {
  // One monitor that fills every field: a one-click gain from 60 to 144, a cable limit at 240, a
  // name and a maximum range.
  MonitorComModos t = monitor_com_modos(atual(1920, 1080, 60), em(1920, 1080, {60, 144}),
                           lida({{1920, 1080, 240000}}, std::nullopt, "AOC", 240));
  // Coordinates are signed, since a monitor to the left of the origin has a negative x, and the
  // JSON has to keep the sign.
  t.atual->x = -1920;
  const auto j = diagnostico_para_json(montar_diagnostico_da_tela(t));
  std::vector<std::string> chaves;
  for (const auto& [k, v] : j.items()) chaves.push_back(k);
  // This order holds only with an insertion-ordered JSON type. The default nlohmann object sorts
  // its keys, which would put "atual" first.
  EXPECT_EQ(chaves, (std::vector<std::string>{"dispositivo", "nome", "principal", "atual", "hz_maximo_aqui", "nativa",
                                              "hz_maximo_na_nativa", "cabo", "faixa_max_hz", "veredito", "texto"}));
  EXPECT_EQ(j["atual"].dump(),
            R"({"largura":1920,"altura":1080,"bits":32,"hz":60,"flags":0,"orientacao":0,"x":-1920,"y":0})");
  EXPECT_EQ(j["nativa"].dump(), R"({"largura":1920,"altura":1080,"fonte":"MaiorModoListado"})");
  // The cable object keeps the announced rate in mHz, as its key says, while the verdict uses
  // whole Hz.
  EXPECT_EQ(j["cabo"].dump(),
            R"({"estado":"Limitando","largura":1920,"altura":1080,"hz_oferecido":144,"hz_anunciado_mhz":240000})");
  EXPECT_EQ(j["veredito"].dump(), R"({"estado":"UmClique","hz_atual":60,"hz_alvo":144})");
  EXPECT_EQ(j["faixa_max_hz"], 240);
  EXPECT_EQ(j["nome"], "AOC");

  // With neither a current mode nor a list, the missing values are written as null instead of
  // being left out, so the set of top-level keys stays the same. The EDID's own reason still
  // reaches the cable object.
  const auto ilegivel = diagnostico_para_json(montar_diagnostico_da_tela(monitor_com_modos(std::nullopt, {}, {LeituraDaEdid::Ilegivel{"curta"}})));
  EXPECT_EQ(ilegivel.dump(),
            R"({"dispositivo":"\\\\.\\DISPLAY1","nome":"Monitor PnP genérico","principal":true,"atual":null,)"
            R"("hz_maximo_aqui":null,"nativa":null,"hz_maximo_na_nativa":null,)"
            R"("cabo":{"estado":"EdidIlegivel","motivo":"curta"},"faixa_max_hz":null,)"
            R"("veredito":{"estado":"ModosIlegiveis"},"texto":"Não consegui ler os modos de vídeo de Monitor PnP )"
            R"(genérico. Nada foi concluído sobre a taxa dele."})");
  const auto cabo = diagnostico_para_json(montar_diagnostico_da_tela(
      monitor_com_modos(atual(2560, 1440, 60), em(2560, 1440, {60}), lida({{2560, 1440, 143912}}))));
  // 143912 mHz comes out here as 144, the rounded figure.
  EXPECT_EQ(cabo["veredito"].dump(),
            R"({"estado":"CaboOuPortaLimitando","hz_atual":60,"hz_oferecido":60,"hz_anunciado":144})");
  // No EDID is given, so the cable cannot be blamed and the 144 Hz listed at 1920x1080 decides the
  // verdict.
  const auto outra = diagnostico_para_json(
      montar_diagnostico_da_tela(monitor_com_modos(atual(2560, 1440, 60), e(em(2560, 1440, {60}), em(1920, 1080, {144})))));
  EXPECT_EQ(outra["veredito"].dump(),
            R"({"estado":"SoEmOutraResolucao","hz_atual":60,"largura":1920,"altura":1080,"hz":144})");
  // States with no data of their own serialise to "estado" alone.
  EXPECT_EQ(outra["cabo"].dump(), R"({"estado":"EdidNaoAchada"})");
}

}  // namespace
}  // namespace quelmo::hardware
