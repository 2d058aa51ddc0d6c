#pragma once
// Values in answers that may be missing: null when absent, or when a measured figure is not finite.
#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/json.hpp"

namespace quelmo::json {

template <class T>
JsonOrdenado ou_nulo(const std::optional<T>& v) {
  return v ? JsonOrdenado(*v) : JsonOrdenado(nullptr);
}

// An infinite or NaN figure (no reply, nothing to divide) is written as unknown; a writer for `.com`.
inline JsonOrdenado finito_ou_nulo(const double& v) {
  return std::isfinite(v) ? JsonOrdenado(v) : JsonOrdenado(nullptr);
}
inline JsonOrdenado finito_ou_nulo(const std::optional<double>& v) {
  return v ? finito_ou_nulo(*v) : JsonOrdenado(nullptr);
}

}  // namespace quelmo::json
