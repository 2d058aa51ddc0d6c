#pragma once
// The generator's own cursor in scale mode: the pointer shape turned into BGRA, and where it lands.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gerador/encaixe.hpp"
#include "so/captura_da_tela.hpp"

namespace quelmo::gerador {

using so::FormaDoPonteiro;
using so::TipoDoPonteiro;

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

// The shape buffer of a frame that reports one: a zeroed buffer of the reported size (kept in `buffer`
// for the next shape), filled by the capture, then converted. None when the read fails, the shape is
// refused, or the size reported is beyond any pointer shape.
std::optional<FormaDoCursor> capturar_forma_do_cursor(so::DuplicacaoDaTela& duplicacao, std::uint32_t tamanho,
                                                      std::vector<std::uint8_t>& buffer);
inline constexpr std::uint32_t MAIOR_FORMA_DO_PONTEIRO = 16u << 20;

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
