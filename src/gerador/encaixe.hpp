#pragma once
// The arithmetic around presentation: fitting the game into the output, the scale advice, the
// capture-error texts and the spacing of generated frames.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo::gerador {

struct Retangulo {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t largura = 0;
  std::int32_t altura = 0;
  friend bool operator==(const Retangulo&, const Retangulo&) = default;
};

// Rounds half away from zero and saturates to the 32-bit signed range.
std::int32_t arredondar_i32(double v);

// The source centred in the target with its aspect kept; none for an empty target or a source under 64.
std::optional<Retangulo> encaixar_na_tela(std::int32_t largura_origem, std::int32_t altura_origem,
                                         std::int32_t largura_alvo, std::int32_t altura_alvo);

// preset: 0..3 for the factors 1.3, 1.5, 1.7, 2.0.
std::optional<std::string> aviso_da_escala_para(std::uint32_t alvo_largura, std::uint32_t alvo_altura,
                                                std::uint32_t jogo_largura, std::uint32_t jogo_altura,
                                                std::uint32_t preset);

std::string mensagem_do_erro_de_captura(std::uint32_t codigo, std::string_view mensagem_do_sistema);

struct EntradaDoPlano {
  enum Tipo : std::uint32_t { Gerado = 0, Real = 1 };
  std::uint32_t tipo = Real;
  float t = 0;
  double quando = 0;
};

// Generated entries first in order of t, the real one last; multiplier 0 counts as 1, above 8 as 8.
std::vector<EntradaDoPlano> plano_de_apresentacao(double inicio, double intervalo, std::uint8_t multiplicador);

}  // namespace quelmo::gerador
