#pragma once
// Optional values in answers: null when absent.
#include <optional>

#include "base/json.hpp"

namespace quelmo::json {

template <class T>
JsonOrdenado ou_nulo(const std::optional<T>& v) {
  return v ? JsonOrdenado(*v) : JsonOrdenado(nullptr);
}

}  // namespace quelmo::json
