#pragma once
// Polls a condition on the seam's clock, a millisecond of it at a time. On a clock that waits for the
// program only this poll's own millisecond passes while the other threads work, so the program's
// longer waits never come first, and the limit is the machine's time, not the host's.
#include <chrono>

#include "so/plataforma.hpp"

namespace quelmo::teste {

template <class F>
bool ate_no_relogio(F pronto, so::Duracao limite = std::chrono::seconds(60)) {
  auto& relogio = so::relogio();
  const auto fim = relogio.monotonico() + limite;
  while (!pronto()) {
    if (relogio.monotonico() >= fim) return false;
    relogio.dormir(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace quelmo::teste
