/*
 * Holds one run-wide sharpness value and one comparison slot, and maps scale levels to labels and
 * divisors. A comparison moves through the slot from pedir to entregar to tomar, with a mutex
 * guarding the state and the images together.
 */
#include "frame_boost/escala.hpp"

#include <nlohmann/json.hpp>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "so/plataforma.hpp"

namespace quelmo::frame_boost {

namespace {
// The run's scale settings: the sharpness the player chose and the comparison slot.
struct EscalaDoPc {
  // Relaxed access is enough because no other data is published through this number.
  std::atomic<float> nitidez{NITIDEZ_INICIAL};
  ComparacaoDaEscala comparacao;
};
EscalaDoPc& escala_do_pc() {
  return so::plataforma().pertences.obter<EscalaDoPc>([] { return std::make_shared<EscalaDoPc>(); });
}
}  // namespace

std::string_view nome_do_nivel_de_escala(NivelDeEscala n) { return json::nome_da_variante(n); }

std::string_view rotulo_do_nivel_de_escala(NivelDeEscala n) {
  return n == NivelDeEscala::UltraQualidade ? "Ultra qualidade" : nome_do_nivel_de_escala(n);
}

// A width of 1920 at Qualidade is 1920 / 1.5 = 1280.
double divisor_do_nivel_de_escala(NivelDeEscala n) {
  switch (n) {
    case NivelDeEscala::UltraQualidade: return 1.3;
    case NivelDeEscala::Qualidade: return 1.5;
    case NivelDeEscala::Equilibrado: return 1.7;
    case NivelDeEscala::Desempenho: return 2.0;
  }
  return 1.7;
}

float nitidez_da_escala() { return escala_do_pc().nitidez.load(std::memory_order_relaxed); }

void guardar_nitidez_da_escala(double stops) {
  // 3.5 becomes 2 and -1 becomes 0. The finite test comes first because clamp would let NaN
  // through.
  const float v = std::isfinite(stops) ? static_cast<float>(std::clamp(stops, 0.0, 2.0)) : NITIDEZ_INICIAL;
  escala_do_pc().nitidez.store(v, std::memory_order_relaxed);
}

void ComparacaoDaEscala::pedir() {
  std::lock_guard g(trava_);
  estado_ = Estado::Pedida;
  // Frees an earlier result, so old images cannot answer the new request.
  pronta_ = {};
}

bool ComparacaoDaEscala::pedida() {
  std::lock_guard g(trava_);
  return estado_ == Estado::Pedida;
}

ComparacaoDaEscala::Estado ComparacaoDaEscala::estado() {
  std::lock_guard g(trava_);
  return estado_;
}

void ComparacaoDaEscala::entregar(ComparacaoPronta pronta) {
  std::lock_guard g(trava_);
  estado_ = Estado::Pronta;
  pronta_ = std::move(pronta);
}

std::optional<ComparacaoPronta> ComparacaoDaEscala::tomar() {
  std::lock_guard g(trava_);
  if (estado_ != Estado::Pronta) return std::nullopt;
  estado_ = Estado::Nada;
  // Moves the images out under the same lock as the state change, so two callers cannot take one
  // result.
  return std::exchange(pronta_, {});
}

ComparacaoDaEscala& comparacao_da_escala() { return escala_do_pc().comparacao; }

}  // namespace quelmo::frame_boost
