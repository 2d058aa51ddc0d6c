#pragma once
// One visitor from several lambdas, for std::visit over the records' variants.

namespace quelmo::base {

template <class... F>
struct Visitas : F... {
  using F::operator()...;
};

}  // namespace quelmo::base
