#pragma once
// Shared by the tests that run passes on the Vulkan card.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "casos_do_gerador/placa_com_papeis.hpp"
#include "gerador/comparacao.hpp"
#include "gerador/parametros.hpp"
#include "so/vulkan/placa_vulkan.hpp"

namespace quelmo::gerador::teste {

// A fixture over the Vulkan card, with half-float textures and read-backs.
struct NaPlacaVulkan : ::testing::Test {
  virtual std::string_view programa() const = 0;

  std::unique_ptr<so::DispositivoDaPlaca> placa;
  so::IdDaPlaca vs = 0;

  void SetUp() override {
    auto p = so::vulkan::abrir_placa_vulkan();
    ASSERT_TRUE(p) << p.error();
    placa = std::move(*p);
    auto v = placa->criar_shader(programa(), "VS", so::EstagioDoShader::Vertice);
    ASSERT_TRUE(v) << v.error().texto_do_compilador;
    vs = *v;
  }

  so::IdDaPlaca shader(std::string_view entrada, so::EstagioDoShader e = so::EstagioDoShader::Pixel) {
    auto s = placa->criar_shader(programa(), entrada, e);
    EXPECT_TRUE(s) << (s ? "" : s.error().texto_do_compilador);
    return s.value_or(0);
  }

  so::IdDaPlaca textura(std::uint32_t l, std::uint32_t a, std::vector<float> rgba = {}, bool escrita = false,
                        std::uint32_t mips = 1) {
    std::vector<std::uint16_t> meias;
    for (float f : rgba) meias.push_back(para_meia(f));
    const so::DescricaoDeTextura d{.largura = l, .altura = a, .formato = so::FormatoDaPlaca::Rgba16f, .mips = mips,
                                   .escrita = escrita, .gerar_mips = mips != 1};
    return placa->criar_textura(d, std::as_bytes(std::span(meias)), "t").value();
  }

  // RGBA of every texel of mip 0 (or of the given mip through a 1×1 copy).
  std::vector<float> lido(so::IdDaPlaca t, std::uint32_t l, std::uint32_t a) {
    return casos_do_gerador::ler_em_meias(*placa, t, l, a, so::FormatoDaPlaca::Rgba16f);
  }

  static std::uint16_t para_meia(float f) {
    // Exact for the small values used here (0, halves, small integers).
    if (f == 0) return 0;
    int e;
    const float m = std::frexp(std::fabs(f), &e);
    const auto fr = static_cast<std::uint16_t>(std::lround((m * 2 - 1) * 1024));
    return static_cast<std::uint16_t>((f < 0 ? 0x8000 : 0) | ((e - 1 + 15) << 10) | fr);
  }
};

inline std::array<std::byte, 80> bloco(const Parametros& p) {
  std::array<std::byte, 80> b;
  std::memcpy(b.data(), &p, 80);
  return b;
}

}  // namespace quelmo::gerador::teste
