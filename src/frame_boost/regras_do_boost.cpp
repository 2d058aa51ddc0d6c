/*
 * Pure calculations that keep no state, so they can be called in any order. The list
 * multiplicadores_permitidos returns has the form estimar_fps and escolher_multiplicador take, and
 * aconselhar_teto_liso combines calcular_teto_da_base with fator_do_teto to give a cap and its
 * matching factor. Figures that cannot be used lead to an empty list, no cap or a fallback value
 * instead of an error.
 */
#include "frame_boost/regras_do_boost.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace quelmo::frame_boost {

std::vector<std::uint8_t> multiplicadores_permitidos(GeradorDoBoost tipo, bool conhecido, double fps,
                                                     std::optional<std::uint32_t> hz) {
  if (tipo == GeradorDoBoost::SmoothMotion || tipo == GeradorDoBoost::Afmf) return {2};
  if (tipo != GeradorDoBoost::Quelmo) return {};
  std::vector<std::uint8_t> v{2};
  // Without a usable base and a refresh rate nothing is filtered, and 3 and 4 both stay. With 60
  // fps at 144 Hz the ceiling is 151.2, so 3 (180) and 4 (240) drop out and 2 remains.
  const bool filtra = conhecido && fps > 0 && hz.has_value();
  for (std::uint8_t m : {3, 4})
    if (!filtra || m * fps <= 1.05 * *hz) v.push_back(m);
  return v;
}

std::vector<EstimativaDeFps> estimar_fps(const std::vector<std::uint8_t>& multiplicadores, bool conhecido, double fps,
                                         std::optional<std::uint32_t> hz) {
  std::vector<EstimativaDeFps> v;
  if (!conhecido || !std::isfinite(fps) || fps <= 0) return v;
  // Infinity stands for an unknown refresh rate, so the min below then changes nothing.
  const double teto = hz && *hz > 0 ? static_cast<double>(*hz) : std::numeric_limits<double>::infinity();
  for (std::uint8_t m : multiplicadores) {
    if (m < 2 || m > 4) continue;
    // Rounded outwards: 60 fps × 2 at 144 Hz gives 102 to 117; at 100 Hz both ends become 100.
    v.push_back({m, std::floor(std::min(teto, 0.85 * fps * m)), std::ceil(std::min(teto, 0.97 * fps * m))});
  }
  return v;
}

std::optional<std::uint32_t> calcular_teto_da_base(std::uint32_t hz, double fps) {
  if (hz == 0 || std::isnan(fps) || fps < 24.0) return std::nullopt;
  const double alcance = fps * 1.02;
  // k rises, so the first match is the largest cap. At 144 Hz and 50 fps the reach is 51: 144 and
  // 72 are too high, 48 fits.
  for (int k = 1; k <= 8; ++k) {
    const double c = static_cast<double>(hz) / k;
    if (c >= 24.0 && c <= alcance) return static_cast<std::uint32_t>(std::round(c));
  }
  return std::nullopt;
}

std::uint8_t fator_do_teto(std::uint32_t teto, std::uint32_t hz) {
  if (teto == 0 || teto > hz) return 1;
  // 144 / 48 gives 3; 144 / 24 gives 6, held to 4.
  return static_cast<std::uint8_t>(std::min<std::uint32_t>(hz / teto, FATOR_MAXIMO_DA_BASE));
}

std::uint32_t taxa_a_preencher(std::uint32_t hz, bool automatico_com_alvo, std::uint32_t alvo) {
  if (!automatico_com_alvo || alvo == 0 || hz == 0) return hz;
  // On 144 Hz a target of 30 becomes 60 and one of 200 becomes 144; on 50 Hz the floor itself
  // drops to 50.
  const std::uint32_t piso = std::min<std::uint32_t>(hz, 60);
  return std::min(hz, std::max(alvo, piso));
}

PedidoDeMultiplicador escolher_multiplicador(std::uint8_t pedido, bool com_escala,
                                             const std::vector<std::uint8_t>& permitidos) {
  // Tested before the list, which never offers 1: without scaling, a request of 1 falls through to
  // the search below.
  if (com_escala && pedido == 1) return {1, false};
  if (pedido == 0) return {6, true};
  if (permitidos.empty()) return {2, false};
  if (std::find(permitidos.begin(), permitidos.end(), pedido) != permitidos.end()) return {pedido, false};
  std::optional<std::uint8_t> abaixo;
  // Takes the largest allowed factor below the request, else the first in the list: with {2, 3}, 4
  // becomes 3 and 1 becomes 2.
  for (std::uint8_t m : permitidos)
    if (m < pedido && (!abaixo || m > *abaixo)) abaixo = m;
  return {abaixo.value_or(permitidos.front()), false};
}

// The cast needs a finite value in range; aconselhar_teto_liso calls this only after its check for
// finite figures.
std::string inteiro(double x) { return fmt::format("{}", static_cast<long long>(std::round(x))); }

ConselhoDoJogoLiso aconselhar_teto_liso(double fps, std::uint32_t hz, double trancos) {
  ConselhoDoJogoLiso c;
  const bool medido = std::isfinite(fps) && fps >= 0 && std::isfinite(trancos) && trancos >= 0;
  c.fps_agora = std::isfinite(fps) ? fps : 0;
  c.hz = hz;
  c.trancos_por_minuto = std::isfinite(trancos) ? trancos : 0;
  const std::string sem_ajuda = "O jogo já roda num ritmo que fecha o monitor: travar não ajudaria.";
  if (!medido) {
    c.motivo = sem_ajuda;
    return c;
  }
  if (trancos < 2.0 && (hz == 0 || fps < hz)) {
    c.motivo = "O jogo já está liso: " + inteiro(fps) + " fps e " + inteiro(trancos) +
               " trancos por minuto. Travar agora só tiraria FPS — deixe como está.";
    return c;
  }
  if (hz == 0) {
    c.motivo = sem_ajuda;
    return c;
  }
  // A game that stutters below the refresh rate is judged at 85 % of its rate, to leave headroom.
  // 100 fps at 144 Hz with 12 stutters counts as 85, which gives a cap of 72 and a factor of 2.
  const double segurar = (trancos < 2.0 || fps >= hz) ? fps : fps * 0.85;
  c.teto = calcular_teto_da_base(hz, segurar);
  if (!c.teto) {
    c.motivo = sem_ajuda;
    return c;
  }
  c.multiplicador_do_boost = fator_do_teto(*c.teto, hz);
  if (trancos >= 10.0)
    c.motivo = "O jogo entrega " + inteiro(fps) + " fps mas trava " + inteiro(trancos) + " vezes por minuto: travar em " +
               std::to_string(*c.teto) + " deixa o ritmo constante (o que o olho sente como liso).";
  else
    c.motivo = "Travar o jogo em " + std::to_string(*c.teto) + " deixa o ritmo mais constante num monitor de " +
               std::to_string(hz) + " Hz.";
  return c;
}

namespace {
// NaN becomes 0 and the range is clamped before the cast, since converting an out-of-range double
// is undefined. The smallest side returned is 64.
std::uint32_t lado_da_escala(double x) {
  double r = std::round(x);
  if (std::isnan(r)) r = 0;
  r = std::clamp(r, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                 static_cast<double>(std::numeric_limits<std::int32_t>::max()));
  if (r < 65) r = 64;
  return static_cast<std::uint32_t>(r);
}
}  // namespace

std::vector<EscalaDoMonitor> escalas_do_monitor(double largura, double altura) {
  std::vector<EscalaDoMonitor> v;
  for (NivelDeEscala n : {NivelDeEscala::UltraQualidade, NivelDeEscala::Qualidade, NivelDeEscala::Equilibrado,
                          NivelDeEscala::Desempenho}) {
    // This level is exactly half of each side: 1920 × 1080 gives 960 × 540. The others use the
    // level's divisor.
    if (n == NivelDeEscala::Desempenho)
      v.push_back({n, lado_da_escala(largura * 0.5), lado_da_escala(altura * 0.5)});
    else
      v.push_back({n, lado_da_escala(largura / divisor_do_nivel_de_escala(n)),
                   lado_da_escala(altura / divisor_do_nivel_de_escala(n))});
  }
  return v;
}

}  // namespace quelmo::frame_boost
