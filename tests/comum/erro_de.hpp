#pragma once
// The error text of a result, "" on success: reads well inside EXPECT_EQ.
#include <string>

#include "base/resultado.hpp"

namespace quelmo::teste {

template <class T>
std::string erro_de(const Resultado<T>& r) {
  return r ? std::string() : r.error();
}

}  // namespace quelmo::teste
