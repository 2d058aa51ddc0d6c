#pragma once
// Frame generation as seen during a match.
#include <cstdint>

namespace quelmo::frame_boost {

enum class GeracaoVista : std::uint8_t { IdentificadaNosQuadros, QuelmoFg, LosslessScaling, NenhumaVisivel };

}  // namespace quelmo::frame_boost
