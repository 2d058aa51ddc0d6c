// The live diagnosis's costs: the stutter analysis and the window's snapshot after a minute of frames,
// one tick of the window (a counter sample and a sensor read) over the simulated PC, and grouping a
// full process table for the busiest programs.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "medicao/amostrador_gpu.hpp"
#include "medicao/contadores_ao_vivo.hpp"
#include "monitor/diagnostico_ao_vivo.hpp"
#include "monitor/processos_ocupados.hpp"
#include "monitor/travadas_ao_vivo.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/plataforma.hpp"

namespace {

namespace sim = quelmo::so::simulado;
namespace medicao = quelmo::medicao;
namespace monitor = quelmo::monitor;
namespace so = quelmo::so;

// 30,000 frames of about 2 ms with every tenth a 40 ms stutter; 120 samples 500 ms apart, three
// busy programs each, the disk slow in a few.
void BM_TravadasERetrato(benchmark::State& st) {
  std::vector<double> tempos;
  tempos.reserve(30'000);
  for (int i = 0; i < 30'000; ++i) tempos.push_back(i % 10 == 9 ? 40.0 : 2.0 + 0.01 * (i % 7));
  std::vector<medicao::AmostraDeContadores> amostras(120);
  for (std::size_t i = 0; i < amostras.size(); ++i) {
    auto& a = amostras[i];
    a.instante_ms = 500 * (i + 1);
    a.cpu_total_pct = 40;
    a.cpu_nucleo_max_pct = 70 + static_cast<double>(i % 30);
    a.uso_por_nucleo = std::vector<double>(16, 35.0);
    a.disco_latencia_ms = i % 17 == 0 ? 40.0 : 0.8;
    a.paginas_lidas_s = 10;
    a.vram_usada_mb = 6000;
    a.vram_compartilhada_mb = 300;
    a.limite_flags = 0;
    a.processos = {{"Discord.exe", 0.02 + 0.01 * static_cast<double>(i % 5)},
                   {fmt::format("programa{}.exe", i % 9), 0.09},
                   {"chrome.exe", 0.01}};
  }
  monitor::LeiturasDaJanela l;
  l.placa = medicao::PlacaMonitorada{"Placa", "0x00000000_0x0000c5f1", 8192};
  l.memoria_total_mb = 32768;
  std::size_t travadas = 0;
  for (auto _ : st) {
    const auto a = monitor::analisar_travadas(tempos, amostras, 300, true, 8192);
    l.travadas_com_disco_pct = a.com_disco_pct;
    const auto t = monitor::telemetria_da_janela(amostras, l);
    benchmark::DoNotOptimize(medicao::avaliar_gargalos(t, medicao::avaliar_transbordo_de_vram(t.metrics, {})));
    travadas = a.travadas.size();
  }
  st.counters["travadas"] = static_cast<double>(travadas);
}
BENCHMARK(BM_TravadasERetrato)->Unit(benchmark::kMicrosecond);

// One tick of the window without its 500 ms pause.
void BM_UmaBatidaDaJanela(benchmark::State& st) {
  auto pc = sim::MaquinaDeTeste("desktop-gamer").fator_do_relogio(1e6).processo("cs2.exe", R"(D:\Jogos\cs2\cs2.exe)").criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  auto c = medicao::abrir_contadores();
  if (!c) {
    st.SkipWithError("contadores");
    return;
  }
  for (auto _ : st) {
    benchmark::DoNotOptimize(medicao::amostrar_contadores(*c));
    benchmark::DoNotOptimize(medicao::read_nvml_sensors(true));
  }
  medicao::fechar_contadores(*c);
}
BENCHMARK(BM_UmaBatidaDaJanela)->Unit(benchmark::kMicrosecond);

void BM_AgruparQuinhentosProcessos(benchmark::State& st) {
  quelmo::medicao::TabelaDeProcessos t;
  for (std::uint32_t i = 0; i < 500; ++i) {
    quelmo::medicao::TabelaDeProcessos::Linha l;
    l.processo.pid = 1000 + 4 * i;
    l.processo.nome = fmt::format("programa{}.exe", i % 180);
    l.processo.memoria_bytes = (20ull + i) << 20;
    l.cpu_de_um_pct = static_cast<double>(i % 13);
    t.linhas.push_back(std::move(l));
  }
  const std::set<std::string> inicio = {"programa1.exe", "programa7.exe"};
  for (auto _ : st) benchmark::DoNotOptimize(monitor::agrupar_processos_ocupados(t, 16, inicio));
}
BENCHMARK(BM_AgruparQuinhentosProcessos)->Unit(benchmark::kMicrosecond);

}  // namespace
