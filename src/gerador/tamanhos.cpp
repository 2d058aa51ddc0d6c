#include "gerador/tamanhos.hpp"

#include <algorithm>
#include <bit>

namespace quelmo::gerador {

namespace {

std::uint32_t dividido_para_cima(std::uint32_t lado, std::uint32_t divisor) {
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>((std::uint64_t{lado} + divisor - 1) / divisor));
}

Tamanho dividido(Tamanho t, std::uint32_t divisor) {
  return {dividido_para_cima(t.largura, divisor), dividido_para_cima(t.altura, divisor)};
}

}  // namespace

std::uint32_t lado_da_grade_de_pedacos(std::uint32_t lado) {
  return (std::max<std::uint32_t>(lado, 8) - 8 + 3) / 4 + 1;
}

Tamanho grade_de_pedacos(Tamanho nivel) {
  return {lado_da_grade_de_pedacos(nivel.largura), lado_da_grade_de_pedacos(nivel.altura)};
}

Tamanho grade_de_blocos(Tamanho nivel) { return dividido(nivel, 8); }

std::uint32_t mips_para(Tamanho t) {
  const std::uint32_t maior = std::max<std::uint32_t>(1, std::max(t.largura, t.altura));
  return static_cast<std::uint32_t>(std::bit_width(maior));
}

TamanhosDoGerador tamanhos_do_gerador(std::uint32_t largura, std::uint32_t altura) {
  TamanhosDoGerador r;
  r.imagem = {largura, altura};
  r.quarto = dividido(r.imagem, 4);
  r.oitavo = dividido(r.imagem, 8);
  r.dezesseis = dividido(r.imagem, 16);
  r.meio = dividido(r.imagem, 2);
  r.niveis = {r.dezesseis, r.oitavo, r.quarto, r.meio};
  for (std::size_t k = 0; k < 4; ++k) {
    r.pedacos[k] = grade_de_pedacos(r.niveis[k]);
    r.blocos[k] = grade_de_blocos(r.niveis[k]);
  }
  return r;
}

}  // namespace quelmo::gerador
