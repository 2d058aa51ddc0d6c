// The generator's GPU work per real frame (intake and motion), per generated frame and per real present,
// on the Vulkan device the loader offers (a CPU rasteriser here), SDR, default switches, 1080p and 1440p.
// memcpy bandwidth is measured first: it is the floor the pure-copy passes are judged against.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <cstring>
#include <vector>

#include "gerador/gpu_do_gerador.hpp"
#include "quadro_de_ruido.hpp"
#include "gerador/programa_de_geracao.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/vulkan/placa_vulkan.hpp"

namespace {

namespace so = quelmo::so;
namespace g = quelmo::gerador;

void BM_Memcpy(benchmark::State& st) {
  // One 1080p image at four bytes a pixel: 8,294,400 bytes.
  const std::size_t n = 1920 * 1080 * 4;
  // Both buffers are filled here, so first-touch page faults fall outside the timed loop.
  std::vector<std::byte> a(n, std::byte{1}), b(n);
  for (auto _ : st) {
    std::memcpy(b.data(), a.data(), n);
    benchmark::DoNotOptimize(b.data());
    // With the pointer escaped above, this makes the compiler treat the copied bytes as read, so
    // it can't drop the memcpy.
    benchmark::ClobberMemory();
  }
  // Counts each byte once, though a copy both reads and writes it.
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * n));
}
BENCHMARK(BM_Memcpy);

// The test machine's platform for the run's life, the Vulkan card and the generator on it; a failure skips the run.
struct Bancada {
  // Members die in reverse order: the generator first, then this reference to the card, then the
  // guard, and the machine last.
  so::simulado::MaquinaPronta pc = so::simulado::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda{pc.plataforma};
  std::shared_ptr<so::DispositivoDaPlaca> placa;
  std::unique_ptr<g::GpuDoGerador> gpu;

  // Kept apart from preparar so that a caller can use the bare device or replace placa before a
  // generator exists. On false the run is already marked as skipped and the caller must return.
  bool abrir(benchmark::State& st) {
    auto aberta = so::vulkan::abrir_placa_vulkan();
    if (!aberta) {
      st.SkipWithError(aberta.error().c_str());
      return false;
    }
    placa = std::move(*aberta);
    return true;
  }
  // On `placa` as it is then, so a wrapper set in between is the one the generator draws on.
  bool preparar(benchmark::State& st, std::uint32_t w, std::uint32_t h) {
    auto criado = g::GpuDoGerador::criar(placa, g::programa_de_geracao());
    // The test for a failed creation comes first, because dereferencing criado without a value is
    // not allowed.
    if (!criado || !(*criado)->preparar(w, h, false, 0)) {
      st.SkipWithError("o gerador não nasceu");
      return false;
    }
    // Reached only when both steps worked; after a failure gpu stays null.
    gpu = std::move(*criado);
    return true;
  }
};

using quelmo::bench::quadro_de_ruido;

// Adds user and system time of all the process's threads, in milliseconds: 2 s and 500,000 µs
// become 2500. Only the difference between two calls means anything to the benchmark.
double cpu_do_processo_ms() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(r.ru_utime) + ms(r.ru_stime);
}

// Chooses what the timed loop of BM_Passes repeats; the set-up before it is the same for all
// three.
enum class Medida { RealComMovimento, Gerado, RealApresentado };

// Prepares two captures and a target, primes the generator, then repeats one kind of work with a
// full wait after each repetition, so an iteration covers the execution and not just the
// recording.
void BM_Passes(benchmark::State& st, Medida medida) {
  const auto w = static_cast<std::uint32_t>(st.range(0)), h = static_cast<std::uint32_t>(st.range(1));
  Bancada bancada;
  if (!bancada.abrir(st) || !bancada.preparar(st, w, h)) return;
  const auto& placa = bancada.placa;
  const auto& gpu = bancada.gpu;
  // Two different images, so that consecutive real frames are not identical when motion is
  // estimated.
  std::vector<so::IdDaPlaca> capturas;
  for (int k = 0; k < 2; ++k) {
    const auto b = quadro_de_ruido(w, h, k);
    capturas.push_back(*placa->criar_textura({.largura = w, .altura = h}, std::as_bytes(std::span(b)), "captura"));
  }
  const g::Textura alvo{*placa->criar_textura({.largura = w, .altura = h}, {}, "tela"), w, h};
  // A single texel that can be read back, which keeps the transfer part of the wait tiny.
  const auto um = *placa->criar_textura({.largura = 1, .altura = 1, .alvo = false, .leitura = true}, {}, "espera");
  const g::Retangulo area{0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
  // The read of one texel waits for everything recorded before it.
  const auto esperar = [&] {
    placa->copiar(alvo.id, {0, 0, 1, 1}, um);
    benchmark::DoNotOptimize(placa->ler(um));
  };
  // The two compose cases never feed a frame themselves, so the frame pair and its motion have to
  // exist before the loop.
  gpu->receber_quadro_real(capturas[0], area);
  gpu->receber_quadro_real(capturas[1], area);
  gpu->estimar_movimento();
  // Finishes the set-up's work on the device; otherwise the first timed iteration would pay for
  // it.
  esperar();
  int k = 0;
  const double cpu0 = cpu_do_processo_ms();
  for (auto _ : st) {
    switch (medida) {
      case Medida::RealComMovimento:
        // The set-up ended on capturas[1] and k starts at 0, so the first timed frame already
        // differs from the one before it, and so does each later one.
        gpu->receber_quadro_real(capturas[k++ % 2], area);
        gpu->estimar_movimento();
        break;
      case Medida::Gerado: gpu->compor_quadro(alvo, w, h, true, 0.5f); break;
      case Medida::RealApresentado: gpu->compor_quadro(alvo, w, h, false, 0); break;
    }
    esperar();
  }
  // The device's threads included: on a loaded machine this moves less than the wall clock.
  st.counters["cpu_ms"] = (cpu_do_processo_ms() - cpu0) / static_cast<double>(st.iterations());
  st.counters["texturas"] = static_cast<double>(gpu->texturas_preparadas());
}

// Wall time is used because work on the device's own threads would not show in the CPU time of the
// benchmark's thread.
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

// The comparison's read-back of one game-size image, against a memcpy of as many bytes.
void BM_LeituraDaComparacao(benchmark::State& st) {
  const auto w = static_cast<std::uint32_t>(st.range(0)), h = static_cast<std::uint32_t>(st.range(1));
  Bancada bancada;
  if (!bancada.abrir(st) || !bancada.preparar(st, w, h)) return;
  const auto& placa = bancada.placa;
  const auto& gpu = bancada.gpu;
  // Serves twice: as the texture's contents and as the source of the memcpy yardstick.
  const auto b = quadro_de_ruido(w, h, 0);
  const g::Textura imagem{*placa->criar_textura({.largura = w, .altura = h}, std::as_bytes(std::span(b)), "jogo"), w,
                          h};
  std::vector<std::uint8_t> copia(b.size());
  // Lives outside the loop, so later iterations can reuse whatever storage the first one left in
  // it.
  g::Pixels lido;
  double memcpy_ms = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(gpu->ler_textura_para_bgra(imagem, so::FormatoDaPlaca::Bgra8, 1.0f, lido));
    benchmark::DoNotOptimize(lido.bgra.data());
    // The yardstick runs with the benchmark's clock stopped and is timed by hand. Doing it in the
    // same iteration puts both copies under the same machine load.
    st.PauseTiming();
    const auto t0 = std::chrono::steady_clock::now();
    std::memcpy(copia.data(), b.data(), b.size());
    benchmark::DoNotOptimize(copia.data());
    memcpy_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    st.ResumeTiming();
  }
  st.counters["memcpy_ms"] = memcpy_ms / static_cast<double>(st.iterations());
}
BENCHMARK(BM_LeituraDaComparacao)->Args({1920, 1080})->Args({2560, 1440})->Unit(benchmark::kMillisecond)->UseRealTime();

// The fixed cost of one pass on this device: 64 one-texel draws, each reading the one before, and a wait.
void BM_PasseMinimo(benchmark::State& st) {
  Bancada bancada;
  // No preparar here: the pass is built by hand from the program's own shaders, without a
  // generator.
  if (!bancada.abrir(st)) return;
  auto& placa = *bancada.placa;
  const auto vs = placa.criar_shader(g::programa_de_geracao(), "VS", so::EstagioDoShader::Vertice);
  const auto copia = placa.criar_shader(g::programa_de_geracao(), "Copia", so::EstagioDoShader::Pixel);
  if (!vs || !copia) {
    st.SkipWithError("Copia não compilou");
    return;
  }
  const std::array<so::IdDaPlaca, 2> t = {*placa.criar_textura({}, {}, "a"), *placa.criar_textura({}, {}, "b")};
  const auto um = *placa.criar_textura({.alvo = false, .leitura = true}, {}, "espera");
  g::Parametros p;
  p.texel_destino[0] = p.texel_destino[1] = 1;
  for (auto _ : st) {
    for (int i = 0; i < 64; ++i) {
      so::PasseDePixel passe;
      passe.shader = *copia;
      // Target and source swap on every draw: i = 0 writes t[0] from t[1], i = 1 writes t[1] from
      // t[0]. Each draw depends on the last, so the device can't overlap them.
      passe.alvo = t[i % 2];
      passe.viewport = {0, 0, 1, 1};
      passe.origens[1] = t[1 - i % 2];
      // Parameters travel as raw bytes, so g::Parametros must be trivially copyable and fit in the
      // pass's block.
      std::memcpy(passe.parametros.data(), &p, sizeof p);
      placa.desenhar(passe);
    }
    placa.copiar(t[0], {0, 0, 1, 1}, um);
    benchmark::DoNotOptimize(placa.ler(um));
  }
  st.counters["ms_por_passe"] = benchmark::Counter(static_cast<double>(st.iterations()) * 64,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PasseMinimo)->Unit(benchmark::kMillisecond)->UseRealTime();

// Waits after every pass and books its time and the bytes it binds and writes under its entry's name.
class PlacaPorPasse final : public so::DispositivoDaPlaca {
 public:
  explicit PlacaPorPasse(std::shared_ptr<so::DispositivoDaPlaca> d) : d_(std::move(d)) {}
  std::expected<so::IdDaPlaca, so::FalhaDoShader> criar_shader(std::string_view p, std::string_view e,
                                                               so::EstagioDoShader s) override {
    auto r = d_->criar_shader(p, e, s);
    // Passes carry only the shader's id, so the entry name is kept here for medir; a failed
    // compilation leaves no entry.
    if (r) nomes_[*r] = std::string(e);
    return r;
  }
  so::ResultadoDaPlaca<so::IdDaPlaca> criar_textura(const so::DescricaoDeTextura& x, std::span<const std::byte> i,
                                                    std::string_view papel) override {
    auto r = d_->criar_textura(x, i, papel);
    // The size and format are needed later to work out bytes; textures made directly on the inner
    // device are unknown here.
    if (r) descricoes_[*r] = x;
    return r;
  }
  // The description stays behind; if the device hands the same id out again, criar_textura
  // overwrites it.
  void liberar(so::IdDaPlaca id) override { d_->liberar(id); }
  void copiar(so::IdDaPlaca o, so::Caixa c, so::IdDaPlaca de) override {
    medir("copia", {o}, de, c.direita - c.esquerda, c.base - c.topo, [&] { d_->copiar(o, c, de); });
  }
  // Forwarded without booking, as limpar is. The wait at the start of the next measured pass keeps
  // this work out of that pass's time.
  void copiar_mip(so::IdDaPlaca o, std::uint32_t m, so::IdDaPlaca de) override { d_->copiar_mip(o, m, de); }
  void desenhar(const so::PasseDePixel& p) override {
    // The list takes in every source slot, including empty ones, which medir skips.
    medir(nomes_[p.shader], {p.origens.begin(), p.origens.end()}, p.alvo, p.viewport.largura, p.viewport.altura,
          [&] { d_->desenhar(p); });
  }
  void despachar(const so::PasseDeComputacao& p) override {
    // A compute pass has no viewport, so the whole output texture counts as written.
    const auto& d = descricoes_[p.saida];
    medir(nomes_[p.shader], {p.origens.begin(), p.origens.end()}, p.saida, d.largura, d.altura,
          [&] { d_->despachar(p); });
  }
  void gerar_mips(so::IdDaPlaca t) override {
    const auto& d = descricoes_[t];
    // Books the full base level as read and the first reduced level as written: 1920x1080 in,
    // 960x540 out. Smaller levels are not counted.
    medir("mips", {t}, t, d.largura / 2, d.altura / 2, [&] { d_->gerar_mips(t); });
  }
  void limpar(so::IdDaPlaca a, std::array<float, 4> c) override { d_->limpar(a, c); }
  so::ResultadoDaPlaca<std::vector<std::byte>> ler(so::IdDaPlaca t) override { return d_->ler(t); }
  so::ResultadoDaPlaca<so::IdDaPlaca> criar_consulta(so::TipoDeConsulta t) override { return d_->criar_consulta(t); }
  void comecar(so::IdDaPlaca c) override { d_->comecar(c); }
  void terminar(so::IdDaPlaca c) override { d_->terminar(c); }
  so::LeituraDisjunta ler_disjunta(so::IdDaPlaca c) override { return d_->ler_disjunta(c); }
  so::LeituraDeCarimbo ler_carimbo(so::IdDaPlaca c) override { return d_->ler_carimbo(c); }

  struct Conta {
    double ms = 0;
    double bytes = 0;
    int vezes = 0;
  };
  // Keyed by entry name, so passes sharing a shader entry add up in one account; public so that
  // the benchmark can clear and read it.
  std::map<std::string, Conta> contas;

 private:
  // Bytes per texel; any format other than the two named counts as four.
  static std::size_t bpp(so::FormatoDaPlaca f) {
    return f == so::FormatoDaPlaca::Rgba16f ? 8 : f == so::FormatoDaPlaca::R16f ? 2 : 4;
  }
  void esperar() {
    // Made on first use, directly on the inner device, so the wait's own textures and copies never
    // reach the accounts. Id 0 stands for not created yet.
    if (!espera_) {
      espera_ = *d_->criar_textura({.largura = 1, .altura = 1, .formato = so::FormatoDaPlaca::Rgba16f, .alvo = false,
                                    .leitura = true},
                                   {}, "espera");
      fonte_ = *d_->criar_textura({.largura = 1, .altura = 1, .formato = so::FormatoDaPlaca::Rgba16f}, {}, "f");
    }
    d_->copiar(fonte_, {0, 0, 1, 1}, espera_);
    benchmark::DoNotOptimize(d_->ler(espera_));
  }
  template <class F>
  void medir(const std::string& nome, std::vector<so::IdDaPlaca> origens, so::IdDaPlaca alvo, std::uint32_t w,
             std::uint32_t h, F&& f) {
    // Drains earlier work so that it isn't charged to this pass. The second wait falls inside the
    // measured span, so every figure also includes one texel's copy and read.
    esperar();
    const auto t0 = std::chrono::steady_clock::now();
    f();
    esperar();
    const auto t1 = std::chrono::steady_clock::now();
    auto& c = contas[nome];
    c.ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
    for (auto o : origens) {
      // Id 0 marks an empty slot; looking it up would add a default description to the map.
      if (!o) continue;
      const auto& d = descricoes_[o];
      // A source counts at full size, however little of it the pass samples. The cast to double
      // comes first, so the product can't overflow 32 bits.
      c.bytes += static_cast<double>(d.largura) * d.altura * bpp(d.formato);
    }
    // The target counts only the area written. A full 1080p draw from one four-byte source of that
    // size books 8.29 MB read and 8.29 MB written, 16.59 MB together.
    c.bytes += static_cast<double>(w) * h * bpp(descricoes_[alvo].formato);
    ++c.vezes;
  }
  std::shared_ptr<so::DispositivoDaPlaca> d_;
  std::map<so::IdDaPlaca, std::string> nomes_;
  std::map<so::IdDaPlaca, so::DescricaoDeTextura> descricoes_;
  so::IdDaPlaca espera_ = 0, fonte_ = 0;
};

// One real frame with motion, one generated and one real present, pass by pass: ms and MB per pass (per frame).
void BM_PorPasse(benchmark::State& st) {
  const auto w = static_cast<std::uint32_t>(st.range(0)), h = static_cast<std::uint32_t>(st.range(1));
  Bancada bancada;
  if (!bancada.abrir(st)) return;
  // The concrete pointer is kept because bancada.placa exposes only the device interface, without
  // contas.
  auto contada = std::make_shared<PlacaPorPasse>(bancada.placa);
  // Must come between abrir and preparar: a generator created earlier would draw on the bare
  // device and nothing would be booked.
  bancada.placa = contada;
  if (!bancada.preparar(st, w, h)) return;
  const auto& placa = bancada.placa;
  const auto& gpu = bancada.gpu;
  std::vector<so::IdDaPlaca> capturas;
  for (int k = 0; k < 2; ++k) {
    const auto b = quadro_de_ruido(w, h, k);
    // Created through the wrapper, so that the captures' sizes are known when a pass reads them.
    capturas.push_back(*placa->criar_textura({.largura = w, .altura = h}, std::as_bytes(std::span(b)), "captura"));
  }
  const g::Textura alvo{*placa->criar_textura({.largura = w, .altura = h}, {}, "tela"), w, h};
  const g::Retangulo area{0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
  int k = 0;
  // k lives outside the lambda, so the captures keep alternating from the warm-up into the timed
  // rounds.
  const auto rodada = [&] {
    gpu->receber_quadro_real(capturas[k++ % 2], area);
    gpu->estimar_movimento();
    gpu->compor_quadro(alvo, w, h, true, 0.5f);
    gpu->compor_quadro(alvo, w, h, false, 0);
  };
  // Two rounds first: the device builds its shader variants on first use.
  rodada();
  // Also the first round in which a previous real frame exists, since the one before had received
  // just one.
  rodada();
  // Drops the warm-up's times and bytes; the names and descriptions stay, because the timed passes
  // still look them up.
  contada->contas.clear();
  for (auto _ : st) rodada();
  const double n = static_cast<double>(st.iterations());
  for (const auto& [nome, c] : contada->contas) {
    // Divided by rounds and not by calls: an entry that runs three times in a round shows the sum
    // of the three.
    st.counters[nome + "_ms"] = c.ms / n;
    // Decimal megabytes, 1e6 bytes each.
    st.counters[nome + "_MB"] = c.bytes / n / 1e6;
  }
}
// Two rounds are fixed because a wait around each measured pass makes them slow; for the same
// reason the benchmark's own time is not a frame's cost.
BENCHMARK(BM_PorPasse)->Args({1920, 1080})->Args({2560, 1440})->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
