#pragma once
// Random bytes from the operating system's own generator (getrandom on Linux, BCryptGenRandom on
// Windows), for the host's secrets: never from the seam, whose machine may be a simulated one.
#include <cstdint>
#include <span>

namespace quelmo::casca {

// Fills all of `destino`, or answers false.
bool bytes_aleatorios_do_sistema(std::span<std::uint8_t> destino);

}  // namespace quelmo::casca
