#pragma once
// The generator's own cursor in scale mode: the pointer shape turned into BGRA, and where it lands.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gerador/encaixe.hpp"

namespace quelmo::gerador {

// The capture's pointer-shape kinds, by their wire values.
enum class TipoDoPonteiro : std::uint32_t { Monocromatico = 1, Colorido = 2, ColoridoComMascara = 4 };

struct FormaDoPonteiro {
  std::uint32_t tipo = 0;
  std::uint32_t largura = 0;
  std::uint32_t altura = 0;  // for the monochrome kind: both masks, so twice the image
  std::uint32_t passo = 0;   // bytes per row
  std::int32_t quente_x = 0;
  std::int32_t quente_y = 0;
};

struct FormaDoCursor {
  std::vector<std::uint8_t> pixels;  // BGRA, straight alpha, rows of largura × 4
  std::int32_t quente_x = 0;
  std::int32_t quente_y = 0;
  std::uint32_t largura = 0;
  std::uint32_t altura = 0;
};

// `buffer` is what was allocated, `escritos` what the capture says it wrote. Shapes the driver reports
// inconsistently (a pitch shorter than the row, no rows, an odd mask height, a size that overflows) are
// refused, and nothing is read past the buffer.
std::optional<FormaDoCursor> converter_forma_do_ponteiro(const FormaDoPonteiro& forma,
                                                         std::span<const std::uint8_t> buffer, std::size_t escritos);

// (v × a + 127) / 255 on blue, green and red.
void premultiplicar(std::vector<std::uint8_t>& bgra);

struct RetanguloDoCursor {
  bool visivel = false;
  Retangulo r;
  friend bool operator==(const RetanguloDoCursor&, const RetanguloDoCursor&) = default;
};

RetanguloDoCursor retangulo_do_cursor(std::int32_t x, std::int32_t y, std::int32_t quente_x, std::int32_t quente_y,
                                      std::uint32_t largura, std::uint32_t altura, const Retangulo& area_do_jogo,
                                      const Retangulo& area_na_tela);

}  // namespace quelmo::gerador
