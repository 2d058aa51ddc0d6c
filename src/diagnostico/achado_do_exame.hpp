#pragma once
// One finding of a machine probe {id, title, measured, advice, severity, fix_location}. The probes
// of memory, disk and battery, and of the graphics preference, speak in the same record as the game
// settings analysis, so one type serves them all.
#include <algorithm>
#include <vector>

#include "jogos/analise_da_config.hpp"

namespace quelmo::diagnostico {

using AchadoDoExame = jogos::AchadoDaConfig;
using jogos::FixLocation;
using jogos::Severity;

// Critical first; findings of equal severity keep the order the probe produced them in.
inline void ordenar_por_severidade(std::vector<AchadoDoExame>& achados) {
  std::stable_sort(achados.begin(), achados.end(),
                   [](const AchadoDoExame& a, const AchadoDoExame& b) { return a.severity < b.severity; });
}

}  // namespace quelmo::diagnostico
