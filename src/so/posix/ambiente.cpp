/*
 * Hands out one process-wide mutex, built on the first call.
 */
#include "so/posix/ambiente.hpp"

namespace quelmo::so::posix {

std::mutex& trava_do_ambiente() {
  static std::mutex trava;
  return trava;
}

}  // namespace quelmo::so::posix
