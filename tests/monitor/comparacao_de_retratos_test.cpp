// A stored snapshot against one taken now, over scripted snapshots.
#include "monitor/comparacao_de_retratos.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "comando_do_monitor.hpp"
#include "monitor/captura_de_retrato.hpp"
#include "retratos_de_teste.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::monitor {
namespace {

using medicao::MetricQuality;
using medicao::MetricUnit;
using teste::metrica;
using teste::retrato;
using Mapa = std::map<std::string, medicao::Metric>;

constexpr auto EST = MetricQuality::ESTIMATED;
constexpr auto UNK = MetricQuality::UNKNOWN;
constexpr auto MED = MetricQuality::MEASURED;
constexpr auto PCT = MetricUnit::percent;

struct Esperado {
  std::string id;
  // Absent when the old value is zero, since no percentage exists for 0 to 5. Such a delta sorts
  // last and does not count as above the noise, yet can still be firm.
  std::optional<double> pct;
  // False when a side is an estimate or older than the limit: an age of 5000 ms is still firm,
  // 6000 ms is not. A number marked UNKNOWN does not weaken the delta.
  bool firme;
  std::optional<std::string> ressalva;
  bool acima;
};

struct Caso {
  std::string nome;
  Mapa antes;
  Mapa depois;
  std::vector<Esperado> deltas;
  // Metrics of the old snapshot that could not be compared, each with its reason. A key found just
  // in the newer snapshot, like "z" below, appears neither here nor among the deltas.
  std::vector<NaoComparavel> nao_comparaveis;
  std::string erro;  // instead of an answer
};

class Comparacao : public teste::ComandoDoMonitor {
 protected:
  Resultado<ComparacaoComBaseline> comparar(const Mapa& antes, const Mapa& depois) {
    teste::Roteiro r;
    // The order matters: the capture takes the first snapshot as the baseline and the comparison
    // takes the second as the present. Both calls must share this one script.
    r.retratos = {retrato(antes), retrato(depois)};
    if (auto b = capturar_baseline(PerfilDeCarga::Ocioso, r.servicos()); !b) return std::unexpected(b.error());
    return comparar_com_baseline(PerfilDeCarga::Ocioso, r.servicos());
  }
};

TEST_F(Comparacao, RegrasDaComparacao) {
  const std::string velho = "pelo menos um dos lados já era leitura velha";
  const std::string estimado = "pelo menos um dos lados é estimativa, não medição";
  const std::string ambos = "um dos lados é estimativa, e pelo menos um já era velho";
  // Deltas are expected by size of change, largest first, whatever the sign, with ties in key
  // order: 12% and -12% stay as b, c. The noise limit of 3% is inclusive, so 100 to 103 is above
  // it and 102.9 is not. Going from 7 to 7.21 is 3% on paper, but the floating-point result lands
  // just under 3, which is why "d" is expected below the limit and after "a" and "c".
  const std::vector<Caso> casos = {
      {"ruído", {{"a", metrica(100)}, {"b", metrica(100)}, {"c", metrica(100)}, {"d", metrica(7)}},
       {{"a", metrica(103)}, {"b", metrica(102.9)}, {"c", metrica(97)}, {"d", metrica(7.21)}},
       {{"a", 3.0, true, {}, true}, {"c", -3.0, true, {}, true}, {"d", 3.0, true, {}, false}, {"b", 2.9, true, {}, false}},
       {}, ""},
      {"idade e qualidade",
       {{"a", metrica(10, PCT, MED, 5000)}, {"b", metrica(10, PCT, MED, 6000)}, {"c", metrica(10, PCT, EST)},
        {"d", metrica(10, PCT, EST, 6000)}},
       {{"a", metrica(10)}, {"b", metrica(10)}, {"c", metrica(10)}, {"d", metrica(10)}},
       {{"a", 0.0, true, {}, false}, {"b", 0.0, false, velho, false}, {"c", 0.0, false, estimado, false},
        {"d", 0.0, false, ambos, false}},
       {}, ""},
      {"UNKNOWN não pesa", {{"a", metrica(10)}}, {{"a", [] { auto m = metrica(20); m.quality = UNK; return m; }()}},
       {{"a", 100.0, true, {}, true}}, {}, ""},
      {"antes zero por último e empates na ordem das chaves",
       {{"a", metrica(0)}, {"b", metrica(100)}, {"c", metrica(100)}, {"d", metrica(100)}},
       {{"a", metrica(5)}, {"b", metrica(112)}, {"c", metrica(88)}, {"d", metrica(104)}},
       {{"b", 12.0, true, {}, true}, {"c", -12.0, true, {}, true}, {"d", 4.0, true, {}, true}, {"a", {}, true, {}, false}},
       {}, ""},
      {"cada motivo",
       {{"a", metrica(1)}, {"b", metrica(1)}, {"c", metrica(1)}, {"d", metrica(std::nullopt)}, {"e", metrica(std::nullopt)},
        {"f", metrica(1, MetricUnit::milliseconds)}},
       {{"a", metrica(1)}, {"c", metrica(std::nullopt)}, {"d", metrica(1)}, {"e", metrica(std::nullopt)},
        {"f", metrica(1, MetricUnit::fps)}, {"z", metrica(1)}},
       {{"a", 0.0, true, {}, false}},
       {{"b", "não existe no retrato mais novo"},
        {"c", "não foi medida no retrato mais novo"},
        {"d", "não foi medida no retrato antigo"},
        {"e", "não foi medida em nenhum dos dois"},
        {"f", "a unidade mudou entre os dois retratos"}},
       ""},
      {"nada em comum", {{"a", metrica(1)}}, {{"b", metrica(1)}}, {}, {},
       "Nenhuma métrica foi medida nos dois retratos, então não há o que comparar."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto r = comparar(c.antes, c.depois);
    // With no metric measured on both sides the comparison fails as a whole instead of returning
    // an empty list, so there is nothing further to check.
    if (!c.erro.empty()) {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), c.erro);
      continue;
    }
    ASSERT_TRUE(r.has_value()) << r.error();
    // Stops the case here on a different length, because the loop below indexes both lists by
    // position.
    ASSERT_EQ(r->deltas.size(), c.deltas.size());
    std::uint64_t firmes = 0;
    for (std::size_t i = 0; i < c.deltas.size(); ++i) {
      const auto& d = r->deltas[i];
      const auto& e = c.deltas[i];
      SCOPED_TRACE(e.id);
      EXPECT_EQ(d.id, e.id);
      ASSERT_EQ(d.variacao_pct.has_value(), e.pct.has_value());
      if (e.pct) { EXPECT_NEAR(*d.variacao_pct, *e.pct, 1e-9); }
      EXPECT_EQ(d.firme, e.firme);
      EXPECT_EQ(d.ressalva, e.ressalva);
      EXPECT_EQ(d.acima_do_ruido, e.acima);
      // Recounts the firm deltas from the table, so the total in the answer is checked
      // independently of its own flags.
      firmes += e.firme;
    }
    EXPECT_EQ(r->nao_comparaveis, c.nao_comparaveis);
    EXPECT_EQ(r->firmes, firmes);
  }
}

// The answer checked against the stored file with its own arithmetic.
TEST_F(Comparacao, ComandoConferidoPeloArquivo) {
  // The comparison needs a stored baseline for the same profile, so the capture has to run first.
  ASSERT_TRUE(chamar("capturar_baseline", {{"perfil", "Ocioso"}}).has_value());
  auto r = chamar("comparar_com_baseline", {{"perfil", "Ocioso"}});
  ASSERT_TRUE(r.has_value()) << r.error();
  const auto guardado = nlohmann::json::parse(*so::arquivos().ler(caminho_dos_baselines()))[0]["telemetria"]["metrics"];
  // Holds just the metrics stored with a number. A delta whose old side was null would therefore
  // fail the lookup in the loop below.
  std::map<std::string, double> antes;
  for (const auto& [k, m] : guardado.items())
    if (m["value"].is_number()) antes[k] = m["value"].get<double>();
  std::uint64_t firmes = 0;
  std::set<std::string> vistos;
  for (const auto& d : (*r)["deltas"]) {
    const std::string id = d["id"];
    vistos.insert(id);
    ASSERT_TRUE(antes.count(id)) << id;
    EXPECT_EQ(d["antes"].get<double>(), antes[id]);
    const double depois = d["depois"].get<double>();
    if (antes[id] == 0) {
      EXPECT_TRUE(d["variacao_pct"].is_null());
      EXPECT_FALSE(d["acima_do_ruido"].get<bool>());
    } else {
      // Dividing by the absolute old value keeps the sign tied to the direction of change: from
      // -10 to -5 gives +50, not -50.
      const double pct = (depois - antes[id]) / std::fabs(antes[id]) * 100;
      EXPECT_DOUBLE_EQ(d["variacao_pct"].get<double>(), pct);
      EXPECT_EQ(d["acima_do_ruido"].get<bool>(), std::fabs(pct) >= 3.0);
    }
    EXPECT_EQ(d["criterio"], "LimiarFixo");
    firmes += d["firme"].get<bool>();
  }
  EXPECT_EQ((*r)["firmes"].get<std::uint64_t>(), firmes);
  // A metric is either compared or listed as not comparable, not both. With the size check that
  // follows, this means no stored metric is dropped silently.
  for (const auto& n : (*r)["nao_comparaveis"]) EXPECT_FALSE(vistos.count(n["id"].get<std::string>()));
  EXPECT_EQ(vistos.size() + (*r)["nao_comparaveis"].size(), guardado.size());
}

void definir_esquema(so::simulado::Maquina& m, std::string_view guid) {
  (void)m.mudar([&](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // Windows keeps the GUID of the active power plan in this value, and the plan read by
    // coletar_identidade follows it.
    so::simulado::definir_valor(e.registro, so::Raiz::HKLM, R"(SYSTEM\CurrentControlSet\Control\Power\User\PowerSchemes)",
                                "ActivePowerScheme", so::simulado::valor_sz(guid));
    return {};
  });
}

TEST_F(Comparacao, PlanoDeEnergiaTrocadoRecusa) {
  // The plan must be set before the capture, because the comparison checks the machine's present
  // plan against the one in force when the baseline was taken.
  definir_esquema(pc_.maquina(), "381b4222-f694-41f0-9685-ff5bb260df2e");
  ASSERT_TRUE(chamar("capturar_baseline", {{"perfil", "Ocioso"}}).has_value());
  // Read before the plan is switched; afterwards it would give the new GUID and the expected
  // message would name the same plan twice. The check on the next line also confirms that the
  // registry write took effect, since definir_esquema discards its result.
  const auto antigo = coletar_identidade(0).plano_de_energia.value_or("desconhecido");
  EXPECT_EQ(antigo, "381b4222-f694-41f0-9685-ff5bb260df2e");
  definir_esquema(pc_.maquina(), "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c");
  auto r = chamar("comparar_com_baseline", {{"perfil", "Ocioso"}});
  // A different power plan alone is enough to refuse: the command returns an error naming both
  // plans rather than deltas with a caveat.
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "A máquina mudou entre as duas medições (plano de energia: era " + antigo +
                           ", agora é 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c), então a diferença não é sobre o que o "
                           "QUELMO fez.");
}

}  // namespace
}  // namespace quelmo::monitor
