#pragma once
// Calls into a vendor's driver library, each on a thread of the run counted as a call still inside
// (so::ChamadaDeFora), the caller waiting under a deadline of machine time: a hung driver keeps only
// that thread, never the caller nor a lock the caller holds, nor the process's end.
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "so/relogio.hpp"

namespace quelmo::app {

// Every vendor call's deadline (machine time).
inline constexpr std::chrono::seconds PRAZO_DA_CHAMADA_DE_DRIVER{5};

// Runs `trabalho` on a driver call's thread and waits up to `prazo`. True when it ended in time (a
// throw inside it is thrown again here); false when the caller gave up: from then on `seguir()`
// answers false to the work, and `se_atrasar` runs on its thread once the work ends without a throw.
// Both must own what they use.
bool dentro_do_prazo(so::Duracao prazo, std::function<void(const std::function<bool()>& seguir)> trabalho,
                     std::function<void()> se_atrasar = {});

namespace detalhe {
// A value's call over a runner shaped as dentro_do_prazo.
template <class T, class Rodar>
std::optional<T> com_valor(Rodar&& rodar, std::function<T(const std::function<bool()>& seguir)> f,
                           std::function<void(T&)> se_atrasar) {
  // Shared with the work's thread, which may outlive this call.
  auto saida = std::make_shared<std::optional<T>>();
  std::function<void()> atrasada;
  if (se_atrasar)
    atrasada = [saida, se_atrasar = std::move(se_atrasar)] {
      if (*saida) se_atrasar(**saida);
    };
  if (!rodar([saida, f = std::move(f)](const std::function<bool()>& seguir) { saida->emplace(f(seguir)); },
             std::move(atrasada)))
    return std::nullopt;
  return std::move(*saida);
}
}  // namespace detalhe

// The same with the work's value: none when the caller gave up; `se_atrasar` gets the late value.
template <class T>
std::optional<T> com_prazo(so::Duracao prazo, std::function<T(const std::function<bool()>& seguir)> f,
                           std::function<void(T&)> se_atrasar = {}) {
  return detalhe::com_valor<T>(
      [&](auto trabalho, auto atrasada) { return dentro_do_prazo(prazo, std::move(trabalho), std::move(atrasada)); },
      std::move(f), std::move(se_atrasar));
}

// One call that answers a value: none when it did not answer in time or threw (a call past its
// deadline goes on alone, and its value is dropped).
template <class R>
std::optional<R> chamar_driver_com_prazo(so::Duracao prazo, std::function<R()> f) {
  auto r = com_prazo<std::optional<R>>(prazo, [f = std::move(f)](const std::function<bool()>&) -> std::optional<R> {
    try {
      return f();
    } catch (...) {
      return std::nullopt;
    }
  });
  return r ? std::move(*r) : std::nullopt;
}

// The calls into one vendor library, one at a time: a caller takes the turn, waiting meanwhile for
// the call before it to answer or pass its deadline. A call past its deadline keeps the library taken
// until it ends (its late put-back included), and every turn finds it so and asks nothing of it.
class FilaDoDriver {
  // Shared with a late call's thread, which may outlive the queue.
  using Ocupada = std::shared_ptr<std::atomic<bool>>;

 public:
  class Vez {
   public:
    // False while a call past its deadline is still inside.
    bool livre() const { return !ocupada_->load(); }
    // Another library object now: a late call of the one before no longer takes it.
    void nova_biblioteca() { ocupada_ = fila_->ocupada_ = std::make_shared<std::atomic<bool>>(false); }
    // As dentro_do_prazo; `se_atrasar` runs before the library is free again.
    bool chamar(so::Duracao prazo, std::function<void(const std::function<bool()>& seguir)> trabalho,
                std::function<void()> se_atrasar = {});
    template <class T>
    std::optional<T> com_prazo(so::Duracao prazo, std::function<T(const std::function<bool()>& seguir)> f,
                               std::function<void(T&)> se_atrasar = {}) {
      return detalhe::com_valor<T>(
          [&](auto trabalho, auto atrasada) { return chamar(prazo, std::move(trabalho), std::move(atrasada)); },
          std::move(f), std::move(se_atrasar));
    }

   private:
    friend class FilaDoDriver;
    explicit Vez(FilaDoDriver& f) : fila_(&f), trava_(f.vez_), ocupada_(f.ocupada_) {}
    FilaDoDriver* fila_;
    std::unique_lock<std::mutex> trava_;
    Ocupada ocupada_;
  };

  Vez tomar() { return Vez(*this); }

 private:
  std::mutex vez_;
  Ocupada ocupada_ = std::make_shared<std::atomic<bool>>(false);  // written only by a turn's holder
};

}  // namespace quelmo::app
