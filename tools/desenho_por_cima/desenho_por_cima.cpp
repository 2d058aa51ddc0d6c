// The pictures the program hands to the windows it draws over a game, as PNG, for the page tests that
// compare them with the browser's drawing of mira.html and overlay.html.
//
//   desenho_por_cima mira <mira em JSON> <escala> <saída.png>
//   desenho_por_cima cartao <[{"leitura": {...}, "agora": s}, ...]> <saída.png>
//
// The card's readings go through the feed's own steps (the drop alert on `agora`, the card's content);
// each one's script for the page is printed on a line, then one line "textos <JSON>" with where the
// picture's text runs sit (drawn by the platform, so absent from the PNG). Shapes only: no text drawer.
#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/desenho.hpp"
#include "overlay/cartao_de_fps.hpp"
#include "overlay/desenho_da_mira.hpp"
#include "overlay/desenho_do_cartao.hpp"
#include "overlay/mira.hpp"

namespace {

using nlohmann::json;
namespace ov = quelmo::overlay;

// `c` is the result of an earlier call, so a checksum can continue over several buffers; the
// complement on entry undoes the one on exit, and 0 starts afresh.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n, std::uint32_t c = 0) {
  c = ~c;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // `0u - (c & 1)` is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
  }
  return ~c;
}

// Highest byte first, as PNG wants its integers: 0x01020304 is appended as 1, 2, 3, 4.
void be32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(x >> s));
}

// The length counts only the data, while the checksum covers the type and the data, hence the
// joined `corpo`. `tipo` must have at least four characters.
void bloco(std::vector<std::uint8_t>& png, const char* tipo, const std::vector<std::uint8_t>& dados) {
  be32(png, static_cast<std::uint32_t>(dados.size()));
  std::vector<std::uint8_t> corpo(tipo, tipo + 4);
  corpo.insert(corpo.end(), dados.begin(), dados.end());
  png.insert(png.end(), corpo.begin(), corpo.end());
  be32(png, crc32(corpo.data(), corpo.size()));
}

// Straight RGBA, zlib "stored" blocks: no compressor needed.
bool gravar_png(const quelmo::base::Imagem& img, const std::string& caminho) {
  std::vector<std::uint8_t> linhas;
  for (int y = 0; y < img.altura; ++y) {
    // Each row starts with its filter type; 0 means the bytes follow unfiltered.
    linhas.push_back(0);
    for (int x = 0; x < img.largura; ++x) {
      const auto* p = &img.rgba[(static_cast<std::size_t>(y) * img.largura + x) * 4];
      const int a = p[3];
      // Divides the colour by alpha, rounding to nearest: 64 at alpha 128 becomes (64 * 255 + 64)
      // / 128 = 128. Alpha 0 would divide by zero, so it gives 0, and min keeps a colour larger
      // than its alpha from wrapping in the byte.
      for (int i = 0; i < 3; ++i) linhas.push_back(a ? static_cast<std::uint8_t>(std::min(255, (p[i] * 255 + a / 2) / a)) : 0);
      linhas.push_back(p[3]);
    }
  }
  std::vector<std::uint8_t> z = {0x78, 0x01};
  // A stored block's length has 16 bits, so 65535 bytes is the most it holds: 70000 bytes become
  // one block of 65535 and a last one of 4465. `i == 0` lets an empty image still get its one
  // final block.
  for (std::size_t i = 0; i < linhas.size() || i == 0; i += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, linhas.size() - i);
    z.push_back(i + n >= linhas.size() ? 1 : 0);
    // Length and then its complement, both low byte first, unlike the big-endian integers of PNG
    // and the zlib checksum.
    z.push_back(n & 0xff);
    z.push_back(n >> 8);
    z.push_back(~n & 0xff);
    z.push_back((~n >> 8) & 0xff);
    z.insert(z.end(), linhas.begin() + static_cast<std::ptrdiff_t>(i), linhas.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  // Adler-32 of the uncompressed rows, filter bytes included; zlib puts it after the last block.
  std::uint32_t a = 1, b = 0;
  for (auto c : linhas) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  be32(z, (b << 16) | a);
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> ihdr;
  be32(ihdr, static_cast<std::uint32_t>(img.largura));
  be32(ihdr, static_cast<std::uint32_t>(img.altura));
  // Eight bits per channel, colour type 6 (RGBA), then the standard compression and filter methods
  // and no interlacing.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  bloco(png, "IHDR", ihdr);
  bloco(png, "IDAT", z);
  bloco(png, "IEND", {});
  std::ofstream f(caminho, std::ios::binary);
  f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(f);
}

// An absent key and an explicit null both give nullopt; a value of the wrong type throws, which
// main reports.
template <class T>
std::optional<T> opcional(const json& j, const char* k) {
  if (!j.contains(k) || j[k].is_null()) return std::nullopt;
  return j[k].get<T>();
}

ov::LeituraDoOverlay leitura(const json& j) {
  ov::LeituraDoOverlay l;
  const auto modo = j.value("modo", std::string("Minimo"));
  // Anything other than "Detalhado", a missing key included, selects Minimo.
  l.modo = modo == "Detalhado" ? ov::ModoDoOverlay::Detalhado : ov::ModoDoOverlay::Minimo;
  l.fps = opcional<double>(j, "fps");
  l.low_1pct = opcional<double>(j, "low_1pct");
  l.quadro_ms = opcional<double>(j, "quadro_ms");
  l.boost = opcional<std::int64_t>(j, "boost");
  l.nota = opcional<std::string>(j, "nota");
  l.escala = opcional<std::string>(j, "escala");
  l.na_tela = opcional<double>(j, "na_tela");
  return l;
}

// Keeps only the text pieces, in drawing order. `texto` joins the runs and `tamanho_px` is the
// largest run's size, while `trechos` keeps each run with its own size, baseline shift and
// estimated width.
json textos(const quelmo::base::Desenho& d) {
  json r = json::array();
  for (const auto& p : d.pecas) {
    const auto* t = std::get_if<quelmo::base::Texto>(&p);
    if (!t) continue;
    double px = 0;
    std::string texto;
    for (const auto& c : t->trechos) {
      px = std::max(px, c.tamanho_px);
      texto += c.texto;
    }
    json trechos = json::array();
    for (const auto& c : t->trechos)
      trechos.push_back({{"texto", c.texto},
                         {"tamanho_px", c.tamanho_px},
                         {"desvio_da_base", c.desvio_da_base},
                         {"largura", ov::largura_estimada(c.texto, c.tamanho_px, c.espacamento)}});
    // Stays null for a text without a box, so the key is present either way.
    json caixa = nullptr;
    if (t->caixa) caixa = {{"folga_x", t->caixa->folga_x}, {"folga_y", t->caixa->folga_y}, {"espessura", t->caixa->espessura}};
    r.push_back({{"x", t->x},
                 {"y_da_base", t->y_da_base},
                 {"fim", t->ancora == quelmo::base::Ancora::Fim},
                 {"tamanho_px", px},
                 {"texto", texto},
                 {"trechos", trechos},
                 {"caixa", caixa}});
  }
  return r;
}

int uso() {
  std::fputs("uso: desenho_por_cima mira <mira> <escala> <saída.png> | cartao <leituras> <saída.png>\n", stderr);
  return 2;
}

}  // namespace

// Exits 0 once the picture is written, 1 when the input is refused or the writing fails, and 2 for
// a wrong command line.
int main(int argc, char** argv) {
  if (argc < 2) return uso();
  const std::string qual = argv[1];
  try {
    if (qual == "mira" && argc == 5) {
      auto m = ov::mira_de_json(json::parse(argv[2]));
      // Refusals become exceptions so that they share the catch below with JSON errors and a scale
      // that std::stod cannot read.
      if (!m) throw std::runtime_error(m.error());
      auto c = ov::conferir_mira(*m);
      if (!c) throw std::runtime_error(c.error());
      return gravar_png(quelmo::base::rasterizar(ov::desenho_da_mira(*c, std::stod(argv[3]))), argv[4]) ? 0 : 1;
    }
    if (qual == "cartao" && argc == 4) {
      // Lives outside the loop because the alert carries state from one reading to the next; the
      // order of the array therefore matters.
      ov::AlertaDeQueda alerta;
      std::optional<ov::CartaoDoFps> cartao;
      for (const auto& passo : json::parse(argv[2])) {
        const auto l = leitura(passo.at("leitura"));
        // Each step replaces the card, so every reading prints its script but only the last one is
        // drawn.
        cartao = ov::cartao_da_leitura(l, alerta.atualizar(l.low_1pct, passo.at("agora").get<double>()));
        std::puts(ov::script_da_leitura(l, *cartao).c_str());
      }
      // An empty array leaves no card to draw.
      if (!cartao) return uso();
      const auto d = ov::desenho_do_cartao(*cartao);
      std::puts(("textos " + textos(d).dump()).c_str());
      return gravar_png(quelmo::base::rasterizar(d), argv[3]) ? 0 : 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "desenho_por_cima: %s\n", e.what());
    return 1;
  }
  return uso();
}
