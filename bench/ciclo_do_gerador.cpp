// One cycle of the generator's loop on the recording card (a real frame taken in, motion estimated, a
// generated and a real frame presented, with or without the own cursor drawn over them): microseconds
// and heap allocations per cycle once running.
// Then the capture stand-in's picture of a 1080p and a 1440p game (8-bit, and FP16 for an HDR desktop)
// against memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "gerador/gpu_do_gerador.hpp"
#include "gerador/programa_de_geracao.hpp"
#include "so/plataforma.hpp"
#include "simulado/quadros/captura_simulada.hpp"
#include "simulado/quadros/cena.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/quadros/placa_gravadora.hpp"

#include "contar_alocacoes.hpp"

namespace {

namespace so = quelmo::so;
namespace g = quelmo::gerador;

void BM_CicloNaPlacaGravadora(benchmark::State& st) {
  const auto w = static_cast<std::uint32_t>(st.range(0)), h = static_cast<std::uint32_t>(st.range(1));
  // The card's passes read the clock and log through the platform.
  auto pc = so::simulado::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  auto placa = std::make_shared<so::simulado::PlacaGravadora>();
  placa->limite_de_operacoes = 4096;
  auto criada = g::GpuDoGerador::criar(placa, g::programa_de_geracao());
  if (!criada || !(*criada)->preparar(w, h, false, 0)) {
    st.SkipWithError("o gerador não se preparou");
    return;
  }
  g::GpuDoGerador& gpu = **criada;
  const auto captura = *placa->criar_textura({.largura = w, .altura = h}, {}, "captura");
  const auto bb = *placa->criar_textura({.largura = w, .altura = h}, {}, "back buffer");
  g::JanelaDeApresentacao janela{.back_buffer = {bb, w, h}, .apresentar = [](std::uint32_t) {}};
  if (st.range(2)) {
    if (!gpu.subir_forma_do_cursor(std::vector<std::uint8_t>(32 * 32 * 4, 200), 32, 32)) {
      st.SkipWithError("a forma do cursor não subiu");
      return;
    }
    janela.cursor_visivel = true;
    janela.cursor = {100, 100, 48, 48};
  }
  const g::Retangulo area{0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
  const auto ciclo = [&] {
    gpu.receber_quadro_real(captura, area);
    gpu.estimar_movimento();
    gpu.apresentar_quadro(janela, true, 0.5f, nullptr);
    gpu.apresentar_quadro(janela, false, 0, nullptr);
  };
  for (int i = 0; i < 8200; ++i) ciclo();  // past the record's first trim
  const std::uint64_t antes = alocacoes.load();
  for (auto _ : st) ciclo();
  st.counters["alocacoes_por_ciclo"] =
      static_cast<double>(alocacoes.load() - antes) / static_cast<double>(std::max<std::int64_t>(st.iterations(), 1));
}
BENCHMARK(BM_CicloNaPlacaGravadora)
    ->ArgNames({"largura", "altura", "cursor"})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({2560, 1440, 0})
    ->Args({2560, 1440, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_MemcpyDoQuadro(benchmark::State& st) {
  const std::size_t n = static_cast<std::size_t>(st.range(0)) * static_cast<std::size_t>(st.range(1)) *
                        static_cast<std::size_t>(st.range(2));
  std::vector<std::byte> a(n, std::byte{1}), b(n);
  for (auto _ : st) {
    std::memcpy(b.data(), a.data(), n);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * n));
}
BENCHMARK(BM_MemcpyDoQuadro)
    ->ArgNames({"largura", "altura", "bytes"})
    ->Args({1920, 1080, 4})
    ->Args({2560, 1440, 4})
    ->Args({1920, 1080, 8})
    ->Args({2560, 1440, 8});

// The stand-in's own work for a captured frame of a game with a picture: drawing it into the desktop.
void BM_QuadroDaCena(benchmark::State& st) {
  const auto w = static_cast<std::uint32_t>(st.range(0)), h = static_cast<std::uint32_t>(st.range(1));
  const so::simulado::Cena cena(*so::simulado::cena_pelo_nome("panoramica"), w, h);
  std::vector<std::uint8_t> destino(std::size_t{w} * h * 4);
  double s = 0;
  for (auto _ : st) {
    cena.desenhar(s, destino.data(), std::size_t{w} * 4);
    s += 1.0 / 60;
    benchmark::DoNotOptimize(destino.data());
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * destino.size()));
}
BENCHMARK(BM_QuadroDaCena)->Args({1920, 1080})->Args({2560, 1440});

// The same on an HDR desktop: the picture drawn, then turned into FP16 linear light (8 bytes a pixel;
// compare with memcpy's 8-byte rows).
void BM_QuadroDaCenaFp16(benchmark::State& st) {
  const auto w = static_cast<std::uint32_t>(st.range(0)), h = static_cast<std::uint32_t>(st.range(1));
  const so::simulado::Cena cena(*so::simulado::cena_pelo_nome("panoramica"), w, h);
  std::vector<std::uint8_t> destino(std::size_t{w} * h * 4);
  std::vector<std::uint16_t> meias(destino.size());
  double s = 0;
  for (auto _ : st) {
    cena.desenhar(s, destino.data(), std::size_t{w} * 4);
    so::simulado::para_fp16_linear(destino, meias);
    s += 1.0 / 60;
    benchmark::DoNotOptimize(meias.data());
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * meias.size() * 2));
}
BENCHMARK(BM_QuadroDaCenaFp16)->Args({1920, 1080})->Args({2560, 1440});

}  // namespace
