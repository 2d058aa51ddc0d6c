/*
 * Reads the platform's logical processor count as a double, never below 1.
 */
#include "estado/estado.hpp"

#include "so/plataforma.hpp"

namespace quelmo::app {

double contar_processadores() {
  const auto logicos = so::sistema().processador().logicos;
  return static_cast<double>(logicos == 0 ? 1 : logicos);
}

}  // namespace quelmo::app
