// The bottleneck classes at their bounds, the per-core series, the limit-flag majority and the unit
// check at the catalogue's edges.
#include <gtest/gtest.h>

#include "medicao/catalogo_de_metricas.hpp"
#include "medicao/coletor.hpp"

namespace quelmo::medicao {
namespace {

using Leituras = std::vector<std::pair<std::string, Metric>>;

// The source is fixed to "pdh", so a case varies the value and the unit and nothing else.
Metric lida(double v, MetricUnit u) { return metrica_medida(v, u, "pdh"); }
Metric pct(double v) { return lida(v, MetricUnit::percent); }

// Judges a set of readings as a collection would: the video memory overflow verdict comes first,
// from the same map, because avaliar_gargalos takes it as input. insert_or_assign replaces the
// placeholder that nova_telemetria already holds for a catalogue key, where a plain insert would
// leave it. Writing to the map directly also skips the unit check, which would refuse keys such as
// cpu.core.0.usage.
monitor::Gargalo julgar(const Leituras& ms, PisoCompartilhado piso = {}) {
  Telemetry t = nova_telemetria(0, std::nullopt);
  for (const auto& [k, m] : ms) t.metrics.insert_or_assign(k, m);
  return avaliar_gargalos(t, avaliar_transbordo_de_vram(t.metrics, piso));
}

// Keeps the order of the findings, so comparing the result pins their order as well as their
// names.
std::vector<std::string> classes(const monitor::Gargalo& g) {
  std::vector<std::string> r;
  for (const auto& a : g.achados) r.emplace_back(nome_da_classe(a.classe));
  return r;
}

TEST(NomesDasMetricas, CadaChaveTemONomeQueOJogadorLe) {
  for (const auto& e : catalogo_de_metricas()) {
    const std::string nome = nome_da_metrica(e.chave);
    EXPECT_FALSE(nome.empty()) << e.chave;
    EXPECT_EQ(nome, e.nome) << e.chave;
    // An underscore or the key itself inside the name would mean that the raw key leaked through
    // as text.
    EXPECT_EQ(nome.find('_'), std::string::npos) << e.chave;
    EXPECT_EQ(nome.find(e.chave), std::string::npos) << e.chave;
  }
  // A key with no name comes back unchanged. The number 7 is carried into the core's name, while
  // an empty number does not count as a core.
  const std::pair<const char*, const char*> casos[] = {
      {"frametime.stutters_per_minute", "trancos por minuto"},
      {"cpu.core.7.usage", "uso do núcleo 7"},
      {"cpu.core..usage", "cpu.core..usage"},
      {"chave.desconhecida", "chave.desconhecida"},
  };
  for (const auto& [chave, nome] : casos) EXPECT_EQ(nome_da_metrica(chave), nome) << chave;
}

TEST(ClassesDeGargalo, CadaClasseNoSeuLimite) {
  struct Caso {
    const char* nome;
    Leituras leituras;
    std::vector<std::string> achados;
    // Counts the classes that had the readings they need, whether or not they fired: a processor
    // at 91.9 gives no finding but still counts as 1.
    std::uint64_t avaliadas;
  };
  // Most cases sit on or just past a limit. For the frame ceiling, 98 fps on 100 Hz is 2% away and
  // fires, while 97.9 is 2.1% away and does not; 0 Hz leaves the class unevaluated. One busy core
  // needs the overall mean too: 92 with a mean of 60 fires, 98 with a mean of 61 does not, and
  // without the mean nothing is judged.
  const Caso casos[] = {
      {"térmico ligado", {{"cpu.throttling.thermal", lida(0.5, MetricUnit::boolean)}}, {"LimiteTermico"}, 1},
      {"térmico desligado", {{"cpu.throttling.thermal", lida(0.49, MetricUnit::boolean)}}, {}, 1},
      {"processador a 92", {{"cpu.usage.overall", pct(92)}}, {"CpuTodosNucleos"}, 1},
      {"processador a 91.9", {{"cpu.usage.overall", pct(91.9)}}, {}, 1},
      {"um núcleo a 92 com média 60", {{"cpu.usage.overall", pct(60)}, {"cpu.core.0.usage", pct(92)}}, {"CpuUmNucleo"}, 2},
      {"um núcleo a 98 com média 61", {{"cpu.usage.overall", pct(61)}, {"cpu.core.0.usage", pct(98)}}, {}, 2},
      {"núcleos sem a média", {{"cpu.core.0.usage", pct(99)}}, {}, 0},
      {"placa a 92", {{"gpu.usage", pct(92)}}, {"Gpu"}, 1},
      {"memória a 90", {{"ram.usage", pct(90)}}, {"MemoriaRam"}, 1},
      {"memória a 89.9", {{"ram.usage", pct(89.9)}}, {}, 1},
      {"disco a 92", {{"storage.busy", pct(92)}}, {"Disco"}, 1},
      {"teto a 2%", {{"fps.average", lida(98, MetricUnit::fps)}, {"display.refresh", lida(100, MetricUnit::hertz)}}, {"TetoDeQuadros"}, 1},
      {"teto a 2.1%", {{"fps.average", lida(97.9, MetricUnit::fps)}, {"display.refresh", lida(100, MetricUnit::hertz)}}, {}, 1},
      {"tela a 0 Hz", {{"fps.average", lida(0, MetricUnit::fps)}, {"display.refresh", lida(0, MetricUnit::hertz)}}, {}, 0},
      {"6 engasgos", {{"frametime.stutters_per_minute", lida(6, MetricUnit::count)}}, {"Engasgo"}, 1},
      {"5.9 engasgos", {{"frametime.stutters_per_minute", lida(5.9, MetricUnit::count)}}, {}, 1},
      {"trancos com disco a 60", {{"frametime.stutters_with_disk", pct(60)}}, {"StreamingDeAssets"}, 1},
      {"partida a 60 e 60", {{"match.cpu_usage", pct(60)}, {"match.gpu_usage", pct(60)}}, {"ForaDoHardware"}, 1},
      {"partida a 60 e 61", {{"match.cpu_usage", pct(60)}, {"match.gpu_usage", pct(61)}}, {}, 1},
      {"perda 1.9 com jitter 30", {{"network.packet_loss", pct(1.9)}, {"network.jitter", lida(30, MetricUnit::milliseconds)}}, {"Rede"}, 1},
      {"só jitter 12", {{"network.jitter", lida(12, MetricUnit::milliseconds)}}, {}, 1},
  };
  for (const auto& c : casos) {
    const auto g = julgar(c.leituras);
    EXPECT_EQ(classes(g), c.achados) << c.nome;
    EXPECT_EQ(g.classes_avaliadas, c.avaliadas) << c.nome;
    // Evaluated classes and unverified entries add up to 17, so a class that is neither judged nor
    // listed fails here. With two evaluated, 15 must be listed.
    EXPECT_EQ(g.nao_verificado.size(), 17u - c.avaliadas) << c.nome;
    // The four that are never checkable always close the list.
    EXPECT_EQ(g.nao_verificado.back(), (ClasseNaoVerificada{"Placa híbrida em notebook", "exige o caminho de apresentação do jogo"}))
        << c.nome;
  }
  // What the page shows of each finding and each gap names the metric in Portuguese, never by its key.
  for (const auto& c : casos) {
    const auto g = julgar(c.leituras);
    std::vector<std::string> textos;
    for (const auto& a : g.achados) textos.push_back(a.evidencia);
    for (const auto& n : g.nao_verificado) textos.push_back(n.falta);
    for (const auto& t : textos)
      for (const auto& e : catalogo_de_metricas()) EXPECT_EQ(t.find(e.chave), std::string::npos) << c.nome << ": " << t;
    // Per-core keys are not in the catalogue, so the loop above cannot catch them and their prefix
    // is searched for separately.
    for (const auto& t : textos) EXPECT_EQ(t.find("cpu.core."), std::string::npos) << c.nome << ": " << t;
  }
  // At 2% the loss leads the sentence and the jitter follows. At 1.9% the loss drops out and the
  // jitter alone carries the finding.
  const auto rede = julgar({{"network.packet_loss", pct(2)}, {"network.jitter", lida(30, MetricUnit::milliseconds)}});
  EXPECT_EQ(rede.achados[0].evidencia, "Perda de pacotes: 2,0% com variação do ping de 30 ms");
  EXPECT_EQ(julgar({{"network.packet_loss", pct(1.9)}, {"network.jitter", lida(30, MetricUnit::milliseconds)}}).achados[0].evidencia,
            "Variação do ping: 30 ms");
}

TEST(ClassesDeGargalo, FrescorDecideAForca) {
  struct Caso {
    std::optional<std::uint64_t> idade;
    MetricQuality qualidade;
    Forca forca;
  };
  // An age of 5000 ms still supports a cause and 5001 ms lowers it to a hypothesis. A missing age
  // does not weaken the finding, but an estimated quality does, even with no age.
  for (const auto& c : {Caso{5000, MetricQuality::MEASURED, Forca::Causa}, Caso{5001, MetricQuality::MEASURED, Forca::Hipotese},
                        Caso{std::nullopt, MetricQuality::MEASURED, Forca::Causa},
                        Caso{std::nullopt, MetricQuality::ESTIMATED, Forca::Hipotese}}) {
    Metric m = pct(95);
    m.age_ms = c.idade;
    m.quality = c.qualidade;
    const auto g = julgar({{"gpu.usage", m}});
    ASSERT_EQ(g.achados.size(), 1u);
    EXPECT_EQ(g.achados[0].forca, c.forca) << c.idade.value_or(0);
    EXPECT_EQ(g.achados[0].idade_ms, c.idade);
  }
}

// The mean of 40 and core 5 at 99 would fire the single-core class if that core were read. No
// finding therefore shows that the walk stopped at 4, while the two processor classes still count
// as evaluated.
TEST(ClassesDeGargalo, SerieDeNucleosParaNoPrimeiroBuraco) {
  Telemetry t = nova_telemetria(0, std::nullopt);
  conferir_unidade_da_metrica(t.metrics, "cpu.usage.overall", pct(40));
  for (std::size_t i : {0u, 1u, 2u, 3u}) gravar_uso_do_nucleo(t.metrics, i, pct(50));
  gravar_uso_do_nucleo(t.metrics, 5, pct(99));  // after the gap at 4: never read
  // Shows that the value was stored, so its absence from the verdict comes from the walk and not
  // from a refused write.
  EXPECT_TRUE(buscar_metrica(t, "cpu.core.5.usage"));
  const auto g = avaliar_gargalos(t, avaliar_transbordo_de_vram(t.metrics, {}));
  EXPECT_TRUE(g.achados.empty());
  EXPECT_EQ(g.classes_avaliadas, 2u);
}

// Memory at 40% alone does not prove an idle machine, so the answer is that nothing is at its
// limit. Low processor and GPU usage, or a low disk reading by itself, is enough to conclude there
// is no load.
TEST(ClassesDeGargalo, ConclusaoSemOsTresUsos) {
  EXPECT_EQ(julgar({{"ram.usage", pct(40)}}).conclusao, ConclusaoDoGargalo::NadaNoLimite);
  EXPECT_EQ(julgar({{"cpu.usage.overall", pct(3)}, {"gpu.usage", pct(9)}}).conclusao, ConclusaoDoGargalo::SemCarga);
  EXPECT_EQ(julgar({{"storage.busy", pct(14.9)}}).conclusao, ConclusaoDoGargalo::SemCarga);
}

TEST(ClassesDeGargalo, MemoriaDeVideoDerramando) {
  const Leituras cheia = {{"vram.used", lida(7.5, MetricUnit::gigabytes)},
                          {"vram.total", lida(8, MetricUnit::gigabytes)},
                          {"vram.shared_used", lida(2.3, MetricUnit::gigabytes)}};
  // The evidence subtracts the floor from the shared memory: 2.3 - 0.4 = 1.9 GB. Lowering the
  // floor's second number from 5 to 4 removes the finding, though the class still counts as
  // evaluated.
  auto g = julgar(cheia, {0.4, 5});
  ASSERT_EQ(classes(g), (std::vector<std::string>{"MemoriaVideo"}));
  EXPECT_EQ(g.achados[0].evidencia, "Memória do sistema usada pela placa: 1,9 GB acima do piso da máquina");
  EXPECT_EQ(g.achados[0].forca, Forca::Causa);
  g = julgar(cheia, {0.4, 4});
  EXPECT_TRUE(g.achados.empty());
  EXPECT_EQ(g.classes_avaliadas, 1u);
}

TEST(Catalogo, UnidadeDivergenteEChaveDeFora) {
  Telemetry t = nova_telemetria(0, std::nullopt);
  conferir_unidade_da_metrica(t.metrics, "cpu.temperature", pct(50));
  const Metric* m = buscar_metrica(t, "cpu.temperature");
  ASSERT_TRUE(m);
  // A reading in the wrong unit is not converted. The key stays, in the catalogue's own unit, as
  // unknown and with a reason that names it.
  EXPECT_EQ(m->unit, MetricUnit::celsius);
  EXPECT_EQ(m->quality, MetricQuality::UNKNOWN);
  EXPECT_EQ(m->reason, "unidade divergente do catálogo em cpu.temperature");
  conferir_unidade_da_metrica(t.metrics, "cpu.core.0.usage", pct(50));
  EXPECT_FALSE(buscar_metrica(t, "cpu.core.0.usage"));
  // The mismatched reading took the place of an existing entry and the outside key added none, so
  // the size is unchanged.
  EXPECT_EQ(t.metrics.size(), 51u);
}

TEST(Catalogo, MaioriaDasAmostrasComFlag) {
  using F = std::vector<std::optional<std::uint64_t>>;
  struct Caso {
    F flags;
    std::uint64_t mascara;
    std::optional<double> esperado;
  };
  // The majority is strict and counts readable samples only. Two of four is a tie and gives 0.0,
  // three of five gives 1.0. In {3, 2, nullopt, 0} with mask 2, three samples are readable and two
  // have the bit (3 & 2 and 2 & 2), so the result is 1.0. With no readable sample there is no
  // answer, instead of a 0.0 that would read as "flag off".
  for (const auto& c : {Caso{{1, 1, 0, 0}, 1, 0.0}, Caso{{1, 1, 1, 0, 0}, 1, 1.0}, Caso{{3, 2, std::nullopt, 0}, 2, 1.0},
                        Caso{{1, std::nullopt, std::nullopt}, 1, 1.0}, Caso{{2, 2, 2}, 1, 0.0},
                        Caso{{std::nullopt, std::nullopt}, 1, std::nullopt}, Caso{{}, 1, std::nullopt}})
    EXPECT_EQ(maioria_das_amostras_com_flag(c.flags, c.mascara), c.esperado);
}

}  // namespace
}  // namespace quelmo::medicao
