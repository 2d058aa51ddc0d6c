/*
 * Asks the operating system for random bytes until the span is full; an empty span succeeds at
 * once, and a false can leave it partly written.
 */
#include "casca/aleatorio.hpp"

#include <algorithm>

#if defined(_WIN32)
#include <windows.h>
#include <bcrypt.h>
#else
#include <sys/random.h>

#include <cerrno>
#endif

namespace quelmo::casca {

bool bytes_aleatorios_do_sistema(std::span<std::uint8_t> destino) {
#if defined(_WIN32)
  // BCryptGenRandom takes a 32-bit length, so 3 GiB goes as 2147483647 bytes, then 1073741825.
  constexpr std::size_t MAXIMO = 0x7fffffff;
  for (std::size_t feito = 0; feito < destino.size();) {
    const auto n = static_cast<ULONG>(std::min(destino.size() - feito, MAXIMO));
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, destino.data() + feito, n, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
      return false;
    feito += n;
  }
  return true;
#else
  std::size_t lidos = 0;
  while (lidos < destino.size()) {
    const auto n = ::getrandom(destino.data() + lidos, destino.size() - lidos, 0);
    if (n < 0) {
      // A signal came before any byte: ask again.
      if (errno == EINTR) continue;
      return false;
    }
    lidos += static_cast<std::size_t>(n);
  }
  return true;
#endif
}

}  // namespace quelmo::casca
