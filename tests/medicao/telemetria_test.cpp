// The metric snapshot record and its vocabulary: JSON form and reading back, the catalogue's unit
// check, the metric builders, and the two judgements over a finished snapshot.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json.hpp"
#include "medicao/catalogo_de_metricas.hpp"
#include "medicao/coletor.hpp"
#include "medicao/telemetria.hpp"

namespace quelmo::medicao {
namespace {

// Every reading a case makes without naming a source carries "pdh", which is the source the
// expected JSON below shows for storage.latency. The call goes through metrica_medida, so a NaN or
// an infinity passed here would come back as an UNKNOWN metric rather than a measured one.
Metric medida(double v, MetricUnit u, std::string fonte = "pdh") { return metrica_medida(v, u, fonte); }

TEST(Telemetria, EscreveNaOrdemComNulosEChavesOrdenadas) {
  Telemetry t;
  t.collected_at = 1700000000;
  t.collection_duration_ms = 212;
  // Keys go in as storage, cpu, fps, while the expected text has them as cpu, fps, storage: the
  // output follows key order, not insertion order.
  t.metrics["storage.latency"] = medida(0.5, MetricUnit::milliseconds);
  t.metrics["cpu.usage.overall"] = metrica_desconhecida(MetricUnit::percent, "o sistema não listou nenhum núcleo");
  Metric fps = metrica_estimada(144, MetricUnit::fps, "etw", "medido em x");
  fps.age_ms = 1200;
  t.metrics["fps.low_1pct"] = fps;
  // The summary is a stored field that nothing updates when the map changes, so it has to be
  // recounted after the last insertion. Counted earlier, it would disagree with the three metrics
  // written beside it.
  t.summary = contar_por_qualidade(t.metrics);
  // The whole text is compared, so field order counts too. Absent optionals are written as null
  // instead of being left out, the whole number 144 keeps its decimal as 144.0, and accented
  // letters stay unescaped.
  EXPECT_EQ(serializar_telemetria(t),
            R"({"schema_version":1,"collected_at":1700000000,"since_previous_ms":null,"collection_duration_ms":212,)"
            R"("summary":{"measured":1,"estimated":1,"unknown":1,"total":3},"metrics":{)"
            R"("cpu.usage.overall":{"value":null,"unit":"percent","source":"none","quality":"UNKNOWN",)"
            R"("reason":"o sistema não listou nenhum núcleo","age_ms":null},)"
            R"("fps.low_1pct":{"value":144.0,"unit":"fps","source":"etw","quality":"ESTIMATED","reason":"medido em x","age_ms":1200},)"
            R"("storage.latency":{"value":0.5,"unit":"milliseconds","source":"pdh","quality":"MEASURED","reason":null,"age_ms":null}}})");
}

TEST(Telemetria, LidaDeVoltaDaOMesmoRegistro) {
  Telemetry t = nova_telemetria(1700000000, 1500);
  t.metrics["gpu.usage"] = medida(87.25, MetricUnit::percent);
  t.summary = contar_por_qualidade(t.metrics);
  auto lida = json::ler_texto<Telemetry>(serializar_telemetria(t));
  ASSERT_TRUE(lida) << lida.error();
  // Equality covers the entire seeded catalogue: the UNKNOWN entries, with their null value and
  // age, must survive the trip as well as the one measured metric.
  EXPECT_EQ(*lida, t);

  // A stored snapshot without the interval key reads with it absent; unknown keys are ignored.
  auto sem = json::ler_texto<Telemetry>(
      R"({"schema_version":1,"collected_at":5,"collection_duration_ms":0,"extra":true,)"
      R"("summary":{"measured":0,"estimated":0,"unknown":0,"total":0},"metrics":{}})");
  ASSERT_TRUE(sem) << sem.error();
  EXPECT_FALSE(sem->since_previous_ms);
}

TEST(Telemetria, GrafiasForaDaListaFalhamALeitura) {
  // The prefix stops right after the metric's key, so each case supplies the metric itself and
  // "}}" closes the metrics map and the snapshot. It leaves out since_previous_ms, which may be
  // absent, so the error can come from the metric alone.
  const std::string antes = R"({"schema_version":1,"collected_at":5,"collection_duration_ms":0,)"
                            R"("summary":{"measured":0,"estimated":0,"unknown":1,"total":1},"metrics":{"fps.average":)";
  struct Caso {
    std::string metrica;
    std::string pedaco_do_erro;
  };
  for (const auto& c : {
           // Spellings are case-sensitive in both directions: units are lower case and qualities
           // upper case. The third case also lacks value, reason and age_ms, yet the error is
           // about source. The last one shows that a metric given as an array is judged by its
           // length, which must be 6.
           Caso{R"({"unit":"FPS","source":"none","quality":"UNKNOWN"})", "unknown variant `FPS`, expected one of `percent`"},
           Caso{R"({"unit":"fps","source":"none","quality":"unknown"})", "unknown variant `unknown`, expected one of `MEASURED`, `ESTIMATED`, `UNKNOWN`"},
           Caso{R"({"unit":"fps","quality":"UNKNOWN"})", "missing field `source`"},
           Caso{R"([null,"fps"])", "invalid length 2, expected struct Metric with 6 elements"},
       }) {
    auto r = json::ler_texto<Telemetry>(antes + c.metrica + "}}");
    ASSERT_FALSE(r) << c.metrica;
    EXPECT_NE(r.error().find(c.pedaco_do_erro), std::string::npos) << r.error();
  }
  // The summary is required even with no metrics at all; the reader does not rebuild it by
  // counting the map.
  auto sem_resumo = json::ler_texto<Telemetry>(R"({"schema_version":1,"collected_at":5,"collection_duration_ms":0,"metrics":{}})");
  ASSERT_FALSE(sem_resumo);
  EXPECT_NE(sem_resumo.error().find("missing field `summary`"), std::string::npos);
}

TEST(Telemetria, OResumoContaPorQualidade) {
  Telemetry t = nova_telemetria(0, std::nullopt);
  int i = 0;
  // The seed holds 51 UNKNOWN metrics. The first 10 become measured, the next 5 estimated, and the
  // remaining 51 - 15 = 36 are left as they were. Each replacement keeps the unit the catalogue
  // gave the entry.
  for (auto& [chave, m] : t.metrics) {
    if (i < 10) m = medida(1, m.unit);
    else if (i < 15) m = metrica_estimada(1, m.unit, "x", "y");
    ++i;
  }
  EXPECT_EQ(contar_por_qualidade(t.metrics), (Summary{10, 5, 36, 51}));
}

TEST(Catalogo, SementeTemAs51ChavesDesconhecidas) {
  const Telemetry t = nova_telemetria(42, 1500);
  EXPECT_EQ(t.schema_version, 1u);
  EXPECT_EQ(t.collected_at, 42u);
  EXPECT_EQ(t.since_previous_ms, 1500u);
  // Equal sizes together with the lookup of each key below prove that the seed holds exactly the
  // catalogue's keys. A key repeated in the catalogue would collapse into one map entry and fail
  // here.
  ASSERT_EQ(t.metrics.size(), catalogo_de_metricas().size());
  for (const auto& e : catalogo_de_metricas()) {
    const Metric* m = buscar_metrica(t, e.chave);
    ASSERT_NE(m, nullptr) << e.chave;
    // A seeded metric carries its catalogue unit and the SEM_PROVEDOR reason, so a metric no
    // provider fills in still explains itself.
    EXPECT_EQ(*m, metrica_desconhecida(e.unidade, std::string(SEM_PROVEDOR)));
  }
}

TEST(Catalogo, GravarConfereAUnidade) {
  Telemetry t = nova_telemetria(0, std::nullopt);
  // On a unit mismatch the value 55 is dropped, not converted. The entry becomes UNKNOWN in the
  // catalogue's unit, celsius, rather than in the percent it arrived with, and the reason names
  // the key.
  conferir_unidade_da_metrica(t.metrics, "cpu.temperature", medida(55, MetricUnit::percent));
  EXPECT_EQ(t.metrics["cpu.temperature"],
            metrica_desconhecida(MetricUnit::celsius, "unidade divergente do catálogo em cpu.temperature"));
  // A later write with the right unit replaces the UNKNOWN entry, so one bad reading does not
  // block the key.
  conferir_unidade_da_metrica(t.metrics, "cpu.temperature", medida(55, MetricUnit::celsius, "acpi"));
  EXPECT_EQ(t.metrics["cpu.temperature"].value, 55.0);
  // A key the catalogue does not know is not inserted, which keeps the snapshot at its 51 entries.
  conferir_unidade_da_metrica(t.metrics, "cpu.inventada", medida(1, MetricUnit::count));
  EXPECT_EQ(t.metrics.size(), 51u);
}

TEST(Construtores, FaixaPercentualENumerosInvalidos) {
  struct Caso {
    double valor;
    std::optional<std::string> motivo;  // none: passes unchanged
  };
  // Both ends of the range are valid, so 0 and 100 pass unchanged. Outside it the value is lost as
  // a number but kept in the reason, with two decimals and a decimal comma: 104.371 reads as
  // 104,37.
  for (const auto& c : {Caso{104.371, "leitura fora do intervalo possível (104,37)"}, Caso{-0.5, "leitura fora do intervalo possível (-0,50)"},
                        Caso{100, std::nullopt}, Caso{0, std::nullopt}}) {
    const Metric m = conferir_faixa_percentual(medida(c.valor, MetricUnit::percent));
    if (c.motivo) {
      EXPECT_EQ(m, metrica_desconhecida(MetricUnit::percent, *c.motivo));
    } else {
      EXPECT_EQ(m.value, c.valor);
      EXPECT_EQ(m.quality, MetricQuality::MEASURED);
    }
  }
  // The builders themselves reject numbers that are not finite. The result equals a plain unknown
  // metric, so the unit stays while the given source and the estimate's own reason "x" are gone.
  for (double ruim : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(metrica_estimada(ruim, MetricUnit::fps, "etw", "x"),
              metrica_desconhecida(MetricUnit::fps, "a leitura devolveu um número inválido"));
    EXPECT_EQ(metrica_medida(ruim, MetricUnit::fps, "etw"),
              metrica_desconhecida(MetricUnit::fps, "a leitura devolveu um número inválido"));
  }
}

TEST(Construtores, EnvelhecerUmaLeitura) {
  // Ageing turns a measured value into an estimate. Below 1000 ms the reason avoids saying "0 s",
  // and 65432 ms is told as 65 s, while age_ms keeps the exact figure.
  Metric m = envelhecer_metrica(medida(60, MetricUnit::hertz), 999);
  EXPECT_EQ(m.quality, MetricQuality::ESTIMATED);
  EXPECT_EQ(m.reason.value_or(""), "leitura de menos de um segundo atrás");
  EXPECT_EQ(m.age_ms, 999u);
  m = envelhecer_metrica(medida(60, MetricUnit::hertz), 65432);
  EXPECT_EQ(m.reason.value_or(""), "leitura de 65 s atrás");
  // A metric that already has a reason keeps it; the age is recorded without overwriting why the
  // value was an estimate.
  m = envelhecer_metrica(metrica_estimada(1, MetricUnit::fps, "etw", "medido em x"), 5000);
  EXPECT_EQ(m.reason.value_or(""), "medido em x");
  EXPECT_EQ(m.age_ms, 5000u);
  const Metric d = metrica_desconhecida(MetricUnit::fps, "nada");
  // An unknown metric comes back untouched, without even an age, since there is no value to grow
  // old.
  EXPECT_EQ(envelhecer_metrica(d, 5000), d);
}

// ---- Graphics-memory overflow ----

std::map<std::string, Metric> memoria(std::optional<double> u, std::optional<double> t, std::optional<double> s) {
  // An absent argument leaves its key out of the map instead of adding an UNKNOWN entry, so these
  // cases exercise missing keys.
  std::map<std::string, Metric> m;
  if (u) m["vram.used"] = medida(*u, MetricUnit::gigabytes);
  if (t) m["vram.total"] = medida(*t, MetricUnit::gigabytes, "registro");
  if (s) m["vram.shared_used"] = medida(*s, MetricUnit::gigabytes);
  return m;
}

TEST(TransbordoDeVram, CasosDoEstado) {
  struct Caso {
    std::optional<double> u, t, s;
    PisoCompartilhado piso;
    EstadoDaVram estado;
    std::vector<std::string> falta;
    std::optional<double> derramado;
  };
  // A floor of 0.4 GB backed by 12 readings. Five are enough for the floor to be used: {0.5, 5}
  // yields a spill below, while {0.4, 4} is reported as one reading short.
  const PisoCompartilhado aprendido{0.4, 12};
  // The spill is shared use minus the floor, never below zero: 2.3 - 0.4 = 1.9 GB, and 0.1 - 0.4
  // gives 0.0. Dedicated use at 7.5 of 8 GB is pressure; with 1.9 GB spilled that is an overflow,
  // with 0.15 GB it is just a full cache. At 4 of 8 GB a spill of 0.5 GB is reported without
  // pressure. A total of 0.5 GB alone marks an integrated card, but 0.6 GB does not.
  for (const auto& c : {
           Caso{std::nullopt, 0.5, std::nullopt, {}, EstadoDaVram::PlacaIntegrada, {}, std::nullopt},
           Caso{std::nullopt, 0.6, std::nullopt, {}, EstadoDaVram::NaoAvaliado, {"memória de vídeo em uso"}, std::nullopt},
           Caso{std::nullopt, std::nullopt, std::nullopt, {}, EstadoDaVram::NaoAvaliado, {"memória de vídeo em uso", "memória de vídeo total"}, std::nullopt},
           Caso{7.5, 8, 2.3, aprendido, EstadoDaVram::Transbordando, {}, 1.9},
           Caso{7.5, 8, 2.3, {0.4, 4}, EstadoDaVram::CacheCheio,
                {"piso da memória compartilhada: faltam 1 leituras com a placa em repouso"}, std::nullopt},
           Caso{7.5, 8, 0.55, aprendido, EstadoDaVram::CacheCheio, {}, 0.15},
           Caso{4, 8, 1.0, {0.5, 5}, EstadoDaVram::DerramaSemPressao, {}, 0.5},
           Caso{4, 8, 0.1, aprendido, EstadoDaVram::Folgada, {}, 0.0},
           Caso{4, 8, std::nullopt, aprendido, EstadoDaVram::Folgada, {"memória do sistema usada pela placa"}, std::nullopt},
       }) {
    const auto a = avaliar_transbordo_de_vram(memoria(c.u, c.t, c.s), c.piso);
    EXPECT_EQ(a.estado, c.estado);
    EXPECT_EQ(a.falta, c.falta);
    // Both sides must agree on whether there is a spill before either optional is dereferenced.
    // "No figure" and "0.0 GB" are different answers.
    ASSERT_EQ(a.derramado_gb.has_value(), c.derramado.has_value());
    if (c.derramado) {
      EXPECT_NEAR(*a.derramado_gb, *c.derramado, 1e-9);
    }
    // Advice comes with the overflow state and with none of the other states in the table.
    EXPECT_EQ(a.conselho.has_value(), c.estado == EstadoDaVram::Transbordando);
  }
  const auto t = avaliar_transbordo_de_vram(memoria(7.5, 8, 2.3), aprendido);
  EXPECT_DOUBLE_EQ(*t.dedicada_pct, 93.75);
  EXPECT_EQ(t.piso_gb, 0.4);
  EXPECT_NE(t.explicacao.find("7,5 de 8,0 GB em uso, e 1,9 GB"), std::string::npos);
  EXPECT_NEAR(t.conselho->liberar_gb, 1.9, 1e-9);
  const auto f = avaliar_transbordo_de_vram(memoria(4, 8, std::nullopt), aprendido);
  EXPECT_EQ(f.explicacao, "Memória da placa com folga: 4,0 GB livres de 8,0 GB.");
  // Above the total: no negative room.
  const auto cheio = avaliar_transbordo_de_vram(memoria(9, 8, std::nullopt), {});
  EXPECT_EQ(cheio.folga_gb, 0.0);
  // 9 of 8 GB counts as a full cache even with no shared reading and no learned floor.
  EXPECT_EQ(cheio.estado, EstadoDaVram::CacheCheio);
}

// ---- Bottleneck classes ----

TEST(Gargalos, SnapshotVazioNaoTemEvidencia) {
  const Telemetry t = nova_telemetria(0, std::nullopt);
  // The graphics-memory judgement is an input of the bottleneck one, so it has to be made first
  // and from the same metrics.
  const auto vram = avaliar_transbordo_de_vram(t.metrics, {});
  const monitor::Gargalo g = avaliar_gargalos(t, vram);
  EXPECT_EQ(g.conclusao, ConclusaoDoGargalo::SemEvidencia);
  EXPECT_TRUE(g.achados.empty());
  EXPECT_EQ(g.classes_avaliadas, 0u);
  EXPECT_EQ(g.classes_totais, 14u);
  // The list of what could not be checked is longer than the class count, 17 entries against 14,
  // so neither can be worked out from the other. The fixed positions read next depend on this size
  // and on the list's order.
  ASSERT_EQ(g.nao_verificado.size(), 17u);
  // The missing readings are the falta list of the graphics-memory judgement, joined with a comma.
  EXPECT_EQ(g.nao_verificado[4], (ClasseNaoVerificada{"Memória de vídeo", "memória de vídeo em uso, memória de vídeo total"}));
  EXPECT_EQ(g.nao_verificado[13].classe, "Engasgo de shader");
}

TEST(Gargalos, ForcaOrdemEConclusao) {
  // Starts from a fully UNKNOWN catalogue and overwrites just the given metrics, so any finding
  // comes from them. Writing through the map skips the unit check, which leaves each case
  // responsible for using the right unit.
  auto com = [](std::vector<std::pair<std::string, Metric>> ms) {
    Telemetry t = nova_telemetria(0, std::nullopt);
    for (auto& [k, m] : ms) t.metrics[k] = m;
    return avaliar_gargalos(t, avaliar_transbordo_de_vram(t.metrics, {}));
  };
  Metric cpu97 = medida(97, MetricUnit::percent, "sistema");
  cpu97.age_ms = 200;
  auto g = com({{"cpu.usage.overall", cpu97}});
  ASSERT_EQ(g.achados.size(), 1u);
  EXPECT_EQ(g.achados[0], (AchadoDeGargalo{ClasseDeGargalo::CpuTodosNucleos, Forca::Causa, "Uso do processador: 97%", 200}));
  // The same 97% drops from cause to hypothesis on age alone: 200 ms is fresh enough, 6000 ms is
  // not.
  cpu97.age_ms = 6000;
  EXPECT_EQ(com({{"cpu.usage.overall", cpu97}}).achados[0].forca, Forca::Hipotese);

  // One busy core with a low mean, the lower index winning a tie.
  g = com({{"cpu.usage.overall", medida(45, MetricUnit::percent)},
           {"cpu.core.0.usage", medida(30, MetricUnit::percent)},
           {"cpu.core.1.usage", medida(98, MetricUnit::percent)},
           {"cpu.core.2.usage", medida(98, MetricUnit::percent)},
           {"cpu.core.3.usage", medida(40, MetricUnit::percent)}});
  ASSERT_EQ(g.achados.size(), 1u);
  // The mean quoted is the cpu.usage.overall reading of 45, not an average of the four cores,
  // which would be 66.5.
  EXPECT_EQ(g.achados[0].evidencia, "Uso do núcleo 1: 98% com a média em 45%");

  Metric velho = medida(95, MetricUnit::percent);
  velho.age_ms = 7000;
  g = com({{"frametime.stutters_per_minute", metrica_estimada(8, MetricUnit::count, "etw", "x")},
           {"gpu.usage", medida(95, MetricUnit::percent)},
           {"cpu.usage.overall", velho},
           {"cpu.throttling.power", medida(1, MetricUnit::boolean)}});
  std::vector<ClasseDeGargalo> ordem;
  for (const auto& a : g.achados) ordem.push_back(a.classe);
  // The order does not follow insertion. At the same 95%, the fresh GPU reading comes ahead of the
  // CPU one, which is 7 s old, and the estimated stutter count closes the list.
  EXPECT_EQ(ordem, (std::vector<ClasseDeGargalo>{ClasseDeGargalo::LimiteEletrico, ClasseDeGargalo::Gpu,
                                                 ClasseDeGargalo::CpuTodosNucleos, ClasseDeGargalo::Engasgo}));
  EXPECT_EQ(g.conclusao, ConclusaoDoGargalo::Encontrado);

  // With the processor at 3% in both cases, the GPU decides: 9% is too idle to judge, while 15%
  // counts as load with nothing at its limit.
  g = com({{"cpu.usage.overall", medida(3, MetricUnit::percent)}, {"gpu.usage", medida(9, MetricUnit::percent)}});
  EXPECT_EQ(g.conclusao, ConclusaoDoGargalo::SemCarga);
  g = com({{"cpu.usage.overall", medida(3, MetricUnit::percent)}, {"gpu.usage", medida(15, MetricUnit::percent)}});
  EXPECT_EQ(g.conclusao, ConclusaoDoGargalo::NadaNoLimite);

  // A loss of 2.0% is a finding by itself; 10 ms of jitter adds neither a second finding nor a
  // mention in the evidence.
  g = com({{"network.packet_loss", medida(2.0, MetricUnit::percent)}, {"network.jitter", medida(10, MetricUnit::milliseconds)}});
  ASSERT_EQ(g.achados.size(), 1u);
  EXPECT_EQ(g.achados[0].evidencia, "Perda de pacotes: 2,0%");
  // The frame rate need not reach the refresh rate exactly: 143 against 144 Hz already counts as
  // held by the monitor.
  g = com({{"fps.average", metrica_estimada(143, MetricUnit::fps, "etw", "x")}, {"display.refresh", medida(144, MetricUnit::hertz)}});
  ASSERT_EQ(g.achados.size(), 1u);
  EXPECT_EQ(g.achados[0].evidencia, "FPS médio: 143 contra taxa do monitor: 144 Hz, medidos em momentos diferentes");
}

}  // namespace
}  // namespace quelmo::medicao
