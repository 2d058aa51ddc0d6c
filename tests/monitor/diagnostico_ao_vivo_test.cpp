// The live diagnosis: the window's snapshot from its samples, the frame time base, and the command
// over the simulated PC with incidents placed inside the window.
#include "monitor/diagnostico_ao_vivo.hpp"

#include <chrono>
#include <regex>

#include "comando_do_monitor.hpp"
#include "simulado/hardware/estado_contadores.hpp"
#include "simulado/quadros/estado_quadros.hpp"
#include "simulado/maquina/maquina.hpp"

namespace quelmo::monitor {
namespace {

namespace sim = so::simulado;
using Json = nlohmann::ordered_json;

// Requests outside 5 to 60 seconds are pulled to the nearest end instead of refused: 0 and 3 both
// give 5, 61 and 600 both give 60. The ends themselves pass unchanged.
TEST(DiagnosticoAoVivo, JanelaDe5A60) {
  for (auto [pedido, usado] : {std::pair<std::uint64_t, std::uint64_t>{0, 5}, {3, 5}, {5, 5}, {60, 60}, {61, 60}, {600, 60}})
    EXPECT_EQ(segundos_do_diagnostico(pedido), usado) << pedido;
}

TEST(DiagnosticoAoVivo, BaseDosQuadrosSemEstouro) {
  // Counts near the top of the range: multiplying them by 1000 first would overflow.
  const std::int64_t c0 = 5'000'000'000'000'000'000;
  // The two counts are subtracted before any scaling: 10'000'000 ticks at 10'000'000 per second
  // are 1000 ms, plus the 200 already elapsed.
  EXPECT_EQ(base_dos_quadros_ms(200, c0 + 10'000'000, c0, 10'000'000), 1200);
  // Here the frame base lies 5'000'000 ticks the other way, which is -500 ms; 200 - 500 = -300 is
  // held at 0.
  EXPECT_EQ(base_dos_quadros_ms(200, c0 - 5'000'000, c0, 10'000'000), 0) << "never below 0";
  EXPECT_EQ(base_dos_quadros_ms(200, c0, c0, 0), 200) << "no frequency: the elapsed time alone";
}

// Only the core list and the limit flags vary between samples. The fixed memory figures are chosen
// so the percentages in the test come out round, and an empty list or nullopt stands for a reading
// that sample did not get.
medicao::AmostraDeContadores amostra_com(std::vector<double> nucleos, std::optional<std::uint64_t> flags) {
  medicao::AmostraDeContadores a;
  a.cpu_total_pct = 40;
  a.uso_por_nucleo = std::move(nucleos);
  a.limite_flags = flags;
  a.vram_usada_mb = 4096;
  a.ram_disponivel_mb = 8192;
  return a;
}

TEST(DiagnosticoAoVivo, RetratoDaJanela) {
  // The core lists differ in length on purpose. Core 0 has 10, 30 and 20 (median 20), core 1 has
  // 20 and 40 (median 30), core 2 only 30. The last sample has neither cores nor flags and must
  // not pull any median towards 0.
  const std::vector<medicao::AmostraDeContadores> s = {amostra_com({10, 20, 30}, 1), amostra_com({30, 40}, 3),
                                                       amostra_com({20}, 1), amostra_com({}, std::nullopt)};
  LeiturasDaJanela l;
  l.placa = medicao::PlacaMonitorada{"Placa", "0x00000000_0x0000c5f1", 8192};
  l.memoria_total_mb = 32768;
  l.hz_da_tela_principal = 144;
  const auto t = telemetria_da_janela(s, l);
  // This gives nullopt both for a metric that is not listed and for one listed without a value.
  // Where the difference matters, the checks call buscar_metrica directly.
  auto valor = [&](const char* k) { return medicao::buscar_metrica(t, k) ? medicao::buscar_metrica(t, k)->value : std::nullopt; };
  // Each core's median over the samples that reached it.
  EXPECT_EQ(valor("cpu.core.0.usage"), 20);
  EXPECT_EQ(valor("cpu.core.1.usage"), 30);
  EXPECT_EQ(valor("cpu.core.2.usage"), 30);
  // No sample reached a fourth core, so the metric itself is absent, not just empty.
  EXPECT_FALSE(medicao::buscar_metrica(t, "cpu.core.3.usage"));
  EXPECT_EQ(valor("cpu.throttling.thermal"), 1.0);
  EXPECT_EQ(valor("cpu.throttling.power"), 0.0);
  EXPECT_EQ(valor("vram.total"), 8);
  // 4096 MB used of the card's 8192 is 50 %; the total above is the same 8192 given in GB. For the
  // RAM, (32768 - 8192) / 32768 is 75 % in use.
  EXPECT_EQ(valor("vram.usage"), 50);
  EXPECT_EQ(valor("ram.usage"), 75);
  EXPECT_EQ(valor("display.refresh"), 144);
  EXPECT_FALSE(valor("fps.average")) << "no frames, no frame readings";
  EXPECT_FALSE(valor("match.cpu_usage"));
  // All four samples count in the source text, even the one without cores, since each has a total
  // processor reading.
  EXPECT_EQ(medicao::buscar_metrica(t, "cpu.usage.overall")->source, "pdh, mediana de 4 leituras");
  EXPECT_EQ(t.since_previous_ms, 500u);
  EXPECT_EQ(t.summary.total, t.metrics.size());

  // With no card chosen the samples still hold 4096 MB in use, but there is no total to divide by.
  // Both metrics stay listed, without a value; the arrows below rely on that.
  l.placa.reset();
  const auto sem_placa = telemetria_da_janela(s, l);
  EXPECT_FALSE(medicao::buscar_metrica(sem_placa, "vram.total")->value);
  EXPECT_FALSE(medicao::buscar_metrica(sem_placa, "vram.usage")->value);
}

// ×2: a sample's own time adds to the 500 ms period, and on a faster clock a loaded host's few real
// milliseconds are a lot.
class DiagnosticoComando : public teste::ComandoDoMonitor {
 protected:
  // A derived fixture that passes its own machine replaces this one whole, so the ×2 clock must be
  // asked for again there. DiagnosticoSemContadores goes without it.
  explicit DiagnosticoComando(sim::MaquinaDeTeste m = sim::MaquinaDeTeste("desktop-gamer").fator_do_relogio(2))
      : ComandoDoMonitor(std::move(m)) {}
};

TEST_F(DiagnosticoComando, SemJogoSoOsContadores) {
  // 0 becomes the 5-second minimum, so about ten samples 500 ms apart are expected; the bounds
  // below leave room for a slow host.
  auto r = chamar("diagnostico_ao_vivo", {{"segundos", 0}});
  ASSERT_TRUE(r) << r.error();
  std::vector<std::string> chaves;
  for (const auto& [k, v] : r->items()) chaves.push_back(k);
  // ordered_json keeps insertion order, so this comparison pins the order of the keys as well as
  // their names.
  EXPECT_EQ(chaves, (std::vector<std::string>{"placa", "jogo", "amostras", "saude", "quadros_erro", "gargalo", "travadas",
                                              "sensores_da_placa"}));
  for (const char* nulo : {"jogo", "saude", "quadros_erro", "travadas"}) EXPECT_TRUE((*r)[nulo].is_null()) << nulo;
  const auto& amostras = (*r)["amostras"];
  EXPECT_GE(amostras.size(), 8u);
  EXPECT_LE(amostras.size(), 11u);
  for (std::size_t i = 1; i < amostras.size(); ++i) {
    const auto passo = amostras[i]["instante_ms"].get<std::int64_t>() - amostras[i - 1]["instante_ms"].get<std::int64_t>();
    // The step may fall 5 ms short of the 500 ms period, and may run longer because reading a
    // sample takes time too.
    EXPECT_GE(passo, 495);
    EXPECT_LE(passo, 800);
  }
  EXPECT_TRUE(std::regex_match((*r)["placa"]["luid"].get<std::string>(), std::regex("0x[0-9a-f]{8}_0x[0-9a-f]{8}")));
  EXPECT_EQ((*r)["gargalo"]["classes_totais"], 14);

  // A fractional number of seconds is an argument error; it is not rounded to a whole window.
  auto fracao = chamar("diagnostico_ao_vivo", {{"segundos", 7.5}});
  ASSERT_FALSE(fracao);
  EXPECT_TRUE(fracao.error().starts_with("invalid args `segundos` for command `diagnostico_ao_vivo`: ")) << fracao.error();
}

class DiagnosticoSemContadores : public DiagnosticoComando {
 protected:
  DiagnosticoSemContadores()
      : DiagnosticoComando(sim::MaquinaDeTeste("desktop-gamer").com([](sim::EstadoDaMaquina& e) { e.contadores.pdh = false; })) {}
};

// Without counters the whole command fails, unlike a refused frame capture, which only leaves its
// own parts of the answer empty.
TEST_F(DiagnosticoSemContadores, ContadoresQueNaoAbrem) {
  auto r = chamar("diagnostico_ao_vivo", {{"segundos", 5}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Os contadores de desempenho do Windows não abriram nesta máquina.");
}

// cs2 with its model's own hitches off. The clock at ×2: the incidents are placed seconds ahead of the
// command's start, which a loaded machine delays by a few hundred real milliseconds.
sim::MaquinaDeTeste com_cs2(bool elevado = true) {
  return sim::MaquinaDeTeste("desktop-gamer")
      .fator_do_relogio(2)
      .elevado(elevado)
      .processo("cs2.exe", R"(D:\Jogos\cs2\cs2.exe)")
      .com([](sim::EstadoDaMaquina& e) {
        // The model's own hitches are set to 0 so that the one placed by a test is the only one
        // the diagnosis can count.
        sim::ModeloDeQuadros m;
        m.processo = "cs2.exe";
        m.engasgos_por_minuto = 0;
        e.quadros.jogos.push_back(m);
      });
}

class DiagnosticoComJogo : public DiagnosticoComando {
 protected:
  explicit DiagnosticoComJogo(bool elevado = true) : DiagnosticoComando(com_cs2(elevado)) {}
  // Start and length are in seconds from now on the machine's clock and are stored in nanoseconds:
  // em_s = 2.5 becomes agora + 2'500'000'000. A failed ASSERT here leaves only this helper, so the
  // calling test would carry on, already marked as failed.
  void incidente(sim::TipoDeIncidente tipo, double valor, double em_s, double por_s) {
    auto& m = pc_.maquina();
    const auto agora = m.agora_utc_ns();
    ASSERT_TRUE(m.mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.incidentes.push_back({tipo, valor, "", agora + static_cast<std::int64_t>(em_s * 1e9),
                              static_cast<std::int64_t>(por_s * 1e9)});
      return {};
    }));
  }
};

TEST_F(DiagnosticoComJogo, TrancoComODiscoLento) {
  // The 40 ms hitch at 2.5 s falls inside the slow disk's stretch from 2.0 to 3.0 s, and both fit
  // in the 5-second window. That overlap is what lets the disk be named as the suspect.
  incidente(sim::TipoDeIncidente::Engasgo, 40, 2.5, 0.01);
  incidente(sim::TipoDeIncidente::LatenciaDoDisco, 30, 2.0, 1.0);
  auto r = chamar("diagnostico_ao_vivo", {{"segundos", 5}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["jogo"], "Counter-Strike 2");
  ASSERT_TRUE((*r)["quadros_erro"].is_null()) << (*r)["quadros_erro"];
  ASSERT_TRUE((*r)["saude"].is_object());
  const Json& t = (*r)["travadas"];
  // This is an ASSERT because the lines below index the first hitch.
  ASSERT_EQ(t["travadas"].size(), 1u) << t.dump();
  EXPECT_EQ(t["travadas"][0]["gravidade"], "Severo");
  EXPECT_NEAR(t["travadas"][0]["duracao_ms"].get<double>(), 40, 2);
  EXPECT_EQ(t["pistas"].dump(), R"([{"suspeito":{"tipo":"Disco"},"forca":"Alta","travadas":1}])");
  EXPECT_EQ(t["sem_causa_visivel"], 0);
  bool streaming = false;
  // Other findings may be in the list, so the one wanted is searched for by class. One hitch out
  // of one met a busy disk, hence 100%, yet the finding stays a hypothesis.
  for (const auto& a : (*r)["gargalo"]["achados"])
    if (a["classe"] == "StreamingDeAssets") {
      streaming = true;
      EXPECT_EQ(a["forca"], "Hipotese");
      EXPECT_EQ(a["evidencia"], "100% dos trancos caíram com o disco ocupado");
    }
  EXPECT_TRUE(streaming) << (*r)["gargalo"].dump();
}

class DiagnosticoSemAdministrador : public DiagnosticoComJogo {
 protected:
  DiagnosticoSemAdministrador() : DiagnosticoComJogo(false) {}
};

// Frame capture is refused without elevation, but the command still succeeds: the reason goes in
// quadros_erro, what depends on frames is null, and the counter samples arrive as usual.
TEST_F(DiagnosticoSemAdministrador, CapturaRecusadaORestoResponde) {
  auto r = chamar("diagnostico_ao_vivo", {{"segundos", 5}});
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE((*r)["quadros_erro"].is_string()) << r->dump();
  EXPECT_FALSE((*r)["quadros_erro"].get<std::string>().empty());
  EXPECT_TRUE((*r)["saude"].is_null());
  EXPECT_TRUE((*r)["travadas"].is_null());
  EXPECT_GE((*r)["amostras"].size(), 9u);
}

// The card over 90 % full, with 1.9 GiB more shared memory than the floor the collector learned idle.
class DiagnosticoComAPlacaCheia : public DiagnosticoComando {
 protected:
  DiagnosticoComAPlacaCheia()
      : DiagnosticoComando(sim::MaquinaDeTeste("desktop-gamer").fator_do_relogio(10).processo("textura.exe", R"(C:\t\textura.exe)")) {}
  // What the programs already hold is read first, so the card ends at 93 % without spilling.
  void encher_a_placa() {
    const double total = medicao::escolher_placa_monitorada()->vram_total_mb;
    auto c = medicao::abrir_contadores();
    ASSERT_TRUE(c);
    // With no reading, 0 is taken as the memory in use and the load gets the full 93 %.
    const double usada = medicao::amostrar_contadores(*c).vram_usada_mb.value_or(0);
    medicao::fechar_contadores(*c);
    auto& m = pc_.maquina();
    const auto agora = m.agora_utc_ns();
    ASSERT_TRUE(m.mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      // The load is only the difference: on an 8192 MB card with 1000 in use, 7618.56 - 1000 =
      // 6618.56 MB.
      e.contadores.cargas.push_back(sim::CargaSimulada{"textura.exe", 1, 1, total * 0.93 - usada, 0});
      // 1.9 × 1024 = 1945.6 MB of shared memory from now on, for 600 s of the machine's clock,
      // which outlasts the 5-second window.
      e.incidentes.push_back({sim::TipoDeIncidente::MemoriaCompartilhada, 1.9 * 1024, "", agora, 600'000'000'000});
      return {};
    }));
  }
  // Strength and evidence are joined into one string so a test can compare both at once; findings
  // of other classes are left out.
  std::vector<std::string> achados_de_memoria(const Json& r) {
    std::vector<std::string> v;
    for (const auto& a : r["gargalo"]["achados"])
      if (a["classe"] == "MemoriaVideo") v.push_back(a["forca"].get<std::string>() + " " + a["evidencia"].get<std::string>());
    return v;
  }
};

TEST_F(DiagnosticoComAPlacaCheia, PisoAprendidoEmCincoLeituras) {
  // Four readings are one short of what the floor needs. With no floor to compare against, the
  // shared memory gives no finding, even with the card at 93 %.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(chamar("get_performance_metrics"));
  encher_a_placa();
  auto quatro = chamar("diagnostico_ao_vivo", {{"segundos", 5}});
  ASSERT_TRUE(quatro) << quatro.error();
  EXPECT_TRUE(achados_de_memoria(*quatro).empty()) << (*quatro)["gargalo"].dump();
}

TEST_F(DiagnosticoComAPlacaCheia, CincoLeiturasOciosasEODerramamento) {
  // The five readings must come before the card is filled, so that the floor is learned from the
  // idle machine. The rise reported below is then the 1.9 added by the incident.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(chamar("get_performance_metrics"));
  encher_a_placa();
  auto r = chamar("diagnostico_ao_vivo", {{"segundos", 5}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(achados_de_memoria(*r), (std::vector<std::string>{"Causa Memória do sistema usada pela placa: 1,9 GB acima do piso da máquina"}))
      << (*r)["gargalo"].dump();
}

}  // namespace
}  // namespace quelmo::monitor
