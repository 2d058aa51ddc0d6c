#pragma once
// A picture as pieces in device pixels, for the windows over a game that are drawn without a web view.
// Shapes are filled here the same way on every platform; text is laid out by the platform's own text
// drawing, which `rasterizar` calls in paint order.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quelmo::base {

// Straight (not premultiplied) alpha.
struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

// "#rrggbb" with an alpha; nothing for any other form.
std::optional<Rgba> rgba_de_hex(std::string_view hex, double alfa = 1.0);

// A rectangle turned about its centre, its corners rounded by `raio` (a circle: equal half sides and
// `raio` equal to them). The stroke is centred on the outline, as SVG strokes are.
struct Forma {
  double cx = 0, cy = 0;
  double meia_largura = 0, meia_altura = 0;
  double raio = 0;
  double angulo_graus = 0;  // clockwise on screen
  std::optional<Rgba> preenchimento;
  std::optional<Rgba> traco;
  double espessura_do_traco = 0;
  bool operator==(const Forma&) const = default;
};

// Runs of one line, one after another from the anchor.
struct Trecho {
  std::string texto;  // UTF-8
  double tamanho_px = 12;
  int peso = 400;
  Rgba cor;
  // As a style sheet spaces inline boxes: room left before the run, added after every character
  // (letter-spacing, may be negative), and the run's baseline below the line's (negative: above).
  double espaco_antes = 0;
  double espacamento = 0;
  double desvio_da_base = 0;
  bool operator==(const Trecho&) const = default;
};

enum class Ancora : std::uint8_t { Inicio, Fim };

// A box drawn around the line's measured text (a tag), in the text's own layout: as a style sheet's
// inline box, `folga_x`/`folga_y` of padding around the runs' advance (their space before and letter
// spacing included) and the font's ascent and descent about the line's baseline, the border
// `espessura` wide outside that padding, `raio` its outer corners.
struct CaixaDoTexto {
  Rgba borda;
  double espessura = 1, folga_x = 0, folga_y = 0, raio = 0;
  bool operator==(const CaixaDoTexto&) const = default;
};

struct Texto {
  double x = 0, y_da_base = 0;  // the baseline's start (Inicio) or end (Fim)
  Ancora ancora = Ancora::Inicio;
  std::string familia;          // first choice; the platform falls back to its interface font
  std::vector<Trecho> trechos;
  std::optional<CaixaDoTexto> caixa;
  bool operator==(const Texto&) const = default;
};

using Peca = std::variant<Forma, Texto>;

struct Desenho {
  std::int32_t largura = 0, altura = 0;
  std::vector<Peca> pecas;  // paint order
  double opacidade = 1.0;   // of the whole picture, after its pieces are painted (SVG group opacity)
  bool operator==(const Desenho&) const = default;
};

// Premultiplied 8-bit RGBA, rows top to bottom.
struct Imagem {
  std::int32_t largura = 0, altura = 0;
  std::vector<std::uint8_t> rgba;
};

// Source-over of a straight colour, `cobertura` (0 to 1) of it, onto one premultiplied RGBA pixel.
void compor_sobre(std::uint8_t* pixel, Rgba cor, double cobertura);

// One shape filled onto a picture as `rasterizar` fills it.
void pintar_forma(Imagem& img, const Forma& f);

using DesenhistaDeTexto = std::function<void(const Texto&, Imagem&)>;

// The advance of a text piece's runs in device pixels (their space before and letter spacing
// included), as the platform's text drawing lays them out in the font it draws them with.
using MedidorDeTexto = std::function<double(const Texto&)>;

// Fills the shapes with 4x4 samples per pixel, source-over, onto a transparent picture; a text piece
// goes to `texto` at its turn (none: skipped).
Imagem rasterizar(const Desenho& d, const DesenhistaDeTexto& texto = {});

}  // namespace quelmo::base
