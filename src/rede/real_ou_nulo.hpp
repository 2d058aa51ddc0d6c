#pragma once
// A measured number the pages show, written null when it is not finite (no reply, nothing to divide).
#include <cmath>

#include "base/json.hpp"
#include "base/resultado.hpp"

namespace quelmo::rede {

inline json::JsonOrdenado real_ou_nulo(const double& x) {
  return std::isfinite(x) ? json::JsonOrdenado(x) : json::JsonOrdenado(nullptr);
}
inline Resultado<double> ler_real(const json::Valor& v) { return json::Leitura<double>::ler(v); }

}  // namespace quelmo::rede
