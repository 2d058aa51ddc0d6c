/*
 * Turns sizes, error codes and frame times into what presentation needs: a centred rectangle, a
 * sentence for the user or a list of timed frames. The functions keep no state, and the fitting
 * and the scale advice share one saturating rounding step.
 */
#include "gerador/encaixe.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quelmo::gerador {

std::int32_t arredondar_i32(double v) {
  // NaN fails both range tests below, and casting it to an integer is undefined, so it is answered
  // here.
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

// a and b are the source size, c and d the target. The smaller ratio wins: 1280x720 into 1920x1200
// has ratios 1.5 and 1.667, so the result is 1920x1080 at x 0, y 60.
std::optional<Retangulo> encaixar_na_tela(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  if (c <= 0 || d <= 0 || a < 64 || b < 64) return std::nullopt;
  double s = static_cast<double>(d) / b;
  const double sx = static_cast<double>(c) / a;
  if (sx < s || std::isnan(s)) s = sx;
  // The min keeps a rounded side from passing the target, so the offsets below cannot be negative.
  const std::int32_t largura = std::min(arredondar_i32(a * s), c);
  const std::int32_t altura = std::min(arredondar_i32(b * s), d);
  return Retangulo{(c - largura) / 2, (d - altura) / 2, largura, altura};
}

std::optional<std::string> aviso_da_escala_para(std::uint32_t A, std::uint32_t B, std::uint32_t a, std::uint32_t b,
                                                std::uint32_t preset) {
  static constexpr double fatores[] = {1.3, 1.5, 1.7, 2.0};
  // Advice needs both game sides at 95% of the target or more; the products are 64-bit so large
  // sizes cannot wrap. For a 1920x1080 target, 1824x1026 still passes, and preset 1 then suggests
  // 1280x720.
  if (std::uint64_t{a} * 100 < std::uint64_t{A} * 95 || std::uint64_t{b} * 100 < std::uint64_t{B} * 95) {
    return std::nullopt;
  }
  const double f = fatores[std::min<std::uint32_t>(preset, 3)];
  const std::int32_t sl = std::max(64, arredondar_i32(A / f));
  const std::int32_t sa = std::max(64, arredondar_i32(B / f));
  return fmt::format(
      "O jogo voltou para {}×{} sozinho: escolha {}×{} em janela sem bordas no menu de vídeo dele e a escala "
      "passa a ganhar FPS.",
      a, b, sl, sa);
}

std::string mensagem_do_erro_de_captura(std::uint32_t codigo, std::string_view mensagem_do_sistema) {
  switch (codigo) {
    case 0x80070005u:
      return "O Windows está numa tela protegida (UAC, bloqueio ou Ctrl+Alt+Del). Volte para a área de trabalho "
             "e ligue de novo.";
    case 0x887A0022u:
      return "Outros programas já capturam esta tela no limite do Windows (OBS, Discord, gravadores). Feche um "
             "deles e ligue de novo.";
    case 0x887A0004u:
      return "Neste computador o monitor está ligado numa placa e o QUELMO abriu na outra, e o Windows não deixa "
             "capturar assim. Em Configurações > Sistema > Tela > Elementos gráficos, deixe o QUELMO em "
             "“Economia de energia” e abra de novo.";
    default:
      return "a captura da tela não abriu: " + std::string(mensagem_do_sistema);
  }
}

// With inicio 0, intervalo 12 and multiplier 3, the plan is t 1/3 at 0, t 2/3 at 4 and the real
// frame at 8.
std::vector<EntradaDoPlano> plano_de_apresentacao(double inicio, double intervalo, std::uint8_t multiplicador) {
  const unsigned n = multiplicador == 0 ? 1u : std::min<unsigned>(multiplicador, 8);
  // Written as a negation so that a NaN interval also gives the real frame alone.
  if (n == 1 || !(intervalo > 0)) return {EntradaDoPlano{EntradaDoPlano::Real, 0, inicio}};
  std::vector<EntradaDoPlano> plano;
  for (unsigned k = 1; k < n; ++k) {
    plano.push_back({EntradaDoPlano::Gerado, static_cast<float>(k) / static_cast<float>(n),
                     inicio + (k - 1) * intervalo / n});
  }
  plano.push_back({EntradaDoPlano::Real, 0, inicio + (n - 1) * intervalo / n});
  return plano;
}

}  // namespace quelmo::gerador
