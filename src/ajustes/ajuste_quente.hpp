#pragma once
// The last tweak that keeps the machine hotter than usual (the card held at its top clock, the
// product power plan), with the moment until which the thermal guard watches more closely. One slot
// per run, kept by the run's platform.
#include <cstdint>
#include <optional>
#include <string>

namespace quelmo::ajustes {

struct AjusteQuente {
  std::string nome;
  std::uint64_t prazo = 0;  // Unix seconds
  bool operator==(const AjusteQuente&) const = default;
};

inline constexpr std::uint64_t VIGIA_DO_AJUSTE_QUENTE_S = 1800;

void guardar_ajuste_quente(AjusteQuente ajuste);
std::optional<AjusteQuente> ultimo_ajuste_quente();

}  // namespace quelmo::ajustes
