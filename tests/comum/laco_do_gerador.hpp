#pragma once
// Puts a test's main loop in the run's generator sessions (an empty one: the program's own).
#include <mutex>
#include <utility>

#include "gerador/controlador.hpp"

namespace quelmo::teste {

inline void usar_laco_do_gerador(gerador::LacoDoGerador laco) {
  auto& l = gerador::laco_do_pc();
  std::lock_guard g(l.trava);
  l.laco = std::move(laco);
}

}  // namespace quelmo::teste
