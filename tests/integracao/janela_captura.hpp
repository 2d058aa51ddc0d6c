/*
 * Turns the bytes of an xwd dump into straight RGBA pixels, then writes such pixels out as a PNG.
 * ler_xwd unpacks each pixel with the channel masks found in the dump's own header and gives
 * nullopt for a format or a size it does not take. The Imagem it fills is all that gravar_png
 * needs, and gravar_png counts on rgba holding exactly largura * altura * 4 bytes. The PNG is
 * built whole in memory and goes to disk in one write at the end.
 */
#pragma once
// A window's picture for the integration tests: xwd dumps it, this turns the dump into a PNG that a
// person (or a file viewer) can look at. Only what xwd writes for TrueColor windows of 24 or 32 bits
// per pixel is read; a window of depth 32 keeps its alpha, so transparent corners stay transparent.
// The PNG is stored without compression, which needs no zlib.
#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace quelmo::teste {

struct Imagem {
  std::uint32_t largura = 0, altura = 0;
  // The pixel at (x, y) starts at (y * largura + x) * 4, in the order R, G, B, A.
  std::vector<std::uint8_t> rgba;  // rows top to bottom
};

inline std::optional<Imagem> ler_xwd(const std::string& d) {
  auto u32 = [&](std::size_t campo) -> std::uint32_t {  // the header is always big-endian
    const auto* p = reinterpret_cast<const unsigned char*>(d.data()) + campo * 4;
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
  };
  // The fixed header is 25 words of 4 bytes, so this must come before the first u32 call.
  if (d.size() < 100) return std::nullopt;
  const std::uint32_t tamanho_do_cabecalho = u32(0), formato = u32(2), profundidade = u32(3), largura = u32(4),
                      altura = u32(5);
  const std::uint32_t ordem = u32(7), bits = u32(11), por_linha = u32(12), cores = u32(19);
  const std::uint32_t mascaras[3] = {u32(14), u32(15), u32(16)};
  // Alpha is whatever bits the colour masks leave over: masks 0xff0000, 0xff00 and 0xff leave
  // 0xff000000.
  const std::uint32_t alfa = profundidade == 32 ? ~(mascaras[0] | mascaras[1] | mascaras[2]) : 0;
  if (formato != 2 || (bits != 32 && bits != 24)) return std::nullopt;
  // The pixels come after the header and a colour table of 12 bytes per entry: a header of 107
  // bytes with 256 colours puts them at 3179.
  const std::size_t inicio = std::size_t{tamanho_do_cabecalho} + std::size_t{cores} * 12;
  if (d.size() < inicio + std::size_t{por_linha} * altura) return std::nullopt;
  Imagem im{largura, altura, {}};
  im.rgba.reserve(std::size_t{largura} * altura * 4);
  const std::size_t bytes = bits / 8;
  for (std::uint32_t y = 0; y < altura; ++y) {
    for (std::uint32_t x = 0; x < largura; ++x) {
      // Rows are por_linha bytes apart, which can be more than largura * bytes when the dump pads
      // them.
      const auto* p = reinterpret_cast<const unsigned char*>(d.data()) + inicio + std::size_t{y} * por_linha + x * bytes;
      std::uint32_t v = 0;
      for (std::size_t k = 0; k < bytes; ++k)
        v |= std::uint32_t{p[k]} << (ordem == 0 ? 8 * k : 8 * (bytes - 1 - k));
      std::uint32_t canal[4];
      for (int k = 0; k < 4; ++k) {
        const std::uint32_t m = k < 3 ? mascaras[k] : alfa;
        // A channel without a mask gets a fixed value, opaque for alpha; the search below needs at
        // least one set bit to stop.
        if (m == 0) {
          canal[k] = k == 3 ? 255 : 0;
          continue;
        }
        int deslocamento = 0;
        while (((m >> deslocamento) & 1u) == 0) ++deslocamento;
        canal[k] = (v & m) >> deslocamento;
      }
      // X keeps colours multiplied by alpha; PNG wants them straight.
      for (int k = 0; k < 3; ++k)
        im.rgba.push_back(static_cast<std::uint8_t>(
            canal[3] == 0 ? 0 : std::min<std::uint32_t>(255, canal[k] * 255 / canal[3])));
      // With alpha 128, a stored colour of 64 went out above as 64 * 255 / 128 = 127.
      im.rgba.push_back(static_cast<std::uint8_t>(canal[3]));
    }
  }
  return im;
}

inline bool gravar_png(const Imagem& im, const std::string& caminho) {
  std::array<std::uint32_t, 256> tabela{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
    tabela[n] = c;
  }
  auto crc = [&](const std::string& s) {
    std::uint32_t c = 0xffffffffu;
    for (unsigned char b : s) c = tabela[(c ^ b) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
  };
  auto be32 = [](std::string& s, std::uint32_t v) {
    for (int k = 3; k >= 0; --k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
  };
  std::string saida = "\x89PNG\r\n\x1a\n";
  // The length counts dados alone, while the CRC covers the type as well.
  auto pedaco = [&](const char* tipo, const std::string& dados) {
    be32(saida, static_cast<std::uint32_t>(dados.size()));
    const std::string corpo = std::string(tipo) + dados;
    saida += corpo;
    be32(saida, crc(corpo));
  };
  std::string ihdr;
  be32(ihdr, im.largura);
  be32(ihdr, im.altura);
  // The explicit 5 keeps the zero bytes, which would otherwise end the literal.
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
  pedaco("IHDR", ihdr);

  std::string cru;
  for (std::uint32_t y = 0; y < im.altura; ++y) {
    // Each row starts with its filter type, 0 for unfiltered.
    cru.push_back('\0');
    cru.append(reinterpret_cast<const char*>(im.rgba.data()) + std::size_t{y} * im.largura * 4, im.largura * 4);
  }
  std::string z = "\x78\x01";
  // Adler-32 of the raw rows, filter bytes included; the zlib stream ends with it.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : cru) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  // A stored block holds at most 65535 bytes: 70000 bytes become blocks of 65535 and 4465, the
  // second marked final. The test for pos == 0 gives empty input its one final block.
  for (std::size_t pos = 0; pos < cru.size() || pos == 0;) {
    const std::size_t n = std::min<std::size_t>(65535, cru.size() - pos);
    z.push_back(pos + n >= cru.size() ? '\x01' : '\x00');
    // The length goes low byte first, followed by its complement in the same order.
    z.push_back(static_cast<char>(n & 0xff));
    z.push_back(static_cast<char>(n >> 8));
    z.push_back(static_cast<char>(~n & 0xff));
    z.push_back(static_cast<char>((~n >> 8) & 0xff));
    z.append(cru, pos, n);
    pos += n;
    if (n == 0) break;
  }
  be32(z, (b << 16) | a);
  pedaco("IDAT", z);
  pedaco("IEND", "");
  std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
  f << saida;
  // A file that could not be opened also ends here as false, since the stream keeps its failed
  // state.
  return static_cast<bool>(f.flush());
}

}  // namespace quelmo::teste
