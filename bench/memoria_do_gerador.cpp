// The generator's resident memory round after round on the Vulkan card (a CPU rasteriser here, so its
// images live in this process): one round is a real frame checked for a repeat and taken in, motion
// estimated, a generated and a real frame presented (in scale mode upscaled, with the comparison served
// by the card's read-back into kept images), and the presented frame read back. Each round's VmRSS and
// VmHWM are printed beside the first round's, with the bytes of the generator's own images on the card
// (imagens_MB); after the first round nothing should grow (cresceu_MB).
// RODADAS=<n> in the environment changes the number of rounds (100).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "frame_boost/escala.hpp"
#include "gerador/gpu_do_gerador.hpp"
#include "quadro_de_ruido.hpp"
#include "gerador/programa_de_geracao.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/vulkan/placa_vulkan.hpp"

namespace {

namespace so = quelmo::so;
namespace g = quelmo::gerador;

constexpr double MB = 1024.0 * 1024.0;

struct Residente {
  double rss_mb = 0, hwm_mb = 0;
};

Residente residente() {
  Residente r;
  std::ifstream f("/proc/self/status");
  std::string linha;
  while (std::getline(f, linha)) {
    const auto kb = [&] { return std::strtod(linha.c_str() + 6, nullptr) / 1024.0; };
    if (linha.starts_with("VmRSS:")) r.rss_mb = kb();
    if (linha.starts_with("VmHWM:")) r.hwm_mb = kb();
  }
  return r;
}

int rodadas() {
  const char* n = std::getenv("RODADAS");
  const int v = n ? std::atoi(n) : 0;
  return v > 0 ? v : 100;
}

using quelmo::bench::quadro_de_ruido;

void BM_MemoriaPorRodada(benchmark::State& st) {
  const auto w = static_cast<std::uint32_t>(st.range(0)), h = static_cast<std::uint32_t>(st.range(1));
  const bool escala = st.range(2) != 0;
  // In scale mode the game is two thirds of the window and the comparison is asked for every round.
  const std::uint32_t jw = escala ? w * 2 / 3 : w, jh = escala ? h * 2 / 3 : h;
  auto pc = so::simulado::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  const Residente antes = residente();
  auto aberta = so::vulkan::abrir_placa_vulkan();
  if (!aberta) {
    st.SkipWithError(aberta.error().c_str());
    return;
  }
  std::shared_ptr<so::DispositivoDaPlaca> placa = std::move(*aberta);
  auto criado = g::GpuDoGerador::criar(placa, g::programa_de_geracao());
  if (!criado || !(*criado)->preparar(jw, jh, false, 0) || (escala && !(*criado)->preparar_a_escala(w, h))) {
    st.SkipWithError("o gerador não nasceu");
    return;
  }
  g::GpuDoGerador& gpu = **criado;
  std::vector<so::IdDaPlaca> capturas;
  for (int k = 0; k < 2; ++k) {
    const auto b = quadro_de_ruido(w, h, k);
    capturas.push_back(*placa->criar_textura({.largura = w, .altura = h}, std::as_bytes(std::span(b)), "captura"));
  }
  const g::Textura bb{*placa->criar_textura({.largura = w, .altura = h}, {}, "back buffer"), w, h};
  g::JanelaDeApresentacao janela;
  janela.back_buffer = bb;
  janela.apresentar = [](std::uint32_t) {};
  if (escala) {
    janela.escala = true;
    janela.encaixe = {0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
  }
  const g::Retangulo area{0, 0, static_cast<std::int32_t>(jw), static_cast<std::int32_t>(jh)};
  auto& comparacao = quelmo::frame_boost::comparacao_da_escala();
  g::Pixels lido;
  std::uint64_t iguais = 0;
  int k = 0;
  const auto rodada = [&] {
    const auto captura = capturas[k++ % 2];
    if (!gpu.quadro_repetido(captura, area, iguais)) {
      gpu.receber_quadro_real(captura, area);
      gpu.estimar_movimento();
    }
    gpu.apresentar_quadro(janela, true, 0.5f, nullptr);
    if (escala) comparacao.pedir();
    gpu.apresentar_quadro(janela, false, 0, nullptr);
    benchmark::DoNotOptimize(gpu.ler_textura_para_bgra(bb, so::FormatoDaPlaca::Bgra8, 1.0f, lido));
  };
  // One real frame before the rounds, so the first round already runs every pass.
  gpu.receber_quadro_real(capturas[1], area);
  Residente primeira, ultima;
  int n = 0;
  for (auto _ : st) {
    rodada();
    ultima = residente();
    if (n++ == 0) primeira = ultima;
    std::printf("%ux%u%s rodada %3d  VmRSS %7.1f MB (primeira %7.1f, %+6.1f)  VmHWM %7.1f MB  imagens %6.1f MB\n",
                w, h, escala ? " escala" : "", n, ultima.rss_mb, primeira.rss_mb, ultima.rss_mb - primeira.rss_mb,
                ultima.hwm_mb, static_cast<double>(gpu.bytes_na_placa()) / MB);
    std::fflush(stdout);
  }
  if (escala && !comparacao.tomar()) st.SkipWithError("a comparação não chegou");
  st.counters["antes_MB"] = antes.rss_mb;
  st.counters["primeira_MB"] = primeira.rss_mb;
  st.counters["ultima_MB"] = ultima.rss_mb;
  st.counters["cresceu_MB"] = ultima.rss_mb - primeira.rss_mb;
  st.counters["pico_MB"] = ultima.hwm_mb;
  st.counters["imagens_MB"] = static_cast<double>(gpu.bytes_na_placa()) / MB;
}
BENCHMARK(BM_MemoriaPorRodada)
    ->ArgNames({"largura", "altura", "escala"})
    ->Args({1920, 1080, 0})
    ->Args({2560, 1440, 0})
    ->Args({1920, 1080, 1})
    ->Args({2560, 1440, 1})
    ->Iterations(rodadas())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
