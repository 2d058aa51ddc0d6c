#pragma once
// Sizes of every level, grid and mip chain the passes work on, for a captured area of W × H.
#include <array>
#include <cstdint>

namespace quelmo::gerador {

struct Tamanho {
  std::uint32_t largura = 0;
  std::uint32_t altura = 0;
  friend bool operator==(const Tamanho&, const Tamanho&) = default;
};

struct TamanhosDoGerador {
  Tamanho imagem;
  Tamanho quarto;     // 1/4
  Tamanho oitavo;     // 1/8
  Tamanho dezesseis;  // 1/16
  Tamanho meio;       // 1/2, rounded up
  // Pyramid levels in search order: 1/16, 1/8, 1/4, 1/2.
  std::array<Tamanho, 4> niveis;
  std::array<Tamanho, 4> pedacos;  // 8×8 patches every 4 pixels
  std::array<Tamanho, 4> blocos;   // one 8×8 block per cell
};

// Never 0 on any side, so a 1×1 capture still has one texel per level.
TamanhosDoGerador tamanhos_do_gerador(std::uint32_t largura, std::uint32_t altura);

// The one rule for the patch grid; both the resources and the dispatches use it.
std::uint32_t lado_da_grade_de_pedacos(std::uint32_t lado);
Tamanho grade_de_pedacos(Tamanho nivel);
Tamanho grade_de_blocos(Tamanho nivel);

// floor(log2(max side)) + 1.
std::uint32_t mips_para(Tamanho t);

}  // namespace quelmo::gerador
