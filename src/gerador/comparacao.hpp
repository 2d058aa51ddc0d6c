#pragma once
// The scale comparison: a texture read back as BGRA bytes, a crop, a BMP file image, and the two
// centre-third regions of the game image and of the output.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "gerador/encaixe.hpp"

namespace quelmo::gerador {

// Half float → byte after clamping to 0 … 1 and raising to `potencia`; built once per power.
const std::array<std::uint8_t, 65536>& tabela_de_meia_para_byte(float potencia);
float meia_para_float(std::uint16_t h);

struct Pixels {
  std::uint32_t largura = 0;
  std::uint32_t altura = 0;
  std::vector<std::uint8_t> bgra;
};

// RGBA16F rows (8 bytes a pixel) → BGRA bytes with alpha 255.
Pixels meias_para_bgra(std::span<const std::byte> rgba16f, std::uint32_t largura, std::uint32_t altura,
                       float potencia);
// The same into `destino`, whose storage is reused when its size fits.
void meias_para_bgra(std::span<const std::byte> rgba16f, std::uint32_t largura, std::uint32_t altura, float potencia,
                     Pixels& destino);

// The rectangle clamped to the image.
Pixels recortar_pixels(std::span<const std::uint8_t> bgra, std::uint32_t largura, std::uint32_t altura,
                       const Retangulo& r);

// The rectangle of the image that cropping `dentro` out of the crop of `fora` keeps, so the two crops
// cost one and no full-size copy in between.
Retangulo recorte_dentro(std::uint32_t largura, std::uint32_t altura, const Retangulo& fora, const Retangulo& dentro);

std::vector<std::uint8_t> bmp_de_32_bits(std::uint32_t largura, std::uint32_t altura,
                                         std::span<const std::uint8_t> bgra);

struct RegioesDaComparacao {
  Retangulo tela;  // inside the fitted area
  Retangulo jogo;  // the same region at the game's resolution
};
RegioesDaComparacao regioes_da_comparacao(std::uint32_t jogo_largura, std::uint32_t jogo_altura,
                                          std::uint32_t largura, std::uint32_t altura);

}  // namespace quelmo::gerador
