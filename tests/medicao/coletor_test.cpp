// The metric collector over simulated PCs: every catalogue key with its reason and quality whatever
// opens, the rules over time (first reading, stuck thermal zone, background refreshes), the frame
// and network keys from the caches, the latency chain and the monitor's command.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "base/json.hpp"
#include "base/textos.hpp"
#include "comandos/comandos.hpp"
#include "comum/esperar_no_relogio.hpp"
#include "estado/estado.hpp"
#include "medicao/amostrador_gpu.hpp"
#include "medicao/coletor.hpp"
#include "medicao/leituras_ao_vivo.hpp"
#include "partida/medicoes.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::medicao {
namespace {

using so::simulado::EstadoDaMaquina;
using so::simulado::MaquinaDeTeste;
using so::simulado::MaquinaPronta;

// The general reason of the frame keys, expected when the cache holds no background reading at all
// and for some keys that a stored match leaves without a value.
constexpr std::string_view PADRAO_DOS_QUADROS =
    "medido durante a partida por ETW (windows::frames), com o jogo em primeiro plano; o painel não mede quadros";

// A machine installed for the test; background refreshes are let finish before it goes.
class Coletor : public ::testing::Test {
 protected:
  // The machine is stored first because the guard is built from its platform, and the collector is
  // created once that platform is installed. A test that changes machines midway calls TearDown()
  // first, so pc_ is not replaced under a live guard.
  void usar(MaquinaPronta pc) {
    pc_ = std::move(pc);
    guarda_.emplace(pc_.plataforma);
    coletor_ = novo_coletor_de_metricas();
  }
  // The wait comes before the guard is dropped, since background work may still be using the
  // simulated platform. Calling it twice, or before usar(), is harmless: with no guard the wait
  // returns at once and reset() on an empty optional does nothing. The loops over machines rely on
  // this.
  void TearDown() override {
    esperar_fundo();
    guarda_.reset();
  }
  void esperar_fundo() {
    if (!guarda_) return;
    // Both flags must be down at the same moment, because the two refreshes run independently of
    // each other.
    quelmo::teste::ate_no_relogio(
        [&] { return !coletor_.leitura_de_fundo->atualizando && !coletor_.sonda_de_rede->atualizando; });
  }
  // Returns a reference into p, so p must outlive its use. A missing key fails the test but yields
  // an empty metric instead of dereferencing end().
  const Metric& m(const PerformanceMetrics& p, const std::string& chave) {
    auto it = p.telemetry.metrics.find(chave);
    EXPECT_NE(it, p.telemetry.metrics.end()) << chave;
    static const Metric vazia;
    return it == p.telemetry.metrics.end() ? vazia : it->second;
  }
  // Asked of the installed platform because the number of per-core keys follows the machine's
  // model. It needs usar() to have run.
  std::uint32_t logicos() { return so::sistema().processador().logicos; }

  // Members are destroyed in reverse order: the collector, then the guard, then the machine that
  // the guard's platform came from. Keep this declaration order.
  MaquinaPronta pc_;
  std::optional<so::GuardaDePlataforma> guarda_;
  ColetorDeMetricas coletor_;
};

struct Esperado {
  std::string chave;
  MetricQuality qualidade;
  std::string motivo;  // "" when no reason is expected
  // "none" is the source expected of a metric without a value, so the unknown cases can leave this
  // field out.
  std::string fonte = "none";
};

// Checks quality, reason and source for each key. ASSERT_NE returns from this helper when a key is
// missing, which skips the remaining cases but does not stop the test that called it.
void conferir(const PerformanceMetrics& p, const std::vector<Esperado>& casos) {
  for (const auto& e : casos) {
    SCOPED_TRACE(e.chave);
    auto it = p.telemetry.metrics.find(e.chave);
    ASSERT_NE(it, p.telemetry.metrics.end());
    EXPECT_EQ(it->second.quality, e.qualidade);
    EXPECT_EQ(it->second.reason.value_or(""), e.motivo);
    EXPECT_EQ(it->second.source, e.fonte);
    // A value is present exactly when the quality is not UNKNOWN, so an unknown metric cannot
    // carry a number and an estimate cannot come without one.
    EXPECT_EQ(it->second.value.has_value(), e.qualidade != MetricQuality::UNKNOWN);
  }
}

TEST_F(Coletor, SemNenhumContadorTodaChaveFicaComOMotivoCerto) {
  struct Maquina {
    std::string modelo;
    EstadoDaVram vram;  // the notebook's display card is the integrated one
    std::vector<std::string> falta;
  };
  for (const auto& [modelo, estado_da_vram, falta] :
       {Maquina{"desktop-gamer", EstadoDaVram::NaoAvaliado, {"memória de vídeo em uso"}}, Maquina{"notebook", EstadoDaVram::PlacaIntegrada, {}}}) {
    SCOPED_TRACE(modelo);
    // Releases the machine of the previous round before the next is installed; on the first round
    // there is nothing to release.
    TearDown();
    usar(MaquinaDeTeste(modelo).com([](EstadoDaMaquina& e) { e.contadores.pdh = false; }).criar());
    // Nothing comes back from the background: the caches stay empty.
    coletor_.atualizar_fundo = [](const auto&) {};
    coletor_.sondar_rede = [](const auto&) {};
    const auto p = collect_telemetry(coletor_);

    // The 51 catalogue keys are there even with the counters closed, plus one usage key for each
    // logical processor.
    EXPECT_EQ(p.telemetry.metrics.size(), 51u + logicos());
    const auto& s = p.telemetry.summary;
    // The three qualities must cover the whole map: a metric counted twice or left out would break
    // the sum or the total.
    EXPECT_EQ(s.measured + s.estimated + s.unknown, s.total);
    EXPECT_EQ(s.total, p.telemetry.metrics.size());
    const std::string sem_contadores = "os contadores de placa e disco não abriram nesta máquina";
    // Closing the counters does not blank everything. Memory, uptime and per-core usage come from
    // other sources and stay measured, and the reported clock falls back to the system's figure as
    // an estimate. The remaining keys each say what they lack: no provider, no first reading yet,
    // or a cache still empty.
    conferir(p, {
                    {"cpu.clock.effective", MetricQuality::UNKNOWN,
                     "os contadores de desempenho do Windows não abriram nesta máquina"},
                    {"cpu.throttling.thermal", MetricQuality::UNKNOWN, std::string(SEM_PROVEDOR)},
                    {"cpu.cores.parked", MetricQuality::UNKNOWN, std::string(SEM_PROVEDOR)},
                    {"cpu.temperature", MetricQuality::UNKNOWN,
                     "exige acesso de baixo nível ao sensor; sem provedor nesta versão"},
                    {"cpu.clock.reported", MetricQuality::ESTIMATED,
                     "clock informado pelo sistema para o primeiro núcleo; não é clock efetivo", "sistema"},
                    {"gpu.usage", MetricQuality::UNKNOWN, sem_contadores},
                    {"vram.shared_used", MetricQuality::UNKNOWN, sem_contadores},
                    {"storage.latency", MetricQuality::UNKNOWN, sem_contadores},
                    {"gpu.temperature", MetricQuality::UNKNOWN,
                     "exige NVML/ADL/Intel; o contador do Windows não expõe sensor"},
                    {"vram.total", MetricQuality::MEASURED, "", "registro"},
                    {"ram.usage", MetricQuality::MEASURED, "", "sistema"},
                    {"storage.read_rate", MetricQuality::UNKNOWN, std::string(PRIMEIRA_LEITURA)},
                    {"network.upload_rate", MetricQuality::UNKNOWN, std::string(PRIMEIRA_LEITURA)},
                    {"storage.capacity_used", MetricQuality::ESTIMATED,
                     "soma de todos os volumes fixos; não separa disco físico", "sistema"},
                    {"display.refresh", MetricQuality::UNKNOWN, "a primeira leitura do modo de vídeo ainda não voltou"},
                    {"fps.average", MetricQuality::UNKNOWN, std::string(PADRAO_DOS_QUADROS)},
                    {"frametime.p99", MetricQuality::UNKNOWN, std::string(PADRAO_DOS_QUADROS)},
                    {"frametime.stutters_per_minute", MetricQuality::UNKNOWN, std::string(SEM_PROVEDOR)},
                    {"match.gpu_usage", MetricQuality::UNKNOWN, std::string(SEM_PROVEDOR)},
                    {"network.latency", MetricQuality::UNKNOWN, "a primeira medição de rede ainda não voltou"},
                    {"network.packet_loss", MetricQuality::UNKNOWN, "a primeira medição de rede ainda não voltou"},
                    {"cpu.package_power", MetricQuality::UNKNOWN,
                     "exige RAPL por driver assinado; o QUELMO não instala driver"},
                    {"input.polling_rate", MetricQuality::UNKNOWN,
                     "exige contar os relatos de entrada que chegam à janela do aplicativo; a captura ainda não está "
                     "ligada"},
                    {"system.uptime", MetricQuality::MEASURED, "", "windows"},
                    {"cpu.core.0.usage", MetricQuality::MEASURED, "", "sistema"},
                });
    // Nothing measured by the counters, so the verdicts say what they miss.
    EXPECT_EQ(p.vram.estado, estado_da_vram);
    // The desktop's verdict needs the memory in use, which the counters would have given, so it is
    // listed as missing. An integrated card settles the verdict without that reading, and its list
    // is empty.
    EXPECT_EQ(p.vram.falta, falta);
    // This field mirrors the cpu.temperature metric, so it must be empty when the metric is
    // unknown rather than show a zero.
    EXPECT_FALSE(p.cpu.temperature.has_value());
  }
}

TEST_F(Coletor, ComUmJogoAbertoOsContadoresMedemAPlacaEOProcessador) {
  usar(MaquinaDeTeste().processo("cs2.exe", R"(D:\Steam\steamapps\common\Counter-Strike Global Offensive\game\bin\win64\cs2.exe)").criar());
  // Both background refreshes are replaced by empty functions, so the outcome depends on this
  // collection's own readings and not on when a thread finishes.
  coletor_.atualizar_fundo = [](const auto&) {};
  coletor_.sondar_rede = [](const auto&) {};
  const auto p = collect_telemetry(coletor_);
  conferir(p, {
                  {"gpu.usage", MetricQuality::MEASURED, "", "pdh"},
                  {"vram.used", MetricQuality::MEASURED, "", "pdh"},
                  {"vram.usage", MetricQuality::MEASURED, "", "pdh"},
                  {"vram.shared_used", MetricQuality::MEASURED, "", "pdh"},
                  {"storage.busy", MetricQuality::MEASURED, "", "pdh"},
                  {"storage.latency", MetricQuality::MEASURED, "", "pdh"},
                  {"cpu.clock.reported", MetricQuality::MEASURED, "", "pdh"},
                  {"cpu.clock.effective", MetricQuality::MEASURED, "", "pdh"},
                  {"cpu.throttling.power", MetricQuality::MEASURED, "", "pdh"},
                  {"cpu.performance_limit", MetricQuality::MEASURED, "", "pdh"},
                  {"cpu.cores.parked", MetricQuality::MEASURED, "", "pdh"},
                  {"cpu.temperature", MetricQuality::ESTIMATED,
                   "zona térmica ACPI; ainda sem leituras suficientes para descartar zona travada", "acpi"},
              });
  EXPECT_GT(*m(p, "gpu.usage").value, 60.0);
  // A boosting processor reports above its nominal clock (3500 MHz on this machine).
  EXPECT_GT(*m(p, "cpu.clock.reported").value, 3500.0);
  // 27.85 °C is 301 K less 273.15. The metric holds a double, hence the tight tolerance, while the
  // summary field below is a 32-bit float and is compared as one.
  EXPECT_NEAR(*m(p, "cpu.temperature").value, 27.85, 1e-9);
  ASSERT_TRUE(p.cpu.temperature);
  EXPECT_FLOAT_EQ(*p.cpu.temperature, 27.85f);
}

// Both readings come from one collector on one machine, with the active power plan changed in the
// registry in between, so a difference can be put down to the plan. The clock is compared only by
// direction; the limit must go from exactly 100 to 70.
TEST_F(Coletor, UmPlanoDeEconomiaApareceNoClockENoLimite) {
  usar(MaquinaDeTeste().processo("cs2.exe").criar());
  coletor_.atualizar_fundo = [](const auto&) {};
  coletor_.sondar_rede = [](const auto&) {};
  const auto antes = collect_telemetry(coletor_);
  pc_.maquina->mudar([](EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    so::simulado::definir_valor(e.registro, so::Raiz::HKLM, R"(SYSTEM\CurrentControlSet\Control\Power\User\PowerSchemes)",
                                "ActivePowerScheme", so::simulado::valor_sz("a1841308-3541-4fab-bc81-f71556f20b4a"));
    return {};
  });
  const auto depois = collect_telemetry(coletor_);
  EXPECT_LT(*m(depois, "cpu.clock.reported").value, *m(antes, "cpu.clock.reported").value);
  EXPECT_EQ(*m(depois, "cpu.performance_limit").value, 70.0);
  EXPECT_EQ(*m(antes, "cpu.performance_limit").value, 100.0);
}

// One temperature reading cannot tell a stuck zone from a steady one, so the first seven
// collections give a provisional estimate whatever the zone does. The eighth decides: a zone that
// did not move under load becomes unknown, and one that followed the load stays an estimate with a
// different caveat.
TEST_F(Coletor, ZonaTermicaParadaViraDesconhecidaNaOitavaColeta) {
  struct Caso {
    bool segue_a_carga;
    MetricQuality oitava;
    std::string motivo;
  };
  for (const Caso& caso :
       {Caso{false, MetricQuality::UNKNOWN,
             "a zona térmica ACPI desta placa não se move sob carga: é um valor fixo, não uma medição"},
        Caso{true, MetricQuality::ESTIMATED, "zona térmica ACPI, que pode não ser o sensor do processador"}}) {
    SCOPED_TRACE(caso.segue_a_carga);
    TearDown();
    usar(MaquinaDeTeste()
             .processo("cs2.exe")
             .com([&](EstadoDaMaquina& e) { e.contadores.zonas_seguem_a_carga = caso.segue_a_carga; })
             .criar());
    coletor_.atualizar_fundo = [](const auto&) {};
    coletor_.sondar_rede = [](const auto&) {};
    for (int i = 1; i <= 8; ++i) {
      const auto p = collect_telemetry(coletor_);
      const Metric& t = m(p, "cpu.temperature");
      // Both machines must look the same up to here; a verdict before the eighth collection would
      // fail in this branch.
      if (i < 8) {
        EXPECT_EQ(t.quality, MetricQuality::ESTIMATED) << i;
        EXPECT_EQ(t.reason.value_or(""), "zona térmica ACPI; ainda sem leituras suficientes para descartar zona travada");
      } else {
        EXPECT_EQ(t.quality, caso.oitava);
        EXPECT_EQ(t.reason.value_or(""), caso.motivo);
        // Once the zone is judged stuck, the summary field loses its value too, so the page cannot
        // keep showing the fixed number.
        EXPECT_EQ(p.cpu.temperature.has_value(), caso.oitava == MetricQuality::ESTIMATED);
      }
    }
    EXPECT_EQ(coletor_.historico_do_processador.size(), 8u);
  }
}

// Fourteen collections leave twelve samples, so the history is a bounded window and does not grow
// for as long as the monitor stays open.
TEST_F(Coletor, OHistoricoDoProcessadorGuardaDozeAmostras) {
  usar(MaquinaDeTeste().criar());
  coletor_.atualizar_fundo = [](const auto&) {};
  coletor_.sondar_rede = [](const auto&) {};
  for (int i = 0; i < 14; ++i) collect_telemetry(coletor_);
  EXPECT_EQ(coletor_.historico_do_processador.size(), 12u);
}

// A rate divides by this interval, so one that is missing, too short or negative gives no value.
// The limit is inclusive: 50 ms counts and becomes 0.05, since the result is in seconds. A
// previous instant one second ahead of now is refused as well.
TEST(IntervaloContado, SoContaApartirDeCinquentaMilissegundos) {
  using namespace std::chrono;
  const so::Duracao agora = seconds(100);
  EXPECT_EQ(intervalo_contado(std::nullopt, agora), std::nullopt);
  EXPECT_EQ(intervalo_contado(agora - milliseconds(30), agora), std::nullopt);
  EXPECT_EQ(intervalo_contado(agora + seconds(1), agora), std::nullopt);
  EXPECT_DOUBLE_EQ(*intervalo_contado(agora - milliseconds(50), agora), 0.05);
  EXPECT_DOUBLE_EQ(*intervalo_contado(agora - milliseconds(1500), agora), 1.5);
}

TEST_F(Coletor, TaxasDaPrimeiraLeituraEDaSeguinte) {
  usar(MaquinaDeTeste().processo("cs2.exe").criar());
  coletor_.atualizar_fundo = [](const auto&) {};
  coletor_.sondar_rede = [](const auto&) {};
  const auto primeira = collect_telemetry(coletor_);
  // A rate needs two readings of the same counter, so the first collection gives neither an
  // elapsed time nor a rate, and the summary fields stay empty as well.
  EXPECT_FALSE(primeira.telemetry.since_previous_ms);
  for (auto chave : {"storage.read_rate", "storage.write_rate", "network.download_rate", "network.upload_rate"})
    EXPECT_EQ(m(primeira, chave).reason.value_or(""), PRIMEIRA_LEITURA) << chave;
  EXPECT_FALSE(primeira.disk.read_speed_mbps);

  // A previous collection that (for this clock) began less than 50 ms ago does not count either.
  coletor_.ultima_coleta = so::relogio().monotonico() + std::chrono::hours(1);
  const auto colada = collect_telemetry(coletor_);
  EXPECT_FALSE(colada.telemetry.since_previous_ms);
  EXPECT_EQ(m(colada, "network.download_rate").reason.value_or(""), PRIMEIRA_LEITURA);

  const auto segunda = collect_telemetry(coletor_);
  ASSERT_TRUE(segunda.telemetry.since_previous_ms);
  // The test does not wait between the two collections, so the 200 ms has to come from the
  // collecting itself.
  EXPECT_GE(*segunda.telemetry.since_previous_ms, 200u);
  EXPECT_EQ(m(segunda, "network.download_rate").quality, MetricQuality::MEASURED);
  // The disk rate remains an estimate where the network rate is a measurement, even though both
  // come from the same pair of readings.
  EXPECT_EQ(m(segunda, "storage.read_rate").quality, MetricQuality::ESTIMATED);
  EXPECT_TRUE(segunda.disk.read_speed_mbps);
  EXPECT_TRUE(segunda.network.download_speed_mbps);
}

// Two situations in which subtracting disk counters would mislead: volumes that differ between the
// readings, and counters that did not advance. Each must give an unknown with its own reason, not
// a number.
TEST_F(Coletor, VolumeNovoOuDiscoParadoNaoViramTaxa) {
  usar(MaquinaDeTeste().criar());
  coletor_.atualizar_fundo = [](const auto&) {};
  coletor_.sondar_rede = [](const auto&) {};
  collect_telemetry(coletor_);
  pc_.maquina->mudar([](EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    so::Volume pendrive;
    pendrive.raiz = R"(E:\)";
    pendrive.total_bytes = 32ull << 30;
    pendrive.livre_bytes = 30ull << 30;
    // Being removable does not exempt the drive: its arrival alone is enough to discard both the
    // read and the write rate.
    pendrive.removivel = true;
    e.volumes.push_back(pendrive);
    return {};
  });
  const auto com_pendrive = collect_telemetry(coletor_);
  EXPECT_EQ(m(com_pendrive, "storage.read_rate").reason.value_or(""), "a lista de volumes mudou entre as duas leituras");
  EXPECT_EQ(m(com_pendrive, "storage.write_rate").reason.value_or(""), "a lista de volumes mudou entre as duas leituras");

  // No traffic at all between two readings is not a rate of zero.
  coletor_.volumes = so::informacao().volumes();
  // ~0ull >> 1 is 2^63 - 1, well ahead of what the simulated counters reach, so the next reading
  // finds no volume that advanced.
  for (auto& v : coletor_.volumes) v.bytes_lidos = v.bytes_escritos = ~0ull >> 1;
  const auto parado = collect_telemetry(coletor_);
  EXPECT_EQ(m(parado, "storage.read_rate").quality, MetricQuality::UNKNOWN);
  EXPECT_NE(m(parado, "storage.read_rate").reason.value_or("").find("nenhum contador de E/S avançou"), std::string::npos);
}

TEST_F(Coletor, CadaAtualizacaoDeFundoComecaUmaVezEnquantoRoda) {
  usar(MaquinaDeTeste().criar());
  // The lock guards solto and both counters, which the background work and the test share. The
  // callbacks capture these locals by reference, so the work must have finished before the test
  // returns; the calls to esperar_fundo() see to that.
  std::mutex trava;
  std::condition_variable cv;
  bool solto = false;
  int fundos = 0, sondas = 0;
  coletor_.atualizar_fundo = [&](const std::shared_ptr<CacheDaLeituraDeFundo>& cache) {
    {
      std::unique_lock l(trava);
      ++fundos;
      // Holds the refresh in flight until the test releases it. The predicate covers a release
      // that comes before the wait begins, as well as spurious wake-ups.
      cv.wait(l, [&] { return solto; });
    }
    LeituraDeFundo r;
    r.monitor_principal = true;
    r.hz = 144;
    // The instant of storage is what the age is worked out from and what makes this result fresh
    // for the third collection.
    r.guardada_em = so::relogio().monotonico();
    cache->guardar(r);
  };
  coletor_.sondar_rede = [&](const std::shared_ptr<CacheDaSondaDeRede>& cache) {
    {
      std::unique_lock l(trava);
      ++sondas;
      cv.wait(l, [&] { return solto; });
    }
    ResultadoDaSonda r;
    r.guardado_em = so::relogio().monotonico();
    cache->guardar(r);
  };
  // Both collections return while the callbacks are still blocked, which shows that collecting
  // does not wait for the background. Until the first result lands, the keys say that it has not
  // come back yet.
  const auto primeira = collect_telemetry(coletor_);
  const auto segunda = collect_telemetry(coletor_);
  EXPECT_EQ(m(segunda, "display.refresh").reason.value_or(""), "a primeira leitura do modo de vídeo ainda não voltou");
  EXPECT_EQ(m(segunda, "network.jitter").reason.value_or(""), "a primeira medição de rede ainda não voltou");
  {
    std::lock_guard g(trava);
    // Set under the lock so that a waiter cannot check the predicate, miss the change and then
    // sleep through the notification.
    solto = true;
  }
  cv.notify_all();
  esperar_fundo();
  {
    std::lock_guard g(trava);
    // Started by the first collection only; the second found them in flight.
    EXPECT_EQ(fundos, 1);
    EXPECT_EQ(sondas, 1);
  }
  EXPECT_TRUE(coletor_.leitura_de_fundo->copia());
  const auto terceira = collect_telemetry(coletor_);
  EXPECT_EQ(m(terceira, "display.refresh").quality, MetricQuality::MEASURED);
  EXPECT_EQ(*m(terceira, "display.refresh").value, 144.0);
  EXPECT_EQ(m(terceira, "display.refresh").source, "win32");
  EXPECT_TRUE(m(terceira, "display.refresh").age_ms);
  // A refresh wrongly started by the third collection has to finish before the counter is read, or
  // it could go unnoticed.
  esperar_fundo();
  std::lock_guard g(trava);
  EXPECT_EQ(fundos, 1);  // a fresh result is not refreshed again
}

// The refresh a collection starts may land before that collection ends (here it runs at once, on the
// collection's own thread): the answer still comes from the one copy taken, the display and the frames.
TEST_F(Coletor, UmaColetaRespondeDeUmaSoCopiaDoFundo) {
  usar(MaquinaDeTeste().criar());
  // Runs the work inside the call that launches it, so the cache is filled in the middle of the
  // first collection in a repeatable way, without threads.
  coletor_.lancar_em_segundo_plano = [](std::string, std::function<void()> trabalho) { trabalho(); };
  coletor_.atualizar_fundo = [](const std::shared_ptr<CacheDaLeituraDeFundo>& cache) {
    LeituraDeFundo r;
    r.monitor_principal = true;
    r.hz = 144;
    r.medicao = UltimaMedicao{.jogo = "cs2.exe", .quando = base::agora_unix(), .fps = 144};
    r.guardada_em = so::relogio().monotonico();
    cache->guardar(r);
  };
  coletor_.sondar_rede = [](const auto&) {};
  // By the time this returns the cache already holds 144 Hz and 144 fps, yet both keys must answer
  // from the empty copy. Mixing the two would give a display reading from one moment and a frame
  // reading from another. The second collection then sees both values together.
  const auto primeira = collect_telemetry(coletor_);
  EXPECT_EQ(m(primeira, "display.refresh").reason.value_or(""), "a primeira leitura do modo de vídeo ainda não voltou");
  EXPECT_EQ(m(primeira, "fps.average").reason.value_or(""), PADRAO_DOS_QUADROS);
  EXPECT_FALSE(m(primeira, "fps.average").value);
  const auto segunda = collect_telemetry(coletor_);
  EXPECT_EQ(m(segunda, "display.refresh").value, 144.0);
  EXPECT_EQ(m(segunda, "fps.average").value, 144.0);
}

TEST_F(Coletor, UmaAtualizacaoQueFalhaNaoTravaAsSeguintes) {
  usar(MaquinaDeTeste().criar());
  // Atomic because the callback counts on the background thread while the test reads from its own.
  std::atomic<int> tentativas{0};
  coletor_.atualizar_fundo = [&](const auto&) {
    ++tentativas;
    // The exception must neither escape the background work nor leave the flag raised. A flag left
    // up would block later refreshes and keep esperar_fundo() from seeing the work as finished.
    throw std::runtime_error("monitor sumiu");
  };
  coletor_.sondar_rede = [](const auto&) {};
  collect_telemetry(coletor_);
  esperar_fundo();
  EXPECT_FALSE(coletor_.leitura_de_fundo->atualizando);
  const auto p = collect_telemetry(coletor_);
  esperar_fundo();
  // The failure stored nothing, so the second collection found the cache still empty and tried
  // again. The reason shown remains that of a first reading not yet returned.
  EXPECT_EQ(tentativas, 2);
  EXPECT_EQ(m(p, "display.refresh").reason.value_or(""), "a primeira leitura do modo de vídeo ainda não voltou");
}

// ---- Frame keys from the last stored match ----

// The newest measurement reaches the collector through the reader the match history hands in.
TEST(UltimaMedicao, PeloLeitorEntregue) {
  auto pc = so::simulado::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  auto cache = std::make_shared<CacheDaLeituraDeFundo>();
  FontesDaLeituraDeFundo fontes;
  // Called directly, with no collector or thread. Without a reader the refresh still stores its
  // result, which has no match measurement in it.
  atualizar_leitura_de_fundo(cache, fontes);
  ASSERT_TRUE(cache->copia());
  EXPECT_FALSE(cache->copia()->medicao);
  UltimaMedicao u;
  u.jogo = "cs2.exe";
  u.quando = 300;
  // The lambda keeps its own copy of u. The second refresh replaces the earlier result, so the
  // measurement appears without building a new cache.
  fontes.ultima_medicao = [u] { return std::optional<UltimaMedicao>(u); };
  atualizar_leitura_de_fundo(cache, fontes);
  EXPECT_EQ(cache->copia()->medicao, u);
}

// Puts a chosen match measurement straight into the background cache, so the frame keys can be
// tested without files or a running refresh.
class QuadrosDaPartida : public Coletor {
 protected:
  PerformanceMetrics coletar_com(std::optional<UltimaMedicao> medicao) {
    LeituraDeFundo l;
    // Stamped with the current instant so the background reading itself is fresh; the age of the
    // match is controlled separately, through quando.
    l.guardada_em = so::relogio().monotonico();
    l.monitor_principal = true;
    l.hz = 60;
    l.medicao = std::move(medicao);
    coletor_.leitura_de_fundo->guardar(l);
    coletor_.atualizar_fundo = [](const auto&) {};
    coletor_.sondar_rede = [](const auto&) {};
    return collect_telemetry(coletor_);
  }
  // A measurement one minute old, complete enough for the main keys. The GPU usage, the
  // percentiles and the 0.1% low are left out on purpose of the reasons checked below, and 5
  // stutters are too few for a proportion. Tests change single fields from here.
  UltimaMedicao recente() {
    UltimaMedicao m;
    m.jogo = "cs2.exe";
    m.quando = base::agora_unix() - 60;
    m.fps = 144;
    m.low_1pct = 98.5;
    m.engasgos_por_minuto = 2.5;
    m.confiavel = true;
    m.frametime_medio_ms = 6.9;
    m.cpu_uso_pct = 41.0;
    m.trancos_medidos = 5;
    m.trancos_com_disco_pct = 40;
    return m;
  }
};

TEST_F(QuadrosDaPartida, CadaChaveDizQuemMediuOsQuadros) {
  usar(MaquinaDeTeste().criar());
  for (bool por_presentmon : {false, true}) {
    SCOPED_TRACE(por_presentmon);
    UltimaMedicao u = recente();
    // The flag changes the source of the frame keys alone: the processor usage during the match
    // still comes from "pdh" in both rounds.
    u.por_presentmon = por_presentmon;
    const auto p = coletar_com(u);
    const std::string fonte = por_presentmon ? "presentmon" : "etw";
    const Metric& fps = m(p, "fps.average");
    EXPECT_EQ(fps.value, 144.0);
    EXPECT_EQ(fps.quality, MetricQuality::ESTIMATED);
    EXPECT_EQ(fps.source, fonte);
    EXPECT_EQ(fps.reason.value_or(""), "medido em cs2.exe durante a partida");
    ASSERT_TRUE(fps.age_ms);
    // The measurement is stamped 60 seconds back, so its age is at least 60,000 ms; a lower bound
    // tolerates the time the collection takes.
    EXPECT_GE(*fps.age_ms, 60'000u);
    EXPECT_EQ(m(p, "frametime.mean").source, fonte);
    EXPECT_EQ(m(p, "frametime.stutters_per_minute").reason.value_or(""), "quadros acima do dobro da mediana em cs2.exe");
    EXPECT_EQ(m(p, "match.cpu_usage").source, "pdh");
    EXPECT_EQ(m(p, "match.cpu_usage").reason.value_or(""), "medido durante a partida em cs2.exe");
    // The processor usage exists and the GPU usage does not, and each key answers for its own
    // field: one missing value does not discard the rest of the match.
    EXPECT_EQ(m(p, "match.gpu_usage").reason.value_or(""),
              "esta medição é de uma versão anterior, que não guardava o contexto");
    EXPECT_EQ(m(p, "frametime.p95").reason.value_or(""),
              "esta medição é de uma versão anterior, que não guardava a distribuição");
    EXPECT_EQ(m(p, "frametime.stutters_with_disk").reason.value_or(""), "só 5 trancos na partida: poucos para uma proporção");
    EXPECT_EQ(m(p, "fps.low_01pct").reason.value_or(""), PADRAO_DOS_QUADROS);
    // The chain names the source too.
    EXPECT_EQ(p.latencia.parcelas[1].origem, "frametime.mean, por " + fonte);
  }
}

// Three ways for a measurement to fall short, each with its own effect: too old drops the frame
// values, too short drops the tail of the distribution, and absent says that nothing is stored.
TEST_F(QuadrosDaPartida, MedicaoVelhaCurtaOuAusente) {
  usar(MaquinaDeTeste().criar());
  UltimaMedicao velha = recente();
  // 31 * 60 is 1860 seconds, which the reason reports as 31 minutes. The two fps keys name that
  // age, while frametime.mean falls back to the general reason.
  velha.quando = base::agora_unix() - 31 * 60;
  auto p = coletar_com(velha);
  EXPECT_EQ(m(p, "fps.average").reason.value_or(""), "a última medição de quadros é de 31 min atrás, em cs2.exe");
  EXPECT_EQ(m(p, "fps.low_1pct").reason.value_or(""), "a última medição de quadros é de 31 min atrás, em cs2.exe");
  EXPECT_EQ(m(p, "frametime.mean").reason.value_or(""), PADRAO_DOS_QUADROS);

  UltimaMedicao curta = recente();
  // An unreliable sample loses the 1% low but keeps its average, which a short sample can still
  // support. The disk proportion does not depend on this flag: 12 stutters are enough where 5 were
  // not.
  curta.confiavel = false;
  curta.trancos_medidos = 12;
  curta.trancos_com_disco_pct = 75;
  p = coletar_com(curta);
  EXPECT_EQ(m(p, "fps.low_1pct").reason.value_or(""),
            "a amostra foi curta demais para a cauda da distribuição significar algo");
  EXPECT_EQ(m(p, "fps.average").quality, MetricQuality::ESTIMATED);
  EXPECT_EQ(m(p, "frametime.stutters_with_disk").value, 75.0);
  EXPECT_EQ(m(p, "frametime.stutters_with_disk").source, "etw+pdh");
  EXPECT_EQ(m(p, "frametime.stutters_with_disk").reason.value_or(""), "12 trancos cruzados com o disco em cs2.exe");

  p = coletar_com(std::nullopt);
  EXPECT_EQ(m(p, "fps.average").reason.value_or(""), "ainda não há medição de quadros guardada nesta máquina");
  // The display mode comes from the same cached reading, so a missing match must not take it away.
  EXPECT_EQ(m(p, "display.refresh").value, 60.0);
}

// Runs the whole path with the real refresh: a file on the simulated disk, the match history's
// reader, the background cache and then the metrics.
TEST_F(QuadrosDaPartida, ARecargaDeVerdadeLeOArquivoDeMedicoes) {
  usar(MaquinaDeTeste().criar());
  // The reader the start-up hands in: the match history's own.
  coletor_.fontes_do_fundo.ultima_medicao = partida::ultima_medicao_para_o_coletor;
  const std::string pasta = base::obter_pasta_de_dados();
  // The folder has to exist before the file is written, and failing here separates a set-up
  // problem from a wrong reading.
  ASSERT_TRUE(so::arquivos().criar_pastas(pasta));
  partida::MedicaoAutomatica medida;
  medida.jogo = "cs2.exe";
  medida.quando = base::agora_unix() - 120;
  medida.fps = 144;
  medida.low_1pct = 98.5;
  medida.segundos = 20;
  medida.confiavel = true;
  medida.frametime_medio_ms = 6.9;
  // Having a summary at all is what marks the frames as coming from PresentMon; its contents are
  // left at their defaults.
  medida.presentmon = medicao::Resumo{};
  ASSERT_TRUE(so::arquivos().escrever(base::juntar_caminho(pasta, "medicoes.json"), partida::serializar_medicao_automatica({medida})));
  // This first collection only starts the reload. After the wait, the second one answers from what
  // the reload stored.
  collect_telemetry(coletor_);
  esperar_fundo();
  const auto p = collect_telemetry(coletor_);
  EXPECT_EQ(m(p, "fps.average").source, "presentmon");
  // The file names the executable, yet the reason shows the game's title. Measurements put
  // straight into the cache keep "cs2.exe", so the name is resolved before it gets there.
  EXPECT_EQ(m(p, "fps.average").reason.value_or(""), "medido em Counter-Strike 2 durante a partida");
  EXPECT_EQ(m(p, "display.refresh").value, 165.0);  // the desktop's primary monitor
}

// ---- Network quality from the probe ----

TEST_F(Coletor, AQualidadeDaRedeVemDaSonda) {
  usar(MaquinaDeTeste().criar());
  coletor_.atualizar_fundo = [](const auto&) {};
  coletor_.sondar_rede = [](const auto&) {};
  // Takes the result by value and backdates its storage instant, so a case can pick any age
  // without waiting and without altering the caller's copy.
  auto com_sonda = [&](ResultadoDaSonda r, so::Duracao idade) {
    r.guardado_em = so::relogio().monotonico() - idade;
    coletor_.sonda_de_rede->guardar(r);
    return collect_telemetry(coletor_);
  };
  ResultadoDaSonda r;
  r.alvo = "203.0.113.7";
  r.latencia_ms = 23.5;
  // 20 sent and 2 lost: 2 / 20 gives the 10% expected below. Jitter is left unset and must explain
  // itself, even though the latency and the loss have values.
  r.perda = PerdaContada{20, 2};
  auto p = com_sonda(r, std::chrono::seconds(5));
  EXPECT_EQ(m(p, "network.packet_loss").value, 10.0);
  EXPECT_EQ(m(p, "network.packet_loss").quality, MetricQuality::ESTIMATED);
  EXPECT_EQ(m(p, "network.packet_loss").reason.value_or(""), "2 de 20 pacotes contra 203.0.113.7");
  EXPECT_EQ(m(p, "network.latency").reason.value_or(""), "medido contra 203.0.113.7");
  EXPECT_EQ(m(p, "network.jitter").reason.value_or(""), "não houve resposta suficiente para este número");

  struct Caso {
    PerdaDaSonda perda;
    std::string motivo;
  };
  // Zero packets sent must not become 0 / 0 or a clean 0%, so it shares the reason of a probe that
  // sent nothing. The last two cases are servers whose silence does not prove loss, and each says
  // why.
  for (const auto& c : {Caso{PerdaContada{0, 0}, "nenhum pacote saiu: não é 0% de perda nem 100%, é ausência de dado"},
                        Caso{NadaEnviado{}, "nenhum pacote saiu: não é 0% de perda nem 100%, é ausência de dado"},
                        Caso{DescartaPingAceitaPorta{},
                             "o servidor descarta ping mas aceita conexão na porta do jogo: não dá para saber se houve "
                             "perda real"},
                        Caso{LimitaPing{}, "o servidor limita a taxa de ping: não dá para saber se houve perda real"}}) {
    r.perda = c.perda;
    p = com_sonda(r, std::chrono::seconds(5));
    EXPECT_EQ(m(p, "network.packet_loss").reason.value_or(""), c.motivo);
  }

  // 301 seconds is just past five minutes and is reported as 5 min. The result still carries the
  // rate-limit case from the loop, so this also shows that staleness answers before the reason
  // specific to loss.
  p = com_sonda(r, std::chrono::seconds(301));
  for (auto chave : {"network.latency", "network.jitter", "network.packet_loss"})
    EXPECT_EQ(m(p, chave).reason.value_or(""), "a última medição de rede tem 5 min: o servidor ou a rota podem ter mudado")
        << chave;
}

// ---- Latency chain ----

TEST(CadeiaDeLatencia, QuadroContraCicloDaTela) {
  // Fills in only the two stages that the chain can take from metrics here, the frame time and the
  // screen's refresh, and leaves the others without a value.
  auto com = [](double quadro_ms, double hz) {
    Telemetry t = nova_telemetria(1, std::nullopt);
    t.metrics["frametime.mean"] = metrica_estimada(quadro_ms, MetricUnit::milliseconds, "etw", "medido em x");
    t.metrics["display.refresh"] = metrica_medida(hz, MetricUnit::hertz, "win32");
    return montar_cadeia_de_latencia(t);
  };
  const auto c = com(6.9, 60);
  // The chain keeps all five stages even when just two have values, so the gaps stay visible
  // instead of disappearing from the list.
  ASSERT_EQ(c.parcelas.size(), 5u);
  EXPECT_EQ(c.parcelas[1].etapa, EtapaDaLatencia::JogoEPlaca);
  EXPECT_EQ(c.parcelas[1].ms, 6.9);
  EXPECT_EQ(c.parcelas[1].qualidade, MetricQuality::ESTIMATED);
  EXPECT_EQ(c.parcelas[1].origem, "frametime.mean, por etw");
  // One cycle at 60 Hz lasts 1000 / 60 = 16.667 ms. The floor adds up the known stages, 6.9 +
  // 16.667 = 23.567 ms, and is a minimum because the unknown ones contribute nothing.
  EXPECT_NEAR(*c.parcelas[3].ms, 16.667, 1e-3);
  EXPECT_NEAR(*c.piso_ms, 23.567, 1e-3);
  EXPECT_EQ(c.etapas_com_valor, 2u);
  EXPECT_EQ(c.etapas_totais, 5u);
  EXPECT_EQ(c.parcelas[0].qualidade, MetricQuality::UNKNOWN);
  ASSERT_EQ(c.observacoes.size(), 1u);
  EXPECT_EQ(c.observacoes[0],
            "A máquina desenha um quadro em 6,9 ms e a tela leva até 16,7 ms para mostrá-lo. Nesta parte da corrente "
            "quem manda é a tela: mais quadros por segundo não encurtam essa espera.");
  // 15.5 ms against a cycle of 16.667 ms is too close to blame either side, so no remark is made.
  // At 25 ms against 1000 / 144 = 6.9 ms the machine is clearly the slower one and the remark
  // turns round.
  EXPECT_TRUE(com(15.5, 60).observacoes.empty());
  const auto lenta = com(25, 144);
  ASSERT_EQ(lenta.observacoes.size(), 1u);
  // rfind with position 0 can match only at the start, so this checks the opening of the sentence
  // and leaves the rest free.
  EXPECT_EQ(lenta.observacoes[0].rfind("A tela está pronta a cada 6,9 ms e a máquina entrega um quadro a cada 25,0 ms.", 0), 0u);

  const auto vazia = montar_cadeia_de_latencia(nova_telemetria(1, std::nullopt));
  // With no stage known the floor is absent, not zero, since a zero would read as a chain without
  // delay.
  EXPECT_FALSE(vazia.piso_ms);
  EXPECT_EQ(vazia.etapas_com_valor, 0u);
}

// ---- The monitor's command ----

TEST_F(Coletor, OComandoDeMetricasRespondeORegistroInteiro) {
  usar(MaquinaDeTeste().processo("cs2.exe").criar());
  app::AppState estado;
  // The command works on the collector inside the application state, not on the fixture's. usar()
  // is still needed, because it installs the platform that this collector reads.
  estado.coletor.valor = novo_coletor_de_metricas();
  estado.coletor.valor.atualizar_fundo = [](const auto&) {};
  estado.coletor.valor.sondar_rede = [](const auto&) {};
  const app::LinhaDeComando* linha = app::tabela_de_comandos().achar("get_performance_metrics");
  ASSERT_NE(linha, nullptr);
  EXPECT_EQ(linha->entradas, std::vector<std::string>{"AppState"});
  const nlohmann::json args = nlohmann::json::object();
  app::ArgumentosDoComando argumentos("get_performance_metrics", args);
  app::ContextoDoComando ctx{estado, nullptr, argumentos, *estado.execucao};
  auto r = linha->tratador(ctx);
  ASSERT_TRUE(r) << r.error();
  std::vector<std::string> chaves;
  for (auto& [k, v] : r->items()) chaves.push_back(k);
  // The keys are compared as a list, so their order is part of the answer. It is not alphabetical,
  // which means the result must keep insertion order.
  EXPECT_EQ(chaves, (std::vector<std::string>{"timestamp", "cpu", "ram", "gpu", "disk", "network", "uptime_hours",
                                              "telemetry", "gargalo", "vram", "latencia"}));
  // Figures that are not available are written as null and their keys stay, so a reader of the
  // answer finds the same shape on any machine.
  EXPECT_TRUE((*r)["gpu"].is_null());
  EXPECT_TRUE((*r)["ram"]["cached_gb"].is_null());
  EXPECT_EQ((*r)["telemetry"]["metrics"].size(), 51u + logicos());
  EXPECT_EQ((*r)["latencia"]["parcelas"].size(), 5u);
  EXPECT_EQ((*r)["gargalo"]["classes_totais"], 14);
  // 32-bit figures are written in their shortest form.
  const std::string texto = json::escrever_json_compacto(*r);
  EXPECT_NE(texto.find(R"("cpu":{"overall":)"), std::string::npos);
  // Widened to double, 0.1f would print as 0.10000000149011612. numero_f32 must bring it back to
  // 0.1, while 12.5 is exact in both widths and does not change.
  EXPECT_EQ(json::escrever_json_compacto(nlohmann::ordered_json{{"x", numero_f32(0.1f)}, {"y", numero_f32(12.5f)}}),
            R"({"x":0.1,"y":12.5})");
  // A single sample shows that the command collected once, and on the state's own collector, so
  // its history carries over to the next call.
  EXPECT_EQ(estado.coletor.valor.historico_do_processador.size(), 1u);
}

}  // namespace
}  // namespace quelmo::medicao
