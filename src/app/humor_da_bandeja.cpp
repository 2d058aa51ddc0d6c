#include "app/humor_da_bandeja.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>

#include "app/inicio.hpp"
#include "casca/casca.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {
namespace {

enum class Olhos : std::uint8_t { Neutro, Arcos, OvaisAltos, Quadrados, Tracos, Redondos };

struct Humor {
  std::string_view nome;
  std::string_view dica;
  Olhos olhos;
};

constexpr std::array<Humor, 5> HUMORES{{
    {"feliz", "QUELMO — tudo certo", Olhos::Arcos},
    {"pensando", "QUELMO — medindo", Olhos::OvaisAltos},
    {"jogando", "QUELMO — de olho no seu jogo", Olhos::Quadrados},
    {"dormindo", "QUELMO — PC parado", Olhos::Tracos},
    {"preocupado", "QUELMO — tem algo para você ver", Olhos::Redondos},
}};

Olhos olhos_do_humor(std::string_view humor) {
  for (const auto& h : HUMORES)
    if (h.nome == humor) return h.olhos;
  return Olhos::Neutro;
}

constexpr double CX = 31.5, CY = 30.0, RAIO = 26.0;

double suave(double borda0, double borda1, double x) {
  const double t = std::clamp((x - borda0) / (borda1 - borda0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

double elipse(double x, double y, double cx, double cy, double rx, double ry) {
  const double dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1.0 ? 1.0 : 0.0;
}

double retangulo(double x, double y, double cx, double cy, double meia_l, double meia_a, double canto) {
  const double qx = std::abs(x - cx) - (meia_l - canto), qy = std::abs(y - cy) - (meia_a - canto);
  const double fora = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return fora + std::min(std::max(qx, qy), 0.0) - canto <= 0 ? 1.0 : 0.0;
}

// An arc bulging upward: the band between two circles, upper half only.
double arco(double x, double y, double cx, double cy) {
  const double d = std::hypot(x - cx, y - cy);
  return (y <= cy + 0.5 && d >= 4.0 && d <= 6.5) ? 1.0 : 0.0;
}

// Whether the point (sub-pixel) lies on an eye, for both eyes.
double olho(Olhos o, double x, double y) {
  double total = 0;
  for (const double cx : {CX - 9.0, CX + 9.0}) {
    switch (o) {
      case Olhos::Neutro: total += elipse(x, y, cx, CY - 2, 3.6, 6.5); break;
      case Olhos::OvaisAltos: total += elipse(x, y, cx, CY - 7, 3.6, 6.5); break;
      case Olhos::Arcos: total += arco(x, y, cx, CY); break;
      case Olhos::Quadrados: total += retangulo(x, y, cx, CY - 1, 3.5, 3.5, 1.0); break;
      case Olhos::Tracos: total += retangulo(x, y, cx, CY + 1, 5.0, 1.5, 1.0); break;
      case Olhos::Redondos: total += elipse(x, y, cx, CY - 1, 3.0, 3.0); break;
    }
  }
  return std::min(total, 1.0);
}

FiguraDaBandeja desenhar(Olhos o) {
  FiguraDaBandeja f;
  f.rgba.resize(std::size_t{LADO_DA_FIGURA} * LADO_DA_FIGURA * 4);
  constexpr int AMOSTRAS = 4;  // 4 × 4 per pixel, for smooth edges
  for (std::uint32_t py = 0; py < LADO_DA_FIGURA; ++py) {
    for (std::uint32_t px = 0; px < LADO_DA_FIGURA; ++px) {
      double esfera = 0, olhos = 0;
      for (int sy = 0; sy < AMOSTRAS; ++sy)
        for (int sx = 0; sx < AMOSTRAS; ++sx) {
          const double x = px + (sx + 0.5) / AMOSTRAS, y = py + (sy + 0.5) / AMOSTRAS;
          const bool dentro = std::hypot(x - CX, y - CY) <= RAIO;
          esfera += dentro;
          olhos += dentro ? olho(o, x, y) : 0;
        }
      esfera /= AMOSTRAS * AMOSTRAS;
      olhos /= AMOSTRAS * AMOSTRAS;
      const double x = px + 0.5, y = py + 0.5;
      // Soft shadow: a blurred disc below and to the right, seen only outside the sphere.
      const double d_sombra = std::hypot(x - (CX + 2), y - (CY + 4));
      const double sombra = 0.35 * (1 - suave(RAIO - 3, RAIO + 5, d_sombra));
      // Light from the upper left: a little grey towards the lower right edge of the sphere.
      const double luz = std::clamp(1.0 - 0.18 * std::max(0.0, ((x - CX) + (y - CY)) / (RAIO * 1.4)), 0.0, 1.0);
      const double branco = 255.0 * luz * (1 - olhos) + 20.0 * olhos;
      const double alfa_esfera = esfera;
      const double alfa = alfa_esfera + sombra * (1 - alfa_esfera);
      const double cor = alfa > 0 ? (branco * alfa_esfera + 30.0 * sombra * (1 - alfa_esfera)) / alfa : 0;
      auto* p = &f.rgba[(std::size_t{py} * LADO_DA_FIGURA + px) * 4];
      const auto c = static_cast<std::uint8_t>(std::lround(std::clamp(cor, 0.0, 255.0)));
      p[0] = p[1] = p[2] = c;
      p[3] = static_cast<std::uint8_t>(std::lround(std::clamp(alfa * 255.0, 0.0, 255.0)));
    }
  }
  return f;
}

// The run's: what this run's tray shows.
MemoriaDoHumor& memoria_global() {
  return so::plataforma().pertences.obter<MemoriaDoHumor>([] { return std::make_shared<MemoriaDoHumor>(); });
}

}  // namespace

std::string_view dica_do_humor(std::string_view humor) {
  for (const auto& h : HUMORES)
    if (h.nome == humor) return h.dica;
  return "QUELMO";
}

const FiguraDaBandeja& figura_do_humor(std::string_view humor) {
  // Each face is drawn the first time it is asked for: setup needs only the neutral one, on the
  // window thread before the loop runs. Constant once drawn (a face is a pure function of its
  // eyes), so one copy serves every run.
  constexpr std::size_t FACES = 6;
  static std::array<std::once_flag, FACES> desenhadas;
  static std::array<FiguraDaBandeja, FACES> figuras;
  const auto i = static_cast<std::size_t>(olhos_do_humor(humor));
  std::call_once(desenhadas[i], [i] { figuras[i] = desenhar(static_cast<Olhos>(i)); });
  return figuras[i];
}

Resultado<void> MemoriaDoHumor::aplicar(casca::Aplicacao& app, std::string_view humor) {
  {
    std::lock_guard trava(trava_);
    if (humor == ultimo_) return {};
    ultimo_ = humor;
  }
  const auto& figura = figura_do_humor(humor);
  if (auto r = app.bandeja_figura(figura.rgba, figura.largura, figura.altura); !r) return r;
  (void)app.bandeja_dica(dica_do_humor(humor));
  return {};
}

Resultado<void> bandeja_humor(std::string_view humor) {
  auto app = app_global();
  if (!app) return falha(app.error());
  return memoria_global().aplicar(**app, humor);
}

}  // namespace quelmo::app
