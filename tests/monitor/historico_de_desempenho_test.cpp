// The performance history file and the regression view over it.
#include "monitor/historico_de_desempenho.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "comando_do_monitor.hpp"
#include "monitor/captura_de_retrato.hpp"
#include "retratos_de_teste.hpp"
#include "so/plataforma.hpp"

namespace quelmo::monitor {
namespace {

namespace rep = medicao::repeticoes;
using teste::metrica;
using teste::retrato;

// Default machine identity for the records built below. Two records that both use it count as the
// same machine, so a case that wants a machine change has to pass a different identity to
// medicao_json.
const Identidade ID{"cpu", "gpu", 8, 16.0, 22631, std::string("381b"), 0};

// Writes one Medicao record by hand, with media used for the median as well. A margem of nullopt
// becomes a JSON null, which is how a measurement without repetitions is expressed. The identidade
// argument is pasted in raw, so it must already be valid JSON; left empty, it becomes ID.
std::string medicao_json(std::uint64_t quando, std::string_view id, double media, std::optional<double> margem,
                         std::string_view identidade = {}) {
  const std::string ident = identidade.empty() ? json::escrever_json_compacto(json::escrever(ID)) : std::string(identidade);
  // Doubled braces are literal braces to fmt. A media of 100 is printed as 100, without a decimal
  // part, and the tests that compare whole files depend on the text staying exactly as built here.
  return fmt::format(R"({{"quando":{},"identidade":{},"evento":{{"Medicao":{{"id":"{}","n":5,"media":{},"mediana":{},"desvio":1.0,"margem":{}}}}}}})",
                     quando, ident, id, media, media, margem ? fmt::format("{}", *margem) : "null");
}

class Historico_ : public teste::ComandoDoMonitor {
 protected:
  // Creates the folder before writing, cutting the path at its last backslash. A failed
  // ASSERT_TRUE in here leaves only this helper, not the test that called it.
  void gravar(std::string_view texto) {
    const std::string c = caminho_do_historico_de_desempenho();
    ASSERT_TRUE(so::arquivos().criar_pastas(c.substr(0, c.find_last_of('\\'))));
    ASSERT_TRUE(so::arquivos().escrever(c, texto));
  }
  // A file that can't be read comes back as the marker text, so a comparison fails with a readable
  // message instead of dereferencing an empty optional.
  std::string ler() { return so::arquivos().ler(caminho_do_historico_de_desempenho()).value_or("<nada>"); }
  // Adds an applied optimization to the in-memory history, not to the performance file. The id is
  // copied from nome before nome is moved into the name; swapping the two lines would leave the id
  // with a moved-from string.
  void aplicar(std::string nome, std::uint64_t quando) {
    mudancas::AppliedOptimization a;
    a.optimization_id = nome;
    a.name = std::move(nome);
    a.timestamp = quando;
    estado_.historico.com([&](mudancas::HistoricoCarregado& h) { h.entradas.push_back(a); });
  }
};

// Each readable text is loaded and saved again, and the saved form is compared whole. That shows
// what a load keeps and drops: the unknown key x disappears, while descartados stays at 7.
TEST_F(Historico_, LeituraDeCadaForma) {
  struct Caso {
    std::string nome;
    std::optional<std::string> texto;
    std::string erro;  // beginning; empty: reads
    std::string regravado;
  };
  // An absent file and an empty object differ. With no file the history starts at schema_version
  // 1, but a file that exists without that key reads as 0 and is saved as 0.
  const std::vector<Caso> casos = {
      {"ausente", std::nullopt, "", R"({"schema_version":1,"registros":[],"descartados":0})"},
      {"vazio de chaves", "{}", "", R"({"schema_version":0,"registros":[],"descartados":0})"},
      {"com espaços e chave estranha", "{ \"schema_version\": 1,\n \"x\": 2, \"registros\": [], \"descartados\": 7 }\n", "",
       R"({"schema_version":1,"registros":[],"descartados":7})"},
      {"só brancos", "  \n", "o histórico existe mas não pôde ser lido: EOF while parsing", ""},
      {"mudança sem aplicada",
       R"({"registros":[{"quando":1,"identidade":)" + json::escrever_json_compacto(json::escrever(ID)) +
           R"(,"evento":{"Mudanca":{"nome":"x"}}}]})",
       "o histórico existe mas não pôde ser lido: missing field `aplicada`", ""},
      {"variante estranha",
       R"({"registros":[{"quando":1,"identidade":)" + json::escrever_json_compacto(json::escrever(ID)) +
           R"(,"evento":{"Outra":{}}}]})",
       "o histórico existe mas não pôde ser lido: unknown variant `Outra`", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    (void)so::arquivos().apagar(caminho_do_historico_de_desempenho());
    // The previous case leaves a file behind, so it is removed first; otherwise the absent case
    // would read old content. The result is dropped because there may be nothing to delete.
    if (c.texto) gravar(*c.texto);
    auto h = ler_historico_de_desempenho();
    if (!c.erro.empty()) {
      ASSERT_FALSE(h.has_value());
      // Only the beginning is compared, which leaves the rest of the parser's message free to
      // vary.
      EXPECT_TRUE(h.error().starts_with(c.erro)) << h.error();
      continue;
    }
    ASSERT_TRUE(h.has_value()) << h.error();
    ASSERT_TRUE(gravar_historico_de_desempenho(*h));
    EXPECT_EQ(ler(), c.regravado);
  }
}

TEST_F(Historico_, PendenteSobradoEAfastadoEFalhaDepoisNaoDeixaPendente) {
  const std::string c = caminho_do_historico_de_desempenho();
  gravar("{}");
  // Stands for a save that stopped halfway: a pending file with truncated JSON beside a valid
  // history. The next save has to succeed in spite of it and leave no pending file.
  ASSERT_TRUE(so::arquivos().escrever(c + ".pending", "{\"meio"));
  ASSERT_TRUE(gravar_historico_de_desempenho(Historico{}));
  EXPECT_EQ(ler(), R"({"schema_version":1,"registros":[],"descartados":0})");
  EXPECT_FALSE(so::arquivos().metadados(c + ".pending").has_value());
  (void)pc_.maquina().mudar([](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // From here on, renaming the pending file over the history fails. The wildcard covers whatever
    // folder the data lives in.
    so::simulado::RegraDeFalha r;
    r.operacao = "arquivos.renomear";
    r.alvo = "*historico.json.pending";
    e.falhas.push_back(r);
    return {};
  });
  Historico outro;
  // The value 3 makes the second history differ from the first, so finding descartados at 0
  // afterwards proves that the old file survived the failed save.
  outro.descartados = 3;
  auto g = gravar_historico_de_desempenho(outro);
  ASSERT_FALSE(g.has_value());
  EXPECT_TRUE(g.error().starts_with("não consegui substituir o histórico: ")) << g.error();
  EXPECT_EQ(ler(), R"({"schema_version":1,"registros":[],"descartados":0})");
  EXPECT_FALSE(so::arquivos().metadados(c + ".pending").has_value());
}

// The average falls from 100 to 90, a drop of 10 against two margins of 2.5, so it counts as real
// and as worse. The change applied at 1500 lies between the measurements and becomes the suspect.
TEST_F(Historico_, RegressaoComMudancaNoIntervalo) {
  const std::string texto = R"({"schema_version":1,"registros":[)" + medicao_json(1000, "fps.average", 100, 2.5) + "," +
                            medicao_json(2000, "fps.average", 90, 2.5) + R"(],"descartados":0})";
  gravar(texto);
  aplicar("Desligar Game DVR", 1500);
  aplicar("Antes de tudo", 10);  // no stored record at or before it
  auto r = chamar("historico_de_desempenho");
  ASSERT_TRUE(r.has_value()) << r.error();
  const auto& regs = (*r)["historico"]["registros"];
  // Two stored measurements plus the change at 1500, merged in by time. The one at 10 has no
  // earlier record to take an identity from and is left out.
  ASSERT_EQ(regs.size(), 3u);
  EXPECT_EQ(regs[0]["quando"], 1000);
  EXPECT_EQ(regs[1]["quando"], 1500);
  EXPECT_EQ(regs[1]["evento"].dump(), R"({"Mudanca":{"nome":"Desligar Game DVR","aplicada":true}})");
  EXPECT_EQ(regs[1]["identidade"], regs[0]["identidade"]);
  EXPECT_EQ(regs[2]["quando"], 2000);
  ASSERT_EQ((*r)["regressoes"].size(), 1u);
  const auto& g = (*r)["regressoes"][0];
  EXPECT_EQ(g["id"], "fps.average");
  EXPECT_EQ(g["nome"], "FPS médio");
  // Both sides are parsed again as plain json, so neither key order nor -10 against -10.0 affects
  // the comparison.
  EXPECT_EQ(nlohmann::json::parse(g["diferenca"].dump()), nlohmann::json::parse(R"({"Real":{"delta":-10,"pct":-10,"folga":5}})"));
  EXPECT_TRUE(g["piorou"].get<bool>());
  EXPECT_EQ(g["suspeitos"]["mudancas"], nlohmann::ordered_json::array({"Desligar Game DVR (aplicada)"}));
  EXPECT_EQ(g["suspeitos"]["maquina_mudou"], nlohmann::ordered_json::array());
  EXPECT_EQ(g["suspeitos"]["aviso"], std::string(AVISO_DOS_SUSPEITOS));
  EXPECT_EQ(g["suspeitos"]["como_provar"], std::string(COMO_PROVAR));
  // The merge exists only in the answer: after the command the file still holds the same text,
  // byte for byte.
  EXPECT_EQ(ler(), texto);
}

// Parses comma-joined records through the real reader. ASSERT macros can't be used in a function
// that returns a value, so a parse failure is recorded with EXPECT and an empty list is returned.
std::vector<Registro> linha_de(const std::string& registros) {
  auto h = json::ler_texto<Historico>(R"({"registros":[)" + registros + "]}");
  EXPECT_TRUE(h.has_value()) << h.error();
  return h ? h->registros : std::vector<Registro>{};
}

TEST(Regressoes, RegrasDaRegressao) {
  // Differs from ID only in memory, 32 GB against 16, so exactly one machine difference is
  // expected in the suspects.
  const std::string outra = json::escrever_json_compacto(
      json::escrever(Identidade{"cpu", "gpu", 8, 32.0, 22631, std::string("381b"), 0}));
  // Has the same time as the first measurement, 1000. Suspects must lie strictly between the two
  // measurements, so this one is left out while the change at 1500 is listed.
  const std::string mudanca_desfeita =
      R"({"quando":1000,"identidade":)" + json::escrever_json_compacto(json::escrever(ID)) +
      R"(,"evento":{"Mudanca":{"nome":"Tirar X","aplicada":false}}})";
  struct Caso {
    std::string nome;
    std::string registros;
    std::string chave;
    std::optional<std::string> diferenca;  // none: no entry
    bool piorou = false;
    std::vector<std::string> mudancas;
    std::vector<std::string> maquina_mudou;
  };
  // With 50, 100 and 100.5 only the last two count: a step of 0.5 with margins of 1 is
  // indistinguishable, whereas starting from 50 would show a large jump. Direction matters too:
  // temperature going from 60 to 70 is worse, FPS doing the same is not.
  const std::vector<Caso> casos = {
      {"uma só", medicao_json(1, "fps.average", 100, 1), "fps.average", std::nullopt},
      {"três comparam as duas últimas",
       medicao_json(1, "fps.average", 50, 1) + "," + medicao_json(2, "fps.average", 100, 1) + "," +
           medicao_json(3, "fps.average", 100.5, 1),
       "fps.average", "Indistinguivel"},
      {"temperatura subindo piora",
       medicao_json(1, "cpu.temperature", 60, 1) + "," + medicao_json(2, "cpu.temperature", 70, 1), "cpu.temperature",
       "Real", true},
      {"fps subindo não piora", medicao_json(1, "fps.average", 60, 1) + "," + medicao_json(2, "fps.average", 70, 1),
       "fps.average", "Real", false},
      {"depois sem margem", medicao_json(1, "fps.average", 60, 1) + "," + medicao_json(2, "fps.average", 10, {}),
       "fps.average", "SemRepeticoes", false},
      {"mudanças nos limites ficam de fora, desfeita escrita assim",
       medicao_json(1000, "fps.average", 100, 1) + "," + mudanca_desfeita + "," +
           R"({"quando":1500,"identidade":)" + json::escrever_json_compacto(json::escrever(ID)) +
           R"(,"evento":{"Mudanca":{"nome":"Y","aplicada":false}}})" + "," + medicao_json(2000, "fps.average", 100, 1),
       "fps.average", "Indistinguivel", false, {"Y (desfeita)"}},
      {"identidade diferente só no meio não conta",
       medicao_json(1, "fps.average", 100, 1) + "," + medicao_json(2, "ram.usage", 1, 1, outra) + "," +
           medicao_json(3, "fps.average", 100, 1),
       "fps.average", "Indistinguivel", false, {}, {}},
      {"máquina mudou", medicao_json(1, "fps.average", 100, 1) + "," + medicao_json(3, "fps.average", 100, 1, outra),
       "fps.average", "Indistinguivel", false, {}, {"memória: era 16,0 GB, agora é 32,0 GB"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto linha = linha_de(c.registros);
    // The direction is dereferenced unchecked, so each chave in the table must be a tracked
    // metric. The 4 is a discarded count that has to come out unchanged in the suspects.
    auto r = achar_regressao(linha, c.chave, *direcao_da_metrica(c.chave), 4);
    ASSERT_EQ(r.has_value(), c.diferenca.has_value());
    if (!r) continue;
    // The difference is written as an object whose first key is the variant's name, so the key
    // alone tells which outcome was chosen.
    EXPECT_EQ(json::escrever(r->diferenca).begin().key(), *c.diferenca);
    EXPECT_EQ(r->piorou, c.piorou);
    EXPECT_EQ(r->suspeitos.mudancas, c.mudancas);
    EXPECT_EQ(r->suspeitos.maquina_mudou, c.maquina_mudou);
    EXPECT_EQ(r->suspeitos.descartados, 4u);
  }
  // A metric with no direction can't be judged better or worse; the capture test below shows the
  // same metric staying out of the history.
  EXPECT_FALSE(direcao_da_metrica("ram.usage"));
}

// Two full captures, with FPS shifted by 1 in the second. Each one appends its measurements to the
// history, which gives every tracked metric the two points a comparison needs.
TEST_F(Historico_, CapturasRepetidasDeJogoAcrescentamAsMetricasAcompanhadas) {
  for (int rodada = 0; rodada < 2; ++rodada) {
    teste::Roteiro roteiro;
    for (double v : {10.0, 100.0, 101.0, 99.0})
      roteiro.retratos.push_back(retrato({{"fps.average", metrica(v + rodada, medicao::MetricUnit::fps)},
                                          {"ram.usage", metrica(50)},
                                          {"cpu.usage.overall", metrica(v / 2)}}));
    ASSERT_TRUE(capturar_baseline_repetido(PerfilDeCarga::Jogo, roteiro.servicos()).has_value());
  }
  auto h = ler_historico_de_desempenho();
  ASSERT_TRUE(h.has_value()) << h.error();
  std::vector<std::string> ids;
  // std::get throws on any other kind of event, so this line also checks that captures add
  // measurements only.
  for (const auto& r : h->registros) ids.push_back(std::get<rep::Resumo>(r.evento).id);
  // ram.usage is not tracked; the rest in the baseline's key order, one group per capture.
  EXPECT_EQ(ids, (std::vector<std::string>{"cpu.usage.overall", "fps.average", "cpu.usage.overall", "fps.average"}));
  auto r = chamar("historico_de_desempenho");
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ((*r)["regressoes"].size(), 2u);
  // The regressions don't follow the stored order: cpu.usage.overall comes first in the file, yet
  // fps.average leads here.
  EXPECT_EQ((*r)["regressoes"][0]["id"], "fps.average");
}

}  // namespace
}  // namespace quelmo::monitor
