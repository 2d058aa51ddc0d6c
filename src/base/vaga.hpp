#pragma once
// A value one thread leaves for others: the last one left, read as a copy, under its own lock.
#include <mutex>
#include <optional>
#include <utility>

namespace quelmo::base {

template <class T>
class Vaga {
 public:
  void guardar(std::optional<T> valor) {
    std::lock_guard g(trava_);
    valor_ = std::move(valor);
  }
  std::optional<T> ler() const {
    std::lock_guard g(trava_);
    return valor_;
  }
  // `f(std::optional<T>&)` under the lock: a read and a change no other thread comes between.
  template <class F>
  decltype(auto) com_o_valor(F&& f) {
    std::lock_guard g(trava_);
    return std::forward<F>(f)(valor_);
  }

 private:
  mutable std::mutex trava_;
  std::optional<T> valor_;
};

}  // namespace quelmo::base
