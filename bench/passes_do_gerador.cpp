// The generator's GPU work per real frame (intake and motion), per generated frame and per real present,
// on the Vulkan device the loader offers (a CPU rasteriser here), SDR, default switches, 1080p and 1440p.
// memcpy bandwidth is measured first: it is the floor the pure-copy passes are judged against.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gerador/gpu_do_gerador.hpp"
#include "gerador/programa_de_geracao.hpp"
#include "so/plataforma.hpp"
#include "so/simulado/maquina_de_teste.hpp"
#include "so/vulkan/placa_vulkan.hpp"

namespace {

namespace so = quelmo::so;
namespace g = quelmo::gerador;

void BM_Memcpy(benchmark::State& st) {
  const std::size_t n = 1920 * 1080 * 4;
  std::vector<std::byte> a(n, std::byte{1}), b(n);
  for (auto _ : st) {
    std::memcpy(b.data(), a.data(), n);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * n));
}
BENCHMARK(BM_Memcpy);

// Noise over two scales, panned 6 px a frame.
std::vector<std::uint8_t> quadro(std::uint32_t w, std::uint32_t h, int k) {
  std::vector<std::uint8_t> b(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const double v = 0.5 + 0.3 * std::sin((x - 6.0 * k) * 0.037 + std::sin(y * 0.021) * 3) +
                       0.15 * std::sin((x - 6.0 * k) * 0.19 + y * 0.23);
      const auto c = static_cast<std::uint8_t>(std::clamp(v, 0.0, 1.0) * 255);
      auto* p = b.data() + (std::size_t{y} * w + x) * 4;
      p[0] = c, p[1] = static_cast<std::uint8_t>(c / 2 + 40), p[2] = static_cast<std::uint8_t>(255 - c), p[3] = 255;
    }
  return b;
}

enum class Medida { RealComMovimento, Gerado, RealApresentado };

void BM_Passes(benchmark::State& st, Medida medida) {
  const auto w = static_cast<std::uint32_t>(st.range(0)), h = static_cast<std::uint32_t>(st.range(1));
  auto pc = so::simulado::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  auto aberta = so::vulkan::abrir_placa_vulkan();
  if (!aberta) {
    st.SkipWithError(aberta.error().c_str());
    return;
  }
  std::shared_ptr<so::DispositivoDaPlaca> placa(std::move(*aberta));
  auto gpu = g::GpuDoGerador::criar(placa, g::programa_de_geracao());
  if (!gpu || !(*gpu)->preparar(w, h, false, 0)) {
    st.SkipWithError("o gerador não nasceu");
    return;
  }
  std::vector<so::IdDaPlaca> capturas;
  for (int k = 0; k < 2; ++k) {
    const auto b = quadro(w, h, k);
    capturas.push_back(*placa->criar_textura({.largura = w, .altura = h}, std::as_bytes(std::span(b)), "captura"));
  }
  const g::Textura alvo{*placa->criar_textura({.largura = w, .altura = h}, {}, "tela"), w, h};
  const auto um = *placa->criar_textura({.largura = 1, .altura = 1, .alvo = false, .leitura = true}, {}, "espera");
  const g::Retangulo area{0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
  // The read of one texel waits for everything recorded before it.
  const auto esperar = [&] {
    placa->copiar(alvo.id, {0, 0, 1, 1}, um);
    benchmark::DoNotOptimize(placa->ler(um));
  };
  (*gpu)->receber_quadro_real(capturas[0], area);
  (*gpu)->receber_quadro_real(capturas[1], area);
  (*gpu)->estimar_movimento();
  esperar();
  int k = 0;
  for (auto _ : st) {
    switch (medida) {
      case Medida::RealComMovimento:
        (*gpu)->receber_quadro_real(capturas[k++ % 2], area);
        (*gpu)->estimar_movimento();
        break;
      case Medida::Gerado: (*gpu)->compor_quadro(alvo, w, h, true, 0.5f); break;
      case Medida::RealApresentado: (*gpu)->compor_quadro(alvo, w, h, false, 0); break;
    }
    esperar();
  }
  st.counters["texturas"] = static_cast<double>((*gpu)->texturas_preparadas());
}

BENCHMARK_CAPTURE(BM_Passes, real_com_movimento, Medida::RealComMovimento)
    ->Args({1920, 1080})
    ->Args({2560, 1440})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Passes, gerado, Medida::Gerado)
    ->Args({1920, 1080})
    ->Args({2560, 1440})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Passes, real_apresentado, Medida::RealApresentado)
    ->Args({1920, 1080})
    ->Args({2560, 1440})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
