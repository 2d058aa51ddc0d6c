#pragma once
// The crosshair as a picture, for the window the program draws itself, read from the table the page
// draws its SVG from (geometria_da_mira.json, built in), so that the two cannot drift apart.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/desenho.hpp"
#include "base/resultado.hpp"
#include "overlay/mira.hpp"

namespace quelmo::overlay {

// A measure of the table: the coefficients of size t, gap g and thickness e (all three already at the
// scale) and of the scale n.
struct Termos {
  double t = 0, g = 0, e = 0, n = 0;
  bool operator==(const Termos&) const = default;
};

enum class FormaDaPeca : std::uint8_t { Linha, Quadrado, Anel };

struct PecaDaMira {
  FormaDaPeca forma = FormaDaPeca::Linha;
  Termos x1, y1, x2, y2;  // a line's ends
  Termos raio;            // a ring's
};

struct GeometriaDaMira {
  Mira padrao;  // stands in for a missing setting, a colour not #rrggbb, a number not finite
  Termos largura_da_cor, largura_do_contorno;
  std::string cor_do_contorno;
  std::map<std::string, PecaDaMira, std::less<>> pecas;
  std::map<std::string, std::vector<std::string>, std::less<>> estilos;
};

// The table's text as the build found it.
std::string_view texto_da_geometria_da_mira();
// The first fault of a table that names an unknown form, term or piece.
Resultado<GeometriaDaMira> ler_geometria_da_mira(std::string_view texto);
// The built-in table, read once.
const GeometriaDaMira& geometria_da_mira();

// The window's side in device pixels; the crosshair's centre is its middle, as on the page, whose
// 200-pixel picture is centred in it.
inline constexpr std::int32_t LADO_DA_MIRA = 220;

// At `escala`, the display's pixels per page pixel (the page's own scale argument).
base::Desenho desenho_da_mira(const Mira& m, double escala = 1.0);
base::Desenho desenho_da_mira(const GeometriaDaMira& geometria, const Mira& m, double escala = 1.0);

}  // namespace quelmo::overlay
