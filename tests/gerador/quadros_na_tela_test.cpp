// The whole path on the Vulkan card: a simulated game whose window shows a panning picture, captured,
// generated between and presented; the presented pictures read back from the output window.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "gerador/ciclo_de_vida.hpp"
#include "gerador/comparacao.hpp"
#include "gerador/controlador.hpp"
#include "so/plataforma.hpp"
#include "simulado/quadros/cena.hpp"
#include "simulado/telas/estado_janelas.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/quadros/imagem_png.hpp"
#include "simulado/quadros/janela_do_gerador_simulada.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/vulkan/placa_vulkan.hpp"

namespace quelmo::gerador {
namespace {

namespace sim = so::simulado;
using namespace std::chrono_literals;

constexpr std::uint32_t L = 640, A = 360;

double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, std::uint32_t x0, std::uint32_t x1) {
  double soma = 0;
  std::size_t n = 0;
  for (std::uint32_t y = 70; y < A - 16; ++y)  // below the HUD box
    for (std::uint32_t x = x0; x < x1; ++x) {
      const double d = double(a[(y * L + x) * 4]) - double(b[(y * L + x) * 4]);
      soma += d * d;
      ++n;
    }
  return 10 * std::log10(255.0 * 255.0 / std::max(soma / static_cast<double>(n), 1e-9));
}

// How far the picture moved right from `a` to `b`: the shift whose row match is best.
int deslocamento(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int melhor = -1;
  double menor = 1e300;
  for (int d = 0; d <= 64; ++d) {
    double soma = 0;
    for (std::uint32_t y = 100; y < 300; y += 7)
      for (std::uint32_t x = 80; x + 80 < L; ++x) {
        const double e = double(b[(y * L + x) * 4]) - double(a[(y * L + x - d) * 4]);
        soma += e * e;
      }
    if (soma < menor) {
      menor = soma;
      melhor = d;
    }
  }
  return melhor;
}

// The simulated PC's card is the Vulkan one, on the adapter the capture asks for.
so::ResultadoDaPlaca<std::shared_ptr<so::DispositivoDaPlaca>> placa_vulkan(const so::IdentidadeDaPlaca& i) {
  auto p = so::vulkan::abrir_placa_vulkan(i);
  if (!p) return std::unexpected(p.error());
  return std::shared_ptr<so::DispositivoDaPlaca>(std::move(*p));
}

// A tenth of real time, so the CPU rasteriser keeps pace with a 30 FPS game on a loaded machine.
class QuadrosNaTela : public ::testing::Test {
 protected:
  void SetUp() override {
    auto teste = so::vulkan::abrir_placa_vulkan();
    if (!teste) GTEST_SKIP() << "sem placa Vulkan: " << teste.error();
    teste->reset();
    sim::OpcoesDaPlataforma o;
    o.placa = placa_vulkan;
    pc = sim::MaquinaDeTeste().fator_do_relogio(0.1).opcoes(o).criar();
    guarda_.emplace(pc.plataforma);
  }

  // One 1080p 60 Hz screen and a 30 FPS "jogo.exe" whose L×A window shows `m`'s scene.
  void abrir_jogo(bool hdr, sim::ModeloDeQuadros m) {
    sim::HardwareSimulado h = sim::ler_hardware(*pc.maquina);
    h.telas.resize(1);
    h.telas[0].atual = so::ModoDeTela{1920, 1080, 32, 60, 0, 0};
    h.telas[0].modos = {*h.telas[0].atual};
    h.telas[0].hdr = hdr;
    ASSERT_TRUE(sim::definir_hardware(*pc.maquina, h));
    const std::int64_t agora = so::relogio().utc_ns();
    m.processo = "jogo.exe";
    m.limite_fps = 30;
    m.engasgos_por_minuto = 0;
    ASSERT_TRUE(pc.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      (void)sim::abrir_programa_com_janela(e, "jogo.exe", "C:\\Jogos\\Jogo.exe", agora, 60,
                                           {200, 100, 200 + L, 100 + A}, true);
      e.quadros.jogos.push_back(m);
      return {};
    }));
  }

  sim::MaquinaPronta pc;
  std::optional<so::GuardaDePlataforma> guarda_;
};

TEST_F(QuadrosNaTela, GeradosEntreOsReaisVencemRepetirOMaisProximo) {
  sim::ModeloDeQuadros m;
  m.ruido = 0;
  m.descartados_pct = 0;
  m.cena = "panoramica";
  ASSERT_NO_FATAL_FAILURE(abrir_jogo(false, m));
  auto& janelas = dynamic_cast<sim::JanelasDoGeradorSimuladas&>(*so::plataforma().janela_do_gerador);
  // A loaded machine drops more overtaken real frames, so the window keeps frames until two
  // real-generated-real runs can be judged (or its room runs out).
  constexpr std::size_t QUANTOS = 16, NO_MAXIMO = 64;
  janelas.guardar_quadros(NO_MAXIMO);
  // The first three are also written into the machine folder, as the operator's tool asks.
  ASSERT_TRUE(pc.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.quadros.quadros_a_gravar = 3;
    return {};
  }));
  PedidoDoGerador p;
  p.jogo = "jogo";
  p.multiplicador = 2;
  ASSERT_TRUE(ligar_o_gerador(p));

  // After the first two real frames each real frame comes with one generated before it (t 0.5), in between
  // the real frame before and this one. A real frame that a newer capture overtook is dropped, so only
  // real-generated-real runs are judged.
  const auto julgar = [&](const auto& q, bool conferir) {
    std::size_t pares = 0, gerados = 0;
    for (std::size_t i = 1; i + 1 < q.size(); ++i) {
      if (!q[i].evento.gerado) continue;
      ++gerados;
      if (conferir) { EXPECT_EQ(q[i].evento.t, 0.5f); }
      if (q[i - 1].evento.gerado || q[i + 1].evento.gerado) continue;
      const auto& antes = q[i - 1].bgra;
      const auto& depois = q[i + 1].bgra;
      const int d = deslocamento(antes, depois);
      if (d <= 0 || d % 2) continue;  // a half-pixel truth, or a repeated frame
      if (!conferir) {
        ++pares;
        continue;
      }
      // The truth halfway: the earlier picture moved by half the shift.
      std::vector<std::uint8_t> verdade(antes.size());
      for (std::uint32_t y = 0; y < A; ++y)
        for (std::uint32_t x = static_cast<std::uint32_t>(d / 2); x < L; ++x)
          for (int c = 0; c < 4; ++c) verdade[(y * L + x) * 4 + c] = antes[(y * L + x - d / 2) * 4 + c];
      const std::uint32_t x0 = 16 + static_cast<std::uint32_t>(d), x1 = L - 16;
      const double gerado = psnr(q[i].bgra, verdade, x0, x1);
      const double repetido = std::max(psnr(antes, verdade, x0, x1), psnr(depois, verdade, x0, x1));
      EXPECT_GT(gerado, repetido) << "quadro " << i << ", deslocamento " << d;
      ++pares;
    }
    return std::pair{pares, gerados};
  };
  for (int i = 0; i < 800; ++i) {
    const auto vistos = janelas.quadros_guardados();
    if (vistos.size() >= NO_MAXIMO || (vistos.size() >= QUANTOS && julgar(vistos, false).first >= 2)) break;
    so::relogio().dormir(50ms);
  }
  parar_o_gerador();
  const auto q = janelas.quadros_guardados();
  ASSERT_GE(q.size(), QUANTOS) << "situação " << nome_da_situacao(estado_do_gerador().situacao) << " "
                               << estado_do_gerador().erro.value_or("");
  const auto [pares, gerados] = julgar(q, true);
  EXPECT_GE(gerados, 4u);
  EXPECT_GE(pares, 2u);
  for (std::size_t i = 0; i < q.size(); ++i) {
    EXPECT_EQ(q[i].largura, L);
    EXPECT_EQ(q[i].altura, A);
  }

  const std::string pasta = pc.maquina->pasta() + "/quadros/";
  std::ifstream f(pasta + "indice.json");
  ASSERT_TRUE(f);
  const auto indice = nlohmann::json::parse(f, nullptr, false);
  ASSERT_TRUE(indice.is_array());
  ASSERT_EQ(indice.size(), 3u);
  EXPECT_EQ(pc.maquina->consultar([](const sim::EstadoDaMaquina& e) { return e.quadros.quadros_a_gravar; }), 0u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(indice[i]["arquivo"], fmt::format("{:06}.png", i + 1));
    EXPECT_EQ(indice[i]["gerado"], q[i].evento.gerado);
    EXPECT_EQ(indice[i]["largura"], L);
    std::ifstream png(pasta + fmt::format("{:06}.png", i + 1), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, sim::png_de_bgra8(L, A, q[i].bgra)) << "the file is the picture presented";
  }
}

// An HDR desktop: the capture hands FP16 linear light over, the window presents FP16 too, and what it
// shows is the game's picture, real and generated frames alike (a still scene: both are the picture).
TEST_F(QuadrosNaTela, AreaDeTrabalhoHdrChegaIgualNaJanelaFp16) {
  sim::ModeloDeQuadros m;
  m.cena = "parada";
  ASSERT_NO_FATAL_FAILURE(abrir_jogo(true, m));
  auto& janelas = dynamic_cast<sim::JanelasDoGeradorSimuladas&>(*so::plataforma().janela_do_gerador);
  constexpr std::size_t QUANTOS = 8;
  janelas.guardar_quadros(QUANTOS);
  PedidoDoGerador p;
  p.jogo = "jogo";
  p.multiplicador = 2;
  ASSERT_TRUE(ligar_o_gerador(p));
  for (int i = 0; i < 800 && janelas.quadros_guardados().size() < QUANTOS; ++i) so::relogio().dormir(50ms);
  const auto e = estado_do_gerador();
  parar_o_gerador();
  EXPECT_TRUE(e.hdr);
  const auto q = janelas.quadros_guardados();
  ASSERT_EQ(q.size(), QUANTOS) << "situação " << nome_da_situacao(e.situacao) << " " << e.erro.value_or("");
  const auto verdade = sim::Cena(*sim::cena_pelo_nome("parada"), L, A).quadro(0);
  bool algum_gerado = false;
  for (std::size_t i = 0; i < q.size(); ++i) {
    SCOPED_TRACE(i);
    algum_gerado = algum_gerado || q[i].evento.gerado;
    ASSERT_EQ(q[i].bgra.size(), std::size_t{L} * A * 8) << "RGBA, a half a channel";
    double soma = 0;
    for (std::size_t px = 0; px < std::size_t{L} * A; ++px)
      for (int c = 0; c < 3; ++c) {
        std::uint16_t meia;
        std::memcpy(&meia, &q[i].bgra[px * 8 + c * 2], 2);
        const double v = std::pow(std::clamp(meia_para_float(meia), 0.0f, 1.0f), 1 / 2.2) * 255;
        soma += std::abs(v - verdade[px * 4 + 2 - c]);
      }
    EXPECT_LT(soma / (L * A * 3.0), 1.0) << (q[i].evento.gerado ? "gerado" : "real");
  }
  EXPECT_TRUE(algum_gerado);
}

}  // namespace
}  // namespace quelmo::gerador
