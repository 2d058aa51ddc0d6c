#pragma once
// Deterministic pictures for the simulated games: seeded value noise with hard edges and text-like
// strokes, moved by a known motion, so a test knows frame k, the true in-between image and the true
// motion at any time. Drawing a frame is row copies out of a canvas made once.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo::so::simulado {

enum class TipoDeCena : std::uint8_t {
  Panoramica,   // the whole picture pans to the right
  Quadrado,     // a bright square crosses a still background
  Parada,       // nothing moves
  Cinza,        // flat grey
  Listras,      // vertical stripes panning
  Salto,        // a global shift of 500 px per frame: beyond any search's reach
};

struct DescricaoDaCena {
  TipoDeCena tipo = TipoDeCena::Panoramica;
  double px_por_s = 240;    // motion of what moves (Salto: pixels per frame at `fps_do_salto`)
  bool hud = true;          // a box in the top-left corner that never moves
  std::uint32_t semente = 7;
  double brilho = 1;        // 1.1: brightness +10 %
  double fps_do_salto = 30;
};

// "panoramica", "quadrado", "parada", "cinza", "listras", "salto"; none for another name.
std::optional<DescricaoDaCena> cena_pelo_nome(std::string_view nome);

class Cena {
 public:
  Cena(DescricaoDaCena d, std::uint32_t largura, std::uint32_t altura);

  // BGRA8 of the picture at `segundos` into rows of `passo` bytes.
  void desenhar(double segundos, std::uint8_t* destino, std::size_t passo) const;
  std::vector<std::uint8_t> quadro(double segundos) const;
  // The motion, in pixels, of the pixel at (x, y) between the two times (what a flow estimate should find).
  std::pair<double, double> movimento(double de, double ate, std::uint32_t x, std::uint32_t y) const;

  std::uint32_t largura() const { return largura_; }
  std::uint32_t altura() const { return altura_; }
  const DescricaoDaCena& descricao() const { return d_; }

 private:
  double deslocamento(double segundos) const;
  bool no_hud(std::uint32_t x, std::uint32_t y) const;

  DescricaoDaCena d_;
  std::uint32_t largura_, altura_;
  std::uint32_t largura_da_tela_;       // the canvas repeats every this many pixels across
  std::vector<std::uint8_t> tela_;      // canvas rows, BGRA8
};

}  // namespace quelmo::so::simulado
