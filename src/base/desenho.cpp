#include "base/desenho.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace quelmo::base {

std::optional<Rgba> rgba_de_hex(std::string_view hex, double alfa) {
  if (hex.size() != 7 || hex[0] != '#') return std::nullopt;
  std::array<std::uint8_t, 3> c{};
  for (std::size_t i = 0; i < 3; ++i) {
    int v = 0;
    for (char ch : hex.substr(1 + 2 * i, 2)) {
      int d;
      if (ch >= '0' && ch <= '9') d = ch - '0';
      else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
      else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
      else return std::nullopt;
      v = v * 16 + d;
    }
    c[i] = static_cast<std::uint8_t>(v);
  }
  if (!std::isfinite(alfa)) alfa = 1.0;
  const auto a = static_cast<std::uint8_t>(std::lround(std::clamp(alfa, 0.0, 1.0) * 255.0));
  return Rgba{c[0], c[1], c[2], a};
}

namespace {

constexpr int AMOSTRAS = 4;  // per side of a pixel

// Signed distance to the rounded box's outline, negative inside.
double distancia(const Forma& f, double px, double py, double cosseno, double seno) {
  const double dx = px - f.cx, dy = py - f.cy;
  // Into the shape's own axes: the inverse of the clockwise turn.
  const double lx = std::abs(dx * cosseno + dy * seno);
  const double ly = std::abs(-dx * seno + dy * cosseno);
  const double r = std::clamp(f.raio, 0.0, std::min(f.meia_largura, f.meia_altura));
  const double qx = lx - (f.meia_largura - r), qy = ly - (f.meia_altura - r);
  const double fora = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return fora + std::min(std::max(qx, qy), 0.0) - r;
}

}  // namespace

void compor_sobre(std::uint8_t* px, Rgba cor, double cobertura) {
  const double a = (cor.a / 255.0) * cobertura;
  if (a <= 0) return;
  const double resto = 1.0 - a;
  const std::array<double, 3> fonte = {cor.r * a, cor.g * a, cor.b * a};
  for (int i = 0; i < 3; ++i) px[i] = static_cast<std::uint8_t>(std::lround(fonte[i] + px[i] * resto));
  px[3] = static_cast<std::uint8_t>(std::lround(a * 255.0 + px[3] * resto));
}

void pintar_forma(Imagem& img, const Forma& f) {
  if (img.largura <= 0 || img.altura <= 0 || img.rgba.size() < static_cast<std::size_t>(img.largura) * img.altura * 4)
    return;
  const double angulo = f.angulo_graus * std::numbers::pi / 180.0;
  const double cosseno = std::cos(angulo), seno = std::sin(angulo);
  const double meio_traco = f.traco ? std::max(f.espessura_do_traco, 0.0) / 2 : 0.0;
  // A box around the turned shape and its stroke bounds the pixels worth sampling.
  const double alcance = std::hypot(f.meia_largura, f.meia_altura) + meio_traco + 1;
  const int x0 = std::max(0, static_cast<int>(std::floor(f.cx - alcance)));
  const int y0 = std::max(0, static_cast<int>(std::floor(f.cy - alcance)));
  const int x1 = std::min(img.largura, static_cast<int>(std::ceil(f.cx + alcance)));
  const int y1 = std::min(img.altura, static_cast<int>(std::ceil(f.cy + alcance)));
  constexpr double TOTAL = AMOSTRAS * AMOSTRAS;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      int dentro = 0, no_traco = 0;
      for (int sy = 0; sy < AMOSTRAS; ++sy) {
        for (int sx = 0; sx < AMOSTRAS; ++sx) {
          const double d = distancia(f, x + (sx + 0.5) / AMOSTRAS, y + (sy + 0.5) / AMOSTRAS, cosseno, seno);
          if (d <= 0) ++dentro;
          if (meio_traco > 0 && std::abs(d) <= meio_traco) ++no_traco;
        }
      }
      std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * img.largura + x) * 4];
      if (f.preenchimento && dentro) compor_sobre(p, *f.preenchimento, dentro / TOTAL);
      if (f.traco && no_traco) compor_sobre(p, *f.traco, no_traco / TOTAL);
    }
  }
}

Imagem rasterizar(const Desenho& d, const DesenhistaDeTexto& texto) {
  Imagem img;
  img.largura = std::max(d.largura, 0);
  img.altura = std::max(d.altura, 0);
  img.rgba.assign(static_cast<std::size_t>(img.largura) * img.altura * 4, 0);
  for (const Peca& peca : d.pecas) {
    if (const auto* f = std::get_if<Forma>(&peca)) pintar_forma(img, *f);
    else if (texto) texto(std::get<Texto>(peca), img);
  }
  const double opacidade = std::isfinite(d.opacidade) ? std::clamp(d.opacidade, 0.0, 1.0) : 1.0;
  if (opacidade < 1.0) {
    for (auto& c : img.rgba) c = static_cast<std::uint8_t>(std::lround(c * opacidade));
  }
  return img;
}

}  // namespace quelmo::base
