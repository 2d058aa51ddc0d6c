#pragma once
// The pacing of one list of frame times: average, tail, lows, how much consecutive frames differ,
// how often one is a spike, and whether the sample is large enough to trust.
#include <span>

#include "frame_boost/rodada_de_geracao.hpp"

namespace quelmo::frame_boost {

// From this many kept frame times the pacing is trusted.
inline constexpr std::uint64_t INTERVALOS_PARA_CONFIAR = 300;

// Only finite times above zero are kept, in the order given. Pure; one copy, put in order only at the
// ranks it reads.
Ritmo calcular_ritmo(std::span<const double> tempos_ms);

}  // namespace quelmo::frame_boost
