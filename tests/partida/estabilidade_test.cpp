// The stability watch over the simulated System event log: which changes a sign blames, when the
// machine was already unstable, the phrases of each undo outcome, estabilidade.json and safe mode.
#include <gtest/gtest.h>

#include "mudancas/registros.hpp"
#include "partida/estabilidade.hpp"
#include "pc_da_partida.hpp"
#include "scripts/estabilidade_ps.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/registro_de_eventos.hpp"

namespace quelmo::teste {
namespace {

constexpr std::string_view CHAVE = R"(Software\Microsoft\GameBar)";
constexpr std::string_view KERNEL_POWER = "Microsoft-Windows-Kernel-Power";

class Estabilidade : public PcDaPartida {
 protected:
  // The simulated clock counts nanoseconds; dividing by 1,000,000,000 gives the whole Unix seconds
  // in which history entries, events and the saved mark are compared here.
  Estabilidade() { agora = pc_.maquina->agora_utc_ns() / 1'000'000'000; }

  // A reversible registry change named `nome` (its value has the same name), recorded at `quando`:
  // the value is 1, before it 0.
  void ajuste(const std::string& nome, std::int64_t quando) {
    // A DWORD is stored little-endian, so these four bytes are the number 1, and reading the first
    // byte back is enough to tell 1 from 0.
    const std::vector<std::uint8_t> um{1, 0, 0, 0};
    ASSERT_TRUE(so::registro().criar_chave(so::Raiz::HKCU, CHAVE));
    ASSERT_TRUE(so::registro().gravar(so::Raiz::HKCU, CHAVE, nome, {so::REG_DWORD, um}));
    // The entry carries the earlier DWORD 0, so an undo writes 0 over the 1 set above. That is how
    // the tests tell an undone change (0) from a kept one (1).
    ASSERT_TRUE(mudancas::registrar_no_historico(
        estado_.historico.valor,
        {nome, nome, static_cast<std::uint64_t>(quando),
         {mudancas::RegistryValue{"HKCU", std::string(CHAVE), nome, mudancas::PreviousValue::de_dword(0)}}}));
  }
  // A missing or empty value gives 0xFF, which cannot be mistaken for the 0 of an undone change or
  // the 1 of a kept one.
  std::uint8_t valor(const std::string& nome) {
    auto v = so::registro().ler(so::Raiz::HKCU, CHAVE, nome);
    return v && !v->dados.empty() ? v->dados[0] : 0xFF;
  }
  // A failed ASSERT inside a helper returns from the helper alone: the test goes on without the
  // event and fails later in its own checks as well.
  void evento(std::string_view provedor, std::uint32_t id, std::uint32_t nivel, std::int64_t instante) {
    ASSERT_TRUE(sim::acrescentar_evento_do_sistema(*pc_.maquina, {std::string(provedor), id, nivel, instante}));
  }
  // Runs one pass of the watch with services built for that call. They refer to the fixture's
  // members, so a test may change `seguro` or clear `eventos` between passes and the next one sees
  // it.
  std::vector<partida::AvisoDeEstabilidade> vigiar() {
    partida::ServicosDaEstabilidade s;
    s.com_historico = [this](const std::function<void(mudancas::HistoricoCarregado&)>& f) { estado_.historico.com(f); };
    s.emitir = [this](std::string_view nome, const std::string& carga) {
      // Parsing and dumping again removes differences in spacing but keeps the key order, so the
      // event can be compared with the dump of aviso_para_json as plain text.
      eventos.push_back(std::string(nome) + " " + json::JsonOrdenado::parse(carga).dump());
    };
    s.modo_seguro = [this] { return seguro; };
    return partida::vigiar_estabilidade(s);
  }

  std::int64_t agora = 0;
  std::vector<std::string> eventos;
  bool seguro = false;
};

TEST_F(Estabilidade, DesligamentoDepoisDeUmAjusteODesfazEOlhaSoUmaVez) {
  // The sign is ten minutes old and the change came one hour before it, well inside the 48 hours.
  const std::int64_t e = agora - 600;
  ajuste("N", e - 3600);
  evento(KERNEL_POWER, 41, 1, e);
  const auto avisos = vigiar();
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_TRUE(no_log("WARN estabilidade: Depois de ajustes do QUELMO, o PC desligou sem desligar normalmente. O PC "
                     "estava estável antes, então desfiz o que foi aplicado nas 48 horas antes disso. Desfeitos: "
                     "[\"N\"]. Falhas: []."));
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_EQ(eventos[0], "estabilidade:aviso " + partida::aviso_para_json(avisos[0]).dump());
  EXPECT_EQ(partida::aviso_para_json(avisos[0])["desfeitos"], nlohmann::ordered_json::array({"N"}));
  // An undo shows in two places, the value back at 0 and the entry gone from the history; checking
  // one would miss a half-finished undo.
  EXPECT_EQ(valor("N"), 0);
  EXPECT_TRUE(ids_no_historico().empty());
  // The mark is the instant of the newest sign judged, not the time of the pass, so a sign logged
  // between the two would still be looked at later.
  EXPECT_EQ(ler_arquivo("estabilidade.json"), "{\"olhado_ate\":" + std::to_string(e) + "}");

  eventos.clear();
  ajuste("M", e - 60);  // recorded before the same sign, which is already judged
  // At 60 s before the sign, M is young enough to be blamed. The saved mark alone keeps it from
  // being undone.
  EXPECT_TRUE(vigiar().empty());
  EXPECT_TRUE(eventos.empty());
  EXPECT_EQ(valor("M"), 1);
}

TEST_F(Estabilidade, SinalAntigoAntesDosAjustesOsMantem) {
  const std::int64_t e = agora - 600;
  ajuste("N", e - 3600);
  // This sign is 432,000 s older than the change, inside the 30 days. It is a display event and
  // not a shutdown, which shows that the earlier trouble need not be of the same kind.
  evento("Display", 4101, 2, e - 3600 - 5 * 86400);
  evento(KERNEL_POWER, 41, 1, e);
  const auto avisos = vigiar();
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_EQ(avisos[0].frase,
            "O PC desligou sem desligar normalmente depois de ajustes do QUELMO, mas isso já acontecia neste PC antes "
            "deles: não dá para culpar um ajuste. Os ajustes ficaram.");
  EXPECT_TRUE(avisos[0].desfeitos.empty());
  EXPECT_EQ(valor("N"), 1);
  EXPECT_EQ(ids_no_historico(), (std::vector<std::string>{"N"}));
}

TEST_F(Estabilidade, LimitesDas48HorasEDos30Dias) {
  using partida::ProblemaDeEstabilidade;
  // A fixed instant is enough here: julgar_estabilidade gets signs, history and undo as arguments,
  // so neither the clock nor the event log takes part.
  const std::int64_t s = 2'000'000'000;
  auto entrada = [](std::string id, std::int64_t quando) {
    return mudancas::AppliedOptimization{id, id, static_cast<std::uint64_t>(quando), {}};
  };
  auto desfazer = [](std::string_view id) -> Resultado<mudancas::OptimizationResult> {
    mudancas::OptimizationResult r;
    r.id = std::string(id);
    r.success = true;
    return r;
  };
  struct Caso {
    const char* nome;
    std::int64_t antes_do_sinal;          // the entry's age at the sign
    std::optional<std::int64_t> anterior;  // an older sign, this long before the entry
    std::size_t avisos;
    bool desfeito;
  };
  // Both limits include their last second, and the same second counts on neither side. In the
  // fourth case the change is at 1,999,999,900 and the older sign at 1,997,407,900, exactly
  // 2,592,000 s earlier, so the PC was already unstable and the change stays. One second more and
  // the older sign no longer excuses it.
  const std::vector<Caso> casos = {
      {"172800 s é suspeito", 172'800, std::nullopt, 1, true},
      {"172801 s não é", 172'801, std::nullopt, 0, false},
      {"no mesmo segundo não é", 0, std::nullopt, 0, false},
      {"sinal 2592000 s antes: já acontecia", 100, 2'592'000, 1, false},
      {"sinal 2592001 s antes: não", 100, 2'592'001, 1, true},
      {"sinal no mesmo segundo: não", 100, 0, 1, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::vector<mudancas::AppliedOptimization> h = {entrada("a", s - c.antes_do_sinal)};
    std::vector<partida::SinalDeEstabilidade> sinais = {{s, ProblemaDeEstabilidade::TelaAzul}};
    // The older sign is added after the newer one, so the list is not in time order and the
    // judgement must not rely on it.
    if (c.anterior) sinais.push_back({s - c.antes_do_sinal - *c.anterior, ProblemaDeEstabilidade::ErroDeHardware});
    const auto j = partida::julgar_estabilidade(sinais, 0, h, desfazer);
    ASSERT_EQ(j.avisos.size(), c.avisos);
    if (c.avisos) { EXPECT_EQ(j.avisos[0].desfeitos.size(), c.desfeito ? 1u : 0u); }
    // The mark moves to the newest sign even when nothing was blamed; otherwise the same sign
    // would be judged again at each pass.
    EXPECT_EQ(j.olhado_ate, s);
  }
}

TEST_F(Estabilidade, FraseDizOQueNaoFoiDesfeito) {
  const std::int64_t s = 2'000'000'000;
  const std::vector<mudancas::AppliedOptimization> h = {{"a", "A", s - 10, {}}, {"b", "B", s - 5, {}}};
  const std::vector<partida::SinalDeEstabilidade> sinais = {{s, partida::ProblemaDeEstabilidade::DriverDeVideoReiniciou}};
  // Builds an undo that works for the listed ids and refuses the others. The set is captured by
  // copy because the returned function outlives the parameter.
  auto desfaz_so = [](std::set<std::string> bons) {
    return [bons](std::string_view id) -> Resultado<mudancas::OptimizationResult> {
      if (!bons.contains(std::string(id))) return std::unexpected(std::string("acesso negado"));
      mudancas::OptimizationResult r;
      r.success = true;
      return r;
    };
  };
  const std::string inicio = "Depois de ajustes do QUELMO, o driver de vídeo parou e reiniciou. O PC estava estável antes, então ";
  auto parte = partida::julgar_estabilidade(sinais, 0, h, desfaz_so({"a"}));
  ASSERT_EQ(parte.avisos.size(), 1u);
  EXPECT_EQ(parte.avisos[0].frase, inicio + "desfiz parte do que foi aplicado nas 48 horas antes disso; não consegui desfazer: B.");
  // The phrase names only the title that failed, while `falhas` also keeps the reason.
  EXPECT_EQ(parte.avisos[0].falhas, (std::vector<std::string>{"B: acesso negado"}));
  auto nada = partida::julgar_estabilidade(sinais, 0, h, desfaz_so({}));
  EXPECT_EQ(nada.avisos[0].frase, inicio + "tentei desfazer o que foi aplicado nas 48 horas antes disso, mas não consegui: A, B. "
                                           "Desfaça pelo histórico.");
  // Two signs within 48 h of one change: only the first blames it.
  const std::vector<partida::SinalDeEstabilidade> dois = {{s + 100, partida::ProblemaDeEstabilidade::TelaAzul}, sinais[0]};
  EXPECT_EQ(partida::julgar_estabilidade(dois, 0, h, desfaz_so({"a", "b"})).avisos.size(), 1u);
}

TEST_F(Estabilidade, SaidaDoRegistroDeEventos) {
  struct Caso {
    const char* saida;
    std::optional<std::size_t> sinais;  // none: refused
  };
  // Empty output and an empty list both mean no signs. A complete row with another provider, id or
  // level, or with a date lacking its time, is skipped; a row without a field, or text that is not
  // a list of rows, refuses the whole output. Provider names are compared with their case, and
  // extra keys are ignored.
  const std::vector<Caso> casos = {
      {"", 0},
      {"[]\r\n", 0},
      {R"([{"quando":"2026-03-29T02:30:00","provedor":"BugCheck","id":1001,"nivel":2,"extra":1}])", 1},
      {R"([{"quando":"2026-03-29T02:30:00","provedor":"bugcheck","id":1001,"nivel":2}])", 0},
      {R"([{"quando":"2026-03-29","provedor":"BugCheck","id":1001,"nivel":2}])", 0},
      {R"([{"quando":"2026-03-29T02:30:00","provedor":"Microsoft-Windows-WHEA-Logger","id":17,"nivel":3}])", 0},
      {R"([{"quando":"2026-03-29T02:30:00","provedor":"Microsoft-Windows-Kernel-Power","id":42,"nivel":1}])", 0},
      {R"([{"quando":"2026-03-29T02:30:00","provedor":"BugCheck","id":1001}])", std::nullopt},
      {R"({"quando":"x"})", std::nullopt},
      {"Get-WinEvent : erro", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.saida);
    auto r = partida::ler_sinais_da_saida(c.saida);
    ASSERT_EQ(r.has_value(), c.sinais.has_value());
    if (r) EXPECT_EQ(r->size(), *c.sinais);
    else EXPECT_TRUE(r.error().starts_with("registro de eventos em formato inesperado: ")) << r.error();
  }
  // Read as UTC: 2026-03-29 is a clock change in many zones, not here.
  EXPECT_EQ(partida::ler_sinal({"2026-03-29T02:30:00", "BugCheck", 1001, 2})->instante, 1774751400);
}

TEST_F(Estabilidade, ModoSeguroEFalhaDoScriptNaoMexemEmNada) {
  const std::int64_t e = agora - 600;
  // The same change and sign that lead to an undo in the first test, so only safe mode, and later
  // the failing script, can explain a different result.
  ajuste("N", e - 3600);
  evento(KERNEL_POWER, 41, 1, e);
  seguro = true;
  EXPECT_TRUE(vigiar().empty());
  // No mark is saved in safe mode, so the sign is still waiting to be judged by a later normal
  // pass.
  EXPECT_FALSE(ler_arquivo("estabilidade.json"));
  EXPECT_FALSE(no_log_comecando("WARN estabilidade"));

  seguro = false;
  // The rule picks the event script by its ID and makes it end with code 5; the registry and the
  // files keep working, so an undo would still be possible and would show.
  ASSERT_TRUE(pc_.maquina->anotar([](sim::EstadoDaMaquina& m) -> so::ResultadoDoSo<void> {
    sim::RegraDeFalha r;
    r.operacao = "powershell.script";
    r.alvo = std::string(partida::scripts::ID_EVENTOS_DE_ESTABILIDADE);
    r.efeito.tipo = sim::EfeitoDeFalha::Tipo::Codigo;
    r.efeito.codigo = 5;
    m.falhas.push_back(r);
    return {};
  }));
  EXPECT_TRUE(vigiar().empty());
  EXPECT_TRUE(no_log("WARN estabilidade: o registro de eventos do Windows não pôde ser lido"));
  // A failed read must not move the mark, or signs nobody has seen would count as judged.
  EXPECT_FALSE(ler_arquivo("estabilidade.json"));
  EXPECT_EQ(valor("N"), 1);
}

TEST_F(Estabilidade, EventosForaDos32DiasNaoVoltam) {
  // The change is one hour older than its sign and would be blamed if the event were read; the
  // sign's age of 33 days is what keeps it out.
  ajuste("N", agora - 33 * 86400 - 3600);
  evento(KERNEL_POWER, 41, 1, agora - 33 * 86400);
  EXPECT_TRUE(vigiar().empty());
  // Unlike a failed read, a read that finds no signs does write the file, with the mark still at
  // 0.
  EXPECT_EQ(ler_arquivo("estabilidade.json"), "{\"olhado_ate\":0}");
}

}  // namespace
}  // namespace quelmo::teste
