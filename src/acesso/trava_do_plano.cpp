#include "acesso/trava_do_plano.hpp"

namespace quelmo::acesso {

std::recursive_mutex& trava_do_plano_quelmo() {
  static std::recursive_mutex m;
  return m;
}

}  // namespace quelmo::acesso
