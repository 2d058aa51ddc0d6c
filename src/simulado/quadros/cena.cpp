/*
 * Paints a wide canvas once, then makes the picture for any time by copying a shifted window of it
 * and painting the moving square and the fixed box on top. Nothing changes after construction, so
 * equal descriptions, sizes and times give equal bytes, in any order of calls. The drawing and the
 * reported motion take their shift from the same function, which keeps the expected motion true to
 * the pixels.
 */
#include "simulado/quadros/cena.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quelmo::so::simulado {
namespace {

constexpr std::uint32_t ESCALA_GROSSA = 23, ESCALA_FINA = 7;
constexpr std::uint32_t LADO_DO_QUADRADO = 48;

// Unsigned products wrap modulo 2^32, so a cell and seed hash alike on every run.
std::uint32_t misturar_na_cena(std::uint32_t i, std::uint32_t j, std::uint32_t semente) {
  std::uint32_t v = i * 73856093u ^ j * 19349663u ^ semente;
  v = (v ^ (v >> 13)) * 1274126177u;
  return v ^ (v >> 16);
}

// Value noise whose lattice repeats every `periodo` cells across, so the canvas wraps without a seam.
double ruido_da_cena(double x, double y, std::uint32_t escala, std::uint32_t periodo, std::uint32_t semente) {
  const auto h = [&](std::int64_t i, std::int64_t j) {
    // The double modulo also brings a negative index into range, and column `periodo` becomes
    // column 0, which closes the seam. Rows are not wrapped, as the canvas only slides sideways.
    const auto ci = static_cast<std::uint32_t>(((i % periodo) + periodo) % periodo);
    return (misturar_na_cena(ci, static_cast<std::uint32_t>(j), semente) & 0xFFFF) / 65535.0;
  };
  const double fx = x / escala, fy = y / escala;
  const auto i = static_cast<std::int64_t>(std::floor(fx)), j = static_cast<std::int64_t>(std::floor(fy));
  const double u = fx - static_cast<double>(i), v = fy - static_cast<double>(j);
  // Smoothed weights have zero slope at the cell edges, so no creases show along the lattice. The
  // blend stays within 0 to 1.
  const double su = u * u * (3 - 2 * u), sv = v * v * (3 - 2 * v);
  return (h(i, j) * (1 - su) + h(i + 1, j) * su) * (1 - sv) + (h(i, j + 1) * (1 - su) + h(i + 1, j + 1) * su) * sv;
}

std::uint8_t byte_da_cena(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(255 * v), 0L, 255L)); }

}  // namespace

std::optional<DescricaoDaCena> cena_pelo_nome(std::string_view nome) {
  DescricaoDaCena d;
  if (nome == "panoramica") return d;
  if (nome == "quadrado") {
    d.tipo = TipoDeCena::Quadrado;
    d.px_por_s = 300;
    return d;
  }
  if (nome == "parada") {
    d.tipo = TipoDeCena::Parada;
    return d;
  }
  if (nome == "cinza") {
    d.tipo = TipoDeCena::Cinza;
    d.hud = false;
    return d;
  }
  if (nome == "listras") {
    d.tipo = TipoDeCena::Listras;
    d.px_por_s = 120;
    return d;
  }
  if (nome == "salto") {
    d.tipo = TipoDeCena::Salto;
    d.px_por_s = 500;
    return d;
  }
  return std::nullopt;
}

Cena::Cena(DescricaoDaCena d, std::uint32_t largura, std::uint32_t altura)
    : d_(d), largura_(std::max(largura, 1u)), altura_(std::max(altura, 1u)) {
  constexpr std::uint32_t passo = ESCALA_GROSSA * ESCALA_FINA;
  // At least twice the picture's width, rounded up to a multiple of 161 so both noise lattices fit
  // a whole number of cells. Width 1920 gives 24 * 161 = 3864, or 168 coarse and 552 fine cells.
  largura_da_tela_ = passo * ((2 * largura_ + passo - 1) / passo);
  tela_.resize(std::size_t{largura_da_tela_} * altura_ * 4);
  for (std::uint32_t y = 0; y < altura_; ++y)
    for (std::uint32_t x = 0; x < largura_da_tela_; ++x) {
      double v = 0.5;
      switch (d_.tipo) {
        case TipoDeCena::Cinza: v = 128 / 255.0; break;
        case TipoDeCena::Listras: v = (x / 8) % 2 ? 0.8 : 0.2; break;
        default: {
          v = 0.15 + 0.45 * ruido_da_cena(x, y, ESCALA_GROSSA, largura_da_tela_ / ESCALA_GROSSA, d_.semente) +
              0.35 * ruido_da_cena(x, y, ESCALA_FINA, largura_da_tela_ / ESCALA_FINA, d_.semente + 4);
          // Hard-edged blocks and thin dark strokes, one chance in a few per 32-px cell.
          const std::uint32_t c = misturar_na_cena(x / 32, y / 32, d_.semente + 9);
          if ((c & 7) == 0 && x % 32 < 18 && y % 32 < 10) v = 0.9;
          if ((c & 7) == 1 && y % 32 == 16 && x % 32 > 4 && x % 32 < 28) v = 0.05;
        }
      }
      std::uint8_t* p = &tela_[(std::size_t{y} * largura_da_tela_ + x) * 4];
      // Noise reaches 0.95 at most, so a brightness of 1.1 can clip at white: 0.95 * 1.1 = 1.045
      // becomes 255.
      const std::uint8_t b = byte_da_cena(std::min(v * d_.brilho, 1.0));
      p[0] = p[1] = p[2] = b;
      p[3] = 255;
    }
}

double Cena::deslocamento(double s) const {
  switch (d_.tipo) {
    case TipoDeCena::Panoramica:
    // Whole pixels only, so a shift is an exact copy without resampling.
    case TipoDeCena::Listras: return std::floor(d_.px_por_s * s);
    // Moves in steps: with 500 px and 30 fps, 0.05 s gives floor(1.5) = 1 step, 500 px. The small
    // term keeps a time of k / fps on step k when rounding lands just below it.
    case TipoDeCena::Salto: return d_.px_por_s * std::floor(s * d_.fps_do_salto + 1e-9);
    default: return 0;
  }
}

// Must match the box painted at the end of `desenhar`: 80 x 40 from (24, 20).
bool Cena::no_hud(std::uint32_t x, std::uint32_t y) const { return d_.hud && x >= 24 && x < 104 && y >= 20 && y < 60; }

void Cena::desenhar(double s, std::uint8_t* destino, std::size_t passo) const {
  const auto L = static_cast<std::int64_t>(largura_da_tela_);
  const auto off = static_cast<std::int64_t>(deslocamento(s));
  // Moving right by `off` means column 0 shows canvas column -off. With L = 3864 and off = 240, o
  // is 3624: 240 pixels come from there and the other 1680 from column 0. One wrap suffices
  // because the canvas is at least twice as wide.
  const std::int64_t o = (((-off) % L) + L) % L;
  const std::size_t primeiro = std::min<std::int64_t>(largura_, L - o);
  for (std::uint32_t y = 0; y < altura_; ++y) {
    const std::uint8_t* linha = &tela_[std::size_t{y} * largura_da_tela_ * 4];
    std::uint8_t* d = destino + y * passo;
    std::memcpy(d, linha + o * 4, primeiro * 4);
    if (primeiro < largura_) std::memcpy(d + primeiro * 4, linha, (largura_ - primeiro) * 4);
  }
  const auto pintar = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t l, std::uint32_t a, std::uint8_t v) {
    for (std::uint32_t y = y0; y < std::min(y0 + a, altura_); ++y)
      for (std::uint32_t x = x0; x < std::min(x0 + l, largura_); ++x) {
        std::uint8_t* p = destino + y * passo + x * 4;
        p[0] = p[1] = p[2] = v;
        p[3] = 255;
      }
  };
  if (d_.tipo == TipoDeCena::Quadrado && largura_ > LADO_DO_QUADRADO) {
    const double faixa = largura_ - LADO_DO_QUADRADO;
    // The square restarts at the left edge before it would leave the picture: at width 1920 the
    // range is 1872, so 2100 px of travel puts it at 228.
    const auto x = static_cast<std::uint32_t>(std::fmod(std::floor(d_.px_por_s * s), faixa));
    pintar(x, altura_ / 2 > LADO_DO_QUADRADO / 2 ? altura_ / 2 - LADO_DO_QUADRADO / 2 : 0, LADO_DO_QUADRADO,
           LADO_DO_QUADRADO, 240);
  }
  // Painted last, so it covers the square too.
  if (d_.hud) pintar(24, 20, 80, 40, 230);
}

std::vector<std::uint8_t> Cena::quadro(double s) const {
  std::vector<std::uint8_t> b(std::size_t{largura_} * altura_ * 4);
  desenhar(s, b.data(), std::size_t{largura_} * 4);
  return b;
}

std::pair<double, double> Cena::movimento(double de, double ate, std::uint32_t x, std::uint32_t y) const {
  if (no_hud(x, y)) return {0, 0};
  if (d_.tipo == TipoDeCena::Quadrado) return {0, 0};  // the background; the square is small
  // A difference of floored shifts: at 240 px/s, from 0.01 s to 0.02 s it is 4 - 2 = 2, not 2.4.
  return {deslocamento(ate) - deslocamento(de), 0};
}

}  // namespace quelmo::so::simulado
