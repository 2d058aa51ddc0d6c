#pragma once
// The 80-byte constant block every pass receives; the shader's b0 has the same layout.
#include <cstddef>
#include <cstdint>

namespace quelmo::gerador {

struct Parametros {
  float texel_destino[2] = {0, 0};
  float texel_origem[2] = {0, 0};
  std::int32_t tamanho_origem[2] = {0, 0};
  std::int32_t tamanho_aux[2] = {0, 0};
  float t = 0;
  float lambda = 0;
  float limiar_erro = 0;
  float faixa_erro = 0;
  float hdr = 0;
  float rotacao = 0;
  float ajuste_fluxo[2] = {0, 0};
  float extra[4] = {0, 0, 0, 0};
};

static_assert(sizeof(Parametros) == 80);
static_assert(offsetof(Parametros, texel_origem) == 8);
static_assert(offsetof(Parametros, tamanho_origem) == 16);
static_assert(offsetof(Parametros, tamanho_aux) == 24);
static_assert(offsetof(Parametros, t) == 32);
static_assert(offsetof(Parametros, hdr) == 48);
static_assert(offsetof(Parametros, rotacao) == 52);
static_assert(offsetof(Parametros, ajuste_fluxo) == 56);
static_assert(offsetof(Parametros, extra) == 64);

}  // namespace quelmo::gerador
