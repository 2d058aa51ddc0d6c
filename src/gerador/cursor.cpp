/*
 * Turns the pointer shape reported by screen capture into straight-alpha BGRA and works out where
 * to draw it over the scaled game. capturar_forma_do_cursor fetches the raw bytes and hands them
 * to converter_forma_do_ponteiro, which checks the reported sizes before touching a pixel.
 * premultiplicar and retangulo_do_cursor are separate steps for the caller.
 */
#include "gerador/cursor.hpp"

#include <algorithm>

namespace quelmo::gerador {

namespace {

// a × b, or none past what a buffer could ever hold.
std::optional<std::uint64_t> vezes(std::uint64_t a, std::uint64_t b) {
  // Dividing the limit avoids the overflow that multiplying first could cause.
  if (a != 0 && b > (std::uint64_t{1} << 40) / a) return std::nullopt;
  return a * b;
}

// The leftmost pixel is the highest bit: column 10 is bit 5 of byte 1.
bool bit_em(const std::uint8_t* linha, std::uint32_t coluna) { return (linha[coluna / 8] >> (7 - coluna % 8)) & 1; }

}  // namespace

std::optional<FormaDoCursor> converter_forma_do_ponteiro(const FormaDoPonteiro& f, std::span<const std::uint8_t> buffer,
                                                         std::size_t escritos) {
  const std::size_t validos = std::min(escritos, buffer.size());
  const auto tipo = static_cast<TipoDoPonteiro>(f.tipo);
  if (f.largura == 0 || f.altura == 0) return std::nullopt;
  FormaDoCursor r;
  r.quente_x = f.quente_x;
  r.quente_y = f.quente_y;
  r.largura = f.largura;
  if (tipo == TipoDoPonteiro::Monocromatico) {
    // A monochrome shape stacks two masks of equal height, AND above XOR, so a reported height of
    // 64 means a 32-row cursor.
    if (f.altura % 2 != 0 || f.passo < (f.largura + 7) / 8) return std::nullopt;
    r.altura = f.altura / 2;
  } else if (tipo == TipoDoPonteiro::Colorido || tipo == TipoDoPonteiro::ColoridoComMascara) {
    // Dividing the pitch rather than multiplying the width keeps a huge width from wrapping
    // around.
    if (f.passo / 4 < f.largura) return std::nullopt;
    r.altura = f.altura;
  } else {
    return std::nullopt;
  }
  const auto precisa = vezes(f.passo, f.altura);
  const auto bytes = vezes(std::uint64_t{r.largura} * 4, r.altura);
  if (!precisa || !bytes || *precisa > validos) return std::nullopt;
  r.pixels.assign(*bytes, 0);
  const std::uint8_t* base = buffer.data();
  for (std::uint32_t y = 0; y < r.altura; ++y) {
    std::uint8_t* saida = r.pixels.data() + std::size_t{y} * r.largura * 4;
    if (tipo == TipoDoPonteiro::Monocromatico) {
      const std::uint8_t* e = base + std::size_t{y} * f.passo;
      const std::uint8_t* x_ou = base + std::size_t{y + r.altura} * f.passo;
      for (std::uint32_t x = 0; x < r.largura; ++x, saida += 4) {
        const bool a = bit_em(e, x), b = bit_em(x_ou, x);
        const std::uint8_t cor = b ? 255 : 0;
        saida[0] = saida[1] = saida[2] = cor;
        // AND 0 gives opaque black or white by the XOR bit, and AND 1 with XOR 0 is transparent.
        // AND 1 with XOR 1 would invert the screen, which a plain image cannot do, so it is drawn
        // white.
        saida[3] = (!a || b) ? 255 : 0;
      }
      continue;
    }
    const std::uint8_t* e = base + std::size_t{y} * f.passo;
    for (std::uint32_t x = 0; x < r.largura; ++x, saida += 4, e += 4) {
      if (tipo == TipoDoPonteiro::Colorido) {
        std::copy(e, e + 4, saida);
      } else if (e[3] == 0) {
        saida[0] = e[0], saida[1] = e[1], saida[2] = e[2], saida[3] = 255;
      } else if (e[0] | e[1] | e[2]) {
        // A set mask means XOR with the screen, approximated by opaque white. Black would change
        // nothing there, so it keeps the transparent zero fill.
        saida[0] = saida[1] = saida[2] = saida[3] = 255;
      }
    }
  }
  return r;
}

std::optional<FormaDoCursor> capturar_forma_do_cursor(so::DuplicacaoDaTela& d, std::uint32_t tamanho,
                                                      std::vector<std::uint8_t>& buffer) {
  // The size comes from the driver: an absurd one is not worth its allocation.
  if (tamanho == 0 || tamanho > MAIOR_FORMA_DO_PONTEIRO) return std::nullopt;
  buffer.assign(tamanho, 0);
  const auto lida = d.forma_do_ponteiro(buffer);
  if (!lida) return std::nullopt;
  return converter_forma_do_ponteiro(lida->forma, buffer, lida->escritos);
}

void premultiplicar(std::vector<std::uint8_t>& bgra) {
  // Changes the buffer in place, so a second pass would darken translucent pixels again. 200 at
  // alpha 128 becomes 100.
  for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
    const unsigned a = bgra[i + 3];
    for (std::size_t c = 0; c < 3; ++c) bgra[i + c] = static_cast<std::uint8_t>((bgra[i + c] * a + 127) / 255);
  }
}

RetanguloDoCursor retangulo_do_cursor(std::int32_t x, std::int32_t y, std::int32_t qx, std::int32_t qy,
                                      std::uint32_t largura, std::uint32_t altura, const Retangulo& jogo,
                                      const Retangulo& tela) {
  const std::int64_t px = std::int64_t{x} + qx, py = std::int64_t{y} + qy;
  // Visibility follows the hotspot, not the image's corner; the right and bottom edges are
  // outside.
  if (px < jogo.x || py < jogo.y || px >= std::int64_t{jogo.x} + jogo.largura ||
      py >= std::int64_t{jogo.y} + jogo.altura) {
    return {};
  }
  const double lj = std::max(jogo.largura, 1), aj = std::max(jogo.altura, 1);
  // The width ratio alone scales the image and hotspot, keeping the cursor's proportions, while
  // the position uses each axis's own ratio. From 1280x720 to 1920x1080, both at the origin, k is
  // 1.5: x 636 with hotspot 4 maps to 960 - 6 = 954, and a 32-pixel width becomes 48.
  const double k = tela.largura / lj;
  RetanguloDoCursor r{true, {}};
  r.r.x = arredondar_i32(tela.x + static_cast<double>(arredondar_i32((px - jogo.x) / lj * tela.largura)) -
                         arredondar_i32(qx * k));
  r.r.y = arredondar_i32(tela.y + static_cast<double>(arredondar_i32((py - jogo.y) / aj * tela.altura)) -
                         arredondar_i32(qy * k));
  r.r.largura = std::max(1, arredondar_i32(largura * k));
  r.r.altura = std::max(1, arredondar_i32(altura * k));
  return r;
}

}  // namespace quelmo::gerador
