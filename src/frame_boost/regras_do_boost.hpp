#pragma once
// Frame Boost's arithmetic, free of the machine: which multipliers a generator kind allows, what each
// would show, the base cap that lets generated frames close the refresh rate evenly, the smooth-game
// advice, and the game's window size at each scale level.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "frame_boost/escala.hpp"

namespace quelmo::frame_boost {

enum class GeradorDoBoost : std::uint8_t { DoJogo, SmoothMotion, Afmf, Quelmo, Outro };

inline constexpr std::uint8_t FATOR_MAXIMO_DA_BASE = 4;

// 2 for the driver kinds; 2, 3, 4 for the own generator, 3 and 4 dropped when the known base would
// pass 1.05 × the refresh rate; nothing for the game's own generation.
std::vector<std::uint8_t> multiplicadores_permitidos(GeradorDoBoost tipo, bool conhecido, double fps,
                                                     std::optional<std::uint32_t> hz);

struct EstimativaDeFps {
  std::uint8_t multiplicador = 0;
  double minimo = 0;
  double maximo = 0;
  bool operator==(const EstimativaDeFps&) const = default;
};
// 85 % to 97 % of fps × m for m in 2..4, never above a known refresh rate; none for an unknown base.
std::vector<EstimativaDeFps> estimar_fps(const std::vector<std::uint8_t>& multiplicadores, bool conhecido, double fps,
                                         std::optional<std::uint32_t> hz);

// The largest Hz/k (k 1..8) of at least 24 that a game running at `fps` reaches (fps × 1.02).
std::optional<std::uint32_t> calcular_teto_da_base(std::uint32_t hz, double fps);
// Frames on screen per real frame at `teto`: hz / teto in whole numbers, at most 4; 1 for 0 or above hz.
std::uint8_t fator_do_teto(std::uint32_t teto, std::uint32_t hz);
// The rate an automatic multiplier with a target fills: min(hz, target), a target below min(hz, 60) as that.
std::uint32_t taxa_a_preencher(std::uint32_t hz, bool automatico_com_alvo, std::uint32_t alvo);

struct PedidoDeMultiplicador {
  std::uint8_t multiplicador = 2;
  bool automatico = false;
};
// The own generator's start factor for a request (after the competitive rule).
PedidoDeMultiplicador escolher_multiplicador(std::uint8_t pedido, bool com_escala,
                                             const std::vector<std::uint8_t>& permitidos);

struct ConselhoDoJogoLiso {
  double fps_agora = 0;
  std::uint32_t hz = 0;
  std::optional<std::uint32_t> teto;
  std::uint8_t multiplicador_do_boost = 1;
  double trancos_por_minuto = 0;
  std::string motivo;
  bool operator==(const ConselhoDoJogoLiso&) const = default;
};
// A non-finite or negative figure counts as no measurement: no cap.
ConselhoDoJogoLiso aconselhar_teto_liso(double fps, std::uint32_t hz, double trancos_por_minuto);

struct EscalaDoMonitor {
  NivelDeEscala nivel = NivelDeEscala::Qualidade;
  std::uint32_t largura = 0;
  std::uint32_t altura = 0;
  bool operator==(const EscalaDoMonitor&) const = default;
};
std::vector<EscalaDoMonitor> escalas_do_monitor(double largura, double altura);

// Halves away from zero, as a whole number text ("48").
std::string inteiro(double x);

}  // namespace quelmo::frame_boost
